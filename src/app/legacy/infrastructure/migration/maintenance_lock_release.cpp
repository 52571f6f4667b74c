#include "infrastructure/migration/maintenance_lock_release.h"

#include <QFileInfo>

#include "domain/repositories/i_user_repository.h"
#include "domain/services/password_hash_service.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "infrastructure/migration/maintenance_persistence_storage.h"
#include "platform/json.h"
#include "platform/shared_preferences.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"
#include "platform/uuid.h"

namespace korvala {

namespace {

MaintenanceReleaseResult refused(QString message) { return MaintenanceReleaseResult{false, std::move(message)}; }

bool mayLift(UserRole role) { return role == UserRole::owner || role == UserRole::admin || role == UserRole::sysadmin; }

// A file that does not exist has nothing to check; one that does must answer "ok".
std::optional<QString> quickCheckFailure(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) return std::nullopt;
    try {
        SqliteConnection db(path, SqliteConnection::OpenMode::ReadOnly);
        const std::optional<QString> result = db.queryText(QStringLiteral("PRAGMA quick_check(1);"));
        if (result == QStringLiteral("ok")) return std::nullopt;
        return result.value_or(QStringLiteral("yanıt yok"));
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

}  // namespace

MaintenanceLockRelease::MaintenanceLockRelease(Sources sources) : sources_(std::move(sources)) {}

MaintenanceReleaseResult MaintenanceLockRelease::lift(const QString& username, const QString& password,
                                                      const QString& reason) const {
    CutoffMaintenanceLock* lock = sources_.lock.get();
    if (!lock || lock->state().phase == CutoffMaintenancePhase::idle) return refused(QStringLiteral("Bakım kilidi zaten kapalı."));
    if (reason.trimmed().isEmpty()) return refused(QStringLiteral("Kilidi kaldırma nedenini yazın."));
    const std::optional<AuthUser> user = sources_.users->findByUsername(username.trimmed());
    const std::optional<QString> hash = user ? sources_.users->getPasswordHash(user->id) : std::nullopt;
    if (!user || !hash || !PasswordHashService().verifyPassword(password, *hash).isValid) {
        return refused(QStringLiteral("Kullanıcı adı veya şifre hatalı."));
    }
    if (!mayLift(user->role)) {
        return refused(QStringLiteral("Bakım kilidini yalnızca işletme sahibi veya yönetici kaldırabilir."));
    }
    const std::optional<QString> core = sources_.coreDbPath ? sources_.coreDbPath() : std::nullopt;
    for (const auto& [name, path] : {std::pair{QStringLiteral("korvala_pos.db"), sources_.legacyDbPath},
                                     std::pair{QStringLiteral("çekirdek veritabanı"), core.value_or(QString())}}) {
        if (const std::optional<QString> failure = quickCheckFailure(path)) {
            return refused(QStringLiteral("Veritabanı denetimi geçmedi (%1): %2. Kilit açık bırakılmadı.").arg(name, *failure));
        }
    }

    const CutoffMaintenanceState previous = lock->state();
    lock->lift();
    try {
        // The audit row is the first write the open lock lets through; without it the lock closes again.
        RandomUuidSource fallbackIds;
        UuidSource& ids = sources_.uuids ? *sources_.uuids : fallbackIds;
        const Json details{{"reason", reason.trimmed().toStdString()},
                           {"previous_phase", cutoffMaintenancePhaseName(previous.phase).toStdString()},
                           {"message", previous.errorMessage.value_or(QString()).toStdString()}};
        sources_.gateway->rawInsert(QStringLiteral("INSERT INTO audit_logs (id, user_id, user_name, action, details, created_at) "
                                                   "VALUES (?,?,?,?,?,?)"),
                                    {ids.next(), user->id, user->name, kAuditAction, QString::fromStdString(details.dump()),
                                     SystemClock::instance().now().toLocalIso()});
        if (!sources_.preferences->remove(QString::fromLatin1(SharedPreferencesMaintenanceStorage::kKey))) {
            throw StateError(sources_.preferences->lastError());
        }
    } catch (const std::exception& error) {
        lock->relock(previous);
        return refused(QStringLiteral("Bakım kilidi kaldırılamadı: ") + QString::fromUtf8(error.what()));
    }
    return MaintenanceReleaseResult{true, QStringLiteral("Bakım kilidi kaldırıldı.")};
}

}  // namespace korvala
