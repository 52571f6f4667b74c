#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core_next/domain/models/sale_order_entity.h"
#include "core_next/domain/use_cases/checkout_request.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "platform/timestamp.h"
#include "platform/uuid.h"

namespace korvala {

// Turns the core cart into one committed sale: lines with their stock effects, payment parts
// with the cash drawer, the customer's ledger entry and the outbox rows, all in one
// transaction. A repeated identical request returns the stored sale and writes nothing; a
// different one under the same key or receipt is refused. Synchronous, main thread only.
class CoreCheckoutUseCase {
public:
    explicit CoreCheckoutUseCase(std::shared_ptr<CoreAppDatabase> database,
                                 std::shared_ptr<UuidSource> uuids = std::make_shared<RandomUuidSource>(),
                                 const Clock& clock = SystemClock::instance());

    // Throws StateError/ArgumentError with the Turkish refusal, AuthorizationException for a
    // missing permission, or the database's error; nothing is stored unless a new sale returns.
    SaleOrderEntity execute(const CheckoutRequest& request) const;

private:
    struct Amounts {
        MoneyCents subtotal;
        MoneyCents discount;
        MoneyCents total;
        MoneyCents paid;
        MoneyCents debt;
    };

    static Amounts amountsOf(const CoreCheckoutCart& state);
    static void validate(const CheckoutRequest& request, const Amounts& amounts);
    static std::vector<PaymentSplitEntity> normalisePayments(const CheckoutRequest& request, const Amounts& amounts);
    std::optional<SqliteRow> findExistingSale(const QString& key, const QString& receiptNo) const;
    SaleOrderEntity evaluateExistingSale(const SqliteRow& existing, const std::vector<PaymentSplitEntity>& payments,
                                         const QString& key, const CheckoutRequest& request,
                                         const Amounts& amounts) const;
    SaleOrderEntity writeSale(SqliteConnection& connection, const CheckoutRequest& request, const Amounts& amounts,
                              const std::vector<PaymentSplitEntity>& payments, const QString& saleId,
                              const QString& key, Timestamp saleTime) const;
    void writeStock(SqliteConnection& connection, const CheckoutRequest& request, const CoreCartItem& line,
                    const QString& saleId, Timestamp saleTime) const;

    const std::shared_ptr<CoreAppDatabase> database_;
    const std::shared_ptr<UuidSource> uuids_;
    const Clock& clock_;
};

// true when both lists have the same length and equal elements at every position.
bool sameList(const std::vector<QString>& left, const std::vector<QString>& right);

}  // namespace korvala
