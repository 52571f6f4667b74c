/*
 * Turns rows of the hazelnut tables into typed records, turns records back into JSON maps, and
 * translates the hazelnut enums to and from their stored codes. Each record has one template
 * function holding its column names and fallbacks; a JSON row, a database row or a statement's
 * current row is wrapped in a class with the same reading methods and passed to it, so the three
 * sources share one set of defaults. A missing required text or a value of the wrong kind in a
 * number column throws ArgumentError, while an unreadable time becomes the clock's present time.
 * For long lists, a record reader takes one statement row per call to read, keeps column positions
 * and decoded texts between rows, and hands over the collected list through take.
 */
#include "domain/repositories/hazelnut_entities.h"
#include "domain/repositories/warehouse_movement_reader.h"

#include <sqlite3.h>

#include <QByteArrayView>
#include <array>
#include <cmath>
#include <utility>
#include <variant>

#include "platform/errors.h"

namespace korvala {

namespace hazelnut_codes {

namespace {

// Walks the table from the top, which is cheap at these sizes. A value without a row gives a null
// QString instead of an error.
template <typename Enum, std::size_t N>
QString codeOf(const std::array<std::pair<Enum, const char*>, N>& table, Enum value) {
    for (const auto& [member, code] : table) {
        if (member == value) return QString::fromLatin1(code);
    }
    return {};
}

// The comparison is exact and case-sensitive: "ESCROW_IN" finds its member, "escrow_in" gives
// none. The caller decides what an unknown code means.
template <typename Enum, std::size_t N>
std::optional<Enum> memberOf(const std::array<std::pair<Enum, const char*>, N>& table, const QString& code) {
    for (const auto& [member, text] : table) {
        if (code == QLatin1String(text)) return member;
    }
    return std::nullopt;
}

// The row count is part of the type. Raise it together with a new row: a count larger than the
// rows leaves zeroed entries with a null code pointer, and a smaller one does not compile. A new
// member also needs its side in isIncoming.
constexpr std::array<std::pair<HazelnutMovementType, const char*>, 6> kMovementTypes{{
    {HazelnutMovementType::escrowIn, "ESCROW_IN"},
    {HazelnutMovementType::purchaseIn, "PURCHASE_IN"},
    {HazelnutMovementType::transferIn, "TRANSFER_IN"},
    {HazelnutMovementType::transferOut, "TRANSFER_OUT"},
    {HazelnutMovementType::saleOut, "SALE_OUT"},
    {HazelnutMovementType::returnOut, "RETURN_OUT"},
}};

constexpr std::array<std::pair<HazelnutSettlementType, const char*>, 3> kSettlementTypes{{
    {HazelnutSettlementType::accountCredit, "ACCOUNT_CREDIT"},
    {HazelnutSettlementType::cashPaid, "CASH_PAID"},
    {HazelnutSettlementType::offsetDebt, "OFFSET_DEBT"},
}};

// These codes are lower case, unlike the movement and settlement codes, and matching respects
// case. readEscrow repeats "active" as its fallback text, so the two must stay equal.
constexpr std::array<std::pair<HazelnutEscrowStatus, const char*>, 3> kEscrowStatuses{{
    {HazelnutEscrowStatus::active, "active"},
    {HazelnutEscrowStatus::partiallyCut, "partially_cut"},
    {HazelnutEscrowStatus::closed, "closed"},
}};

// Code and memberName are plain ASCII and are decoded as Latin-1. The label holds Turkish letters
// outside Latin-1, so it has to be decoded as UTF-8.
struct AdvanceTypeRow {
    HazelnutAdvanceType member;
    const char* code;
    const char* memberName;
    const char* label;
};

// The order matters: advanceRow falls back to index 1, so freeTl must stay the second row.
constexpr std::array<AdvanceTypeRow, 3> kAdvanceTypes{{
    {HazelnutAdvanceType::fixedKg, "fixed_kg", "fixedKg", "Fındık Karşılığı (Sabit Fiyatlı)"},
    {HazelnutAdvanceType::freeTl, "free_tl", "freeTl", "Serbest TL (Cari Borç)"},
    {HazelnutAdvanceType::discounted, "discounted", "discounted", "İndirimli (Piyasadan Düşüm)"},
}};

// Returns a reference into the constant table, so it stays valid for the whole run. A value that
// matches no row is treated as freeTl.
const AdvanceTypeRow& advanceRow(HazelnutAdvanceType type) {
    for (const AdvanceTypeRow& row : kAdvanceTypes) {
        if (row.member == type) return row;
    }
    return kAdvanceTypes[1];
}

}  // namespace

QString toCode(HazelnutMovementType type) { return codeOf(kMovementTypes, type); }
std::optional<HazelnutMovementType> movementTypeFromCode(const QString& code) {
    return memberOf(kMovementTypes, code);
}

// The switch has no default branch, so a compiler can warn when a new movement type is not given a
// direction.
bool isIncoming(HazelnutMovementType type) {
    switch (type) {
        case HazelnutMovementType::escrowIn:
        case HazelnutMovementType::purchaseIn:
        case HazelnutMovementType::transferIn:
            return true;
        case HazelnutMovementType::transferOut:
        case HazelnutMovementType::saleOut:
        case HazelnutMovementType::returnOut:
            return false;
    }
    // Reached only by a value outside the named members, such as one cast from a number; it counts
    // as outgoing.
    return false;
}

QString toCode(HazelnutSettlementType type) { return codeOf(kSettlementTypes, type); }
std::optional<HazelnutSettlementType> settlementTypeFromCode(const QString& code) {
    return memberOf(kSettlementTypes, code);
}

QString toCode(HazelnutEscrowStatus status) { return codeOf(kEscrowStatuses, status); }
std::optional<HazelnutEscrowStatus> escrowStatusFromCode(const QString& code) {
    return memberOf(kEscrowStatuses, code);
}

QString toCode(HazelnutAdvanceType type) { return QString::fromLatin1(advanceRow(type).code); }
// Skips the freeTl row because that is the answer for everything unmatched anyway: "fixed_kg"
// gives fixedKg, while "free_tl", an empty text and "FIXED_KG" give freeTl. Unlike the other
// lookups, this one cannot report an unknown code.
HazelnutAdvanceType advanceTypeFromCode(const QString& code) {
    for (const AdvanceTypeRow& row : kAdvanceTypes) {
        if (row.member != HazelnutAdvanceType::freeTl && code == QLatin1String(row.code)) return row.member;
    }
    return HazelnutAdvanceType::freeTl;
}
QString label(HazelnutAdvanceType type) { return QString::fromUtf8(advanceRow(type).label); }
// Gives the qualified member name, not the stored code: fixedKg becomes
// "HazelnutAdvanceType.fixedKg", where toCode gives "fixed_kg".
QString name(HazelnutAdvanceType type) {
    return QStringLiteral("HazelnutAdvanceType.") + QString::fromLatin1(advanceRow(type).memberName);
}

}  // namespace hazelnut_codes

namespace {

// In this code the table names serve as the prefix of error messages; no query is built from them
// here.
constexpr const char* kWarehouses = "warehouses";
constexpr const char* kEscrows = "customer_hazelnut_escrow";
constexpr const char* kMovements = "warehouse_hazelnut_movements";
constexpr const char* kPriceCuts = "hazelnut_price_cuts";

// One table's row, read by the strict rules of the hazelnut records.
class StrictRow {
public:
    StrictRow(const Json& row, const char* table, const Clock& clock) : row_(row), table_(table), clock_(clock) {}

