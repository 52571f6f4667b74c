#pragma once

#include <QString>
#include <vector>

#include "platform/json.h"

namespace korvala {

// Soft-deleted products, customers, sales and orders: listed, brought back or removed for good.
// A kind other than "product", "customer", "sale" or "order" is an ArgumentError
// "Bilinmeyen varlık tipi". Each change queues its sync row in the same transaction.
class IRecoveryRepository {
public:
    virtual ~IRecoveryRepository() = default;

    // Rows as column maps, most recently deleted first.
    virtual std::vector<Json> getDeletedItems(const QString& kind) = 0;
    virtual void restore(const QString& kind, const QString& id) = 0;
    virtual void purge(const QString& kind, const QString& id) = 0;
    // False for a kind this engine never keeps once deleted (its list is always empty).
    virtual bool keepsDeleted(const QString& kind) const {
        (void)kind;
        return true;
    }
};

}  // namespace korvala
