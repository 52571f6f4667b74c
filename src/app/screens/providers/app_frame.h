#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace korvala {

class MyApp;
class ProviderContainer;
class Router;

// Puts the application frame into `place`: the root (theme, text size, notices) hosting the
// router's pages, with the shell for the tab locations. Also starts what lives as long as the
// container: the sign-in hooks and the sync scheduler, read once. The router is not started
// here; the start-up does that when the diagnostics allow the first route. The returned root
// is a child of `place` and must go before the container.
MyApp* buildAppFrame(ProviderContainer& container, QWidget* place);

// What the headers' standing buttons run: the shared permission guard with the path's
// permission (the refusal over `context` names "Ayarlar Yetkisi" or "Raporlar Yetkisi"), then a push
// of the path when it has a page, else only a debug line.
std::function<void(const QString& path, const QString& permission)> headerOpenHook(ProviderContainer& container,
                                                                                     Router& router, QWidget* context);

}  // namespace korvala
