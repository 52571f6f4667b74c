/*
 * Asks SQLite for WAL and then for full sync, each in its own try block, so a failure of the first
 * does not keep the second from being tried. Failures go to telemetry and are not thrown.
 */
#include "infrastructure/database/durability_pragmas.h"

#include "infrastructure/services/telemetry_service.h"
#include "platform/sqlite.h"

namespace korvala {

void applyDurabilityPragmas(SqliteConnection& connection) {
    const auto report = [&](const QString& pragma, const QString& error) {
        Json fields = Json::object();
        fields["file"] = toStd(connection.path());
        fields["pragma"] = toStd(pragma);
        fields["error"] = toStd(error);
        TelemetryService::instance().logStructured(QStringLiteral("sqlite_pragma_failed"), TelemetryLevel::critical, fields);
    };
    const QString wal = QStringLiteral("PRAGMA journal_mode = WAL");
    try {
        // A file system without WAL answers with the mode it kept instead of failing.
        const QString mode = connection.queryText(wal).value_or(QString()).toLower();
        // An in-memory database cannot use WAL and answers "memory", so that is no failure. Other
        // answers, such as "delete" or an empty one, are reported with the mode.
        if (mode != QLatin1String("wal") && mode != QLatin1String("memory")) report(wal, QStringLiteral("journal_mode=") + mode);
    } catch (const std::exception& error) {
        report(wal, QString::fromUtf8(error.what()));
    }
    const QString fullSync = QStringLiteral("PRAGMA synchronous = FULL");
    try {
        connection.exec(fullSync);
    } catch (const std::exception& error) {
        report(fullSync, QString::fromUtf8(error.what()));
    }
}

}  // namespace korvala
