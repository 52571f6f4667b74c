#include "infrastructure/sync_v4/sync_v4_materializer.h"

#include <QDebug>
#include <cmath>

#include "config/turkish_normalization.h"
#include "domain/services/barcode_standard.h"
#include "domain/utils/pulled_value_rules.h"
#include "domain/utils/safe_money.h"
#include "infrastructure/services/data_reset_service.h"
#include "platform/errors.h"
#include "platform/sqlite.h"
#include "infrastructure/sync_v4/sync_value_rules.h"

namespace korvala {

namespace {

// The map decides which entity types the generic path can store; a type without an entry ends in
// quarantine. Refunds have an entry too, but apply sends them to applyRefund before it looks here.
const std::map<QString, QString>& entityTables() {
    static const std::map<QString, QString> tables{
        {QStringLiteral("product"), QStringLiteral("products")},
        {QStringLiteral("customer"), QStringLiteral("customers")},
        {QStringLiteral("order"), QStringLiteral("orders")},
        {QStringLiteral("sale"), QStringLiteral("sales")},
        {QStringLiteral("financial_transaction"), QStringLiteral("financial_transactions")},
        {QStringLiteral("cash_count"), QStringLiteral("cash_counts")},
        {QStringLiteral("cash_expense"), QStringLiteral("cash_expenses")},
        {QStringLiteral("gib_invoice"), QStringLiteral("gib_invoices")},
        {QStringLiteral("customer_installment_plan"), QStringLiteral("customer_installment_plans")},
        {QStringLiteral("customer_installment"), QStringLiteral("customer_installments")},
        {QStringLiteral("warehouse"), QStringLiteral("warehouses")},
        {QStringLiteral("customer_hazelnut_escrow"), QStringLiteral("customer_hazelnut_escrow")},
        {QStringLiteral("warehouse_hazelnut_movement"), QStringLiteral("warehouse_hazelnut_movements")},
        {QStringLiteral("hazelnut_price_cut"), QStringLiteral("hazelnut_price_cuts")},
        {QStringLiteral("refund"), QStringLiteral("refunds")},
    };
    return tables;
}

// Names come from the catalogue, never from a payload, but are quoted all the same.
QString quoted(const QString& name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

// A missing key, a JSON null and a parent that is not an object all give nullptr, so callers need
// one test for "not sent". The pointer leads into the object and must not outlive it or a change
// to it.
const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// A value that is not text is given as its JSON form, so the number 42 becomes "42" and true
// becomes "true". No value gives an empty string.
QString textForm(const Json* value) {
    if (!value) return {};
    return value->is_string() ? fromStd(value->get<std::string>()) : fromStd(value->dump());
}

// A text field the materializer reads itself: present but not text is a data fault.
QString optionalText(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value) return {};
    if (!value->is_string()) throw StateError(QStringLiteral("invalid_%1").arg(QString::fromLatin1(key)));
    return fromStd(value->get<std::string>()).trimmed();
}

// The round trip through whole cents drops fractions of a cent: 3.3333 becomes 3.33.
double roundedLira(double amount) { return SafeMoney::fromCents(SafeMoney::toCents(amount)); }

// Blank means not sent, null or whitespace text. A number is not blank, not even 0.
bool isBlank(const Json* value) { return !value || (value->is_string() && fromStd(value->get<std::string>()).trimmed().isEmpty()); }

// A product pulled under another written form of a catalogue barcode (a spreadsheet's ".0", a
// lost leading zero) updates the catalogue's product instead of adding its twin, but only when
// name and price show it is the same article.
void takeOverBarcodeForm(DbExecutor& db, QString& id, Json& payload) {
    const QString form = BarcodeStandard::normalizeReadyCatalog(id);
    // The id is already in its catalogue form, so there is no other written form to look for.
    if (form == id) return;
    const auto stored =
        db.rawQuery(QStringLiteral("SELECT name, price, image_url FROM products WHERE id = ? LIMIT 1"), {form});
    if (stored.empty()) return;
    const SqliteRow& existing = stored.front();
    const QString existingName = existing.textOr(QStringLiteral("name")).trimmed().toLower();
    if (existingName != textForm(member(payload, "name")).trimmed().toLower()) return;
    // A price that was not sent counts as 0, so it matches just a stored product whose price is
    // about 0 as well.
    const double price = SyncV4Materializer::syncDouble(member(payload, "price"));
    if (SafeMoney::compare(existing.realOr(QStringLiteral("price"), 0.0), price, SafeMoney::Margin::overpayment) != 0) return;
    const QString image = existing.textOr(QStringLiteral("image_url"));
    // The caller goes on to update the stored row with this payload. Without this copy, a blank
    // incoming picture would wipe the one the catalogue product has.
    if (isBlank(member(payload, "image_url")) && !image.isEmpty()) payload["image_url"] = toStd(image);
    // The sku follows the id only where it was a copy of it; a sku of its own stays. This has to
    // happen before id is replaced, as the test compares with the old form.
    if (member(payload, "sku") && textForm(member(payload, "sku")) == id) payload["sku"] = toStd(form);
    // id is the caller's variable, so the row, the stock lookup and the stock basis after this use
    // the catalogue's id.
    id = form;
}

// The loose integer rule: the number 12.9 is cut to 12, the text "12" gives 12, and the text
// "12.9" gives 0 because it is not a whole number. Nothing sent gives 0 too.
std::int64_t syncInteger(const Json* value) {
    if (!value) return 0;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number()) return static_cast<std::int64_t>(value->get<double>());
    bool ok = false;
    const qlonglong parsed = textForm(value).trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
}

// Expects an upper-case type, which columnsOf provides. Integer types are not matched here;
// callers test for INT themselves.
bool isNumericType(const QString& type) {
    return type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("NUM")) ||
           type.contains(QLatin1String("DOUB")) || type.contains(QLatin1String("FLOAT"));
}

SqliteValue zeroOf(const QString& type) {
    if (type.contains(QLatin1String("INT"))) return std::int64_t{0};
    if (isNumericType(type)) return 0.0;
    return QString();
}

// Just text is steered by the column type; JSON numbers keep their own kind and SQLite's column
// affinity does the rest. Objects and arrays are stored as JSON text, booleans as 1 or 0. Text
// that cannot be read as the column's number is kept as text, not turned into 0.
SqliteValue convert(const Json& value, const QString& type) {
    if (value.is_null()) return {};
    if (value.is_object() || value.is_array()) return dumpJson(value);
    if (value.is_boolean()) return std::int64_t{value.get<bool>() ? 1 : 0};
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number()) return value.get<double>();
    const QString text = fromStd(value.get<std::string>());
    bool ok = false;
    if (isNumericType(type)) {
        const double parsed = text.trimmed().toDouble(&ok);
        return ok ? SqliteValue(parsed) : SqliteValue(text);
    }
    if (type.contains(QLatin1String("INT"))) {
        const qlonglong integer = text.trimmed().toLongLong(&ok);
        if (ok) return std::int64_t{integer};
        // Whole numbers are read first because a double cannot hold every 64-bit integer exactly.
        // Other numeric text is rounded, so "3.6" in an integer column is stored as 4.
        const double parsed = text.trimmed().toDouble(&ok);
        return ok && std::isfinite(parsed) ? SqliteValue(static_cast<std::int64_t>(std::round(parsed))) : SqliteValue(text);
    }
    return text;
}

