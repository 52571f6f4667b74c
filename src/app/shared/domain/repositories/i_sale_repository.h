#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "domain/repositories/sale_entity.h"

namespace korvala {

struct SaleListFilter {
    int limit = 25;
    int offset = 0;
    std::optional<QString> paymentMethod;
    std::optional<QString> search;
    std::optional<QString> status;
};

// Sales and their lines. Writes join a transaction already open in the caller.
class ISaleRepository {
public:
    virtual ~ISaleRepository() = default;

    // Returns 1.
    virtual int create(const SaleEntity& sale) = 0;
    // 1, or 0 for a sale that is not stored (nothing is written then).
    virtual int update(const SaleEntity& sale) = 0;
    // As update, for a sale whose stored lines already are `sale.items` (the final status of a
    // sale written in the same transaction): a repository may leave the lines untouched.
    virtual int updateStatus(const SaleEntity& sale) { return update(sale); }
    virtual std::optional<SaleEntity> findById(const QString& id) = 0;
    virtual std::optional<SaleEntity> findByIdempotencyKey(const QString& key) = 0;
    // With lines and each line's "refunded_quantity".
    virtual std::vector<SaleEntity> findAll() = 0;
    virtual std::vector<SaleEntity> findFiltered(const SaleListFilter& filter) = 0;
    // Without lines, newest first.
    virtual std::vector<SaleEntity> getSalesByDateRange(Timestamp start, Timestamp end) = 0;
    virtual double getTodayRevenue() = 0;
    virtual std::int64_t count() = 0;
    virtual bool exists(const QString& id) = 0;
};

}  // namespace korvala
