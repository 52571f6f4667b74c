#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "domain/repositories/gib_invoice_record.h"
#include "infrastructure/services/gib_invoice_service.h"
#include "platform/state/state_notifier.h"
#include "presentation/controllers/gib_credentials_notifier.h"
#include "presentation/widgets/app_notification_host.h"

namespace korvala {

// What the invoices page and its batch dialog ask of the e-archive side.
struct GibInvoicesServices {
    // Read anew for each action.
    std::function<GibCredentials()> credentials;
    // Throws the Turkish refusal when the signed-in user may not cancel documents.
    std::function<void()> requireCancelRight;
    std::function<QCoro::Task<QString>(GibPortalLogin)> requestSmsCode;
    std::function<QCoro::Task<std::vector<GibInvoiceRecord>>(std::vector<std::pair<QString, QString>> pairs,
                                                             QString code, GibPortalLogin)>
        verifySmsAndSignBatch;
    std::function<QCoro::Task<>(QString ettn, QString recordId, QString reason, std::optional<QString> saleId,
                                GibPortalLogin)>
        cancelInvoice;
    std::function<void(const GibInvoiceRecord&)> openInvoicePdf;
    std::function<void(const GibInvoiceRecord&)> shareInvoicePdf;
    std::function<QCoro::Task<>(GibInvoiceRecord)> printThermalReceipt;
    std::function<QCoro::Task<bool>(QString eventKey, QString text, QString phone)> sendWhatsApp;
    std::function<void(AppNotice)> notify;
    std::function<void(const QString&)> copyText;
    // Reads the list again (the provider is invalidated).
    std::function<void()> reload;
    // The missing-settings prompt; set by the page.
    std::function<void()> promptMissingSettings;
};

// Pending an SMS code and holding an ETTN: the only records a batch may sign.
bool isSignableGibDraft(const GibInvoiceRecord& record);
bool hasGibEttn(const GibInvoiceRecord& record);

// One record as a card shows it.
struct GibInvoiceCardTexts {
    QString title;
    QString subtitle;
    QString amount;
    QString statusLabel;
    bool isMustahsil = false;
    bool isSignable = false;
    bool hasEttn = false;
    bool hasPhone = false;
    bool mayCancel = false;
};

struct GibInvoicesPageState {
    // Shared with the list provider: a change of filters copies no record.
    std::shared_ptr<const std::vector<GibInvoiceRecord>> records = std::make_shared<const std::vector<GibInvoiceRecord>>();
    // Counts the lists taken, so a screen knows when to lay its rows out again.
    int listRevision = 0;
    bool isLoading = true;
    std::optional<QString> loadError;
    QString query;
    std::optional<GibInvoiceStatus> statusFilter;
    bool onlyMustahsil = false;
    // Insertion order; ids stay while their records are hidden, signed elsewhere or gone.
    std::vector<QString> selectedIds;
    bool isBusy = false;