const QStringList kPictureColumns{QStringLiteral("image_url"), QStringLiteral("image_path"), QStringLiteral("logo"),
                                  QStringLiteral("business_logo"), QStringLiteral("logo_url")};

// A linear search over the row's columns. The pointer leads into the row, and adding or erasing a
// column may leave it dangling, so look the value up again after setValue.
SqliteValue* valueOf(DbValues& row, const QString& name) {
    for (auto& [column, value] : row)
        if (column == name) return &value;
    return nullptr;
}

// Replaces before it appends, which keeps a column from being named twice in the INSERT or UPDATE
// built from the row.
void setValue(DbValues& row, const QString& name, SqliteValue value) {
    if (SqliteValue* existing = valueOf(row, name)) *existing = std::move(value);
    else row.emplace_back(name, std::move(value));
}

bool isNullOrBlank(const SqliteValue* value) {
    if (!value || isNull(*value)) return true;
    const auto* text = std::get_if<QString>(value);
    return text && text->trimmed().isEmpty();
}

// Lets callers compare a value whatever kind it has: the integer 1, the real 1.0 and the text "1"
// all come out as "1".
QString textOf(const SqliteValue* value) {
    if (!value || isNull(*value)) return {};
    if (const auto* text = std::get_if<QString>(value)) return *text;
    if (const auto* integer = std::get_if<std::int64_t>(value)) return QString::number(*integer);
    if (const auto* real = std::get_if<double>(value)) return QString::number(*real);
    return {};
}

// The conflict text goes into the statement as it stands, for instance "OR REPLACE" or nothing, so
// it must be a fixed SQL clause. Column names are quoted and values bound, both in the row's
// order.
void insertRow(DbExecutor& db, const QString& table, const DbValues& row, const QString& conflict) {
    QStringList names;
    QStringList marks;
    DbArguments arguments;
    for (const auto& [name, value] : row) {
        names << quoted(name);
        marks << QStringLiteral("?");
        arguments.push_back(value);
    }
    db.rawInsert(QStringLiteral("INSERT %1 INTO %2 (%3) VALUES (%4)")
                     .arg(conflict, quoted(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                 arguments);
}

// The result is the number of rows hit, and applyUpsert reads 0 as "no such row, insert it". An
// empty row also gives 0, without running any SQL.
int updateRow(DbExecutor& db, const QString& table, const DbValues& row, const QString& keyColumn,
              const SqliteValue& key) {
    QStringList sets;
    DbArguments arguments;
    for (const auto& [name, value] : row) {
        sets << quoted(name) + QStringLiteral(" = ?");
        arguments.push_back(value);
    }
    if (sets.isEmpty()) return 0;
    // The key is bound last because its mark stands in the WHERE clause, after those of the SET
    // list.
    arguments.push_back(key);
    return db.rawUpdate(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(quoted(table), sets.join(QStringLiteral(", ")), quoted(keyColumn)),
                        arguments);
}

bool exists(DbExecutor& db, const QString& table, const QString& id) {
    return !db.rawQuery(QStringLiteral("SELECT 1 FROM %1 WHERE id = ? LIMIT 1").arg(quoted(table)), {id}).empty();
}

// A pulled moment: milliseconds since the epoch, or a date-time text.
std::optional<Timestamp> momentOf(const Json* value) {
    if (!value) return std::nullopt;
    if (value->is_number()) return Timestamp::fromMilliseconds(static_cast<std::int64_t>(value->get<double>()));
    return Timestamp::parse(textForm(value).trimmed());
}

// Types whose rows can point to a customer. applyUpsert makes sure that customer exists before it
// writes the row, so such a change may arrive ahead of its customer.
const QStringList kCustomerChildren{QStringLiteral("order"), QStringLiteral("sale"),
                                    QStringLiteral("customer_installment_plan"), QStringLiteral("customer_installment"),
                                    QStringLiteral("financial_transaction"), QStringLiteral("customer_hazelnut_escrow"),
                                    QStringLiteral("hazelnut_price_cut")};
// For these types a customer_id that is missing or blank becomes the empty id, which
// ensureCustomer treats as the walk-in customer. Other types keep the field as it came.
const QStringList kWalkInDefaulted{QStringLiteral("sale"), QStringLiteral("order"), QStringLiteral("financial_transaction")};

}  // namespace

bool SyncV4Materializer::Table::has(const QString& name) const { return find(name) != nullptr; }

// Names are compared with their case, and the pointer stays good as long as the table description
// it leads into.
const SyncV4Materializer::Column* SyncV4Materializer::Table::find(const QString& name) const {
    for (const Column& column : columns)
        if (column.name == name) return &column;
    return nullptr;
}

// nullopt is not an error here; apply takes it as the sign to quarantine the change.
std::optional<QString> SyncV4Materializer::tableOf(const QString& entityType) {
    const auto found = entityTables().find(entityType);
    if (found == entityTables().end()) return std::nullopt;
    return found->second;
}

// The loose decimal rule: "12.5" gives 12.5, while null, "abc", "12,5" and text for infinity give
// 0.0. The decimal sign has to be a point whatever the system's language.
double SyncV4Materializer::syncDouble(const Json* value) {
    if (!value || value->is_null()) return 0.0;
    if (value->is_number()) return value->get<double>();
    bool ok = false;
    const double parsed = textForm(value).trimmed().toDouble(&ok);
    return ok && std::isfinite(parsed) ? parsed : 0.0;
}

// The description of a table is read once and then served from tables_, so a column added to the
// table later is not seen while that entry stays.
const SyncV4Materializer::Table& SyncV4Materializer::columnsOf(DbExecutor& db, const QString& table) {
    if (const auto known = tables_.find(table); known != tables_.end()) return known->second;
    Table fitted;
    for (const SqliteRow& row : db.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)))) {
        // Types are put in upper case for the substring tests in convert and zeroOf. SQLite gives
        // pk as the column's place in the key, counted from 1, so anything but 0 marks a key
        // column.
        fitted.columns.push_back(Column{row.textOr(QStringLiteral("name")), row.textOr(QStringLiteral("type")).toUpper(),
                                        row.int64Or(QStringLiteral("notnull"), 0) != 0,
                                        !row.isNull(QStringLiteral("dflt_value")), row.int64Or(QStringLiteral("pk"), 0) != 0});
    }
    if (fitted.columns.empty()) throw StateError(QStringLiteral("no such table: ") + table);
    return tables_.emplace(table, std::move(fitted)).first->second;
}

