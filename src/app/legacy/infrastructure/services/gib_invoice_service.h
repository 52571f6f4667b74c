#pragma once

#include <QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "domain/repositories/i_gib_invoice_repository.h"
#include "platform/timestamp.h"

namespace korvala {

class GibDraftAttempts;
class GibEArsivClient;

// The shop's portal account for one operation; the service keeps neither value.
struct GibPortalLogin {
    QString userCode;
    QString password;
};

struct GibInvoiceDraft {
    std::optional<QString> customerId;
    std::vector<GibInvoiceItem> items;
    std::optional<QString> note;
    GibInvoiceRecipient recipient;
    double totalAmount = 0.0;
    double totalVat = 0.0;
    double totalWithoutVat = 0.0;
    QString saleId;
    // Made once per user action and kept across its retries; none: one is made (or the one
    // of an unfinished attempt for the sale is taken).
    std::optional<QString> ettn;
};

// One document from its portal draft to signed or cancelled, and its local record. A document
// is never issued twice: an attempt whose ETTN went out before first asks the portal's draft
// list and stores what it finds; a record the portal already shows signed is stored signed
// without signing again. Portal failures pass unchanged (GibAuthException,
// GibInvoiceException, network and time-out AppErrors); refusals are StateErrors in Turkish.
//
// Contract: main thread only; the caller keeps the service alive through each operation.
class GibInvoiceService {
public:
    GibInvoiceService(std::shared_ptr<GibEArsivClient> client, std::shared_ptr<IGibInvoiceRepository> repository,
                      std::shared_ptr<GibDraftAttempts> attempts, const Clock& clock = SystemClock::instance());

    std::vector<GibInvoiceRecord> getInvoices() const;
    // Also "hazelnut_cut:" + price-cut id.
    std::optional<GibInvoiceRecord> getInvoiceForSale(const QString& saleId) const;

    QCoro::Task<GibInvoiceRecord> createAndSubmitDraft(GibInvoiceDraft draft, GibPortalLogin login);
    QCoro::Task<GibInvoiceRecord> createAndSubmitMustahsilDraft(std::optional<QString> customerId, QString priceCutId,
                                                                GibMustahsilDraftRequest request, GibPortalLogin login);
    QCoro::Task<QString> requestSmsCode(GibPortalLogin login);
    QCoro::Task<GibInvoiceRecord> verifySmsAndSign(QString ettn, QString recordId, QString smsCode,
                                                   GibPortalLogin login);
    // Pairs of (ETTN, record id); the records found afterwards, in order.
    QCoro::Task<std::vector<GibInvoiceRecord>> verifySmsAndSignBatch(std::vector<std::pair<QString, QString>> pairs,
                                                                     QString smsCode, GibPortalLogin login);
    QCoro::Task<> cancelInvoice(QString ettn, QString recordId, QString reason, GibPortalLogin login);

    // On a client of its own at the mode's address (or `baseUrl` when given), closed
    // afterwards, also on failure.
    static QCoro::Task<bool> testConnection(bool testMode, QString password, QString userCode, QString baseUrl = {});

    // The producer-receipt line: the kilograms, the price, the withholding as its VAT rate.
    static GibInvoiceItem mustahsilLine(const GibMustahsilDraftRequest& request);

private:
    struct PortalState {
        bool isSigned = false;
        std::optional<QString> number;
    };
    QCoro::Task<QString> loginWith(GibPortalLogin login);
    // The document's row of the draft list around `around`; unknown (not signed, no number)
    // when the list cannot be read, with a debug line.
    QCoro::Task<PortalState> portalState(Timestamp around, QString token, QString ettn, QString warning);
    QCoro::Task<std::optional<QString>> htmlOf(QString ettn, QString token);
    void refuseWhenActive(const QString& saleId, const QString& message) const;
    GibInvoiceRecord storeSigned(const QString& recordId, const PortalState& state, std::optional<QString> html,
                                 Timestamp signedAt);

    const std::shared_ptr<GibEArsivClient> client_;
    const std::shared_ptr<IGibInvoiceRepository> repository_;
    const std::shared_ptr<GibDraftAttempts> attempts_;
    const Clock& clock_;
};

}  // namespace korvala
