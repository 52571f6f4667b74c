#pragma once

#include "domain/repositories/i_gib_invoice_repository.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"

namespace korvala {

class DbGateway;

// The `gib_invoices` store, on the legacy database or (through the core routing) on the
// core one; only statements both schemas accept. Creates its table on first use.
class SqliteInvoiceRepository final : public IGibInvoiceRepository {
public:
    explicit SqliteInvoiceRepository(DbGateway& db, const Clock& clock = SystemClock::instance())
        : db_(db), clock_(clock) {}

    void saveInvoice(const GibInvoiceRecord& record) override;
    void updateStatus(const QString& id, const GibInvoiceStatusChange& change) override;
    std::optional<GibInvoiceRecord> findById(const QString& id) override;
    std::optional<GibInvoiceRecord> findBySaleId(const QString& saleId) override;
    std::vector<GibInvoiceRecord> getAllInvoices(int limit = 500) override;

private:
    void ensureTable();
    void announce(const QString& id, const Json& map);
    std::vector<GibInvoiceRecord> records(const QString& sql, const std::vector<SqliteValue>& args);

    DbGateway& db_;
    const Clock& clock_;
    bool tableReady_ = false;
};

}  // namespace korvala