// Builds the row from the schema's side, so payload keys without a local column fall away. The
// steps lean on each other: values are converted, then the times are filled, then the required
// columns, then the cent columns, and pictures are weeded out last.
DbValues SyncV4Materializer::normalizeRowForLocalSchema(DbExecutor& db, const QString& table, const Json& row) {
    const Table& schema = columnsOf(db, table);
    DbValues fitted;
    for (const Column& column : schema.columns) {
        const auto found = row.find(toStd(column.name));
        // A key that was not sent stays out of the row, and an update then leaves its column
        // alone. A key sent as null does enter, as NULL.
        if (found == row.end()) continue;
        fitted.emplace_back(column.name, convert(*found, column.type));
    }
    // The outer optional says whether the stored row was looked up, the inner one whether it was
    // found. So the query runs at most once per row, and not at all when no gap needs it.
    std::optional<std::optional<SqliteRow>> existing;
    const auto existingRow = [&]() -> const std::optional<SqliteRow>& {
        if (!existing) {
            existing.emplace();
            const SqliteValue* id = valueOf(fitted, QStringLiteral("id"));
            if (id && !isNull(*id) && schema.has(QStringLiteral("id"))) {
                auto rows = db.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ? LIMIT 1").arg(quoted(table)), {*id});
                if (!rows.empty()) existing->emplace(std::move(rows.front()));
            }
        }
        return *existing;
    };
    const auto missing = [&](const QString& name) {
        const SqliteValue* value = valueOf(fitted, name);
        return !value || isNull(*value);
    };
    // The stored time goes before the clock, so pulling a known record without its created_at does
    // not make it look newly created.
    if (schema.has(QStringLiteral("created_at")) && missing(QStringLiteral("created_at"))) {
        const auto& stored = existingRow();
        SqliteValue created = stored && !stored->isNull(QStringLiteral("created_at")) ? stored->value(QStringLiteral("created_at"))
                                                                                      : SqliteValue(now());
        setValue(fitted, QStringLiteral("created_at"), created);
    }
    // Comes after the created_at step because it borrows that value: a record with neither time
    // gets the same moment for both.
    if (schema.has(QStringLiteral("updated_at")) && missing(QStringLiteral("updated_at"))) {
        const SqliteValue* created = valueOf(fitted, QStringLiteral("created_at"));
        setValue(fitted, QStringLiteral("updated_at"), created && !isNull(*created) ? *created : SqliteValue(now()));
    }
    // Covers columns that are NOT NULL, have no default and are not part of the key; an insert
    // without them would fail. The stored value is tried first, so a partial payload does not
    // reset a known row to zeros. Columns with a default are passed over.
    for (const Column& column : schema.columns) {
        if (!column.notNull || column.hasDefault || column.isPrimaryKey || !missing(column.name)) continue;
        const auto& stored = existingRow();
        setValue(fitted, column.name,
                 stored && stored->contains(column.name) && !stored->isNull(column.name) ? stored->value(column.name)
                                                                                         : zeroOf(column.type));
    }
    for (const Column& column : schema.columns) {
        if (!column.name.endsWith(QLatin1String("_minor")) || !missing(column.name)) continue;
        if (const Json* own = member(row, toStd(column.name).c_str())) {
            setValue(fitted, column.name, syncInteger(own));
        } else if (const Json* lira = member(row, toStd(column.name.chopped(6)).c_str())) {
            // chopped(6) removes "_minor" to find the column's lira twin. A payload with price
            // 12.5 and no price_minor therefore gets 1250 in price_minor.
            setValue(fitted, column.name, SafeMoney::toCents(syncDouble(lira)));
        }
    }
    // A picture that isPortablePicture refuses is taken out of the row instead of being blanked,
    // so an update keeps the picture stored here. A null or blank value stays in the row and does
    // clear it.
    for (const QString& picture : kPictureColumns) {
        const SqliteValue* value = valueOf(fitted, picture);
        if (value && !isNullOrBlank(value) && !PulledValueRules::isPortablePicture(textOf(value)))
            std::erase_if(fitted, [&](const auto& entry) { return entry.first == picture; });
    }
    return fitted;
}

// The order's own row is left out of the search, so pulling it again does not count as a clash. If
// another order has "A-17", order o9 is stored as "A-17-o9"; built from the id, the result is the
// same on a later pull.
void SyncV4Materializer::disambiguateOrderNumber(DbExecutor& db, Json& row, const QString& orderId) {
    const QString number = textForm(member(row, "order_number")).trimmed();
    if (number.isEmpty()) return;
    const bool isTaken = !db.rawQuery(QStringLiteral("SELECT 1 FROM orders WHERE order_number = ? AND id != ? LIMIT 1"),
                                      {number, orderId})
                              .empty();
    if (isTaken) row["order_number"] = toStd(number + QLatin1Char('-') + orderId);
}

// The balance is derived from the ledger view and not taken from a pulled customer. The result is
// the number of customers corrected, so 0 stands for a balance that already agreed, an unknown or
// blank id, or a failed query.
int SyncV4Materializer::recalculateCustomerBalance(DbExecutor& db, const QString& customerId) {
    const QString id = customerId.trimmed();
    if (id.isEmpty()) return 0;
    try {
        // The id is bound once and used in both places as ?1. The small tolerance keeps noise in
        // the sum of doubles from rewriting a balance that already agrees, and COALESCE makes a
        // customer without postings come to 0.
        return db.rawUpdate(QStringLiteral(
                                "UPDATE customers SET balance = expected.value, is_synced = 1 FROM (SELECT "
                                "COALESCE(SUM(balance_effect), 0.0) AS value FROM v_customer_ledger_effect "
                                "WHERE customer_id = ?1) AS expected WHERE id = ?1 "
                                "AND ABS(COALESCE(balance, 0.0) - expected.value) > 0.000001"),
                            {id});
    } catch (const std::exception& error) {
        // The error stops here, so the posting that led to the recalculation stays applied.
        qDebug().noquote() << "[SyncV4] Balance recalculation failed:" << error.what();
        return 0;
    }
}

