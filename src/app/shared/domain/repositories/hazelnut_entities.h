#pragma once

#include <QString>
#include <optional>

#include "platform/timestamp.h"

namespace korvala {

// One delivery of a producer held in a warehouse (`customer_hazelnut_escrow`). The warehouse
// and customer names and phone are filled by joined reads and never written back.
struct CustomerHazelnutEscrowEntity {
    QString id;
    std::optional<QString> companyId;
    QString customerId;
    QString warehouseId;
    std::optional<QString> warehouseName;
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    std::optional<QString> receiptNo;
    double grossKg = 0.0;
    int sackCount = 0;
    double tareKg = 0.0;
    double netKg = 0.0;
    double rendiment = 50.0;
    double remainingKg = 0.0;
    QString status = QStringLiteral("active");
    std::optional<QString> notes;
    std::optional<QString> createdBy;
    Timestamp createdAt;
    Timestamp updatedAt;

    bool operator==(const CustomerHazelnutEscrowEntity&) const = default;
};

// One pricing of escrowed hazelnuts (`hazelnut_price_cuts`). The customer fields are filled by
// joined reads and never written back.
struct HazelnutPriceCutEntity {
    QString id;
    std::optional<QString> companyId;
    QString escrowId;
    QString customerId;
    std::optional<QString> customerName;
    std::optional<QString> customerTaxNumber;
    std::optional<QString> customerTaxOffice;
    std::optional<QString> customerPhone;
    double cutKg = 0.0;
    double rendiment = 50.0;
    double basePrice50 = 0.0;
    double effectivePrice = 0.0;
    bool isDirectPurchase = false;
    double grossAmount = 0.0;
    double stopajRate = 0.0;
    double stopajAmount = 0.0;
    double borsaRate = 0.0;
    double borsaAmount = 0.0;
    double totalAmount = 0.0;
    QString settlementType = QStringLiteral("ACCOUNT_CREDIT");
    std::optional<QString> financialTransactionId;
    std::optional<QString> notes;
    std::optional<QString> createdBy;
    Timestamp createdAt;

    bool operator==(const HazelnutPriceCutEntity&) const = default;
};

// How a harvest advance is settled.
enum class HazelnutAdvanceType { fixedKg, freeTl, discounted };

}  // namespace korvala