    // Absent, null and non-text values all throw, so a numeric id is refused and not converted. An
    // empty text passes.
    QString required(const char* column) const {
        const Json* value = present(column);
        if (!value || !value->is_string()) fail(column, "metin olarak yok");
        return QString::fromStdString(value->get<std::string>());
    }
    QString text(const char* column, const QString& fallback) const { return optionalText(column).value_or(fallback); }
    // A value that is not text is kept as its JSON spelling, so the number 42 reads as "42". Only
    // an absent or null value gives none.
    std::optional<QString> optionalText(const char* column) const {
        const Json* value = present(column);
        if (!value) return std::nullopt;
        if (value->is_string()) return QString::fromStdString(value->get<std::string>());
        return QString::fromStdString(value->dump());
    }
    // The fallback covers absence alone. A text such as "12.5" throws instead of being parsed or
    // silently replaced by the fallback.
    double number(const char* column, double fallback) const {
        const Json* value = present(column);
        if (!value) return fallback;
        if (!value->is_number()) fail(column, "sayı değil");
        return value->get<double>();
    }
    int wholeNumber(const char* column) const {
        const Json* value = present(column);
        if (!value) return 0;
        // Integers are taken without passing through a double. Other numbers lose their fraction
        // towards zero below: 12.9 gives 12 and -12.9 gives -12.
        if (value->is_number_integer() || value->is_number_unsigned()) return static_cast<int>(value->get<std::int64_t>());
        if (!value->is_number()) fail(column, "sayı değil");
        const double real = value->get<double>();
        // Infinity and NaN have no int value and converting them is undefined, so they read as 0.
        if (!std::isfinite(real)) return 0;
        return static_cast<int>(std::trunc(real));
    }
    // Folds a row that is not an object, a missing key and a JSON null into one answer, which is
    // why the methods above treat them alike. The pointer refers into the row and lives no longer
    // than it.
    const Json* present(const char* column) const {
        if (!row_.is_object()) return nullptr;
        const auto found = row_.find(column);
        if (found == row_.end() || found->is_null()) return nullptr;
        return &*found;
    }
    // A test that does not throw: an absent or non-numeric value is simply not equal. The caller's
    // choice of expected number therefore decides what a missing flag means.
    bool isNumber(const char* column, double expected) const {
        const Json* value = present(column);
        return value && value->is_number() && !value->is_boolean() && value->get<double>() == expected;
    }
    // JSON rows may carry a flag as true or as the number 1; both count. Another number, such as
    // 2, or a text reads as false.
    bool isTrueOrOne(const char* column) const {
        const Json* value = present(column);
        return value && ((value->is_boolean() && value->get<bool>()) || isNumber(column, 1.0));
    }
    // A missing, non-text or unparsable time does not reject the row. It takes the clock's present
    // time, so reading such a row again later gives a different time.
    Timestamp time(const char* column) const {
        const Json* value = present(column);
        if (value && value->is_string()) {
            if (const auto parsed = Timestamp::parse(QString::fromStdString(value->get<std::string>()))) return *parsed;
        }
        return clock_.now();
    }

private:
    // Marked as not returning because callers rely on it: required dereferences its pointer
    // straight after the check that calls this.
    [[noreturn]] void fail(const char* column, const char* why) const {
        // For example, an escrow without a customer gives "customer_hazelnut_escrow.customer_id
        // okunamadı: metin olarak yok".
        throw ArgumentError(QStringLiteral("%1.%2 okunamadı: %3")
                                .arg(QLatin1String(table_), QLatin1String(column), QString::fromUtf8(why)));
    }