// Applies one pulled change and returns how many customer balances it corrected, which can be
// other than 0 just for financial transactions. Resets and refunds are picked out before the table
// lookup because the generic delete and upsert do not fit them. Faults in the change are thrown,
// and an unknown type is quarantined.
int SyncV4Materializer::apply(DbExecutor& db, const Json& change) {
    const Json* type = member(change, "entity_type");
    const Json* id = member(change, "entity_id");
    const Json* payload = member(change, "payload");
    // Both have to be text; a numeric entity_id is refused and not converted.
    if (!type || !type->is_string() || !id || !id->is_string()) throw StateError(QStringLiteral("invalid_change_identity"));
    // Deletes are held to this as well, so they need at least an empty object as payload.
    if (!payload || !payload->is_object()) throw StateError(QStringLiteral("invalid_change_payload"));
    const QString entityType = fromStd(type->get<std::string>());
    const QString entityId = fromStd(id->get<std::string>());
    // Just the exact text "DELETE" deletes. For table-backed types, a missing or different
    // operation is handled as an upsert.
    const bool isDelete = textForm(member(change, "operation")) == QLatin1String("DELETE");
    const Json* revision = member(change, "revision");
    // Set before any branch runs, because the stock methods judge by it. A missing revision
    // becomes 0 and a missing device an empty text, and isInStockFigure lets neither count as a
    // match.
    origin_ = Origin{revision && revision->is_number() ? static_cast<std::int64_t>(revision->get<double>()) : 0,
                     textForm(member(change, "device_id")).trimmed()};

    if (entityType == QLatin1String("system_reset")) {
        const QString scope = textForm(member(*payload, "scope"));
        if (scope == QLatin1String("operational")) {
            DataResetService::clearOperationalTables(db.sqliteConnection());
        } else if (scope == QLatin1String("catalog")) {
            const QString time = now();
            // Products are marked as deleted and not removed, so old sale and order lines keep
            // their product row. COALESCE preserves the time of a product that was deleted
            // earlier.
            db.rawUpdate(QStringLiteral("UPDATE products SET is_active = 0, is_deleted = 1, deleted_at = COALESCE(deleted_at, ?), "
                                        "updated_at = ?, is_synced = 1"),
                         {time, time});
            // Queued product edits and open product conflicts belong to the catalogue just
            // cleared. Left in the outbox, those edits would still be waiting to be sent after the
            // reset.
            db.rawDelete(QStringLiteral("DELETE FROM sync_outbox_v4 WHERE entity_type = 'product'"));
            db.rawDelete(QStringLiteral("DELETE FROM sync_conflicts_v4 WHERE entity_type = 'product'"));
        } else {
            throw StateError(QStringLiteral("unsupported_system_reset_scope"));
        }
        // Both scopes forget the stock basis, since its rows describe figures from before the
        // reset. The table is created first because a DELETE on a missing table would fail.
        ensureStockBasisTable(db);
        db.rawDelete(QStringLiteral("DELETE FROM sync_stock_basis_v4"));
        return 0;
    }
    if (entityType == QLatin1String("refund")) {
        // A recorded refund has moved stock, the sale's state and the ledger, so deleting it is
        // refused outright.
        if (isDelete) throw StateError(QStringLiteral("immutable_refund"));
        applyRefund(db, entityId, *payload);
        return 0;
    }
    const std::optional<QString> table = tableOf(entityType);
    if (!table) {
        // The change is set aside without an exception, so the caller can carry on with its next
        // one.
        quarantineUnknown(db, change);
        return 0;
    }
    if (isDelete) {
        applyDelete(db, *table, entityId);
        return 0;
    }
    return applyUpsert(db, entityType, *table, entityId, *payload);
}

// Keeps the whole payload with the identity, under the source 'materializer'. A missing
// mutation_id is stored as NULL and a missing operation as "UPSERT", the way apply would have read
// it.
void SyncV4Materializer::quarantineUnknown(DbExecutor& db, const Json& change) {
    const QString type = textForm(member(change, "entity_type"));
    const QString id = textForm(member(change, "entity_id"));
    qDebug().noquote() << QStringLiteral("[SyncV4] \u26A0\uFE0F Unknown entity type: \"%1\" (id: %2)").arg(type, id);
    const Json* mutation = member(change, "mutation_id");
    const Json* operation = member(change, "operation");
    const Json* payload = member(change, "payload");
    try {
        db.rawInsert(QStringLiteral("INSERT INTO sync_quarantine_v4 (source, mutation_id, entity_type, entity_id, operation, "
                                    "payload, error_message, quarantined_at) VALUES ('materializer', ?, ?, ?, ?, ?, "
                                    "'unknown_entity_type', ?)"),
                     {mutation ? SqliteValue(textForm(mutation)) : SqliteValue(), type, id,
                      operation ? textForm(operation) : QStringLiteral("UPSERT"), payload ? dumpJson(*payload) : QString(),
                      now()});
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SyncV4] Quarantine record failed:" << error.what();
    }
}

// Three ways to delete, in order of preference: mark the row where the table has is_deleted, else
// remove it, else switch it off where the table has is_active. If none works, the SQLite error
// goes on to the caller. Deleting an id that is not stored changes nothing.
void SyncV4Materializer::applyDelete(DbExecutor& db, const QString& table, const QString& id) {
    const Table& schema = columnsOf(db, table);
    if (schema.has(QStringLiteral("is_deleted"))) {
        // The SET list is put together from the columns this table has. Arguments are added in the
        // order of their marks, so deleted_at comes before the id.
        QStringList sets{QStringLiteral("is_deleted = 1")};
        DbArguments arguments;
        if (schema.has(QStringLiteral("deleted_at"))) {
            sets << QStringLiteral("deleted_at = ?");
            arguments.push_back(now());
        }
        // The deletion came from the service, so the row is marked as synced and not as a local
        // edit.
        if (schema.has(QStringLiteral("is_synced"))) sets << QStringLiteral("is_synced = 1");
        if (schema.has(QStringLiteral("is_active"))) sets << QStringLiteral("is_active = 0");
        arguments.push_back(id);
        db.rawUpdate(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(quoted(table), sets.join(QStringLiteral(", "))), arguments);
        return;
    }
    try {
        db.rawDelete(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(quoted(table)), {id});
    } catch (const SqliteError& error) {
        // A row that others refer to cannot be removed under a foreign key. Switching it off takes
        // it out of use and leaves those references whole.
        if (schema.has(QStringLiteral("is_active"))) {
            const QString synced = schema.has(QStringLiteral("is_synced")) ? QStringLiteral(", is_synced = 1") : QString();
            db.rawUpdate(QStringLiteral("UPDATE %1 SET is_active = 0%2 WHERE id = ?").arg(quoted(table), synced), {id});
            return;
        }
        qDebug().noquote() << "[SyncV4] Cannot delete record (" + table + ", id: " + id + ") due to FK: " + error.what();
        throw;
    }
}

