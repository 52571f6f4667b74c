#pragma once

#include "domain/repositories/i_sale_repository.h"
#include "platform/timestamp.h"

namespace korvala {

class DbGateway;

// Sales on the legacy tables `sales` and `sale_items`. The executor must outlive the
// repository. Every write runs in one transaction with its outbox mutation.
class SqliteSaleRepository final : public ISaleRepository {
public:
    explicit SqliteSaleRepository(DbGateway& db, const Clock& clock = SystemClock::instance())
        : db_(db), clock_(clock) {}

    int create(const SaleEntity& sale) override;
    int update(const SaleEntity& sale) override;
    // Writes the sale row and rewrites its pending outbox mutation; the lines stay.
    int updateStatus(const SaleEntity& sale) override;
    std::optional<SaleEntity> findById(const QString& id) override;
    std::optional<SaleEntity> findByIdempotencyKey(const QString& key) override;
    std::vector<SaleEntity> findAll() override;
    std::vector<SaleEntity> findFiltered(const SaleListFilter& filter) override;
    std::vector<SaleEntity> getSalesByDateRange(Timestamp start, Timestamp end) override;
    double getTodayRevenue() override;
    std::int64_t count() override;
    bool exists(const QString& id) override;

private:
    // The sale row's changed count; with its mutation when a row was changed.
    int writeSaleRow(const SaleEntity& sale, bool rewriteLines);
    void insertItems(const QString& saleId, const std::vector<Json>& items, bool acceptCamelCasePrice);
    std::optional<SaleEntity> findOne(const QString& column, const QString& value);
    std::vector<SaleEntity> enriched(const std::vector<Json>& rows);

    DbGateway& db_;
    const Clock& clock_;
};

}  // namespace korvala
