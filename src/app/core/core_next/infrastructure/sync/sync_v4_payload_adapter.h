#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"
#include "core_next/domain/models/sale_order_entity.h"
#include "core_next/domain/models/sync_mutation.h"
#include "platform/json.h"
#include "platform/timestamp.h"
#include "platform/uuid.h"

namespace korvala {

struct SaleMutationInput {
    QString saleId;
    std::optional<QString> customerId;
    Timestamp saleTime;
    QString idempotencyKey;
    std::vector<SaleOrderItemEntity> items;
    std::vector<PaymentSplitEntity> payments;
    MoneyCents total;
    MoneyCents paid;
    MoneyCents discount;
    MoneyCents debt;
};

struct FinancialMutationInput {
    QString eventId;
    QString transactionId;
    QString customerId;
    Timestamp createdAt;
    QString type;
    MoneyCents total;
    MoneyCents paid;
    MoneyCents debt;
    std::optional<QString> referenceId;
    std::optional<QString> paymentMethod;
    std::optional<QString> description;
    // Sent as JSON text only when it is a non-empty object.
    Json metadata = Json::object();
    std::optional<QString> groupId;
    int causalSequence = 0;
};

// The financial transaction that goes with a checkout sale's debt.
struct SaleFinancialMutationInput {
    QString eventId;
    QString transactionId;
    QString customerId;
    Timestamp saleTime;
    QString saleId;
    QString paymentMethod;
    MoneyCents total;
    MoneyCents paid;
    MoneyCents debt;
};

struct ProductMutationInput {
    QString productId;
    QString name;
    QString operation = QStringLiteral("UPSERT");
    std::int64_t priceCents = 0;
    double stockQuantity = 0.0;
    bool deleted = false;
    Timestamp time;
    std::optional<std::int64_t> costPriceCents;
    double minStock = 5.0;
    std::optional<QString> category;
    std::optional<QString> unit;
    QString saleType = QStringLiteral("piece");
    std::int64_t minimumWeightGrams = 20;
    std::optional<int> vatRate;
    bool trackStock = true;
    std::optional<QString> imageUrl;
    bool stockOverride = false;
    // A product taken off the shelves without being deleted: sent with "is_active" false.
    bool isActive = true;
};

struct CustomerMutationInput {
    QString customerId;
    QString name;
    QString operation = QStringLiteral("UPSERT");
    bool deleted = false;
    Timestamp time;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> address;
    std::optional<QString> taxNumber;
    std::optional<QString> taxOffice;
    std::int64_t creditLimitCents = 0;
};

struct OrderMutationInput {
    QString orderId;
    QString orderNumber;
    QString customerId;
    QString status;
    QString operation = QStringLiteral("UPSERT");
    bool deleted = false;
    // Rows of `order_items` or the lines of the order being saved, as JSON objects.
    std::vector<Json> items;
    // In place of `items`: the payload's lines as a save wrote them (orderItemLine each).
    std::optional<Json> itemLines;
    std::int64_t totalCents = 0;
    std::int64_t discountCents = 0;
    Timestamp orderDate;
    Timestamp updatedAt;
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    std::optional<Timestamp> expectedDeliveryDate;
    std::optional<Timestamp> actualDeliveryDate;
    std::optional<QString> notes;
    std::optional<QString> createdBy;
    std::int64_t baseRevision = 0;
};

struct InstallmentMutationInput {
    QString eventId;
    QString installmentId;
    QString planId;
    QString customerId;
    int installmentNo = 0;
    std::int64_t amountCents = 0;
    std::int64_t paidAmountCents = 0;
    QString dueDate;
    QString status;
    bool deleted = false;
    Timestamp createdAt;
    Timestamp updatedAt;
    QString operation = QStringLiteral("UPSERT");
    std::optional<Timestamp> paidAt;
    std::optional<QString> financialTransactionId;
    std::optional<QString> groupId;
    int causalSequence = 0;
};

struct InstallmentPlanMutationInput {
    QString eventId;
    QString planId;
    QString customerId;
    std::optional<QString> description;
    std::int64_t downPaymentCents = 0;
    std::int64_t totalCents = 0;
    int installmentCount = 0;
    QString status;
    bool deleted = false;
    Timestamp createdAt;
    Timestamp updatedAt;
    QString operation = QStringLiteral("UPSERT");
    std::optional<QString> groupId;
    int causalSequence = 0;
};

// The one definition of every outbox payload. Pure: each builder checks locally what the
// server would refuse (ArgumentError for a malformed change, StateError for amounts that do
// not balance) and returns a new "PENDING" record. Builders that make their own event id
// draw it from `uuids`.
class SyncV4PayloadAdapter {
public:
    static SyncMutation buildSaleMutation(const SaleMutationInput& input, UuidSource& uuids);
    static SyncMutation buildFinancialMutation(const FinancialMutationInput& input);
    static SyncMutation buildFinancialTransactionMutation(const SaleFinancialMutationInput& input);
    static SyncMutation buildProductMutation(const ProductMutationInput& input, UuidSource& uuids);
    static SyncMutation buildCustomerMutation(const CustomerMutationInput& input, UuidSource& uuids);
    static SyncMutation buildOrderMutation(const OrderMutationInput& input, UuidSource& uuids);
    static SyncMutation buildOrderMutation(OrderMutationInput&& input, UuidSource& uuids);
    // One line of an order's payload; `orderTime` is the order date in UTC ISO text.
    static Json orderItemLine(const QString& orderId, const QString& itemId, const QString& productId,
                              const QString& productName, const std::optional<QString>& barcode, double quantity,
                              std::int64_t unitPriceCents, std::int64_t totalCents, const std::string& orderTime);
    static SyncMutation buildInstallmentMutation(const InstallmentMutationInput& input);
    static SyncMutation buildInstallmentPlanMutation(const InstallmentPlanMutationInput& input);

    // Kuruş ÷ 100 through two-decimal text, so 1999 becomes exactly 19.99.
    static double toLira(MoneyCents amount);
    static double centsIntToLira(std::int64_t cents);
    // The sale payload's payment word: "veresiye", "mixed", "cash" or "card".
    static QString salePaymentMethod(MoneyCents debt, MoneyCents paid, const std::vector<PaymentSplitEntity>& payments);
};

}  // namespace korvala