void SyncV4Materializer::ensureCustomer(DbExecutor& db, const QString& customerId, const Json& payload) {
    const QString id = customerId.trimmed();
    // Both texts are read before the lookup, so a customer_name that is not text throws
    // "invalid_customer_name" even when the customer is already stored.
    const QString givenName = optionalText(payload, "customer_name");
    const QString phone = optionalText(payload, "customer_phone");
    if (exists(db, QStringLiteral("customers"), id)) return;
    // The walk-in customer has a fixed name, whatever the payload says. Otherwise the name sent is
    // used, and without one customer c5 is shown as "Müşteri (c5)".
    const QString name = id.isEmpty() ? QStringLiteral("Peşin Müşteri")
                         : givenName.isEmpty() ? QStringLiteral("Müşteri (%1)").arg(id)
                                               : givenName;
    const QString time = now();
    db.rawInsert(QStringLiteral("INSERT OR IGNORE INTO customers (id, name, normalized_name, phone, created_at, updated_at, "
                                "is_synced) VALUES (?, ?, ?, ?, ?, ?, 1)"),
                 {id, name, TurkishNormalization::normalizeTurkish(name), phone, time, time});
}

void SyncV4Materializer::ensureWarehouse(DbExecutor& db, const QString& warehouseId, const Json& payload) {
    const QString id = warehouseId.trimmed();
    const QString givenName = optionalText(payload, "warehouse_name");
    // Unlike the customer, an empty id gets no row here: there is no warehouse that stands for
    // "none".
    if (id.isEmpty() || exists(db, QStringLiteral("warehouses"), id)) return;
    const QString time = now();
    db.rawInsert(QStringLiteral("INSERT OR IGNORE INTO warehouses (id, name, capacity_kg, current_stock_kg, average_rendiment, "
                                "is_active, created_at, updated_at) VALUES (?, ?, 50000.0, 0.0, 50.0, 1, ?, ?)"),
                 {id, givenName.isEmpty() ? QStringLiteral("Merkez Depo") : givenName, time, time});
}

void SyncV4Materializer::ensureProduct(DbExecutor& db, const QString& productId, const Json& item) {
    const QString givenName = optionalText(item, "product_name");
    if (exists(db, QStringLiteral("products"), productId)) return;
    const double price = syncDouble(member(item, "unit_price"));
    const Json* priceMinor = member(item, "unit_price_minor");
    const QString time = now();
    // The unit price in cents is taken as sent and otherwise worked out from the lira price. OR
    // IGNORE leaves the table as it is if a unique column clashes.
    db.rawInsert(QStringLiteral("INSERT OR IGNORE INTO products (id, name, price, price_minor, quantity, category, created_at, "
                                "updated_at, is_synced) VALUES (?, ?, ?, ?, 0, 'Genel', ?, ?, 1)"),
                 {productId, givenName.isEmpty() ? QStringLiteral("Ürün (%1)").arg(productId) : givenName, price,
                  priceMinor ? syncInteger(priceMinor) : SafeMoney::toCents(price), time, time});
}

