#pragma once

#include <QHash>
#include <memory>
#include <vector>

#include "core_next/domain/models/sale_order_entity.h"
#include "core_next/domain/services/refund_channel_resolution.h"
#include "core_next/domain/use_cases/refund_request.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "platform/uuid.h"

namespace korvala {

// Refunds all or part of a committed core sale in one transaction: a REFUND sale row with
// negative money, its lines, stock given back, cash paid out, the account credited and one
// outbox row. The source sale never changes; what was refunded is derived from its refund
// rows. Once per idempotency key. Synchronous, main thread only.
class CoreRefundUseCase {
public:
    explicit CoreRefundUseCase(std::shared_ptr<CoreAppDatabase> database,
                               std::shared_ptr<UuidSource> uuids = std::make_shared<RandomUuidSource>(),
                               const Clock& clock = SystemClock::instance());

    // Throws AuthorizationException, StateError, ArgumentError or UnsupportedError with the
    // Turkish refusal; nothing of the refund remains after a throw.
    RefundResultEntity execute(const RefundRequest& request) const;

    // Everything the refund reads of its source sale.
    struct Source {
        SqliteRow sale;
        QString receiptNo;
        std::vector<SaleOrderItemEntity> lines;
        QHash<QString, std::int64_t> soldByProduct;
        std::int64_t lineSum = 0;
        std::int64_t saleTotal = 0;

        const SaleOrderItemEntity* lineById(const QString& id) const;
        const SaleOrderItemEntity* lineByProduct(const QString& productId) const;
        // Amount of `quantity` units of `line`, scaled down by a general discount.
        std::int64_t lineAmount(std::int64_t quantity, const SaleOrderItemEntity& line) const;
    };

private:
    struct Plan {
        std::vector<SaleOrderItemEntity> lines;
        std::int64_t total = 0;
    };
    struct EarlierRefunds {
        int count = 0;
        std::int64_t total = 0;
        std::int64_t cash = 0;
        std::int64_t debt = 0;
        std::int64_t card = 0;
    };

    RefundResultEntity run(SqliteConnection& connection, const RefundRequest& request) const;
    static Source readSource(SqliteConnection& connection, const QString& saleId);
    Plan planLines(const Source& source, const RefundRequest& request, QHash<QString, std::int64_t>& refunded) const;
    static EarlierRefunds readEarlierRefunds(SqliteConnection& connection, const QString& receiptNo);
    static RefundResultEntity replayOrRefuse(SqliteConnection& connection, const SqliteRow& earlier,
                                             const Source& source, const RefundRequest& request);
    void write(SqliteConnection& connection, const RefundRequest& request, const Source& source, const Plan& plan,
               const RefundChannelResolution& channels, const QString& refundId, const QString& storedKey,
               const QString& receiptNo, Timestamp time) const;

    const std::shared_ptr<CoreAppDatabase> database_;
    const std::shared_ptr<UuidSource> uuids_;
    const Clock& clock_;
};

// Quantities per product of the refund rows of `receiptNo` (optionally leaving one out).
QHash<QString, std::int64_t> refundedQuantities(SqliteConnection& connection, const QString& receiptNo,
                                                const std::optional<QString>& exceptSaleId = std::nullopt);

}  // namespace korvala
