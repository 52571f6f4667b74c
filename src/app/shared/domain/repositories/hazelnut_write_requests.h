#pragma once

#include <QString>
#include <optional>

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

}  // namespace korvala