// id and payload are taken by value because both are rewritten on the way. The order matters: the
// id is settled first, parents are written before the row and items after it, and the stock basis
// is recorded once the quantity is stored. Returns the number of customer balances corrected.
int SyncV4Materializer::applyUpsert(DbExecutor& db, const QString& entityType, const QString& table, QString id,
                                    Json payload) {
    const bool isSale = entityType == QLatin1String("sale");
    const bool isOrder = entityType == QLatin1String("order");
    if (entityType == QLatin1String("cash_count")) {
        // A count may carry its day under either name, so each fills the other. If both were sent,
        // both stay as they are.
        if (member(payload, "count_date") && !member(payload, "date")) payload["date"] = payload["count_date"];
        if (member(payload, "date") && !member(payload, "count_date")) payload["count_date"] = payload["date"];
    }
    // Runs before anything is built from the id, as it may swap that id for the catalogue's.
    if (entityType == QLatin1String("product")) takeOverBarcodeForm(db, id, payload);
    std::optional<Json> items;
    if (payload.contains("items")) {
        // The lines go to a table of their own and are written at the end, when the parent row
        // exists. Absent items differ from an empty list: absent leaves the stored lines alone,
        // empty clears them.
        items = payload["items"];
        payload.erase("items");
    }
    // Order o9 without a number is called "SYNC-o9". This comes before the clash check, which
    // passes over a blank number.
    if (isOrder && isBlank(member(payload, "order_number"))) payload["order_number"] = toStd(QStringLiteral("SYNC-") + id);
    if (kWalkInDefaulted.contains(entityType) && isBlank(member(payload, "customer_id"))) payload["customer_id"] = "";
    if (isOrder) disambiguateOrderNumber(db, payload, id);

    Json source = payload;
    // The change's own identity overrules an id inside the payload, and the sync mark does not
    // depend on what the sender had. The mark falls away in the next step if the table has no such
    // column.
    source["id"] = toStd(id);
    source["is_synced"] = 1;
    DbValues row = normalizeRowForLocalSchema(db, table, source);

    if (entityType == QLatin1String("product")) {
        if (isNullOrBlank(valueOf(row, QStringLiteral("name")))) setValue(row, QStringLiteral("name"), QStringLiteral("Ürün (%1)").arg(id));
        if (isNullOrBlank(valueOf(row, QStringLiteral("category")))) setValue(row, QStringLiteral("category"), QStringLiteral("Genel"));
        // Price and quantity are corrected only when they were sent as null. If they are not in
        // the row, they stay out, and an update keeps the stored values.
        if (const SqliteValue* price = valueOf(row, QStringLiteral("price")); price && isNull(*price)) setValue(row, QStringLiteral("price"), 0.0);
        if (const SqliteValue* quantity = valueOf(row, QStringLiteral("quantity")); quantity && isNull(*quantity))
            setValue(row, QStringLiteral("quantity"), std::int64_t{0});
        // The figure was taken when the product row was last written; what was sold or
        // returned here after that moment is not in it.
        if (member(payload, "quantity")) {
            const double moved = unreflectedMoves(db, id, payload);
            // Sold minus returned is taken off the pulled figure. With 10 in the payload, 3 sold
            // and 1 returned here after its updated_at, moved is 2 and the row gets 8. With no
            // later moves, the converted value stands.
            if (moved != 0.0) setValue(row, QStringLiteral("quantity"), syncDouble(member(payload, "quantity")) - moved);
        }
    }
    if (kCustomerChildren.contains(entityType)) {
        // Goes by the fitted row, so a table without customer_id needs no parent. A null customer
        // reads as the empty id and brings in the walk-in customer.
        if (const SqliteValue* customer = valueOf(row, QStringLiteral("customer_id"))) ensureCustomer(db, textOf(customer), payload);
    }
    if (entityType == QLatin1String("customer_hazelnut_escrow") || entityType == QLatin1String("warehouse_hazelnut_movement")) {
        ensureWarehouse(db, textOf(valueOf(row, QStringLiteral("warehouse_id"))), payload);
    }
    if (entityType == QLatin1String("warehouse") && isNullOrBlank(valueOf(row, QStringLiteral("name"))))
        setValue(row, QStringLiteral("name"), QStringLiteral("Merkez Depo"));
    if (entityType == QLatin1String("customer")) {
        // The local balance is computed from the ledger by recalculateCustomerBalance. A pulled
        // balance would overwrite it with a sum that may rest on other postings.
        std::erase_if(row, [](const auto& entry) { return entry.first == QLatin1String("balance"); });
        const QString name = textOf(valueOf(row, QStringLiteral("name")));
        // The column check is needed because setValue would add the name even if the table lacks
        // it, and the statement would then fail.
        if (!name.isEmpty() && isNullOrBlank(valueOf(row, QStringLiteral("normalized_name"))) && columnsOf(db, table).has(QStringLiteral("normalized_name")))
            setValue(row, QStringLiteral("normalized_name"), TurkishNormalization::normalizeTurkish(name));
    }
    if (entityType == QLatin1String("financial_transaction")) {
        const auto stored = db.rawQuery(QStringLiteral("SELECT is_synced, is_deleted FROM financial_transactions WHERE id = ? LIMIT 1"), {id});
        if (!stored.empty()) {
            // A posting never changes; only its sync mark and a deletion made elsewhere arrive.
            const bool isDeletedThere = textOf(valueOf(row, QStringLiteral("is_deleted"))) == QLatin1String("1");
            // A deletion is applied once; applyDelete also sets the sync mark, so the other branch
            // is needed just for a posting that is not newly deleted. A local deletion is not
            // undone by a pulled row that is still live.
            if (isDeletedThere && stored.front().int64Or(QStringLiteral("is_deleted"), 0) != 1) {
                applyDelete(db, table, id);
            } else if (stored.front().int64Or(QStringLiteral("is_synced"), 0) != 1) {
                db.rawUpdate(QStringLiteral("UPDATE financial_transactions SET is_synced = 1 WHERE id = ?"), {id});
            }
        } else {
            // OR FAIL raises an error on a clash with another row, where OR REPLACE would silently
            // remove a posting.
            insertRow(db, table, row, QStringLiteral("OR FAIL"));
        }
        // Runs for a new and for a known posting alike, since a deletion changes the ledger as
        // well as an insert does.
        return recalculateCustomerBalance(db, textOf(valueOf(row, QStringLiteral("customer_id"))));
    }
    if (isOrder) {
        const auto stored = db.rawQuery(QStringLiteral("SELECT status, actual_delivery_date FROM orders WHERE id = ? LIMIT 1"), {id});
        // Delivered is final here: a pulled "pending", or a change without a status, cannot reopen
        // the order. The stored delivery date is put back with it, so that the two stay in step.
        if (!stored.empty() && stored.front().textOr(QStringLiteral("status")) == QLatin1String("delivered") &&
            textOf(valueOf(row, QStringLiteral("status"))) != QLatin1String("delivered")) {
            setValue(row, QStringLiteral("status"), QStringLiteral("delivered"));
            if (!stored.front().isNull(QStringLiteral("actual_delivery_date")))
                setValue(row, QStringLiteral("actual_delivery_date"), stored.front().value(QStringLiteral("actual_delivery_date")));
        }
    }
    // Becomes true just for a plain insert. writeItems takes stock for new sales alone, so pulling
    // a known sale again does not take it twice.
    bool isNew = false;
    // An update touches the columns in the row and leaves the others. INSERT OR REPLACE would
    // delete the old row first and lose what the payload does not carry.
    if (updateRow(db, table, row, QStringLiteral("id"), id) == 0) {
        const SqliteValue* date = valueOf(row, QStringLiteral("date"));
        if (entityType == QLatin1String("cash_count") && date && !isNull(*date)) {
            // A count for the same day may be stored here under another id. It is updated by date,
            // with the id left out so that the stored row keeps its own, and a new row is written
            // only if that day has none.
            DbValues byDate = row;
            std::erase_if(byDate, [](const auto& entry) { return entry.first == QLatin1String("id"); });
            if (updateRow(db, table, byDate, QStringLiteral("date"), *date) == 0) insertRow(db, table, row, QStringLiteral("OR REPLACE"));
        } else {
            insertRow(db, table, row, QString());
            isNew = true;
        }
    }
    // Follows the write and the unreflectedMoves step, and just for a payload that brought a
    // quantity; otherwise the stored figure still has its earlier origin.
    if (entityType == QLatin1String("product") && member(payload, "quantity")) recordStockBasis(db, id, payload);
    if ((isSale || isOrder) && items && items->is_array()) writeItems(db, isSale, id, *items, isNew, member(payload, "created_at"));
    return 0;
}