    // The row, the table name and the clock are borrowed, not copied. An instance is meant to last
    // for one reading call, and all three must outlive it.
    const Json& row_;
    const char* table_;
    const Clock& clock_;
};

// A database row's values by column name.
struct RowValues {
    const SqliteRow& row;
    // Compares names column by column and takes the first match when a result repeats a name. A
    // column the query did not select gives null and so reads like an SQL NULL.
    const SqliteValue* find(const char* column) const {
        const QLatin1String name(column);
        for (int i = 0; i < row.size(); ++i) {
            if (row.name(i) == name) return &row.at(i);
        }
        return nullptr;
    }
};

// A statement's current values, by the reader's remembered positions.
template <typename Reader>
struct StatementValues {
    const Reader& reader;
    const std::vector<SqliteValue>& values;
    // The reader answers -1 for a column its statement lacks; that must be caught before the cast,
    // which would turn it into a huge index.
    const SqliteValue* find(const char* column) const {
        const int at = reader.position(column);
        return at < 0 ? nullptr : &values[static_cast<std::size_t>(at)];
    }
};

// The same rules on a database row, without the JSON detour of the map form.
template <typename Values>
class StrictSqlRowOf {
public:
    // Values is a small struct of references with a find method, so copying it is cheap, but the
    // row or reader behind it must outlive this object.
    StrictSqlRowOf(Values values, const char* table, const Clock& clock) : values_(values), table_(table), clock_(clock) {}