    bool operator==(const GibInvoicesPageState&) const = default;
};

// A summary card's count and amount over the whole list.
struct GibInvoiceTotals {
    int count = 0;
    double amount = 0.0;
    // "<n> Adet  •  ₺…".
    QString text() const;
};

// What the cancel dialog shows for one record.
struct GibCancelQuestion {
    GibInvoiceRecord record;
    QString text;
    QString defaultReason;
};

// The invoices page without its widgets: the list read from the store, search (Turkish
// folding on both sides), status and e-MM filters, the selection for batch signing (select-all
// keeps hidden selections), and each card's document, WhatsApp and cancel actions. The page
// never writes a record: the controller's calls refresh the list. Once `close` was called,
// results still arriving change nothing and show nothing. Main thread; keep it in a shared_ptr.
class GibInvoicesPageNotifier final : public StateNotifier<GibInvoicesPageState>,
                                      public std::enable_shared_from_this<GibInvoicesPageNotifier> {
public:
    static inline const QString kSignedEventKey = QStringLiteral("gib_invoice_shared");
    static inline const QString kDraftEventKey = QStringLiteral("gib_invoice_draft_shared");

    explicit GibInvoicesPageNotifier(GibInvoicesServices services);

    bool isClosed() const { return isClosed_; }
    void close() { isClosed_ = true; }
    GibInvoicesServices& services() { return services_; }

    void setRecords(std::shared_ptr<const std::vector<GibInvoiceRecord>> records);
    void setRecords(std::vector<GibInvoiceRecord> records) {
        setRecords(std::make_shared<const std::vector<GibInvoiceRecord>>(std::move(records)));
    }
    void setLoadError(QString error);
    void setLoading();
    void reload();

    void setSearchQuery(QString text);
    void clearSearch() { setSearchQuery(QString()); }
    void setStatusFilter(std::optional<GibInvoiceStatus> status);
    void setOnlyMustahsil(bool only);
    void toggleSelectOne(const QString& id, bool selected);
    void toggleSelectAll(const std::vector<GibInvoiceRecord>& records, bool selected);
    bool isSelected(const QString& id) const;

    // V: the records the filters and search let through, in list order.
    std::vector<GibInvoiceRecord> visible() const;
    // The indices of V in `records`, for the list model.
    std::vector<int> visibleRows() const;
    // B: the signable drafts of V; C: those of B that are ticked.
    std::vector<GibInvoiceRecord> batchable() const;
    std::vector<GibInvoiceRecord> chosen() const;
    GibInvoiceTotals pendingTotals() const;
    GibInvoiceTotals signedTotals() const;
    QString batchCountText() const;
    QString batchButtonText() const;
    bool isAllBatchSelected() const;

    static GibInvoiceCardTexts cardTexts(const GibInvoiceRecord& record);

    // Batch signing: the drafts for the SMS dialog, or none after the prompt or the notice.
    std::optional<std::vector<GibInvoiceRecord>> beginBatchSign(const std::vector<GibInvoiceRecord>& records);
    std::optional<std::vector<GibInvoiceRecord>> beginBatchSign() { return beginBatchSign(batchTargets()); }
    // C when anything is ticked, else B.
    std::vector<GibInvoiceRecord> batchTargets() const;
    void batchSignFinished(std::optional<int> signedCount);

    // Cancellation: the question to ask, or none after the prompt, the refusal or the notice.
    std::optional<GibCancelQuestion> beginCancel(const GibInvoiceRecord& record);
    // `reason` as typed; a blank one is "Hatalı İşlem".
    QCoro::Task<> confirmCancel(GibInvoiceRecord record, QString reason);

    // The event key and the text of a record's WhatsApp message.
    static std::pair<QString, QString> whatsAppMessage(const GibInvoiceRecord& record);
    QCoro::Task<> shareWhatsApp(GibInvoiceRecord record);
    void copyEttn(const GibInvoiceRecord& record);

    QCoro::Task<> printThermal(GibInvoiceRecord record);
    void openPdf(const GibInvoiceRecord& record);
    void sharePdf(const GibInvoiceRecord& record);

    // Two decimals and a point (12.5 → "12.50").
    static QString plainAmount(double lira);

private:
    bool passes(std::size_t row, const QString& folded) const;
    void update(const std::function<void(GibInvoicesPageState&)>& change);
    void notice(const QString& text, bool isError = false) const;
    bool promptWhenMissing(GibCredentials* credentials);

    GibInvoicesServices services_;
    // The folded search text of each record, kept with the list.
    std::vector<QString> haystacks_;
    bool isClosed_ = false;
};

struct GibBatchSmsState {
    bool codeSent = false;
    bool sendingSms = false;
    bool signing = false;
    std::optional<QString> phone;
    std::optional<QString> error;
    // Set once the signing answered: the number of records signed.
    std::optional<int> signedCount;

    bool operator==(const GibBatchSmsState&) const = default;
};

// One SMS code for several drafts: ask for the code (again if need be), then one signing
// request for all of them. The login is the one read when the dialog opened.
class GibBatchSmsNotifier final : public StateNotifier<GibBatchSmsState>,
                                  public std::enable_shared_from_this<GibBatchSmsNotifier> {
public:
    GibBatchSmsNotifier(GibInvoicesServices services, std::vector<GibInvoiceRecord> drafts, GibPortalLogin login);

    const std::vector<GibInvoiceRecord>& drafts() const { return drafts_; }
    bool isClosed() const { return isClosed_; }
    void close() { isClosed_ = true; }
    // "<n> adet taslak fatura (Toplam ₺…) tek bir SMS onay şifresi ile resmi olarak imzalanacaktır."
    QString introText() const;
    QString phoneText() const;

    QCoro::Task<> sendSms();
    QCoro::Task<> confirm(QString code);

private:
    void update(const std::function<void(GibBatchSmsState&)>& change);

    const GibInvoicesServices services_;
    const std::vector<GibInvoiceRecord> drafts_;
    const GibPortalLogin login_;
    bool isClosed_ = false;
};

}  // namespace korvala