// Replaces the parent's lines as a whole, so a line missing from the new list disappears. madeAt
// is the parent's created_at and decides whether the stock figure already holds the sale.
void SyncV4Materializer::writeItems(DbExecutor& db, bool isSale, const QString& parentId, const Json& items, bool isNewParent,
                                    const Json* madeAt) {
    const QString itemTable = isSale ? QStringLiteral("sale_items") : QStringLiteral("order_items");
    const QString parentColumn = isSale ? QStringLiteral("sale_id") : QStringLiteral("order_id");
    db.rawDelete(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(itemTable, parentColumn), {parentId});
    int position = -1;
    for (const Json& item : items) {
        // Counted before the skips below, so it is the item's place in the list sent. It ends a
        // made-up id such as "sync-s1-p7-0", and a skipped entry does not shift the ids after it.
        ++position;
        if (!item.is_object()) continue;
        const QString productId = textForm(member(item, "product_id")).trimmed();
        if (productId.isEmpty()) continue;
        // The product has to exist before the line that refers to it, and before its stock is
        // lowered.
        ensureProduct(db, productId, item);
        const double quantity = syncDouble(member(item, "quantity"));
        const double unitPrice = syncDouble(member(item, "unit_price"));
        const Json* unitMinor = member(item, "unit_price_minor");
        const Json* subtotal = member(item, "subtotal");
        const Json* subtotalMinor = member(item, "subtotal_minor");
        const QString name = optionalText(item, "product_name");
        const QString itemId = member(item, "id") ? textForm(member(item, "id"))
                                                  : QStringLiteral("sync-%1-%2-%3").arg(parentId, productId).arg(position);
        const QString createdAt = member(item, "created_at") ? textForm(member(item, "created_at")) : now();
        const QString shownName = name.isEmpty() ? QStringLiteral("Ürün (%1)").arg(productId) : name;
        // A line sent without its total is worth what the selling counter charged for it.
        const std::int64_t lineCents = SafeMoney::lineCents(quantity, unitPrice);
        if (isSale) {
            // Sent amounts are stored as sent; gaps are filled from the line's cents. For 3 pieces
            // at 2.5 without totals, lineCents is 750, so subtotal becomes 7.5 and subtotal_minor
            // 750.
            db.rawInsert(QStringLiteral("INSERT OR REPLACE INTO sale_items (id, sale_id, product_id, product_name, quantity, "
                                        "unit_price, unit_price_minor, subtotal, subtotal_minor, created_at) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {itemId, parentId, productId, shownName, quantity, unitPrice,
                          unitMinor ? syncInteger(unitMinor) : SafeMoney::toCents(unitPrice),
                          subtotal ? syncDouble(subtotal) : SafeMoney::fromCents(lineCents),
                          subtotalMinor ? syncInteger(subtotalMinor) : lineCents, createdAt});
            // Stock goes down only for a newly inserted sale, a positive quantity, and a figure
            // that does not already hold the sale. Dropping the first test would take the stock
            // again on each later pull.
            if (isNewParent && quantity > 0 && !isInStockFigure(db, productId, madeAt)) {
                db.rawUpdate(QStringLiteral("UPDATE products SET quantity = quantity - ?, updated_at = ? WHERE id = ?"),
                             {quantity, now(), productId});
            }
        } else {
            db.rawInsert(QStringLiteral("INSERT OR REPLACE INTO order_items (id, order_id, product_id, product_name, quantity, "
                                        "unit_price, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                         {itemId, parentId, productId, shownName, quantity, unitPrice, createdAt});
        }
    }
}

// Records a refund once: a known id returns at once, so stock, sale and ledger are not moved
// again. Amounts are worked out from the stored sale lines, not read from the payload. The lines
// and the time are checked before the first row is written.
void SyncV4Materializer::applyRefund(DbExecutor& db, const QString& refundId, const Json& payload) {
    if (exists(db, QStringLiteral("refunds"), refundId)) return;
    const QString saleId = textForm(member(payload, "sale_id"));
    const auto sales = db.rawQuery(QStringLiteral("SELECT * FROM sales WHERE id = ? LIMIT 1"), {saleId});
    // The sale has to be applied before its refund, since the amounts and the customer come from
    // it.
    if (sales.empty()) throw StateError(QStringLiteral("refund_sale_missing"));
    const Json* items = member(payload, "items");
    if (!items || !items->is_array() || items->empty()) throw StateError(QStringLiteral("refund_items_missing"));

    struct Line {
        QString saleItemId;
        QString productId;
        double quantity;
        double unitAmount;
        double subtotal;
    };
    std::vector<Line> lines;
    std::int64_t amountCents = 0;
    for (const Json& element : *items) {
        const QString saleItemId = textForm(member(element, "sale_item_id"));
        const double returned = syncDouble(member(element, "quantity"));
        // Fetches the sold line with the quantity already refunded from it. Asking for the sale_id
        // too makes a line of another sale count as not found.
        const auto sold = db.rawQuery(QStringLiteral("SELECT si.product_id, si.quantity, si.subtotal, (SELECT COALESCE(SUM(ri.quantity), 0) "
                                                     "FROM refund_items ri WHERE ri.sale_item_id = si.id) AS refunded "
                                                     "FROM sale_items si WHERE si.id = ? AND si.sale_id = ? LIMIT 1"),
                                      {saleItemId, saleId});
        if (sold.empty() || returned <= 0.0001) throw StateError(QStringLiteral("invalid_refund_item"));
        const double soldQuantity = sold.front().realOr(QStringLiteral("quantity"), 0.0);
        // Of 5 sold with 2 already returned, 3 passes and 3.5 throws. The 0.0001 absorbs noise in
        // fractional quantities.
        if (returned > soldQuantity - sold.front().realOr(QStringLiteral("refunded"), 0.0) + 0.0001)
            throw StateError(QStringLiteral("invalid_refund_quantity"));
        // Dividing the line's subtotal, not reading its unit price, carries a discount into the
        // refund. A line of 4 sold for 90 gives 22.5 each, so 3 returned come to 67.5.
        const double unitAmount = soldQuantity == 0.0 ? 0.0 : sold.front().realOr(QStringLiteral("subtotal"), 0.0) / soldQuantity;
        const double subtotal = roundedLira(unitAmount * returned);
        // Adds the cents of the rounded lines, so the refund's amount equals the sum of the
        // subtotals stored with it.
        amountCents += SafeMoney::toCents(subtotal);
        lines.push_back({saleItemId, sold.front().textOr(QStringLiteral("product_id")), returned, unitAmount, subtotal});
    }
    const double amount = SafeMoney::fromCents(amountCents);

    QString time;
    const Json* created = member(payload, "created_at");
    if (!created) {
        time = now();
    } else if (created->is_number()) {
        time = Timestamp::fromMilliseconds(static_cast<std::int64_t>(created->get<double>())).toUtcIso();
    } else {
        const std::optional<Timestamp> parsed = Timestamp::parse(textForm(created).trimmed());
        // An unreadable time is refused and not replaced by the clock, because it decides whether
        // the stock figure already holds the refund.
        if (!parsed) throw SyncFormatError(QStringLiteral("invalid_refund_timestamp"));
        time = parsed->toUtcIso();
    }
    const QString method = member(payload, "refund_method") ? textForm(member(payload, "refund_method")) : QStringLiteral("balance");
    const QString reason = textForm(member(payload, "reason"));
    const Json* reference = member(payload, "external_reference");
    // The flag has to be the JSON value true; 1 or "true" does not count. A projection records the
    // refund, its lines and the sale's new state, but moves no stock and posts nothing to the
    // ledger.
    const bool isProjection = member(payload, "_snapshot_projection") && payload["_snapshot_projection"] == true;

    db.rawInsert(QStringLiteral("INSERT INTO refunds (id, sale_id, amount, refund_method, external_reference, reason, status, created_at) "
                                "VALUES (?, ?, ?, ?, ?, ?, 'completed', ?)"),
                 {refundId, saleId, amount, method, reference ? SqliteValue(textForm(reference)) : SqliteValue(), reason, time});
    for (const Line& line : lines) {
        db.rawInsert(QStringLiteral("INSERT INTO refund_items (id, refund_id, sale_item_id, product_id, quantity, unit_refund_amount, subtotal) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {QStringLiteral("sync-%1-%2").arg(refundId, line.saleItemId), refundId, line.saleItemId, line.productId,
                      line.quantity, line.unitAmount, line.subtotal});
        // The goods go back into stock unless the product's figure was already taken with them in
        // it. If the payload has no created_at, that is decided by revision alone.
        if (!isProjection && !isInStockFigure(db, line.productId, created))
            db.rawUpdate(QStringLiteral("UPDATE products SET quantity = quantity + ?, updated_at = ? WHERE id = ?"),
                         {line.quantity, time, line.productId});
    }
    const SqliteRow& sale = sales.front();
    // Added in cents to avoid drift in the doubles. A sale of 90 with 22.5 refunded earlier and
    // 67.5 now reaches 90 and becomes "refunded"; the comparison allows a gap of about one cent.
    const double refunded = SafeMoney::fromCents(SafeMoney::toCents(sale.realOr(QStringLiteral("refunded_amount"), 0.0)) + amountCents);
    const bool isWhole = refunded >= sale.realOr(QStringLiteral("total_amount"), 0.0) - 0.01;
    db.rawUpdate(QStringLiteral("UPDATE sales SET refunded_amount = ?, refunded_amount_minor = ?, fsm_state = ?, updated_at = ? WHERE id = ?"),
                 {refunded, SafeMoney::toCents(refunded), isWhole ? QStringLiteral("refunded") : QStringLiteral("partially_refunded"),
                  time, saleId});
    const QString customerId = sale.textOr(QStringLiteral("customer_id"));
    if (isProjection || customerId.isEmpty()) return;
    // A refund to the balance hands no money over, so nothing counts as paid; any other method
    // pays the whole amount.
    const double paid = method == QLatin1String("balance") ? 0.0 : amount;
    // The posting's id is made from the refund's id, so OR IGNORE leaves a posting already stored
    // under it in place.
    db.rawInsert(QStringLiteral("INSERT OR IGNORE INTO financial_transactions (id, type, customer_id, amount, amount_minor, paid_amount, "
                                "paid_amount_minor, debt_amount, reference_id, description, payment_method, created_at, is_synced) "
                                "VALUES (?, 'refund', ?, ?, ?, ?, ?, 0.0, ?, ?, ?, ?, 1)"),
                 {QStringLiteral("refund-") + refundId, customerId, amount, amountCents, paid, SafeMoney::toCents(paid), refundId,
                  reason, method, time});
}

// One row per product notes which device's change, at which revision and time, last brought its
// quantity.
void SyncV4Materializer::ensureStockBasisTable(DbExecutor& db) {
    // Created inside the caller's transaction, so it is asked for each time: a rolled-back
    // page takes the table with it.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_stock_basis_v4 (product_id TEXT PRIMARY KEY NOT NULL, "
                              "device_id TEXT, revision INTEGER NOT NULL DEFAULT 0, taken_at TEXT)"));
}

