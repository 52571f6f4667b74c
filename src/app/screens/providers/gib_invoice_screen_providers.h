#pragma once

#include <QPointer>

#include "presentation/controllers/create_gib_invoice_notifier.h"
#include "presentation/controllers/gib_settings_notifier.h"

class QObject;

namespace korvala {

class ProviderContainer;
class SettingsEntryRegistry;

// The invoice dialog's collaborators over the container: the controller read at each call,
// the shop's one WhatsApp send and the process-wide banner. Notices of the send go to the
// banner while `screen` lives; `promptMissingSettings` is left for the dialog to set.
CreateGibInvoiceServices createGibInvoiceServices(ProviderContainer& container, QPointer<QObject> screen);

// The settings dialog's collaborators: the stored credentials, their store and the login test.
GibSettingsServices gibSettingsServices(ProviderContainer& container);

// The settings hub's "gibPortal" entry: the portal settings dialog over the hub.
void registerGibSettingsEntry(SettingsEntryRegistry& registry, ProviderContainer& container);

}  // namespace korvala
