#pragma once

#include <QString>
#include <functional>
#include <map>

#include "platform/state/provider.h"

class QWidget;

namespace korvala {

class ProviderContainer;
class Router;

// How a settings entry opens: a route pushed through the router (whose guard then applies),
// or a call that opens a dialog over the hub.
struct SettingsEntryOpener {
    QString route;
    std::function<void(QWidget* context)> open;
};

// Entry key → opener. Each subsystem registers its keys when its page lands; the hub hides an
// entry that has none. Main thread.
class SettingsEntryRegistry {
public:
    void registerRoute(const QString& key, const QString& route);
    void registerAction(const QString& key, std::function<void(QWidget* context)> open);
    // None for a key nobody registered.
    const SettingsEntryOpener* opener(const QString& key) const;
    bool hasOpener(const QString& key) const { return opener(key) != nullptr; }

private:
    std::map<QString, SettingsEntryOpener> openers_;
};

namespace settings_entry_registry_detail {
std::shared_ptr<SettingsEntryRegistry> createRegistry(Ref& ref);
}  // namespace settings_entry_registry_detail

// Built with the openers of the pages that have landed: "hardware", "labelTemplates",
// "catalogSettings", "businessInfo", "account", "adminPanel", "gibPortal", "userManagement", "backups", "whatsappNotices",
// "gibInvoices", "about", "support", "dataTransfer" and "dangerZone".
inline const Provider<SettingsEntryRegistry> settingsEntryRegistryProvider{
    QStringLiteral("settingsEntryRegistryProvider"), settings_entry_registry_detail::createRegistry};

// The one way a settings entry opens. A guarded entry first asks the shared permission guard
// with its own permission and label (the refusal dialog over `context`, nothing opened); a
// route then passes the router's guard as well. False when the key has no opener.
bool openSettingsEntry(QWidget* context, ProviderContainer& container, Router& router, const QString& key);

}  // namespace korvala