// origin_ here is the product change being applied, and a newer figure replaces the older note.
// Without updated_at the time is NULL, and isInStockFigure then has just the revision to go by.
void SyncV4Materializer::recordStockBasis(DbExecutor& db, const QString& productId, const Json& payload) {
    ensureStockBasisTable(db);
    const Json* takenAt = member(payload, "updated_at");
    db.rawInsert(QStringLiteral("INSERT OR REPLACE INTO sync_stock_basis_v4 (product_id, device_id, revision, taken_at) "
                                "VALUES (?, ?, ?, ?)"),
                 {productId, origin_.deviceId, origin_.revision, takenAt ? SqliteValue(textForm(takenAt)) : SqliteValue()});
}

// Returns the net quantity that left stock after the pulled figure was taken: sale and order lines
// count up, refunded lines down. With no readable updated_at there is nothing to compare with, so
// the figure is accepted unchanged.
double SyncV4Materializer::unreflectedMoves(DbExecutor& db, const QString& productId, const Json& payload) {
    const std::optional<Timestamp> takenAt = momentOf(member(payload, "updated_at"));
    if (!takenAt) return 0.0;
    double moved = 0.0;
    const auto add = [&](const QString& sql, double sign) {
        for (const SqliteRow& line : db.rawQuery(sql, {productId})) {
            const std::optional<Timestamp> madeAt = Timestamp::parse(line.textOr(QStringLiteral("made_at")).trimmed());
            // Moments are compared after parsing, so differently written texts still compare by
            // time. A move at the very moment of the figure counts as already in it, as in
            // isInStockFigure; one without a readable time is passed over.
            if (madeAt && *madeAt > *takenAt) moved += sign * line.realOr(QStringLiteral("quantity"), 0.0);
        }
    };
    add(QStringLiteral("SELECT si.quantity AS quantity, s.created_at AS made_at FROM sale_items si JOIN sales s ON s.id = si.sale_id "
                       "WHERE si.product_id = ? AND COALESCE(s.is_deleted, 0) = 0"),
        1.0);
    add(QStringLiteral("SELECT ri.quantity AS quantity, r.created_at AS made_at FROM refund_items ri "
                       "JOIN refunds r ON r.id = ri.refund_id WHERE ri.product_id = ?"),
        -1.0);
    // An order takes its stock when it is saved; a cancelled or refunded one gave it back.
    add(QStringLiteral("SELECT oi.quantity AS quantity, o.created_at AS made_at FROM order_items oi JOIN orders o ON o.id = oi.order_id "
                       "WHERE oi.product_id = ? AND COALESCE(o.is_deleted, 0) = 0 AND o.status NOT IN ('cancelled', 'refunded')"),
        1.0);
    return moved;
}

// Tells whether the stored quantity already includes the sale or refund being applied, in which
// case its stock must not move again. A product with no recorded basis answers false, so the move
// is carried out.
bool SyncV4Materializer::isInStockFigure(DbExecutor& db, const QString& productId, const Json* madeAt) {
    ensureStockBasisTable(db);
    const auto rows = db.rawQuery(
        QStringLiteral("SELECT device_id, revision, taken_at FROM sync_stock_basis_v4 WHERE product_id = ? LIMIT 1"), {productId});
    if (rows.empty()) return false;
    const SqliteRow& basis = rows.front();
    // A figure pushed after the move was pulled by its device holds it; so does a figure the
    // selling device took after selling, whatever order the two were pushed in.
    const bool isEarlier = origin_.revision > 0 && basis.int64Or(QStringLiteral("revision"), 0) > origin_.revision;
    // An empty device id matches nothing; otherwise two changes of unknown origin would pass for
    // the same device.
    const bool isSameDevice = !origin_.deviceId.isEmpty() && basis.textOr(QStringLiteral("device_id")) == origin_.deviceId;
    const std::optional<Timestamp> takenAt = Timestamp::parse(basis.textOr(QStringLiteral("taken_at")).trimmed());
    const std::optional<Timestamp> made = momentOf(madeAt);
    // Without both times, just the order of revisions is left to decide.
    if (!takenAt || !made) return isEarlier;
    // Take a figure from device A at 12:00. A sale A made at 11:50 is in it, and one made at 12:05
    // is not. A sale device B made at 11:50 is in it only if its revision is lower than the
    // figure's, say 42 against 50.
    return *made <= *takenAt && (isEarlier || isSameDevice);
}

}  // namespace korvala
