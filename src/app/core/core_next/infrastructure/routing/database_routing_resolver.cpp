/*
 * Chooses between the target and legacy files in three stages: checks on the file itself, an open
 * with retries, then probe's checks on the contents. Any stage can end the decision, and the
 * target path is returned only after the last check passes. A target that is not configured, not
 * on disk or marked as unreconciled falls back to legacy; other failed checks block. Both of those
 * outcomes carry the legacy path, so callers must look at the decision and not at the path alone.
 */
#include "core_next/infrastructure/routing/database_routing_resolver.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QSet>
#include <chrono>

#include "domain/services/tenant_identity_resolver.h"
#include "platform/errors.h"

namespace korvala {
namespace {

// Both ends are accepted: 3 and 9 pass, 2 and 10 are blocked. SQLite gives a new database version
// 0, so one that was never migrated is blocked too.
constexpr int kMinimumVersion = 3;
constexpr int kMaximumVersion = 9;

QString errorText(const std::exception& error) {
    if (const auto* app = dynamic_cast<const AppError*>(&error)) {
        QString text = app->message();
        // Nested because a SqliteError is also an AppError; its code is added to the message, as
        // in "... (code 5)".
        if (const auto* sqlite = dynamic_cast<const SqliteError*>(&error)) {
            text += QStringLiteral(" (code %1)").arg(sqlite->code());
        }
        return text;
    }
    return QString::fromUtf8(error.what());
}

// Does nothing on a null pointer, so error paths can call it whether or not the open succeeded.
// The pointer is empty afterwards in every case.
void closeQuietly(std::unique_ptr<SqliteConnection>& connection) {
    if (!connection) return;
    try {
        connection->close();
    } catch (...) {
        // A failed close must not hide the error that made us close.
    }
    connection.reset();
}

std::unique_ptr<SqliteConnection> openChecked(const SqliteConnectionFactory& factory, const QString& path,
                                              SqliteConnection::OpenMode mode, bool checkpoint) {
    std::unique_ptr<SqliteConnection> connection;
    try {
        connection = factory(path, mode);
        // Set before the other statements so that they wait up to five seconds for a lock instead
        // of failing at once.
        connection->exec(QStringLiteral("PRAGMA busy_timeout = 5000;"));
        // A passive checkpoint moves what it can from the log into the database file without
        // waiting for other connections. It writes, so it is requested only with a read-write
        // open.
        if (checkpoint) connection->query(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE);"));
        // Run here to make a locked or unreadable file throw while the caller can still retry. The
        // verdict is not looked at; probe runs the check again and reads it.
        connection->query(QStringLiteral("PRAGMA quick_check(1);"));
        return connection;
    } catch (...) {
        closeQuietly(connection);
        throw;
    }
}

}  // namespace

QString toString(RoutingDecision decision) {
    switch (decision) {
    case RoutingDecision::targetSelected: return QStringLiteral("RoutingDecision.targetSelected");
    case RoutingDecision::legacyFallback: return QStringLiteral("RoutingDecision.legacyFallback");
    case RoutingDecision::blockedFailClosed: return QStringLiteral("RoutingDecision.blockedFailClosed");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

QString DatabaseRoutingResult::toString() const {
    return QStringLiteral("DatabaseRoutingResult(decision: %1, path: %2, reason: %3)")
        .arg(korvala::toString(decision), path, reason);
}

SqliteConnectionFactory DatabaseRoutingResolver::defaultFactory() {
    return [](const QString& path, SqliteConnection::OpenMode mode) { return std::make_unique<SqliteConnection>(path, mode); };
}

bool DatabaseRoutingResolver::isSqliteLockOrRecoveryError(const std::exception& error) {
    return errorCodeOf(error) == AppErrorCode::lockedBusy;
}

std::unique_ptr<SqliteConnection> DatabaseRoutingResolver::openAndVerifyTargetDb(const SqliteConnectionFactory& factory,
                                                                                 const QString& path) const {
    static constexpr std::chrono::milliseconds kPauses[] = {std::chrono::milliseconds(150), std::chrono::milliseconds(300),
                                                            std::chrono::milliseconds(600)};
    std::optional<QString> lastError;
    // One attempt may open the file twice: read-only first, then read-write if a log needs
    // recovering.
    for (int attempt = 0; attempt < 4; ++attempt) {
        try {
            return openChecked(factory, path, SqliteConnection::OpenMode::ReadOnly, false);
        } catch (const std::exception& error) {
            // Waiting cannot cure errors other than locks, so they leave at once without using up
            // the remaining attempts.
            if (!isSqliteLockOrRecoveryError(error)) throw;
            lastError = errorText(error);
            const auto* sqlite = dynamic_cast<const SqliteError*>(&error);
            const bool isRecovering = sqlite && sqlite->code() == SQLITE_BUSY_RECOVERY;
            // A read-only connection may be unable to recover a write-ahead log, so either the
            // recovery code or a `-wal` file beside the database justifies one read-write open.
            if (isRecovering || QFileInfo::exists(path + QStringLiteral("-wal"))) {
                try {
                    return openChecked(factory, path, SqliteConnection::OpenMode::ReadWrite, true);
                } catch (const std::exception& recovery) {
                    // A failed recovery is only remembered, whatever its kind, and the next
                    // attempt starts again read-only.
                    lastError = errorText(recovery);
                }
            }
        }
        // Three pauses separate four attempts, 1050 ms in total on top of SQLite's own waiting.
        // The guard skips a pointless last pause and keeps the index inside kPauses.
        if (attempt < 3) sleeper_->sleep(kPauses[attempt]);
    }
    throw StateError(lastError.value_or(QStringLiteral("database_locked_recovery_failed")));
}

DatabaseRoutingResult DatabaseRoutingResolver::resolve(const SqliteConnectionFactory& dbFactory, const QString& legacyDbPath,
                                                       const std::optional<QString>& requestedTenantId,
                                                       const QString& targetDbPath) const {
    const auto blocked = [&](QString reason) {
        return DatabaseRoutingResult{RoutingDecision::blockedFailClosed, legacyDbPath, std::move(reason)};
    };
    if (targetDbPath.trimmed().isEmpty()) {
        return {RoutingDecision::legacyFallback, legacyDbPath, QStringLiteral("Hedef Vudu Divu dosya yolu tanımlı değil.")};
    }
    const QFileInfo file(targetDbPath);
    // Tested before any connection is opened, so that a missing target cannot be created as an
    // empty database by the probe itself.
    if (!file.exists()) {
        return {RoutingDecision::legacyFallback, legacyDbPath,
                QStringLiteral("Hedef dosya diskte bulunamadı. Boş DB oluşturulması engellendi.")};
    }
    // A file of 511 bytes is blocked without being opened; one of 512 goes on to the SQLite
    // checks.
    if (file.size() < 512) return blocked(QStringLiteral("Hedef dosya bozuk veya 0 bayt."));

    const SqliteConnectionFactory factory = dbFactory ? dbFactory : defaultFactory();
    std::unique_ptr<SqliteConnection> connection;
    try {
        connection = openAndVerifyTargetDb(factory, targetDbPath);
        DatabaseRoutingResult result = probe(*connection, legacyDbPath, requestedTenantId, targetDbPath);
        // The result is already complete, so an error while closing cannot change the decision.
        closeQuietly(connection);
        return result;
    } catch (const std::exception& error) {
        // The connection is still null if the open failed, and open if probe threw; both end here
        // as a blocked result.
        closeQuietly(connection);
        const auto* app = dynamic_cast<const AppError*>(&error);
        return blocked(QStringLiteral("Hedef DB doğrulama hatası: ") + (app ? app->message() : QString::fromUtf8(error.what())));
    }
}

// The order matters: integrity comes before any content is relied on, and the tenant is matched
// before the reconciliation status is read. Another shop's file is therefore blocked even when its
// status would have led to the legacy fallback.
DatabaseRoutingResult DatabaseRoutingResolver::probe(SqliteConnection& connection, const QString& legacyDbPath,
                                                     const std::optional<QString>& requestedTenantId,
                                                     const QString& targetDbPath) const {
    const auto blocked = [&](QString reason) {
        return DatabaseRoutingResult{RoutingDecision::blockedFailClosed, legacyDbPath, std::move(reason)};
    };
    const auto check = connection.queryOne(QStringLiteral("PRAGMA quick_check(1);"));
    // SQLite answers a single "ok" for an intact file and a problem description otherwise, so
    // anything but that exact text blocks.
    if (!check || check->size() == 0 || check->at(0) != SqliteValue(QStringLiteral("ok"))) {
        return blocked(QStringLiteral("Hedef DB PRAGMA quick_check bütünlük testini geçemedi."));
    }
    const std::int64_t version = connection.queryInt64(QStringLiteral("PRAGMA user_version;")).value_or(0);
    if (version < kMinimumVersion || version > kMaximumVersion) {
        return blocked(QStringLiteral("Hedef DB şema sürümü uyumsuz (%1 not in %2..%3).")
                           .arg(version)
                           .arg(kMinimumVersion)
                           .arg(kMaximumVersion));
    }
    // Names are collected first because selecting from a missing table would throw, and the result
    // would then carry a raw SQL error instead of a specific reason.
    QSet<QString> tables;
    for (const SqliteRow& row : connection.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        tables.insert(row.textOr(QStringLiteral("name")));
    if (!tables.contains(QStringLiteral("app_settings")))
        return blocked(QStringLiteral("Hedef DB işletme kimliği ayarlarını içermiyor."));
    const auto tenant = connection.queryOne(QStringLiteral("SELECT value FROM app_settings WHERE key = 'tenant_id' LIMIT 1"));
    if (!tenant) return blocked(QStringLiteral("Hedef DB işletme kimliği eksik."));
    // A NULL value is kept apart from blank text, and matches receives that difference.
    const std::optional<QString> stored =
        tenant->isNull(QStringLiteral("value")) ? std::nullopt
                                                : std::optional<QString>(tenant->textOr(QStringLiteral("value")).trimmed());
    if (!TenantIdentityResolver::matches(stored, requestedTenantId)) {
        return blocked(QStringLiteral("Tenant ID uyuşmazlığı: İstenen \"%1\" != DB \"%2\".")
                           .arg(requestedTenantId.value_or(QString()), stored.value_or(QString())));
    }
    const auto status =
        connection.queryText(QStringLiteral("SELECT value FROM app_settings WHERE key = 'cutover_reconciliation_status' LIMIT 1"));
    // Only these two states divert to legacy. A missing row or any other text lets the checks
    // continue.
    if (status && (*status == QLatin1String("blocked") || *status == QLatin1String("diverged"))) {
        return {RoutingDecision::legacyFallback, legacyDbPath,
                QStringLiteral("Canlı işlem mutabakatı engellendi (durum: %1). Güvenlik gereği Legacy veritabanı korunuyor.")
                    .arg(*status)};
    }
    // All five tables must exist; their columns and contents are not examined.
    for (const char* table : {"products", "customers", "sales", "ledger_entries", "sync_events"}) {
        if (!tables.contains(QLatin1String(table))) return blocked(QStringLiteral("Hedef DB kritik Vudu Divu tablolarını içermiyor."));
    }
    return {RoutingDecision::targetSelected, targetDbPath, QStringLiteral("Triple-Check ve Tenant doğrulaması başarılı.")};
}

}  // namespace korvala
