#pragma once

#include <QPointer>

#include "platform/state/provider.h"
#include "presentation/controllers/create_gib_invoice_notifier.h"
#include "presentation/controllers/gib_invoices_page_notifier.h"
#include "presentation/controllers/gib_mustahsil_notifier.h"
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

// The producer-receipt dialog's collaborators, as the invoice dialog's, with PDF sharing and
// the clipboard.
GibMustahsilServices gibMustahsilServices(ProviderContainer& container, QPointer<QObject> screen);

// The invoices page's and the batch dialog's collaborators; `reload` invalidates the list and
// `promptMissingSettings` is left for the page to set.
GibInvoicesServices gibInvoicesServices(ProviderContainer& container, QPointer<QObject> screen);

// Fills the hazelnut screens' producer-receipt slot with `showCreateGibMustahsilDialog`.
ProviderOverride gibMustahsilDialogOnScreens();

// The settings hub's "gibPortal" entry: the portal settings dialog over the hub.
void registerGibSettingsEntry(SettingsEntryRegistry& registry, ProviderContainer& container);
// The hub's "gibInvoices" entry: the invoices page's route.
void registerGibInvoicesEntry(SettingsEntryRegistry& registry);

}  // namespace korvala
