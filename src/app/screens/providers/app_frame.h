#pragma once

class QWidget;

namespace korvala {

class MyApp;
class ProviderContainer;

// Puts the application frame into `place`: the root (theme, text size, notices) hosting the
// router's pages, with the shell for the tab locations. Also starts what lives as long as the
// container: the sign-in hooks and the sync scheduler, read once. The router is not started
// here; the start-up does that when the diagnostics allow the first route. The returned root
// is a child of `place` and must go before the container.
MyApp* buildAppFrame(ProviderContainer& container, QWidget* place);

}  // namespace korvala