    QString required(const char* column) const {
        const SqliteValue* value = present(column);
        if (!value || !std::holds_alternative<QString>(*value)) fail(column, "metin olarak yok");
        return std::get<QString>(*value);
    }
    QString text(const char* column, const QString& fallback) const { return optionalText(column).value_or(fallback); }
    std::optional<QString> optionalText(const char* column) const {
        const SqliteValue* value = present(column);
        if (!value) return std::nullopt;
        if (const auto* text = std::get_if<QString>(value)) return *text;
        if (const auto* whole = std::get_if<std::int64_t>(value)) return QString::number(*whole);
        // Seventeen significant digits are enough to get the same double back, at the price of
        // long texts: 0.1 reads as "0.10000000000000001".
        if (const auto* real = std::get_if<double>(value)) return QString::number(*real, 'g', 17);
        // Null was ruled out by present and the other kinds were tried above, so a blob is what
        // remains; its bytes are read as UTF-8.
        return QString::fromUtf8(std::get<QByteArray>(*value));
    }
    double number(const char* column, double fallback) const {
        const SqliteValue* value = present(column);
        if (!value) return fallback;
        if (const auto* whole = std::get_if<std::int64_t>(value)) return static_cast<double>(*whole);
        if (const auto* real = std::get_if<double>(value)) return *real;
        // Text and blobs end here. No return follows because fail does not return.
        fail(column, "sayı değil");
    }
    int wholeNumber(const char* column) const {
        const SqliteValue* value = present(column);
        if (!value) return 0;
        if (const auto* whole = std::get_if<std::int64_t>(value)) return static_cast<int>(*whole);
        // Same treatment as in the JSON form: 12.9 gives 12, and infinity or NaN gives 0.
        if (const auto* real = std::get_if<double>(value)) return std::isfinite(*real) ? static_cast<int>(std::trunc(*real)) : 0;
        fail(column, "sayı değil");
    }
    // Integers are compared as doubles, so a stored 1 and a stored 1.0 both equal 1.0. Null, text
    // and blobs are unequal to everything and do not throw.
    bool isNumber(const char* column, double expected) const {
        const SqliteValue* value = present(column);
        if (!value) return false;
        if (const auto* whole = std::get_if<std::int64_t>(value)) return static_cast<double>(*whole) == expected;
        if (const auto* real = std::get_if<double>(value)) return *real == expected;
        return false;
    }
    // SQLite has no truth values: a true one arrives as the number 1.
    bool isTrueOrOne(const char* column) const { return isNumber(column, 1.0); }
    // Only a text can be a time here; a numeric timestamp is not interpreted and yields the
    // clock's present time.
    Timestamp time(const char* column) const {
        const SqliteValue* value = present(column);
        if (value) {
            if (const auto* text = std::get_if<QString>(value)) {
                if (const auto parsed = Timestamp::parse(*text)) return *parsed;
            }
        }
        return clock_.now();
    }

private:
    // An unselected column and an SQL NULL become the same null pointer, so the methods above need
    // a single check for both.
    const SqliteValue* present(const char* column) const {
        const SqliteValue* value = values_.find(column);
        return value && !std::holds_alternative<std::monostate>(*value) ? value : nullptr;
    }
    [[noreturn]] void fail(const char* column, const char* why) const {
        throw ArgumentError(QStringLiteral("%1.%2 okunamadı: %3")
                                .arg(QLatin1String(table_), QLatin1String(column), QString::fromUtf8(why)));
    }

