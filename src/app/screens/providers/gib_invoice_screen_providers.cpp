/*
 * Fills the service structs of the invoice, producer-receipt, invoices-page and settings screens
 * with callbacks over the provider container. The sets build on one another: the producer-receipt
 * set copies shared callbacks from the invoice set, and the invoices page copies from the
 * producer-receipt set. Callbacks that need the container keep its address and read the controller
 * or the credentials when called, so the container must outlive whoever holds them. The remaining
 * functions fill the hazelnut dialog slot and register the settings entries.
 */
#include "providers/gib_invoice_screen_providers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

#include "platform/state/provider_container.h"
#include "presentation/widgets/gib/gib_mustahsil_dialog.h"
#include "providers/hazelnut_providers.h"
#include "presentation/controllers/hazelnut_receipt_service.h"
#include "presentation/controllers/settings_entry_registry.h"
#include "presentation/widgets/gib/gib_settings_dialog.h"
#include "providers/gib_invoice_controller_providers.h"
#include "providers/gib_invoice_providers.h"
#include "providers/hazelnut_controller_providers.h"
#include "domain/repositories/i_product_repository.h"
#include "providers/product_repository_providers.h"
#include "domain/repositories/product_entity.h"

namespace korvala {

namespace {

// Takes the notifier's state at the moment of the call, so credentials saved through
// gibSettingsServices are seen by the next call of a dialog that is already open.
GibCredentials storedCredentials(ProviderContainer& container) {
    return container.read(gibCredentialsProvider.notifier)->state();
}

}  // namespace

CreateGibInvoiceServices createGibInvoiceServices(ProviderContainer& container, QPointer<QObject> screen) {
    ProviderContainer* const c = &container;
    CreateGibInvoiceServices services;
    services.credentials = [c] { return storedCredentials(*c); };
    services.productOf = [c](const QString& productId) { return c->read(productRepositoryProvider)->findById(productId); };
    services.invoiceForSale = [c](const QString& saleId) {
        return c->read(gibInvoiceControllerProvider)->getInvoiceForSale(saleId);
    };
    // Each call holds the controller it was made on until it ends.
    services.createAndSubmitDraft = [c](GibInvoiceDraft draft, GibPortalLogin login) -> QCoro::Task<GibInvoiceRecord> {
        // If the provider is invalidated while the call waits, the container drops its reference;
        // this one in the coroutine frame keeps the controller alive until the answer is in.
        const std::shared_ptr<GibInvoiceController> controller = c->read(gibInvoiceControllerProvider);
        // The capture is used only before the first suspension. A lambda coroutine's frame does
        // not own its closure, so reading c after the co_await would fail if the services struct
        // had gone meanwhile.
        QCoro::Task<GibInvoiceRecord> task = controller->createAndSubmitDraft(std::move(draft), std::move(login));
        co_return co_await std::move(task);
    };
    services.requestSmsCode = [c](GibPortalLogin login) -> QCoro::Task<QString> {
        const std::shared_ptr<GibInvoiceController> controller = c->read(gibInvoiceControllerProvider);
        QCoro::Task<QString> task = controller->requestSmsCode(std::move(login));
        co_return co_await std::move(task);
    };
    // The arguments are taken by value because the coroutine can outlast the caller's expression;
    // references could dangle once it suspends.
    services.verifySmsAndSign = [c](QString ettn, QString recordId, QString code,
                                    GibPortalLogin login) -> QCoro::Task<GibInvoiceRecord> {
        const std::shared_ptr<GibInvoiceController> controller = c->read(gibInvoiceControllerProvider);
        QCoro::Task<GibInvoiceRecord> task =
            controller->verifySmsAndSign(std::move(ettn), std::move(recordId), std::move(code), std::move(login));
        co_return co_await std::move(task);
    };
    // A plain lambda that finishes within the call, so the record can be taken by reference,
    // unlike in the coroutines around it.
    services.openInvoicePdf = [c](const GibInvoiceRecord& record) {
        c->read(gibInvoiceControllerProvider)->openInvoicePdf(record);
    };
    services.printThermalReceipt = [c](GibInvoiceRecord record) -> QCoro::Task<> {
        const std::shared_ptr<GibInvoiceController> controller = c->read(gibInvoiceControllerProvider);
        QCoro::Task<> task = controller->printThermalReceipt(std::move(record));
        co_await std::move(task);
    };
    // The queue is looked up for each send and is null when the container has no outbox. The
    // QPointer becomes null when the screen is destroyed, so a late send can tell that the screen
    // has gone.
    services.sendWhatsApp = [c, screen](QString eventKey, QString text, QString phone) {
        return HazelnutReceiptService::sendWhatsApp(screen, std::move(eventKey), std::move(text),
                                                    whatsAppEventQueueOf(*c), std::move(phone));
    };
    services.notify = [](AppNotice notice) { AppNotificationHost::show(std::move(notice)); };
    return services;
}

namespace {

// Without a clipboard the call does nothing and reports nothing.
void copyToClipboard(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

}  // namespace

GibMustahsilServices gibMustahsilServices(ProviderContainer& container, QPointer<QObject> screen) {
    ProviderContainer* const c = &container;
    // A local set to copy from. Each copied callback carries its own captures, so nothing refers
    // to this struct after the return.
    const CreateGibInvoiceServices shared = createGibInvoiceServices(container, screen);
    GibMustahsilServices services;
    services.createAndSubmitMustahsilDraft = [c](std::optional<QString> customerId, QString priceCutId,
                                                 GibMustahsilDraftRequest request,
                                                 GibPortalLogin login) -> QCoro::Task<GibInvoiceRecord> {
        const std::shared_ptr<GibInvoiceController> controller = c->read(gibInvoiceControllerProvider);
        QCoro::Task<GibInvoiceRecord> task = controller->createAndSubmitMustahsilDraft(
            std::move(customerId), std::move(priceCutId), std::move(request), std::move(login));
        co_return co_await std::move(task);
    };
    services.requestSmsCode = shared.requestSmsCode;
    services.verifySmsAndSign = shared.verifySmsAndSign;
    services.openInvoicePdf = shared.openInvoicePdf;
    services.shareInvoicePdf = [c](const GibInvoiceRecord& record) {
        c->read(gibInvoiceControllerProvider)->shareInvoicePdf(record);
    };
    services.printThermalReceipt = shared.printThermalReceipt;
    services.sendWhatsApp = shared.sendWhatsApp;
    services.notify = shared.notify;
    services.copyText = copyToClipboard;
    return services;
}

GibInvoicesServices gibInvoicesServices(ProviderContainer& container, QPointer<QObject> screen) {
    ProviderContainer* const c = &container;
    // Taken from the producer-receipt set rather than the invoice set because the page also needs
    // its PDF sharing and clipboard callbacks.
    const GibMustahsilServices documents = gibMustahsilServices(container, screen);
    GibInvoicesServices services;
    services.credentials = [c] { return storedCredentials(*c); };
    // Only checks the permission on the controller. It starts no cancellation, and the
    // cancelInvoice callback below does not call it.
    services.requireCancelRight = [c] {
        c->read(gibInvoiceControllerProvider)->requireRight(Permission::paymentsReverse);
    };
    services.requestSmsCode = documents.requestSmsCode;
    // One code and one login cover the whole list of pairs, where verifySmsAndSign takes a single
    // document.
    services.verifySmsAndSignBatch = [c](std::vector<std::pair<QString, QString>> pairs, QString code,
                                         GibPortalLogin login) -> QCoro::Task<std::vector<GibInvoiceRecord>> {
        const std::shared_ptr<GibInvoiceController> controller = c->read(gibInvoiceControllerProvider);
        QCoro::Task<std::vector<GibInvoiceRecord>> task =
            controller->verifySmsAndSignBatch(std::move(pairs), std::move(code), std::move(login));
        co_return co_await std::move(task);
    };
    services.cancelInvoice = [c](QString ettn, QString recordId, QString reason, std::optional<QString> saleId,
                                 GibPortalLogin login) -> QCoro::Task<> {
        const std::shared_ptr<GibInvoiceController> controller = c->read(gibInvoiceControllerProvider);
        QCoro::Task<> task = controller->cancelInvoice(std::move(ettn), std::move(recordId), std::move(reason),
                                                       std::move(saleId), std::move(login));
        co_await std::move(task);
    };
    services.openInvoicePdf = documents.openInvoicePdf;
    services.shareInvoicePdf = documents.shareInvoicePdf;
    services.printThermalReceipt = documents.printThermalReceipt;
    services.sendWhatsApp = documents.sendWhatsApp;
    services.notify = documents.notify;
    services.copyText = documents.copyText;
    // Drops the cached list instead of fetching here; the list is built again through its
    // provider.
    services.reload = [c] { c->invalidate(gibInvoiceListProvider); };
    return services;
}

ProviderOverride gibMustahsilDialogOnScreens() {
    return gibMustahsilDialogProvider.overrideWith([](Ref& ref) {
        // The container holds the slot that keeps this pointer, so the address stays valid as long
        // as the slot is reached through that container.
        ProviderContainer* const c = &ref.container();
        auto slot = std::make_shared<HazelnutGibMustahsilDialog>();
        slot->show = [c](QObject* over, CustomerEntity producer, HazelnutPriceCutEntity cut) {
            // The slot passes a plain QObject. If it is null or not a QWidget, the cast gives null
            // and the dialog is called with a null parent.
            return showCreateGibMustahsilDialog(qobject_cast<QWidget*>(over), *c, std::move(producer), std::move(cut));
        };
        return slot;
    });
}

// A route is only a name and a path, so this entry needs no container, unlike the portal entry,
// which opens a dialog over one.
void registerGibInvoicesEntry(SettingsEntryRegistry& registry) {
    registry.registerRoute(QStringLiteral("gibInvoices"), QStringLiteral("/settings/gib-invoices"));
}

GibSettingsServices gibSettingsServices(ProviderContainer& container) {
    ProviderContainer* const c = &container;
    GibSettingsServices services;
    services.credentials = [c] { return storedCredentials(*c); };
    // Writes through the same notifier that storedCredentials reads, which is how the other
    // screens come to see the new values.
    services.save = [c](bool testMode, QString password, QString userCode, double vatRate) {
        c->read(gibCredentialsProvider.notifier)->save(testMode, password, userCode, vatRate);
    };
    // Tests the values passed in, not the stored ones, so a login can be tried before it is saved.
    services.testConnection = [c](bool testMode, QString password, QString userCode) -> QCoro::Task<bool> {
        const std::shared_ptr<GibInvoiceController> controller = c->read(gibInvoiceControllerProvider);
        QCoro::Task<bool> task = controller->testConnection(testMode, std::move(password), std::move(userCode));
        co_return co_await std::move(task);
    };
    return services;
}

void registerGibSettingsEntry(SettingsEntryRegistry& registry, ProviderContainer& container) {
    ProviderContainer* const c = &container;
    // The registry keeps this action and with it the container's address, so the container must
    // still exist whenever the entry is opened.
    registry.registerAction(QStringLiteral("gibPortal"), [c](QWidget* context) { GibSettingsDialog::show(context, *c); });
}

}  // namespace korvala
