#pragma once

#include <QString>
#include <optional>

#include "platform/json.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"

namespace korvala {

// The hazelnut tables hold kilograms, yields and lira as doubles in both databases (never
// kuruş). Rows are read strictly: a missing id or link column, or text in a number column,
// throws ArgumentError naming table and column; an unreadable time is the current time.

// A stock movement's kind (`warehouse_hazelnut_movements.movement_type`).
enum class HazelnutMovementType { escrowIn, purchaseIn, transferIn, transferOut, saleOut, returnOut };
// How a price cut was settled (`hazelnut_price_cuts.settlement_type`).
enum class HazelnutSettlementType { accountCredit, cashPaid, offsetDebt };
// Where an escrow stands (`customer_hazelnut_escrow.status`).
enum class HazelnutEscrowStatus { active, partiallyCut, closed };
// How a harvest advance is settled; stored in the ledger's metadata.
enum class HazelnutAdvanceType { fixedKg, freeTl, discounted };

namespace hazelnut_codes {
QString toCode(HazelnutMovementType type);
// Unknown text is none; a row without a type reads as escrowIn.
std::optional<HazelnutMovementType> movementTypeFromCode(const QString& code);
// True for the types that add to a warehouse's stock.
bool isIncoming(HazelnutMovementType type);
QString toCode(HazelnutSettlementType type);
std::optional<HazelnutSettlementType> settlementTypeFromCode(const QString& code);
QString toCode(HazelnutEscrowStatus status);
std::optional<HazelnutEscrowStatus> escrowStatusFromCode(const QString& code);
QString toCode(HazelnutAdvanceType type);
// Anything but "fixed_kg" and "discounted" is a free advance.
HazelnutAdvanceType advanceTypeFromCode(const QString& code);
QString label(HazelnutAdvanceType type);
// "HazelnutAdvanceType.fixedKg".
QString name(HazelnutAdvanceType type);
}  // namespace hazelnut_codes

// A warehouse or silo (`warehouses`). Removing one clears `isActive`; rows are never deleted.
struct WarehouseEntity {
    QString id;
    std::optional<QString> companyId;
    QString name = QStringLiteral("Depo");
    std::optional<QString> location;
    double capacityKg = 0.0;
    double currentStockKg = 0.0;
    double averageRendiment = 50.0;
    bool isActive = true;
    Timestamp createdAt;
    Timestamp updatedAt;

    static WarehouseEntity fromMap(const Json& row, const Clock& clock = SystemClock::instance());
    // The same from a database row, for the repository reads.
    static WarehouseEntity fromRow(const SqliteRow& row, const Clock& clock = SystemClock::instance());
    Json toMap() const;
    Json toSyncPayload() const;

    bool operator==(const WarehouseEntity&) const = default;
};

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
    // Stored text ("active", "partially_cut", "closed"), kept as read for the print service.
    QString status = QStringLiteral("active");
    std::optional<QString> notes;
    std::optional<QString> createdBy;
    Timestamp createdAt;
    Timestamp updatedAt;

    static CustomerHazelnutEscrowEntity fromMap(const Json& row, const Clock& clock = SystemClock::instance());
    // The same from a database row, for the repository reads.
    static CustomerHazelnutEscrowEntity fromRow(const SqliteRow& row, const Clock& clock = SystemClock::instance());
    Json toMap() const;
    Json toSyncPayload() const;

    struct Changes {
        double remainingKg = 0.0;
        std::optional<QString> receiptNo;
        std::optional<double> rendiment;
        std::optional<QString> status;
        std::optional<Timestamp> updatedAt;
        std::optional<QString> warehouseName;
    };
    [[nodiscard]] CustomerHazelnutEscrowEntity copyWith(const Changes& changes) const;

    bool operator==(const CustomerHazelnutEscrowEntity&) const = default;
};

// One line of a warehouse's stock journal (`warehouse_hazelnut_movements`), append-only.
// `quantityKg` is always positive; the type gives the direction.
struct WarehouseHazelnutMovementEntity {
    QString id;
    std::optional<QString> companyId;
    QString warehouseId;
    QString movementType = QStringLiteral("ESCROW_IN");
    double quantityKg = 0.0;
    double rendiment = 50.0;
    double balanceKgAfter = 0.0;
    double averageRendimentAfter = 50.0;
    std::optional<QString> referenceId;
    std::optional<QString> description;
    std::optional<QString> createdBy;
    Timestamp createdAt;

    static WarehouseHazelnutMovementEntity fromMap(const Json& row, const Clock& clock = SystemClock::instance());
    // The same from a database row, for the repository reads.
    static WarehouseHazelnutMovementEntity fromRow(const SqliteRow& row, const Clock& clock = SystemClock::instance());
    Json toMap() const;
    Json toSyncPayload() const;

    bool operator==(const WarehouseHazelnutMovementEntity&) const = default;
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
    // Stored text, kept as read for the print service.
    QString settlementType = QStringLiteral("ACCOUNT_CREDIT");
    std::optional<QString> financialTransactionId;
    std::optional<QString> notes;
    std::optional<QString> createdBy;
    Timestamp createdAt;

    // Rows written before the deduction columns carry no gross: it is the total then.
    static HazelnutPriceCutEntity fromMap(const Json& row, const Clock& clock = SystemClock::instance());
    // The same from a database row, for the repository reads.
    static HazelnutPriceCutEntity fromRow(const SqliteRow& row, const Clock& clock = SystemClock::instance());
    Json toMap() const;
    Json toSyncPayload() const;

    bool operator==(const HazelnutPriceCutEntity&) const = default;
};

// A line of a producer's hazelnut history; built by the history read, never stored. The
// order of the members ranks lines of one time stamp: an intake and the advance offsets
// written with it share a time, and the running balance must count the intake first.
enum class CustomerEscrowMovementType { escrowIn, priceCut, returnOut };

struct CustomerEscrowMovementEntity {
    QString id;
    QString customerId;
    QString escrowId;
    CustomerEscrowMovementType type = CustomerEscrowMovementType::escrowIn;
    Timestamp createdAt;
    double kg = 0.0;
    double rendiment = 50.0;
    double balanceAfterKg = 0.0;
    std::optional<QString> receiptNo;
    std::optional<QString> warehouseName;
    std::optional<QString> warehouseId;
    std::optional<double> grossKg;
    std::optional<double> tareKg;
    std::optional<int> sackCount;
    std::optional<double> basePrice50;
    std::optional<double> effectivePrice;
    std::optional<double> totalAmount;
    bool isDirectPurchase = false;
    std::optional<double> grossAmount;
    std::optional<double> stopajRate;
    std::optional<double> stopajAmount;
    std::optional<double> borsaRate;
    std::optional<double> borsaAmount;
    std::optional<QString> settlementType;
    std::optional<QString> notes;
    std::optional<QString> createdBy;

    bool operator==(const CustomerEscrowMovementEntity&) const = default;
};

// An open harvest advance of a producer, built from the ledger; never stored.
struct HazelnutAdvanceSummary {
    QString id;
    HazelnutAdvanceType type = HazelnutAdvanceType::freeTl;
    double remainingAmount = 0.0;
    double commitmentKg = 0.0;
    double fixedPricePerKg = 0.0;
    double discountPerKg = 0.0;
    QString paymentMethod = QStringLiteral("cash");
    Timestamp createdAt;

    // A fixed-price advance still owes what its rest buys at its price; others their commitment.
    double remainingKg() const;

    bool operator==(const HazelnutAdvanceSummary&) const = default;
};

}  // namespace korvala
