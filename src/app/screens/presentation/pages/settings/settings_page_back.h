#pragma once

#include <QString>
#include <functional>

namespace korvala {

class ProviderContainer;

// A settings page's way back: the opener's own when it gave one, else one step back in the
// router. A failing router is logged under `tag`, never thrown at the page.
void goBackFromSettingsPage(ProviderContainer& container, const std::function<void()>& openersBack, const QString& tag);

}  // namespace korvala
