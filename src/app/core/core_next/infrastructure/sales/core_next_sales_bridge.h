#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core_next/domain/auth/actor_context.h"
#include "core_next/domain/use_cases/core_refund_use_case.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/sales/sales_engine_adapter.h"
#include "domain/repositories/sale_entity.h"
#include "platform/json.h"

namespace korvala {

// A sale as the legacy sales controller asks for it: lira, decimal quantities, a payment word.
struct SaleExecutorRequest {
    // Empty for a sale without a customer.
    QString customerId;
    std::optional<double> discountAmount;
    std::optional<QString> idempotencyKey;
    std::vector<SaleItemInput> items;
    std::optional<double> paidAmount;
    QString paymentMethod;
    // Payment breakdowns: "payment_breakdown", "splits", or "cash_amount"/"card_amount".
    Json terminalMetadata = Json::object();
    // What the screens send about the user. Never used to decide who acts: the actor always
    // comes from the signed-in session.
    std::optional<QString> cashierName;
    std::optional<QString> userId;
    std::optional<QString> userRole;
};

struct RefundExecutorRequest {
    std::optional<QString> idempotencyKey;
    // Empty: refund whatever is still refundable.
    std::vector<SaleItemInput> itemsToReturn;
    QString reason;
    QString refundMethod;
    QString saleId;
    // Not used to decide who acts, as for sales.
    std::optional<QString> cashierName;
    std::optional<QString> userId;
    std::optional<QString> userRole;
};

using SaleExecutor = std::function<SaleEntity(const SaleExecutorRequest&)>;
using RefundExecutor = std::function<void(const RefundExecutorRequest&)>;

// Runs the sales screens' sale and refund calls on the core engine. The executors capture
// their collaborators and keep no state; all writes happen in the use cases.
class CoreNextSalesBridge {
public:
    // Throws ArgumentError/StateError for a request the engine cannot take (before the engine
    // sees it), StateError("CoreNext satış motoru hatası: …") for a failed checkout, and
    // StateError when nobody is signed in.
    static SaleExecutor createSaleExecutor(std::shared_ptr<SalesEngineAdapter> adapter,
                                           std::shared_ptr<CoreAppDatabase> database,
                                           std::shared_ptr<const ActorContextSource> actors,
                                           const Clock& clock = SystemClock::instance());
    static RefundExecutor createRefundExecutor(std::shared_ptr<CoreAppDatabase> database,
                                               std::shared_ptr<const CoreRefundUseCase> refunds,
                                               std::shared_ptr<const ActorContextSource> actors);

    // The split of a sale's amount due over payment parts, from the payment word and metadata.
    static std::vector<PaymentSplitEntity> buildSalePaymentSplits(const SaleExecutorRequest& request,
                                                                  MoneyCents amountDue,
                                                                  const std::optional<core_next::CustomerEntity>& customer);
    // The pay-out channels when the sale's history makes them unambiguous; none otherwise.
    static std::optional<std::vector<RefundPaymentSplit>> buildRefundPaymentDistributions(
        SqliteConnection& connection, const QString& refundMethod, const std::vector<RefundItemRequest>& lines,
        const QString& saleId);

    // The signed-in user, or StateError when there is none.
    static ActorContext requireActor(const ActorContextSource& actors);
};

}  // namespace korvala
