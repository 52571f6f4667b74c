#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "domain/repositories/customer_entity.h"
#include "domain/repositories/gib_invoice_record.h"
#include "domain/repositories/sale_entity.h"
#include "infrastructure/services/gib_invoice_service.h"
#include "platform/state/state_notifier.h"
#include "presentation/controllers/gib_credentials_notifier.h"
#include "presentation/controllers/gib_invoice_lines.h"
#include "presentation/widgets/app_notification_host.h"

namespace korvala {

// What the invoice dialog asks of the e-archive side; the wiring hands in the controller's
// calls, the shop's WhatsApp send and the notice banner.
struct CreateGibInvoiceServices {
    // Read anew for each action, so a change in the settings dialog counts at once.
    std::function<GibCredentials()> credentials;
    // The sold products as they are now, for what the sale's rows left out; none reads nothing.
    GibProductLookup productOf;
    std::function<std::optional<GibInvoiceRecord>(const QString& saleId)> invoiceForSale;
    std::function<QCoro::Task<GibInvoiceRecord>(GibInvoiceDraft, GibPortalLogin)> createAndSubmitDraft;
    std::function<QCoro::Task<QString>(GibPortalLogin)> requestSmsCode;
    std::function<QCoro::Task<GibInvoiceRecord>(QString ettn, QString recordId, QString code, GibPortalLogin)>
        verifySmsAndSign;
    std::function<void(const GibInvoiceRecord&)> openInvoicePdf;
    std::function<QCoro::Task<>(GibInvoiceRecord)> printThermalReceipt;
    // True when sent or queued; the sender shows its own notices.
    std::function<QCoro::Task<bool>(QString eventKey, QString text, QString phone)> sendWhatsApp;
    std::function<void(AppNotice)> notify;
    // The alert about missing portal settings.
    std::function<void()> promptMissingSettings;
};

enum class CreateGibInvoiceStep { form, smsCode, signed_, draftSaved };

struct CreateGibInvoiceForm {
    QString identifier;
    QString name;
    QString taxOffice;
    QString address;
    QString district;
    // Left empty: "Türkiye" is a country, and only what is sent takes it for a blank city.
    QString city;
    QString phone;
    QString email;

    bool operator==(const CreateGibInvoiceForm&) const = default;
};

struct CreateGibInvoiceState {
    CreateGibInvoiceForm form;
    GibRecipientType recipientType = GibRecipientType::consumer;
    GibInvoiceLines lines;
    CreateGibInvoiceStep step = CreateGibInvoiceStep::form;
    bool isBusy = false;
    std::optional<QString> error;
    // Field messages of the last submission.
    std::optional<QString> identifierError;
    std::optional<QString> nameError;
    std::optional<QString> phoneShown;
    std::optional<GibInvoiceRecord> record;

    bool operator==(const CreateGibInvoiceState&) const = default;
};

// The e-Arşiv invoice of one counter sale, from the buyer form to a draft, or to a signed
// document through the portal's SMS code, and what follows (PDF, receipt, WhatsApp). One ETTN
// for the dialog's whole life: a retry after a lost answer is reconciled by the document flow
// instead of issuing a second draft. Once `close` was called, answers still arriving change
// nothing and show nothing. Main thread; keep it in a shared_ptr (its tasks hold it).
class CreateGibInvoiceNotifier final : public StateNotifier<CreateGibInvoiceState>,
                                       public std::enable_shared_from_this<CreateGibInvoiceNotifier> {
public:
    static inline const QString kSignedEventKey = QStringLiteral("gib_invoice_shared");
    // A sale brought back whole sold nothing to invoice.
    static inline const QString fullyRefundedText =
        QStringLiteral("Bu satışın tamamı iade edilmiş; fatura kesilecek ürün kalmadı.");
    static inline const QString kDraftEventKey = QStringLiteral("gib_invoice_draft_shared");

    // `ettn`: none makes a new one.
    CreateGibInvoiceNotifier(CreateGibInvoiceServices services, SaleEntity sale, std::optional<CustomerEntity> customer,
                             std::optional<QString> ettn = std::nullopt);

    const SaleEntity& sale() const { return sale_; }
    const QString& ettn() const { return ettn_; }
    bool isClosed() const { return isClosed_; }
    void close() { isClosed_ = true; }
    // Lines without a rate of their own take the settings' default as it is now, while nothing
    // was sent: the shop may have set the account from this dialog's own prompt.
    void refreshDefaultRate();

    // The identifier re-derives the buyer kind.
    void setForm(CreateGibInvoiceForm form);
    void useConsumerDefaults();

    QCoro::Task<> submitDraftOnly();
    QCoro::Task<> submitDraftAndSign();
    QCoro::Task<> verifySmsAndSign(QString code);

    void openPdf();
    QCoro::Task<> printThermal();
    QCoro::Task<> shareWhatsApp();
    // The WhatsApp text of the current step.
    QString whatsAppText() const;
    // The recipient as it would be sent now.
    GibInvoiceRecipient recipient() const;

private:
    enum class Road { draftOnly, sign };
    QCoro::Task<> submit(Road road);
    // Validates and marks the fields; false when the form may not be sent.
    bool validate();
    GibInvoiceDraft draft() const;
    void update(const std::function<void(CreateGibInvoiceState&)>& change);

    const CreateGibInvoiceServices services_;
    const SaleEntity sale_;
    const std::optional<CustomerEntity> customer_;
    const QString ettn_;
    bool isClosed_ = false;
};

// The message shown for a failure: its text with every "Exception:" taken out.
QString gibFailureText(const std::exception& error);

}  // namespace korvala
