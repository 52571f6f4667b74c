#pragma once

#include <QStringList>

class QWidget;

namespace korvala {

class BinaryMessenger;

// What the runner hands the application library: the widget to build the screens in, the
// messenger of the method channels (platform/channel/method_channel.h; the updater channel is
// "korvala/windows_updater") and the process arguments after the program name, in order.
// The runner owns all three; the library keeps no pointer past the host widget's life.
struct AppHost {
    QWidget* hostWidget = nullptr;
    BinaryMessenger* messenger = nullptr;
    QStringList arguments;
};

// Name of the one exported C function of the application library.
inline constexpr const char* kAppEntrySymbol = "korvala_app_main";
// Returns 0 when the screens were built; never lets an exception out.
using AppEntryFunction = int (*)(const AppHost* host);

}  // namespace korvala
