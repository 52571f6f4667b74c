#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/sleeper.h"
#include "platform/sqlite.h"

namespace korvala {

enum class RoutingDecision { targetSelected, legacyFallback, blockedFailClosed };

// "RoutingDecision." + the member name.
QString toString(RoutingDecision decision);

struct DatabaseRoutingResult {
    RoutingDecision decision = RoutingDecision::legacyFallback;
    // The target when selected, the legacy path otherwise.
    QString path;
    QString reason;

    QString toString() const;
    bool operator==(const DatabaseRoutingResult&) const = default;
};

// Opens a probe connection; the default opens the file with the platform's SQLite.
using SqliteConnectionFactory =
    std::function<std::unique_ptr<SqliteConnection>(const QString& path, SqliteConnection::OpenMode mode)>;

// Decides, failing closed, whether the core file may serve the shop. Stateless; the probe
// connection lives only inside one resolve(). Pauses between lock retries go to the sleeper.
class DatabaseRoutingResolver {
public:
    explicit DatabaseRoutingResolver(Sleeper& sleeper = RealSleeper::instance()) : sleeper_(&sleeper) {}

    // Every failure from the probe on is a blocked result; only a file that cannot be
    // examined at all throws.
    DatabaseRoutingResult resolve(const SqliteConnectionFactory& dbFactory, const QString& legacyDbPath,
                                  const std::optional<QString>& requestedTenantId, const QString& targetDbPath) const;
    // A read-only connection, or a read-write one after a write-ahead-log recovery. Up to
    // four attempts for lock and recovery errors (150, 300, 600 ms apart), then StateError;
    // any other error at once. The caller owns and closes the connection.
    std::unique_ptr<SqliteConnection> openAndVerifyTargetDb(const SqliteConnectionFactory& factory,
                                                            const QString& path) const;

    static bool isSqliteLockOrRecoveryError(const std::exception& error);
    static SqliteConnectionFactory defaultFactory();

private:
    DatabaseRoutingResult probe(SqliteConnection& connection, const QString& legacyDbPath,
                                const std::optional<QString>& requestedTenantId, const QString& targetDbPath) const;

    Sleeper* sleeper_;
};

}  // namespace korvala
