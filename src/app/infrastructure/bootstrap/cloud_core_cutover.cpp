#include "infrastructure/bootstrap/cloud_core_cutover.h"

#include "platform/sqlite.h"

namespace korvala {

bool CloudCoreCutover::hasLegacyBusinessData(SqliteConnection& legacy) {
    for (const char* table : {"customers", "products", "sales", "orders"}) {
        const QString name = QLatin1String(table);
        if (!legacy.queryOne(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name = ?"), {name})) continue;
        // The walk-in customer (empty id) is made with the file itself and is no business data.
        const QString where = name == QStringLiteral("customers") ? QStringLiteral(" WHERE TRIM(COALESCE(id, '')) != ''") : QString();
        if (legacy.queryInt64(QStringLiteral("SELECT COUNT(*) AS cnt FROM ") + name + where).value_or(0) > 0) return true;
    }
    return false;
}

}  // namespace korvala
