#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

namespace korvala {

class BinaryMessenger;

// What one native plugin gets to register itself: its name and the channel messenger.
class PluginRegistrar {
public:
    PluginRegistrar(QString pluginName, BinaryMessenger* messenger)
        : pluginName_(std::move(pluginName)), messenger_(messenger) {}

    const QString& pluginName() const { return pluginName_; }
    BinaryMessenger* messenger() const { return messenger_; }
    // Set by a plugin's registration once it serves something natively.
    void markRegistered() { isRegistered_ = true; }
    bool isRegistered() const { return isRegistered_; }

private:
    const QString pluginName_;
    BinaryMessenger* const messenger_;
    bool isRegistered_ = false;
};

// The registrars handed out, in the order they were asked for. Owns them; they live as long
// as the registry (the engine window).
class PluginRegistry {
public:
    explicit PluginRegistry(BinaryMessenger* messenger) : messenger_(messenger) {}

    // The registrar of `pluginName`, made on first request.
    PluginRegistrar& registrarForPlugin(const QString& pluginName);
    QStringList pluginNames() const;
    const PluginRegistrar* find(const QString& pluginName) const;

private:
    BinaryMessenger* const messenger_;
    std::deque<PluginRegistrar> registrars_;  // a deque keeps references stable
};

// Names of the native plugins, in registration order.
inline constexpr const char* kFileSelectorPlugin = "file_selector";
inline constexpr const char* kSerialPortPlugin = "serial_port";
inline constexpr const char* kPermissionsPlugin = "permissions";
inline constexpr const char* kCrashReportingPlugin = "crash_reporting";
inline constexpr const char* kShareSheetPlugin = "share_sheet";
inline constexpr const char* kSqlitePlugin = "sqlite";
inline constexpr const char* kLinkOpenerPlugin = "link_opener";

// Registers the runner's native plugins in their fixed order. What each serves arrives with
// the features that use it; crash reporting only takes its registrar (it is served by the
// application library itself).
void RegisterRunnerPlugins(PluginRegistry& registry);

}  // namespace korvala
