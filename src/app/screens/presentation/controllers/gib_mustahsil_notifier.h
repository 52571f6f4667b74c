#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/repositories/customer_entity.h"
#include "domain/repositories/gib_invoice_record.h"
#include "domain/repositories/hazelnut_entities.h"
#include "infrastructure/services/gib_invoice_service.h"
#include "platform/state/state_notifier.h"
#include "presentation/widgets/app_notification_host.h"

namespace korvala {

// What the producer-receipt dialog asks of the e-archive side; the wiring hands in the
// controller's calls, the shop's WhatsApp send, the notice banner and the clipboard.
struct GibMustahsilServices {
    std::function<QCoro::Task<GibInvoiceRecord>(std::optional<QString> customerId, QString priceCutId,
                                                GibMustahsilDraftRequest, GibPortalLogin)>
        createAndSubmitMustahsilDraft;
    std::function<QCoro::Task<QString>(GibPortalLogin)> requestSmsCode;
    std::function<QCoro::Task<GibInvoiceRecord>(QString ettn, QString recordId, QString code, GibPortalLogin)>
        verifySmsAndSign;
    std::function<void(const GibInvoiceRecord&)> openInvoicePdf;
    std::function<void(const GibInvoiceRecord&)> shareInvoicePdf;
    std::function<QCoro::Task<>(GibInvoiceRecord)> printThermalReceipt;
    // True when sent or queued; the sender shows its own notices.
    std::function<QCoro::Task<bool>(QString eventKey, QString text, QString phone)> sendWhatsApp;
    std::function<void(AppNotice)> notify;
    std::function<void(const QString&)> copyText;
};

enum class GibMustahsilStep { draftForm = 0, sms = 1, signed_ = 2 };

struct GibMustahsilForm {
    QString name;
    QString taxNumber;
    QString city;
    QString product;
    QString note;

    bool operator==(const GibMustahsilForm&) const = default;
};

struct GibMustahsilState {
    GibMustahsilForm form;
    GibMustahsilStep step = GibMustahsilStep::draftForm;
    std::optional<GibInvoiceRecord> record;
    bool isBusy = false;
    bool isSmsRequested = false;
    std::optional<QString> phoneShown;
    std::optional<QString> error;
    // Field messages of the last draft press.
    std::optional<QString> nameError;
    std::optional<QString> taxError;
    std::optional<QString> productError;

    bool operator==(const GibMustahsilState&) const = default;
};

// One summary line: label, value, and whether it is the payable total.
struct GibMustahsilSummaryRow {
    QString label;
    QString value;
    bool isTotal = false;
};

// The e-producer receipt of one hazelnut price cut or direct purchase: the producer's data,
// the draft, the SMS signing now or a pending draft for the batch, then print, PDF and
// WhatsApp. The figures are the cut's stored ones; nothing is reckoned here. The login read
// at opening serves the whole life, and so does one ETTN: a retry after a lost answer is
// reconciled by the document flow instead of issuing a second draft for the cut. Once `close`
// was called, answers still arriving change nothing and show nothing. Main thread; keep it in
// a shared_ptr (its tasks hold it).
class GibMustahsilNotifier final : public StateNotifier<GibMustahsilState>,
                                   public std::enable_shared_from_this<GibMustahsilNotifier> {
public:
    static inline const QString kSignedEventKey = QStringLiteral("gib_mustahsil_signed");

    GibMustahsilNotifier(GibMustahsilServices services, CustomerEntity producer, HazelnutPriceCutEntity cut,
                         std::optional<GibInvoiceRecord> existing, GibPortalLogin login);

    const CustomerEntity& producer() const { return producer_; }
    const HazelnutPriceCutEntity& cut() const { return cut_; }
    const QString& ettn() const { return ettn_; }
    bool isClosed() const { return isClosed_; }
    void close() { isClosed_ = true; }
    bool hasProducerPhone() const { return !producer_.phone.trimmed().isEmpty(); }

    void setForm(GibMustahsilForm form);
    std::vector<GibMustahsilSummaryRow> summary() const;

    QCoro::Task<> submitDraft();
    QCoro::Task<> requestSms();
    QCoro::Task<> signWithSms(QString code);
    // The pending draft stays for the batch; the dialog closes after it.
    void leaveAsDraft();
    void copyEttn();

    QCoro::Task<> printThermal();
    void openPdf();
    void sharePdf();
    QCoro::Task<> shareWhatsApp();
    QString whatsAppText() const;

    // The request as the draft button would send it now.
    GibMustahsilDraftRequest request() const;

    // The last part of an address split at "/" and ",", else empty (a blank city is sent as "Türkiye").
    static QString cityOf(const std::optional<QString>& address);
    // None when the digits make a real person's TCKN, else the dialog's message.
    static std::optional<QString> taxNumberError(const QString& text);

private:
    bool validate();
    void update(const std::function<void(GibMustahsilState&)>& change);
    void fail(const QString& prefix, const std::exception& error);
    void notice(const QString& text, bool isError) const;

    const GibMustahsilServices services_;
    const CustomerEntity producer_;
    const HazelnutPriceCutEntity cut_;
    const GibPortalLogin login_;
    const QString ettn_;
    bool isClosed_ = false;
};

}  // namespace korvala
