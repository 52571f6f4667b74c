#pragma once

#include "core_next/infrastructure/repositories/core_next_repository_support.h"
#include "domain/repositories/i_sale_repository.h"

namespace korvala {

// The read side of the sales history on the core tables, as legacy sales in lira with each
// line's returned quantity. Sales and refunds are written by the checkout and refund use
// cases only: create and update throw UnsupportedError.
class CoreNextSaleRepository final : public ISaleRepository {
public:
    explicit CoreNextSaleRepository(CoreNextRepositoryContext context) : context_(std::move(context)) {}
    static std::shared_ptr<CoreNextSaleRepository> fromCoreAppDatabase(const CoreAppDatabase& database);

    int create(const SaleEntity& sale) override;
    int update(const SaleEntity& sale) override;
    std::optional<SaleEntity> findById(const QString& id) override;
    std::optional<SaleEntity> findByIdempotencyKey(const QString& key) override;
    std::vector<SaleEntity> findAll() override;
    std::vector<SaleEntity> findFiltered(const SaleListFilter& filter) override;
    // Both bounds inclusive, newest first.
    std::vector<SaleEntity> getSalesByDateRange(Timestamp start, Timestamp end) override;
    std::vector<SaleEntity> getTodaySales();
    // Today's takings net of returns; cancelled sales add nothing.
    double getTodayRevenue() override;
    // Refunds and cancelled sales are not counted.
    std::int64_t count() override;
    bool exists(const QString& id) override;

    // Whether a line is sold by weight (its stored quantity then is grams).
    static bool isWeighedLine(const QString& productName, const QString& saleType, const QString& unit);

private:
    // The sales `sql` selects (saleColumns() in its order), with their lines and returns; with
    // `isRowPerPayment`, adjacent rows of one sale are its payments.
    std::vector<SaleEntity> enrichSales(const QString& sql, const std::vector<SqliteValue>& args,
                                        bool isRowPerPayment = false) const;

    const CoreNextRepositoryContext context_;
};

}  // namespace korvala
