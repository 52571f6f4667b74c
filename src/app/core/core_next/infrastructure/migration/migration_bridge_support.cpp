#include "core_next/infrastructure/migration/migration_bridge_support.h"

#include <sqlite3.h>

#include <cmath>

#include "domain/models/money_cents.h"
#include "core_next/domain/models/row_values.h"
#include "platform/errors.h"

namespace korvala::migration_bridge {

namespace {

const SqliteValue& cell(const SqliteRow& row, const QString& column) {
    static const SqliteValue nullValue;
    return row.contains(column) ? row.value(column) : nullValue;
}

bool isPlainIdentifier(const QString& name) {
    if (name.isEmpty()) return false;
    for (const QChar c : name) {
        if (!(c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))) {
            return false;
        }
    }
    return !name.front().isDigit();
}

QString constraintReason(int code) {
    switch (code) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
            return QStringLiteral("aynı değer başka bir kayıtta kullanılıyor");
        case SQLITE_CONSTRAINT_FOREIGNKEY:
            return QStringLiteral("bağlı olduğu kayıt aktarılmadı");
        case SQLITE_CONSTRAINT_NOTNULL:
            return QStringLiteral("zorunlu bir alan boş");
    }
    return QStringLiteral("bir veri kuralına uymuyor");
}

}  // namespace

bool hasValue(const SqliteRow& row, const QString& column) { return !isNull(cell(row, column)); }

std::optional<QString> textOf(const SqliteRow& row, const QString& column) {
    return row.contains(column) ? row.text(column) : std::nullopt;
}

QString textOr(const SqliteRow& row, const QString& column, const QString& fallback) {
    return textOf(row, column).value_or(fallback);
}

std::optional<QString> firstText(const SqliteRow& row, std::initializer_list<const char*> columns) {
    for (const char* column : columns) {
        if (auto text = textOf(row, QString::fromLatin1(column))) return text;
    }
    return std::nullopt;
}

std::optional<double> numberOf(const SqliteRow& row, const QString& column) {
    return row.contains(column) ? row.real(column) : std::nullopt;
}

std::optional<std::int64_t> integerOf(const SqliteRow& row, const QString& column) {
    if (const auto number = numberOf(row, column)) {
        if (std::isfinite(*number) && std::fabs(*number) < 9.2e18) return static_cast<std::int64_t>(std::trunc(*number));
    }
    return std::nullopt;
}

std::int64_t liraCents(std::optional<double> lira) { return lira ? MoneyCents::fromLira(*lira).value() : 0; }

std::int64_t minorFirstCents(const SqliteRow& row, const QString& minorColumn, const QString& liraColumn) {
    const auto minor = integerOf(row, minorColumn);
    if (minor && *minor != 0) return *minor;
    const auto lira = numberOf(row, liraColumn);
    return lira ? liraCents(lira) : minor.value_or(0);
}

std::optional<QString> strictText(const SqliteRow& row, const QString& column) {
    return row_values::optionalText(row, column);
}

std::optional<std::int64_t> strictInteger(const SqliteRow& row, const QString& column) {
    return row_values::optionalInteger(row, column);
}

SqliteValue nullable(const std::optional<QString>& text) { return text ? SqliteValue(*text) : SqliteValue(); }

std::optional<std::int64_t> optionalEpochMs(const SqliteRow& row, const QString& column) {
    const SqliteValue& value = cell(row, column);
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
    if (isNull(value)) return std::nullopt;
    if (const auto parsed = Timestamp::parse(*row.text(column))) return parsed->epochMilliseconds();
    return std::nullopt;
}

std::int64_t epochMs(const SqliteRow& row, const QString& column, std::int64_t fallback) {
    return optionalEpochMs(row, column).value_or(fallback);
}

std::optional<std::int64_t> isoEpochMs(const SqliteRow& row, const QString& column) {
    const SqliteValue& value = cell(row, column);
    const auto* text = std::get_if<QString>(&value);
    if (!text) return std::nullopt;
    if (const auto parsed = Timestamp::parse(*text)) return parsed->epochMilliseconds();
    return std::nullopt;
}

Json rowToJson(const SqliteRow& row) {
    Json object = Json::object();
    for (int index = 0; index < row.size(); ++index) {
        const std::string key = toStd(row.name(index));
        const SqliteValue& value = row.at(index);
        if (const auto* integer = std::get_if<std::int64_t>(&value)) object[key] = *integer;
        else if (const auto* real = std::get_if<double>(&value)) object[key] = *real;
        else if (const auto* text = std::get_if<QString>(&value)) object[key] = toStd(*text);
        else if (const auto* blob = std::get_if<QByteArray>(&value)) object[key] = blob->toBase64().toStdString();
        else object[key] = nullptr;
    }
    return object;
}

bool legacyTableExists(SqliteConnection& connection, const QString& table) {
    return connection
        .queryOne(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?"), {table})
        .has_value();
}

QSet<QString> tableColumns(SqliteConnection& connection, const QString& table) {
    if (!isPlainIdentifier(table)) throw ArgumentError(QStringLiteral("invalid_table_name"));
    QSet<QString> names;
    for (const SqliteRow& row : connection.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table))) {
        names.insert(row.textOr(QStringLiteral("name")));
    }
    return names;
}

int CoreRowWriter::write(const QString& sql, const std::vector<SqliteValue>& values, const QString& table,
                         const QString& legacyId) {
    int changed = 0;
    try {
        changed = core_.executeCached(sql, values);
    } catch (const SqliteError& error) {
        failWrite(error, table, legacyId);
    }
    ++rowsWritten_;
    if (afterRow_) afterRow_(rowsWritten_);
    return changed;
}

void CoreRowWriter::failWrite(const SqliteError& error, const QString& table, const QString& legacyId) {
    if (!error.isConstraintError()) throw error;
    failRecord(table, legacyId, constraintReason(error.code()));
}

void CoreRowWriter::failRecord(const QString& table, const QString& legacyId, const QString& reason) {
    throw StateError(QStringLiteral("Eski veri aktarılamadı: ") + table + QStringLiteral(" tablosuna eski kayıt ") +
                     legacyId + QStringLiteral(" yazılamadı (") + reason + QStringLiteral(")."));
}

void requireRecordKept(const MigrationRun& run, int written, const QString& table, const QString& id,
                       const QString& reason) {
    if (written > 0) return;
    if (!isPlainIdentifier(table)) throw ArgumentError(QStringLiteral("invalid_table_name"));
    if (run.core().queryOneCached(QStringLiteral("SELECT id FROM %1 WHERE id = ?").arg(table), {id})) return;
    CoreRowWriter::failRecord(table, id, reason);
}

void writePlaceholderProduct(const MigrationRun& run, const QString& id, const QString& barcode, const QString& name,
                             std::int64_t priceCents, QSet<QString>& productIds) {
    run.writer.write(QStringLiteral("INSERT OR IGNORE INTO products (id, barcode, name, price_cents, vat_rate, unit, "
                                    "stock_quantity, critical_threshold, is_active, is_deleted, updated_at) "
                                    "VALUES (?, ?, ?, ?, 20, 'piece', 0, 0, 0, 1, ?)"),
                     {id, barcode, name, priceCents, run.nowMs()}, QStringLiteral("products"), id);
    productIds.insert(id);
}

}  // namespace korvala::migration_bridge