    Values values_;
    const char* table_;
    const Clock& clock_;
};

// Fixes the value source to a whole database row, so the fromRow functions can pass the row
// itself.
class StrictSqlRow : public StrictSqlRowOf<RowValues> {
public:
    StrictSqlRow(const SqliteRow& row, const char* table, const Clock& clock)
        : StrictSqlRowOf<RowValues>(RowValues{row}, table, clock) {}
};

// None is written as an explicit null and the key stays, so a map has the same keys whatever is
// set. An empty text stays an empty text.
Json optional(const std::optional<QString>& text) { return text ? Json(toStd(*text)) : Json(nullptr); }
// Local time text is what toMap stores; the utc helper below serves the sync payloads.
Json local(const Timestamp& time) { return toStd(time.toLocalIso()); }
Json utc(const Timestamp& time) { return toStd(time.toUtcIso()); }

}  // namespace

// Works for any Row offering required, text, optionalText, number, isNumber and time. A default
// changed here applies to JSON maps and database rows alike.
template <typename Row>
WarehouseEntity readWarehouse(const Row& r) {
    WarehouseEntity w;
    w.id = r.required("id");
    w.companyId = r.optionalText("company_id");
    w.name = r.text("name", QStringLiteral("Depo"));
    w.location = r.optionalText("location");
    w.capacityKg = r.number("capacity_kg", 0.0);
    w.currentStockKg = r.number("current_stock_kg", 0.0);
    w.averageRendiment = r.number("average_rendiment", 50.0);
    // Only the number 0 switches a warehouse off, so a row without the column, or with null in it,
    // reads as active.
    w.isActive = !r.isNumber("is_active", 0.0);
    w.createdAt = r.time("created_at");
    w.updatedAt = r.time("updated_at");
    return w;
}

WarehouseEntity WarehouseEntity::fromMap(const Json& row, const Clock& clock) {
    return readWarehouse(StrictRow(row, kWarehouses, clock));
}

WarehouseEntity WarehouseEntity::fromRow(const SqliteRow& row, const Clock& clock) {
    return readWarehouse(StrictSqlRow(row, kWarehouses, clock));
}

Json WarehouseEntity::toMap() const {
    Json map = Json::object();
    map["id"] = toStd(id);
    map["company_id"] = optional(companyId);
    map["name"] = toStd(name);
    map["location"] = optional(location);
    map["capacity_kg"] = capacityKg;
    map["current_stock_kg"] = currentStockKg;
    map["average_rendiment"] = averageRendiment;
    // Written as 1 or 0, not as a JSON boolean, because the reader looks for the number 0.
    map["is_active"] = isActive ? 1 : 0;
    map["created_at"] = local(createdAt);
    map["updated_at"] = local(updatedAt);
    return map;
}

// Starts from toMap and overwrites the times with the same instants in UTC. A time column added to
// toMap must be overwritten here too, or it would be sent as local time.
Json WarehouseEntity::toSyncPayload() const {
    Json map = toMap();
    map["created_at"] = utc(createdAt);
    map["updated_at"] = utc(updatedAt);
    return map;
}

// An escrow needs its own id and those of its customer and warehouse; without one of them the
// whole row throws. Weights are taken as stored: net_kg is not worked out from gross and tare, and
// reads as 0 when missing.
template <typename Row>
CustomerHazelnutEscrowEntity readEscrow(const Row& r) {
    CustomerHazelnutEscrowEntity e;
    e.id = r.required("id");
    e.companyId = r.optionalText("company_id");
    e.customerId = r.required("customer_id");
    e.warehouseId = r.required("warehouse_id");
    // This name and the two customer columns below are filled when the row carries them, but toMap
    // leaves them out, so a record rebuilt from its own map loses them.
    e.warehouseName = r.optionalText("warehouse_name");
    e.customerName = r.optionalText("customer_name");
    e.customerPhone = r.optionalText("customer_phone");
    e.receiptNo = r.optionalText("receipt_no");
    e.grossKg = r.number("gross_kg", 0.0);
    e.sackCount = r.wholeNumber("sack_count");
    e.tareKg = r.number("tare_kg", 0.0);
    e.netKg = r.number("net_kg", 0.0);
    e.rendiment = r.number("rendiment", 50.0);
    e.remainingKg = r.number("remaining_kg", 0.0);
    // Kept as the stored text and not turned into the enum, so an unknown status survives reading
    // and writing unchanged.
    e.status = r.text("status", QStringLiteral("active"));
    e.notes = r.optionalText("notes");
    e.createdBy = r.optionalText("created_by");
    e.createdAt = r.time("created_at");
    e.updatedAt = r.time("updated_at");
    return e;
}

CustomerHazelnutEscrowEntity CustomerHazelnutEscrowEntity::fromMap(const Json& row, const Clock& clock) {
    return readEscrow(StrictRow(row, kEscrows, clock));
}

CustomerHazelnutEscrowEntity CustomerHazelnutEscrowEntity::fromRow(const SqliteRow& row, const Clock& clock) {
    return readEscrow(StrictSqlRow(row, kEscrows, clock));
}

Json CustomerHazelnutEscrowEntity::toMap() const {
    Json map = Json::object();
    map["id"] = toStd(id);
    map["company_id"] = optional(companyId);
    map["customer_id"] = toStd(customerId);
    map["warehouse_id"] = toStd(warehouseId);
    map["receipt_no"] = optional(receiptNo);
    map["gross_kg"] = grossKg;
    map["sack_count"] = sackCount;
    map["tare_kg"] = tareKg;
    map["net_kg"] = netKg;
    map["rendiment"] = rendiment;
    map["remaining_kg"] = remainingKg;
    map["status"] = toStd(status);
    map["notes"] = optional(notes);
    map["created_by"] = optional(createdBy);
    map["created_at"] = local(createdAt);
    map["updated_at"] = local(updatedAt);
    return map;
}

Json CustomerHazelnutEscrowEntity::toSyncPayload() const {
    Json map = toMap();
    map["created_at"] = utc(createdAt);
    map["updated_at"] = utc(updatedAt);
    return map;
}

// An unset optional change means keep the old value, so this cannot clear a receipt number or a
// warehouse name. The update time is not advanced by itself; the caller has to pass one.
CustomerHazelnutEscrowEntity CustomerHazelnutEscrowEntity::copyWith(const Changes& changes) const {
    CustomerHazelnutEscrowEntity copy = *this;
    // Assigned without a check, unlike the rest. A caller changing only the status must still pass
    // the current remaining weight.
    copy.remainingKg = changes.remainingKg;
    if (changes.receiptNo) copy.receiptNo = changes.receiptNo;
    if (changes.rendiment) copy.rendiment = *changes.rendiment;
    if (changes.status) copy.status = *changes.status;
    if (changes.updatedAt) copy.updatedAt = *changes.updatedAt;
    if (changes.warehouseName) copy.warehouseName = changes.warehouseName;
    return copy;
}

// The balance and average after the movement are read as stored figures and are not recomputed
// from the quantity or from other rows.
template <typename Row>
WarehouseHazelnutMovementEntity readMovement(const Row& r) {
    WarehouseHazelnutMovementEntity m;
    m.id = r.required("id");
    m.companyId = r.optionalText("company_id");
    m.warehouseId = r.required("warehouse_id");
    // Stays a text, so an unknown code is preserved. The fallback must match the escrowIn code in
    // the table above, and it makes a row without a type an incoming movement.
    m.movementType = r.text("movement_type", QStringLiteral("ESCROW_IN"));
    m.quantityKg = r.number("quantity_kg", 0.0);
    m.rendiment = r.number("rendiment", 50.0);
    m.balanceKgAfter = r.number("balance_kg_after", 0.0);
    m.averageRendimentAfter = r.number("average_rendiment_after", 50.0);
    m.referenceId = r.optionalText("reference_id");
    m.description = r.optionalText("description");
    m.createdBy = r.optionalText("created_by");
    m.createdAt = r.time("created_at");
    return m;
}

WarehouseHazelnutMovementEntity WarehouseHazelnutMovementEntity::fromMap(const Json& row, const Clock& clock) {
    return readMovement(StrictRow(row, kMovements, clock));
}

WarehouseHazelnutMovementEntity WarehouseHazelnutMovementEntity::fromRow(const SqliteRow& row, const Clock& clock) {
    return readMovement(StrictSqlRow(row, kMovements, clock));
}

Json WarehouseHazelnutMovementEntity::toMap() const {
    Json map = Json::object();
    map["id"] = toStd(id);
    map["company_id"] = optional(companyId);
    map["warehouse_id"] = toStd(warehouseId);
    map["movement_type"] = toStd(movementType);
    map["quantity_kg"] = quantityKg;
    map["rendiment"] = rendiment;
    map["balance_kg_after"] = balanceKgAfter;
    map["average_rendiment_after"] = averageRendimentAfter;
    map["reference_id"] = optional(referenceId);
    map["description"] = optional(description);
    map["created_by"] = optional(createdBy);
    map["created_at"] = local(createdAt);
    return map;
}

// A movement has a creation time and no update time, so one key is replaced.
Json WarehouseHazelnutMovementEntity::toSyncPayload() const {
    Json map = toMap();
    map["created_at"] = utc(createdAt);
    return map;
}

// Needs the cut's own id, its escrow and its customer. Rates, deductions and totals are copied as
// stored, with the gross amount as the one figure that can be derived.
template <typename Row>
HazelnutPriceCutEntity readPriceCut(const Row& r) {
    HazelnutPriceCutEntity c;
    c.id = r.required("id");
    c.companyId = r.optionalText("company_id");
    c.escrowId = r.required("escrow_id");
    c.customerId = r.required("customer_id");
    // The customer's name, tax details and phone are read when present but are not written by
    // toMap.
    c.customerName = r.optionalText("customer_name");
    c.customerTaxNumber = r.optionalText("customer_tax_number");
    c.customerTaxOffice = r.optionalText("customer_tax_office");
    c.customerPhone = r.optionalText("customer_phone");
    c.cutKg = r.number("cut_kg", 0.0);
    c.rendiment = r.number("rendiment", 50.0);
    c.basePrice50 = r.number("base_price_50", 0.0);
    c.effectivePrice = r.number("effective_price", 0.0);
    // The default is the opposite of a warehouse's is_active: a missing flag reads as false.
    c.isDirectPurchase = r.isTrueOrOne("is_direct_purchase");
    c.stopajRate = r.number("stopaj_rate", 0.0);
    c.stopajAmount = r.number("stopaj_amount", 0.0);
    c.borsaRate = r.number("borsa_rate", 0.0);
    c.borsaAmount = r.number("borsa_amount", 0.0);
    c.totalAmount = r.number("total_amount", 0.0);
    const double gross = r.number("gross_amount", 0.0);
    // A gross that is missing, zero or negative takes the total, which must therefore be read
    // first. With a total of 9750, no gross gives 9750, while a stored gross of 10000 is kept.
    c.grossAmount = gross > 0.0 ? gross : c.totalAmount;
    c.settlementType = r.text("settlement_type", QStringLiteral("ACCOUNT_CREDIT"));
    c.financialTransactionId = r.optionalText("financial_transaction_id");
    c.notes = r.optionalText("notes");
    c.createdBy = r.optionalText("created_by");
    c.createdAt = r.time("created_at");
    return c;
}

HazelnutPriceCutEntity HazelnutPriceCutEntity::fromMap(const Json& row, const Clock& clock) {
    return readPriceCut(StrictRow(row, kPriceCuts, clock));
}

HazelnutPriceCutEntity HazelnutPriceCutEntity::fromRow(const SqliteRow& row, const Clock& clock) {
    return readPriceCut(StrictSqlRow(row, kPriceCuts, clock));
}

Json HazelnutPriceCutEntity::toMap() const {
    Json map = Json::object();
    map["id"] = toStd(id);
    map["company_id"] = optional(companyId);
    map["escrow_id"] = toStd(escrowId);
    map["customer_id"] = toStd(customerId);
    map["cut_kg"] = cutKg;
    map["rendiment"] = rendiment;
    map["base_price_50"] = basePrice50;
    map["effective_price"] = effectivePrice;
    map["is_direct_purchase"] = isDirectPurchase ? 1 : 0;
    // Writes the gross as resolved on reading, so a row that lacked one carries the total here
    // after a round trip.
    map["gross_amount"] = grossAmount;
    map["stopaj_rate"] = stopajRate;
    map["stopaj_amount"] = stopajAmount;
    map["borsa_rate"] = borsaRate;
    map["borsa_amount"] = borsaAmount;
    map["total_amount"] = totalAmount;
    map["settlement_type"] = toStd(settlementType);
    map["financial_transaction_id"] = optional(financialTransactionId);
    map["notes"] = optional(notes);
    map["created_by"] = optional(createdBy);
    map["created_at"] = local(createdAt);
    return map;
}

Json HazelnutPriceCutEntity::toSyncPayload() const {
    Json map = toMap();
    map["created_at"] = utc(createdAt);
    return map;
}

// A fixed-price advance is converted from the money still open: 30000 left at 150 per kg is 200
// kg. The price check avoids dividing by zero; without a positive price, and for the other types,
// the commitment is returned as it stands.
double HazelnutAdvanceSummary::remainingKg() const {
    if (type == HazelnutAdvanceType::fixedKg && fixedPricePerKg > 0.0) return remainingAmount / fixedPricePerKg;
    return commitmentKg;
}

namespace {

// Each record's table and reading rules, for the statement reader.
template <typename Record>
struct RecordRules;
// The primary template is declared without a body, so using the reader with a record that has no
// specialization fails at compile time.
template <>
struct RecordRules<WarehouseHazelnutMovementEntity> {
    static constexpr const char* table = kMovements;
    template <typename Row>
    static WarehouseHazelnutMovementEntity read(const Row& row) { return readMovement(row); }
};
template <>
struct RecordRules<CustomerHazelnutEscrowEntity> {
    static constexpr const char* table = kEscrows;
    template <typename Row>
    static CustomerHazelnutEscrowEntity read(const Row& row) { return readEscrow(row); }
};
template <>
struct RecordRules<HazelnutPriceCutEntity> {
    static constexpr const char* table = kPriceCuts;
    template <typename Row>
    static HazelnutPriceCutEntity read(const Row& row) { return readPriceCut(row); }
};

}  // namespace

// Gives the column's index in the statement, or -1. During the first row each new name is searched
// and appended to positions_ in asking order; on later rows the nth question usually meets the nth
// entry, so no names are compared with the column list.
template <typename Record>
int HazelnutRecordReader<Record>::position(const char* column) const {
    // Every row asks for its columns in the same order: the next one asked is usually next.
    if (nextAsked_ < positions_.size() && positions_[nextAsked_].first == column) return positions_[nextAsked_++].second;
    // Handles a question out of the remembered order, then continues from the entry after the
    // match so that the following ones are quick again.
    for (std::size_t i = 0; i < positions_.size(); ++i) {
        if (positions_[i].first == column) {
            nextAsked_ = i + 1;
            return positions_[i].second;
        }
    }
    const QLatin1String wanted(column);
    int at = -1;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == wanted) {
            at = static_cast<int>(i);
            break;
        }
    }
    // A result of -1 is remembered too, so a column the query lacks is searched for once and not
    // again on every row.
    positions_.emplace_back(column, at);
    nextAsked_ = positions_.size();
    return at;
}

