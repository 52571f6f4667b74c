#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/hazelnut_entities.h"

namespace korvala {

// A harvest advance handed to a producer. The amount is whole kuruş; the terms are lira per kg
// and kilograms as the advance's metadata keeps them.
struct HazelnutAdvanceRequest {
    HazelnutAdvanceType advanceType = HazelnutAdvanceType::freeTl;
    MoneyCents amount;
    std::optional<double> commitmentKg;
    QString customerId;
    QString customerName;
    std::optional<double> discountPerKg;
    std::optional<double> fixedPricePerKg;
    std::optional<QString> notes;
    QString paymentMethod = QStringLiteral("cash");
    QString season;
    // Made once per user action: it becomes the id of the advance's ledger entry, so a retry of
    // the same action finds it stored and writes nothing. Empty: a fresh id.
    std::optional<QString> operationKey;
};

// Nuts bought outright at the scale.
struct DirectPurchaseRequest {
    QString customerId;
    QString customerName;
    QString warehouseId;
    double grossKg = 0.0;
    int sackCount = 0;
    double tarePerSackKg = 0.0;
    // Above 0: the tare typed as a total, in place of sacks × tare per sack.
    double manualTotalTareKg = 0.0;
    double rendiment = 50.0;
    double basePrice50 = 0.0;
    double stopajRate = 0.0;
    double borsaRate = 0.0;
    // "OFFSET_DEBT", "CASH_PAID" or "ACCOUNT_CREDIT".
    QString settlementType = QStringLiteral("OFFSET_DEBT");
    std::optional<QString> receiptNo;
    std::optional<QString> notes;
    // Made once per user action: it becomes the id of the purchase's price-cut row, so a retry
    // answers the stored purchase and writes nothing. Empty: a fresh id.
    std::optional<QString> operationKey;
};

struct DirectPurchaseResult {
    CustomerHazelnutEscrowEntity escrow;
    HazelnutPriceCutEntity priceCut;
    QString warehouseName;
    MoneyCents debtOffsetAmount;
    MoneyCents cashPaidAmount;

    bool operator==(const DirectPurchaseResult&) const = default;
};

// Kilograms of one escrow bought at the day's price. Settled as "CASH_PAID", "OFFSET_DEBT" or
// "ACCOUNT_CREDIT"; any other text is stored on the row and settled as a credit.
struct EscrowPriceCutRequest {
    QString escrowId;
    QString customerName;
    std::optional<QString> notes;
    QString settlementType = QStringLiteral("OFFSET_DEBT");
    double basePrice50 = 0.0;
    double cutKg = 0.0;
    double stopajRate = 0.0;
    double borsaRate = 0.0;
    // Made once per user action: it becomes the id of the price-cut row, so a retry answers the
    // stored cut and writes nothing. Empty: a fresh id.
    std::optional<QString> operationKey;
};

// Kilograms bought across a producer's open escrows, oldest first, settled once.
struct BulkPriceCutRequest {
    QString customerId;
    QString customerName;
    std::optional<QString> notes;
    QString settlementType = QStringLiteral("OFFSET_DEBT");
    double basePrice50 = 0.0;
    double requestedKg = 0.0;
    double stopajRate = 0.0;
    double borsaRate = 0.0;
    // Becomes the id of the first (oldest escrow's) price-cut row; a retry answers the stored
    // batch and writes nothing.
    std::optional<QString> operationKey;
};

struct BulkPriceCutResult {
    // Oldest escrow first.
    std::vector<HazelnutPriceCutEntity> priceCuts;
    double cutKg = 0.0;
    double rendiment = 0.0;
    double basePrice50 = 0.0;
    // The batch's gross ÷ kg: the unit price that times the kilograms gives the gross.
    double effectivePrice = 0.0;
    MoneyCents grossAmount;
    double stopajRate = 0.0;
    MoneyCents stopajAmount;
    double borsaRate = 0.0;
    MoneyCents borsaAmount;
    // The sum of the rows' nets: what the money rows settle.
    MoneyCents totalAmount;
    QString settlementType;
    MoneyCents debtOffsetAmount;
    MoneyCents cashPaidAmount;
    double remainingEscrowKg = 0.0;
    std::optional<QString> financialTransactionId;
    std::optional<QString> notes;
    Timestamp createdAt;

    bool operator==(const BulkPriceCutResult&) const = default;
};

// A delivery stored in escrow, with what of it paid the producer's open advances back.
struct EscrowAdvanceSettlementResult {
    CustomerHazelnutEscrowEntity escrow;
    double offsetKg = 0.0;
    MoneyCents offsetAmount;
    double escrowKg = 0.0;
    // The first advance's offset row; none when nothing was offset.
    std::optional<HazelnutPriceCutEntity> priceCut;

    bool operator==(const EscrowAdvanceSettlementResult&) const = default;
};

}  // namespace korvala
