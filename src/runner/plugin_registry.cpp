#include "runner/plugin_registry.h"

namespace korvala {

PluginRegistrar& PluginRegistry::registrarForPlugin(const QString& pluginName) {
    for (PluginRegistrar& registrar : registrars_) {
        if (registrar.pluginName() == pluginName) return registrar;
    }
    return registrars_.emplace_back(pluginName, messenger_);
}

QStringList PluginRegistry::pluginNames() const {
    QStringList names;
    for (const PluginRegistrar& registrar : registrars_) names << registrar.pluginName();
    return names;
}

const PluginRegistrar* PluginRegistry::find(const QString& pluginName) const {
    for (const PluginRegistrar& registrar : registrars_) {
        if (registrar.pluginName() == pluginName) return &registrar;
    }
    return nullptr;
}

namespace {

struct PluginEntry {
    const char* name;
    void (*registerWith)(PluginRegistrar&);
};

void registerNatively(PluginRegistrar& registrar) { registrar.markRegistered(); }
void registerNothing(PluginRegistrar&) {}

const PluginEntry kRunnerPlugins[] = {
    {kFileSelectorPlugin, registerNatively}, {kSerialPortPlugin, registerNatively},
    {kPermissionsPlugin, registerNatively},  {kCrashReportingPlugin, registerNothing},
    {kShareSheetPlugin, registerNatively},   {kSqlitePlugin, registerNatively},
    {kLinkOpenerPlugin, registerNatively},
};

}  // namespace

void RegisterRunnerPlugins(PluginRegistry& registry) {
    for (const PluginEntry& plugin : kRunnerPlugins) {
        plugin.registerWith(registry.registrarForPlugin(QString::fromLatin1(plugin.name)));
    }
}

}  // namespace korvala