// Takes the row the statement currently stands on and does not step it, so the caller steps first
// and calls this once per row.
template <typename Record>
void HazelnutRecordReader<Record>::read(const SqliteStatement& statement) {
    const int count = statement.columnCount();
    // Column names and buffer sizes are taken from the first row only. A reader therefore belongs
    // to one column layout; another query needs a new reader.
    if (names_.empty()) {
        for (int i = 0; i < count; ++i) names_.push_back(statement.columnName(i));
        values_.resize(static_cast<std::size_t>(count));
        lastTexts_.resize(static_cast<std::size_t>(count));
    }
    sqlite3_stmt* const handle = statement.handle();
    for (int i = 0; i < count; ++i) {
        SqliteValue& value = values_[static_cast<std::size_t>(i)];
        // The type is asked before any value is fetched, because SQLite leaves it undefined once a
        // fetch has converted the value.
        switch (sqlite3_column_type(handle, i)) {
            case SQLITE_INTEGER: value = static_cast<std::int64_t>(sqlite3_column_int64(handle, i)); continue;
            case SQLITE_FLOAT: value = sqlite3_column_double(handle, i); continue;
            case SQLITE_NULL: value = std::monostate{}; continue;
            case SQLITE_TEXT: break;
            default: value = statement.columnValue(i); continue;
        }
        // A list repeats its warehouse, producer and status down the rows: one string serves
        // them all instead of one decoded and allocated per row.
        const QByteArrayView text(reinterpret_cast<const char*>(sqlite3_column_text(handle, i)),
                                  sqlite3_column_bytes(handle, i));
        std::string& last = lastTexts_[static_cast<std::size_t>(i)];
        // The kind is checked as well as the bytes, because a null or number overwrites the value
        // but not lastTexts_. For the rows "A", null, "A", the third matches the remembered bytes
        // yet has to be decoded again.
        if (std::holds_alternative<QString>(value) && QByteArrayView(last) == text) continue;
        // The bytes are copied because SQLite's text pointer does not outlast the next step of the
        // statement.
        last.assign(text.data(), static_cast<std::size_t>(text.size()));
        value = QString::fromUtf8(text);
    }
    // Each row's questions start again at the first remembered column.
    nextAsked_ = 0;
    using Values = StatementValues<HazelnutRecordReader<Record>>;
    // If a column breaks the rules, the exception leaves before anything is appended, so records
    // from earlier rows stay as they were.
    records_.push_back(RecordRules<Record>::read(
        StrictSqlRowOf<Values>(Values{*this, values_}, RecordRules<Record>::table, clock_)));
}

template <typename Record>
std::vector<Record> HazelnutRecordReader<Record>::take() {
    // Room reserved for a longer list than this one is given back.
    if (records_.capacity() > 2 * records_.size() + 16) records_.shrink_to_fit();
    // Moves the list out, so call this once, after the last row. With 100 records, a capacity up
    // to 216 is handed over as it is and a larger one is trimmed first.
    return std::move(records_);
}

// The member functions are defined in this source file, so other sources can link only to the
// readers instantiated here. A further record type needs both a RecordRules specialization and a
// line here.
template class HazelnutRecordReader<WarehouseHazelnutMovementEntity>;
template class HazelnutRecordReader<CustomerHazelnutEscrowEntity>;
template class HazelnutRecordReader<HazelnutPriceCutEntity>;

}  // namespace korvala
