#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "domain/repositories/gib_invoice_record.h"

namespace korvala {

struct GibInvoiceStatusChange {
    GibInvoiceStatus status = GibInvoiceStatus::draft;
    std::optional<QString> invoiceNumber;
    std::optional<QString> htmlContent;
    std::optional<Timestamp> signedAt;
};

// Local records of e-archive documents; every change is announced to sync.
class IGibInvoiceRepository {
public:
    virtual ~IGibInvoiceRepository() = default;

    // Replaces a stored record with the same id.
    virtual void saveInvoice(const GibInvoiceRecord& record) = 0;
    // An unknown id changes nothing.
    virtual void updateStatus(const QString& id, const GibInvoiceStatusChange& change) = 0;
    virtual std::optional<GibInvoiceRecord> findById(const QString& id) = 0;
    // The newest record of the sale.
    virtual std::optional<GibInvoiceRecord> findBySaleId(const QString& saleId) = 0;
    virtual std::vector<GibInvoiceRecord> getAllInvoices(int limit = 500) = 0;
};

}  // namespace korvala
