#pragma once

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "domain/models/permission.h"
#include "domain/models/settings.h"
#include "infrastructure/services/gib_invoice_service.h"

namespace korvala {

class ProviderContainer;

// The screens' one way to e-Arşiv documents. Checks the signed-in user's rights before any
// request (issuing and signing need printing of sales, cancelling the reversal of payments);
// after each change it refreshes the invoice list and the sale's entry and asks for a sync
// pass, and after a failure it does neither. Failures pass unchanged; a refusal of rights
// is a Turkish StateError.
//
// Contract: main thread only; reads the providers at call time, so a rebuilt service (new
// credentials) serves the next call. Nothing runs after an await once the container is gone.
class GibInvoiceController {
public:
    explicit GibInvoiceController(ProviderContainer& container, std::shared_ptr<QObject> anchor);

    QCoro::Task<GibInvoiceRecord> createAndSubmitDraft(GibInvoiceDraft draft, GibPortalLogin login);
    QCoro::Task<GibInvoiceRecord> createAndSubmitMustahsilDraft(std::optional<QString> customerId, QString priceCutId,
                                                                GibMustahsilDraftRequest request, GibPortalLogin login);
    QCoro::Task<QString> requestSmsCode(GibPortalLogin login);
    QCoro::Task<GibInvoiceRecord> verifySmsAndSign(QString ettn, QString recordId, QString smsCode,
                                                   GibPortalLogin login);
    QCoro::Task<std::vector<GibInvoiceRecord>> verifySmsAndSignBatch(std::vector<std::pair<QString, QString>> pairs,
                                                                     QString smsCode, GibPortalLogin login);
    QCoro::Task<> cancelInvoice(QString ettn, QString recordId, QString reason, std::optional<QString> saleId,
                                GibPortalLogin login);

    std::optional<GibInvoiceRecord> getInvoiceForSale(const QString& saleId) const;
    std::optional<GibInvoiceRecord> getMustahsilForPriceCut(const QString& priceCutId) const;

    // On a client of its own, closed afterwards; the shared client and the stored
    // credentials stay as they are.
    QCoro::Task<bool> testConnection(bool testMode, QString password, QString userCode);

    // Writes the record's PDF into the export folder and opens it (or reveals it, to share);
    // the written path. PDF and folder failures pass unchanged.
    QString openInvoicePdf(const GibInvoiceRecord& record) const;
    QString shareInvoicePdf(const GibInvoiceRecord& record) const;
    // The text that goes with a shared PDF: recipient, kind and total in lira.
    static QString shareText(const GibInvoiceRecord& record);
    // Queues the record's thermal receipt with the shop's settings.
    QCoro::Task<> printThermalReceipt(GibInvoiceRecord record);

    // Throws the Turkish refusal when the signed-in user lacks the right.
    void requireRight(Permission permission) const;

private:
    std::shared_ptr<GibInvoiceService> service() const;
    // The stored settings; defaults named "Korvala İşletme" while none are stored.
    Settings resolveSettings() const;
    QString writePdf(const GibInvoiceRecord& record) const;
    // Invalidates the list and the named sale entries, then asks for a sync pass.
    void refresh(const std::vector<QString>& saleIds);

    ProviderContainer& container_;
    // Lives exactly as long as the container.
    const std::shared_ptr<QObject> anchor_;
};

}  // namespace korvala
