/*
 * Decides whether the application may run on the core database instead of the legacy one. The
 * checks run in a fixed order in one coroutine, from stored preferences through backup and
 * database files to the routing overrides, and the first that fails returns a blocked result and
 * skips the rest. evaluate() races that coroutine against a time limit; the two share an
 * Evaluation whose stop flag ends further preference writes. Some checks also write preferences,
 * such as the pilot flags, the backup path or the migration state, and these steer the next
 * evaluation.
 */
#include "infrastructure/bootstrap/pilot_cutover_gate.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <coroutine>
#include <mutex>

#include "core_next/infrastructure/database/sqlite_snapshot.h"
#include "domain/services/tenant_identity_resolver.h"
#include "infrastructure/bootstrap/legacy_migration_figures.h"
#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "platform/shared_preferences.h"
#include "platform/sqlite.h"

namespace korvala {
namespace {

// Smaller files are treated as no database at all; a file of exactly 512 bytes passes.
constexpr qint64 kMinimumDatabaseBytes = 512;
// Upper end of the accepted user_version range, whose lower end of 3 stands in inspectTarget(). A
// core file with a higher version is refused until this is raised.
constexpr int kMaxSchemaVersion = 9;

std::mutex generatorMutex;
// Does not lock by itself: callers hold generatorMutex while they use the returned reference. The
// static inside the function is built on first use, so a registration does not depend on the
// initialisation order of other units.
RoutingOverrideGenerator& generatorSlot() {
    static RoutingOverrideGenerator generator;
    return generator;
}

// Lets the time limit fire between the long synchronous checks. A named constant: a braced
// temporary inside co_await is destroyed twice by this compiler.
struct NextLoopTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        // A zero timer queues the resume for the event loop, which can then handle other due
        // events first. It needs a live QCoreApplication and a running loop, or the coroutine
        // stays suspended.
        QTimer::singleShot(0, QCoreApplication::instance(), [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

constexpr NextLoopTurn kNextLoopTurn;

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

bool hasMinimumSize(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isFile() && info.size() >= kMinimumDatabaseBytes;
}

// Shared by the evaluation and its caller: once the caller gave up on it, nothing more is written.
struct Evaluation {
    std::shared_ptr<SharedPreferences> preferences;
    std::optional<QString> requestedTenantId;
    QString legacyPath;
    QString targetPath;
    QString pilotCompanyId;
    SalesEngineProbe isSalesEngineWired;
    // Set by evaluate() on a timeout. The coroutine tests it after each of its suspensions,
    // because that is where the caller may have given up.
    bool isStopped = false;

    // Const because it changes the preferences and not this struct. Checks that write should go
    // through these setters; a direct write would ignore the stop flag.
    void setBool(const QString& key, bool value) const {
        if (!isStopped) preferences->setBool(key, value);
    }
    void setString(const QString& key, const QString& value) const {
        if (!isStopped) preferences->setString(key, value);
    }
};

using Status = PilotGateStatus;

// Merely ends the abandoned coroutine; evaluate() answers its own caller with a separate timeout
// result.
PilotGateResult stoppedResult() {
    return PilotGateResult::blocked(Status::blockedTimeout, QStringLiteral("Değerlendirme süresi doldu."));
}

bool isBackupValid(const QString& backupPath, const QString& legacyPath) {
    if (backupPath.isEmpty() || !hasMinimumSize(backupPath)) return false;
    // Without a manifest beside it, the backup is judged by its size alone. Once a manifest
    // exists, verification against the legacy file decides.
    if (!QFileInfo::exists(SqliteSnapshot::manifestPath(backupPath))) return true;
    return SqliteSnapshot::verify(backupPath, legacyPath);
}

// A replacement for a recorded backup that no longer proves anything. A file in the cut-over
// folder counts only as a verified snapshot of this legacy file, never as a core file.
std::optional<QString> findReplacementBackup(const QString& legacyPath) {
    const QDir folder = QFileInfo(legacyPath).absoluteDir();
    // These two names are tried first, in this order and by size only, in the folder of the legacy
    // file itself.
    for (const QString& name : {QStringLiteral("korvala_pos_safe_snapshot.db"), QStringLiteral("korvala_pos_upgrade_backup.db")}) {
        const QString candidate = folder.filePath(name);
        if (hasMinimumSize(candidate)) return candidate;
    }
    const QDir cutover(folder.filePath(QStringLiteral("core_cutover")));
    // Sorted by name, so the first file in that order that verifies wins. A missing folder yields
    // an empty list and thus no replacement.
    for (const QString& name : cutover.entryList({QStringLiteral("legacy_*.db")}, QDir::Files, QDir::Name)) {
        const QString candidate = cutover.filePath(name);
        if (hasMinimumSize(candidate) && SqliteSnapshot::verify(candidate, legacyPath)) return candidate;
    }
    return std::nullopt;
}

// A missing table and a missing row both give no value, so callers can tell an absent setting from
// a stored one. Surrounding blanks are removed before any comparison.
std::optional<QString> appSetting(SqliteConnection& db, const QString& key) {
    if (!db.tableExists(QStringLiteral("app_settings"))) return std::nullopt;
    const auto row = db.queryOne(QStringLiteral("SELECT value FROM app_settings WHERE key = ?"), {key});
    if (!row) return std::nullopt;
    return row->textOr(QStringLiteral("value")).trimmed();
}

std::int64_t customerCount(SqliteConnection& db) {
    // Rows with a NULL id drop out as well, since NULL != '' is not true in SQL. The same query
    // runs on both databases, which keeps the two counts comparable.
    return db.queryInt64(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id != ''")).value_or(0);
}

// Steps 8 to 11 on the opened core file; a result when one of them blocks.
std::optional<PilotGateResult> inspectTarget(SqliteConnection& target, const Evaluation& evaluation, bool salesEngine) {
    // The argument 1 ends the check at the first problem, and a file without findings gives a
    // single row reading ok. The cell is fetched through the name of the first column, so the code
    // does not rely on what that column is called.
    const auto check = target.queryOne(QStringLiteral("PRAGMA quick_check(1);"));
    if (!check || check->size() == 0 || check->textOr(check->name(0)) != QStringLiteral("ok")) {
        return PilotGateResult::blocked(Status::blockedTargetDatabaseCorrupt,
                                        QStringLiteral("Hedef veritabanı PRAGMA integrity_check kontrolünden geçemedi."));
    }
    // SQLite reports 0 for a file whose version was never set, and a missing result is read as 0
    // too, so both fall below the lower bound. Versions 3 and 9 pass, 2 and 10 block.
    const int version = static_cast<int>(target.queryInt64(QStringLiteral("PRAGMA user_version;")).value_or(0));
    if (version < 3 || version > kMaxSchemaVersion) {
        return PilotGateResult::blocked(Status::blockedTargetSchemaMismatch,
                                        QStringLiteral("Hedef veritabanı şema sürümü uyumsuz (%1 not in 3..%2).")
                                            .arg(version)
                                            .arg(kMaxSchemaVersion));
    }
    // The names are collected once and serve both table lists below.
    QSet<QString> tables;
    for (const SqliteRow& row : target.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"))) {
        tables.insert(row.textOr(QStringLiteral("name")));
    }
    for (const char* table : {"products", "customers", "sales", "ledger_entries", "sync_events"}) {
        if (!tables.contains(QLatin1String(table))) {
            return PilotGateResult::blocked(Status::blockedTargetMissingTables,
                                            QStringLiteral("Hedef veritabanında kritik Vudu Divu tabloları eksik."));
        }
    }
    // With the sales engine off, a core file that lacks these tables still passes.
    if (salesEngine) {
        for (const char* table : {"sale_items", "sale_payments", "cash_transactions"}) {
            if (!tables.contains(QLatin1String(table))) {
                return PilotGateResult::blocked(
                    Status::blockedTargetMissingTables,
                    QStringLiteral("Hedef veritabanında Vudu Divu satış motoru için gereken tablolar (sale_items, "
                                   "sale_payments, cash_transactions) eksik."));
            }
        }
    }
    const std::optional<QString> storedTenant = appSetting(target, QStringLiteral("tenant_id"));
    // A mismatch needs both sides: if the file stores no tenant, or the caller asked for none,
    // this check does not block.
    if (storedTenant && evaluation.requestedTenantId &&
        !TenantIdentityResolver::matches(evaluation.requestedTenantId, storedTenant)) {
        return PilotGateResult::blocked(Status::blockedTenantMismatch,
                                        QStringLiteral("Tenant ID uyuşmazlığı: İstenen \"%1\" != DB \"%2\".")
                                            .arg(*evaluation.requestedTenantId, *storedTenant));
    }
    return std::nullopt;
}

// The customer comparison, and whether the legacy file took sales after the migration was
// reconciled. Only the comparison's own errors are tolerated.
std::optional<PilotGateResult> compareWithLegacy(SqliteConnection& target, const Evaluation& evaluation, bool isPilot) {
    // Without a usable legacy file there is nothing to compare, and an empty result means no
    // objection.
    if (!hasMinimumSize(evaluation.legacyPath)) return std::nullopt;
    const std::optional<QString> cloudMarker = appSetting(target, QStringLiteral("cloud_core_cutover_v1"));
    // A core file that carries this marker for the requested tenant skips both the customer count
    // and the recorded figures.
    if (cloudMarker && !cloudMarker->isEmpty() && TenantIdentityResolver::matches(cloudMarker, evaluation.requestedTenantId)) {
        return std::nullopt;
    }
    // Opened read-only, so the comparison cannot alter the data it measures.
    SqliteConnection legacy(evaluation.legacyPath, SqliteConnection::OpenMode::ReadOnly);
    // The first open after a crash may still be recovering the file's journal; a moment's lock
    // is no parity fault and must not turn the engine change away.
    legacy.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
    // The pilot tenant skips only the customer count; the comparison with the recorded figures
    // below applies to it as well.
    if (!isPilot) {
        try {
            if (legacy.tableExists(QStringLiteral("customers"))) {
                const std::int64_t legacyCount = customerCount(legacy);
                const std::int64_t coreCount = customerCount(target);
                // Only a shortage blocks: with 120 legacy customers, 118 in the core file are
                // refused while 125 pass.
                if (coreCount < legacyCount) {
                    // With the flag cleared, the next evaluation for such a tenant ends at the
                    // flag check, before any database is opened.
                    evaluation.setBool(cutover_keys::pilotEnabled, false);
                    return PilotGateResult::blocked(
                        Status::blockedParityMismatch,
                        QStringLiteral("Legacy veritabanında hedef veritabanından daha fazla müşteri var (%1 > %2). Veri "
                                       "kaybını önlemek için Vudu Divu pilot geçişi engellendi (fail-closed).")
                            .arg(legacyCount)
                            .arg(coreCount));
                }
            }
        } catch (const std::exception& error) {
            qDebug().noquote() << "[PilotCutoverGate] Parite kontrolü uyarısı: " + errorText(error);
        }
    }
    const std::optional<QString> recorded = evaluation.preferences->getString(kLegacyMigrationFiguresKey);
    // Where no figures were recorded, later movements cannot be detected and the check raises no
    // objection.
    if (!recorded) return std::nullopt;
    // Text that cannot be parsed leaves this empty, which is handled below like a difference and
    // so leads to a new copy.
    const std::optional<LegacyMigrationFigures> before = LegacyMigrationFigures::fromJson(*recorded);
    LegacyMigrationFigures now;
    try {
        now = readLegacyMigrationFigures(legacy);
    } catch (const std::exception& error) {
        // Unlike an error in the customer count, a failed reading blocks. The migration state is
        // left alone, because no difference has been established.
        return PilotGateResult::blocked(Status::blockedParityMismatch,
                                        QStringLiteral("Legacy veritabanı mutabakat rakamları okunamadı: ") + errorText(error));
    }
    if (before && before->sameAs(now)) return std::nullopt;
    // The legacy file moved on after the copy: copy again rather than lose those sales.
    const QString reason =
        QStringLiteral("Migration sonrasında legacy veritabanında yeni hareketler var (aktarılan: %1; şimdi: %2). "
                       "Yeniden aktarım yapılacak, legacy akış korundu.")
            .arg(before ? before->describe() : QStringLiteral("okunamadı"), now.describe());
    // Overwrites the completed state, so further evaluations stop at the migration check until the
    // state is set to completed again.
    evaluation.setString(cutover_keys::migrationState, QStringLiteral("failed_recoverable"));
    evaluation.setString(cutover_keys::lastError, reason);
    return PilotGateResult::blocked(Status::blockedMigrationNotCompleted, reason);
}

QCoro::Task<PilotGateResult> runEvaluation(std::shared_ptr<Evaluation> evaluation) {
    // The reference stays valid across suspensions because the coroutine holds its own shared
    // pointer to the evaluation, which in turn owns the preferences.
    SharedPreferences& preferences = *evaluation->preferences;
    const std::optional<QString> rollback = preferences.getString(cutover_keys::rollbackState);
    // Comes before everything else, even the pilot flag, so an unfinished rollback blocks before
    // this evaluation has written any preference.
    if (rollback && (*rollback == QStringLiteral("in_progress") || *rollback == QStringLiteral("failed_blocked"))) {
        co_return PilotGateResult::blocked(
            Status::blockedUnsafeRollback,
            QStringLiteral("Geri dönüş aktarımı tamamlanmamış (durum: %1). Yeni Vudu Divu kayıtlarının kaybolmaması için "
                           "işlem fail-closed durduruldu.")
                .arg(*rollback));
    }

    const QString migrationName = preferences.getString(cutover_keys::migrationState).value_or(QString());
    const bool isCompleted = migrationName == QStringLiteral("completed");
    const std::optional<QString>& requested = evaluation->requestedTenantId;
    // An empty pilot company id switches the pilot case off. Plain equality is tried first, and
    // the resolver decides for ids that are spelled differently.
    const bool isPilot = requested && !evaluation->pilotCompanyId.isEmpty() &&
                         (*requested == evaluation->pilotCompanyId ||
                          TenantIdentityResolver::matches(requested, evaluation->pilotCompanyId));
    if (!readFlag(preferences, cutover_keys::pilotEnabled)) {
        const bool hasCloudCutover = preferences.getString(cutover_keys::cloudCutoverPath).has_value();
        // With the flag off, only the pilot tenant gets past this point, and only with a recorded
        // cloud cutover path or a completed migration. Having just the path is not enough in the
        // end, as the migration check below still blocks.
        if (!isPilot || (!hasCloudCutover && !isCompleted)) {
            co_return PilotGateResult::blocked(
                Status::disabledByDefault,
                QStringLiteral("Pilot cutover bayrağı kapalı (core_next_pilot_enabled = false). Legacy akış aktif."));
        }
        // These writes must stay ahead of the kill switch and sales engine reads, which use the
        // same preferences; moving them would change the outcome of both.
        evaluation->setBool(cutover_keys::pilotEnabled, true);
        evaluation->setBool(cutover_keys::salesEngineEnabled, true);
        evaluation->setBool(cutover_keys::killSwitch, false);
    }

    if (readFlag(preferences, cutover_keys::killSwitch)) {
        co_return PilotGateResult::blocked(
            Status::blockedKillSwitch,
            QStringLiteral("Acil durum devre kesici (core_next_kill_switch) aktif. Geçiş derhal engellendi."));
    }
    if (!isCompleted) {
        // A missing or unknown state is reported as not_started, so the message shows only names
        // from this list.
        const QString stored = (migrationName == QStringLiteral("backup_in_progress") ||
                                migrationName == QStringLiteral("migration_in_progress") ||
                                migrationName == QStringLiteral("verification_in_progress") ||
                                migrationName == QStringLiteral("failed_recoverable") ||
                                migrationName == QStringLiteral("failed_blocked"))
                                   ? migrationName
                                   : QStringLiteral("not_started");
        co_return PilotGateResult::blocked(
            Status::blockedMigrationNotCompleted,
            QStringLiteral("Vudu Divu migration tamamlanmamış (durum: %1). Pilot geçiş engellendi.").arg(stored));
    }

    const QString backup = preferences.getString(cutover_keys::backupPath).value_or(QString());
    if (!isBackupValid(backup, evaluation->legacyPath)) {
        const std::optional<QString> replacement =
            backup.isEmpty() || evaluation->legacyPath.isEmpty() ? std::nullopt
                                                                  : findReplacementBackup(evaluation->legacyPath);
        if (!replacement) {
            co_return PilotGateResult::blocked(
                Status::blockedMissingBackupProof,
                QStringLiteral("Pilot geçiş öncesinde doğrulanmış yedekleme kanıtı bulunamadı. Veri güvenliği gereği "
                               "durduruldu."));
        }
        // Stored so that the next evaluation starts from the backup that was accepted now.
        evaluation->setString(cutover_keys::backupPath, *replacement);
    }
    co_await kNextLoopTurn;
    // The time limit may have struck during the pause; without this test the abandoned evaluation
    // would go on to open databases.
    if (evaluation->isStopped) co_return stoppedResult();

    const QString& targetPath = evaluation->targetPath;
    const QFileInfo targetInfo(targetPath);
    // Tested before opening, so that a wrong path is reported as not found and not as a damaged
    // database.
    if (targetPath.isEmpty() || !targetInfo.exists()) {
        co_return PilotGateResult::blocked(Status::blockedTargetDatabaseNotFound,
                                           QStringLiteral("Hedef Vudu Divu veritabanı dosyası bulunamadı: ") + targetPath);
    }
    if (targetInfo.size() < kMinimumDatabaseBytes) {
        co_return PilotGateResult::blocked(
            Status::blockedTargetDatabaseCorrupt,
            QStringLiteral("Hedef Vudu Divu veritabanı dosyası 0 bayt veya bozuk header (< 512B)."));
    }
    const bool salesEngine = readFlag(preferences, cutover_keys::salesEngineEnabled);
    {
        // This block closes the core connection before the coroutine suspends again and before the
        // generator is handed the same path.
        std::unique_ptr<SqliteConnection> target;
        std::optional<PilotGateResult> blocked;
        try {
            target = DatabaseRoutingResolver().openAndVerifyTargetDb(DatabaseRoutingResolver::defaultFactory(), targetPath);
            blocked = inspectTarget(*target, *evaluation, salesEngine);
        } catch (const std::exception& error) {
            // Any standard exception from opening or inspecting the core file counts as corruption
            // and, like a failed check, ends the evaluation.
            blocked = PilotGateResult::blocked(Status::blockedTargetDatabaseCorrupt,
                                               QStringLiteral("Hedef veritabanı açılış/doğrulama hatası: ") + errorText(error));
        }
        // Runs only if nothing has blocked yet, so the core connection is open here. It stands
        // outside the try block: an error in opening the legacy file travels up to evaluate() and
        // becomes blockedUnknownError, not a corrupt target.
        if (!blocked) blocked = compareWithLegacy(*target, *evaluation, isPilot);
        if (blocked) co_return std::move(*blocked);
    }
    co_await kNextLoopTurn;
    if (evaluation->isStopped) co_return stoppedResult();

    // Works on a copy taken under the lock, so the generator runs without the mutex held and a
    // change of registration meanwhile does not affect this evaluation.
    const RoutingOverrideGenerator generator = routingOverrideGenerator();
    if (!generator) {
        co_return PilotGateResult::blocked(
            Status::blockedMissingConfiguration,
            QStringLiteral("Pilot cutover güvenlik onayları tamamlandı; ancak runtime override generator enjekte edilmedi "
                           "(fail-closed korundu)."));
    }
    RoutingOverrideRequest request;
    // The generator receives a fixed name when the caller asked for no tenant.
    request.requestedTenantId = requested.value_or(QStringLiteral("default_tenant"));
    request.legacyDbPath = evaluation->legacyPath;
    request.targetDbPath = targetPath;
    request.enableSalesEngine = salesEngine;
    QCoro::Task<std::optional<std::vector<ProviderOverride>>> generating = generator(std::move(request));
    std::optional<std::vector<ProviderOverride>> overrides = co_await std::move(generating);
    // The generator may have outlasted the time limit, and its overrides are then dropped unused.
    if (evaluation->isStopped) co_return stoppedResult();
    // No value and an empty list are both a refusal, since an approval without overrides would
    // route nothing.
    if (!overrides || overrides->empty()) {
        co_return PilotGateResult::blocked(Status::blockedResolverRejection,
                                           QStringLiteral("Koordinatör veya resolver hedef geçişi reddetti (overrides boş döndü)."));
    }

    if (salesEngine) {
        try {
            // An unset probe counts as not wired; testing it first avoids the exception that
            // calling an empty std::function throws. The probe sees the overrides before they are
            // moved into the result.
            const bool isWired = evaluation->isSalesEngineWired && evaluation->isSalesEngineWired(*overrides);
            if (!isWired) {
                co_return PilotGateResult::blocked(
                    Status::blockedMissingConfiguration,
                    QStringLiteral("Vudu Divu satış motoru talep edildi ancak çalışma zamanı executor bağlantıları eksik "
                                   "veya başarısız oldu."));
            }
        } catch (const std::exception& error) {
            co_return PilotGateResult::blocked(
                Status::blockedMissingConfiguration,
                QStringLiteral("Vudu Divu satış motoru sağlayıcıları doğrulanırken hata oluştu: ") + errorText(error));
        }
    }

    PilotGateResult approved;
    // Set only here, after every check has passed, so each earlier exit leaves the result inactive
    // by way of blocked().
    approved.isPilotActive = true;
    approved.status = Status::pilotActiveApproved;
    approved.overrides = std::move(*overrides);
    approved.isSalesEngineActive = salesEngine;
    approved.reason =
        salesEngine ? QStringLiteral("Tüm pilot cutover kontrolleri ve Vudu Divu satış motoru bağlantıları başarıyla "
                                     "doğrulandı ve bağlandı.")
                    : QStringLiteral("Tüm pilot cutover kontrolleri (%100 bütünlük, şema v3, yedekleme kanıtı, tenant "
                                     "eşleşmesi) doğrulandı (Satış motoru legacy modda).");
    co_return approved;
}

}  // namespace

QString toString(PilotGateStatus status) {
    // There is no default label, so a compiler can warn when a new status lacks its case. The
    // return after the switch covers values outside the enumeration.
    switch (status) {
        case Status::pilotActiveApproved: return QStringLiteral("pilotActiveApproved");
        case Status::disabledByDefault: return QStringLiteral("disabledByDefault");
        case Status::blockedUnsafeRollback: return QStringLiteral("blockedUnsafeRollback");
        case Status::blockedKillSwitch: return QStringLiteral("blockedKillSwitch");
        case Status::blockedMigrationNotCompleted: return QStringLiteral("blockedMigrationNotCompleted");
        case Status::blockedMissingBackupProof: return QStringLiteral("blockedMissingBackupProof");
        case Status::blockedTargetDatabaseNotFound: return QStringLiteral("blockedTargetDatabaseNotFound");
        case Status::blockedTargetDatabaseCorrupt: return QStringLiteral("blockedTargetDatabaseCorrupt");
        case Status::blockedTargetSchemaMismatch: return QStringLiteral("blockedTargetSchemaMismatch");
        case Status::blockedTargetMissingTables: return QStringLiteral("blockedTargetMissingTables");
        case Status::blockedTenantMismatch: return QStringLiteral("blockedTenantMismatch");
        case Status::blockedParityMismatch: return QStringLiteral("blockedParityMismatch");
        case Status::blockedMissingConfiguration: return QStringLiteral("blockedMissingConfiguration");
        case Status::blockedResolverRejection: return QStringLiteral("blockedResolverRejection");
        case Status::blockedTimeout: return QStringLiteral("blockedTimeout");
        case Status::blockedUnknownError: return QStringLiteral("blockedUnknownError");
    }
    return QStringLiteral("blockedUnknownError");
}

// Fills in the status and the reason only; the remaining fields keep their defaults and no
// overrides are handed out.
PilotGateResult PilotGateResult::blocked(PilotGateStatus status, QString reason) {
    PilotGateResult result;
    result.status = status;
    result.reason = std::move(reason);
    return result;
}

QString PilotGateResult::toString() const {
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("PilotGateResult(isPilotActive: %1, status: %2, reason: %3, overridesCount: %4, "
                          "isSalesEngineActive: %5)")
        .arg(flag(isPilotActive), korvala::toString(status), reason)
        .arg(overrides.size())
        .arg(flag(isSalesEngineActive));
}

// Replaces any earlier registration. Passing an empty function removes it, and evaluations that
// get that far then end in blockedMissingConfiguration.
void setRoutingOverrideGenerator(RoutingOverrideGenerator generator) {
    const std::lock_guard lock(generatorMutex);
    generatorSlot() = std::move(generator);
}

RoutingOverrideGenerator routingOverrideGenerator() {
    const std::lock_guard lock(generatorMutex);
    return generatorSlot();
}

// A flag that was never stored reads as false.
bool readFlag(const SharedPreferences& preferences, const QString& key) { return preferences.getBool(key).value_or(false); }

bool isUnfinishedRollback(const SharedPreferences& preferences) {
    const std::optional<QString> state = preferences.getString(cutover_keys::rollbackState);
    // The same two states block at the start of runEvaluation(); a new unfinished state has to be
    // added in both places.
    return state && (*state == QStringLiteral("in_progress") || *state == QStringLiteral("failed_blocked"));
}

const QString PilotCutoverGate::kPilotCompanyId;

PilotCutoverGate::PilotCutoverGate(SalesEngineProbe isSalesEngineWired, std::chrono::milliseconds timeLimit,
                                   QString pilotCompanyId)
    : isSalesEngineWired_(std::move(isSalesEngineWired)), timeLimit_(timeLimit), pilotCompanyId_(std::move(pilotCompanyId)) {}

QCoro::Task<PilotGateResult> PilotCutoverGate::evaluate(std::shared_ptr<SharedPreferences> preferences,
                                                        std::optional<QString> requestedTenantId, QString legacyDbPath,
                                                        QString targetDbPath) const {
    // Every member is copied before the first suspension and none is read afterwards, so the
    // running evaluation does not depend on this gate staying alive.
    const std::chrono::milliseconds limit = timeLimit_;
    auto evaluation = std::make_shared<Evaluation>();
    evaluation->preferences = std::move(preferences);
    evaluation->requestedTenantId = std::move(requestedTenantId);
    evaluation->legacyPath = std::move(legacyDbPath);
    evaluation->targetPath = std::move(targetDbPath);
    evaluation->pilotCompanyId = pilotCompanyId_;
    evaluation->isSalesEngineWired = isSalesEngineWired_;
    QObject context;
    try {
        // The evaluation is passed as a shared pointer because the inner coroutine may still be
        // suspended when the time limit ends this one.
        QCoro::Task<PilotGateResult> inner = runEvaluation(evaluation);
        QCoro::Task<PilotGateResult> raced = GuardedTaskRunner::guarded(&context, std::move(inner), limit);
        PilotGateResult result = co_await std::move(raced);
        co_return result;
    } catch (const StateError& error) {
        if (error.errorCode() == AppErrorCode::timeout) {
            // Must be set before returning, so that an inner coroutine that resumes later writes
            // no more preferences and leaves at its next test.
            evaluation->isStopped = true;
            qDebug().noquote() << QStringLiteral("[PilotCutoverGate] Değerlendirme %1 ms sonra zaman aşımına uğradı; "
                                                 "fail-closed devrede.")
                                      .arg(limit.count());
            co_return PilotGateResult::blocked(
                Status::blockedTimeout,
                QStringLiteral("Pilot cutover kapısı zaman aşımına uğradı (%1ms). Legacy akış korundu.").arg(limit.count()));
        }
        // Other state errors are treated like any unexpected failure. The StateError handler has
        // to come before the general one, which would otherwise take timeouts as well.
        qDebug().noquote() << "[PilotCutoverGate] ❌ Beklenmeyen hata: " + errorText(error);
        co_return PilotGateResult::blocked(
            Status::blockedUnknownError,
            QStringLiteral("Pilot cutover değerlendirmesinde beklenmeyen hata (fail-closed): ") + errorText(error));
    } catch (const std::exception& error) {
        qDebug().noquote() << "[PilotCutoverGate] ❌ Beklenmeyen hata: " + errorText(error);
        // Standard exceptions are turned into a blocked result, so callers need only look at the
        // status to stay on the legacy flow.
        co_return PilotGateResult::blocked(
            Status::blockedUnknownError,
            QStringLiteral("Pilot cutover değerlendirmesinde beklenmeyen hata (fail-closed): ") + errorText(error));
    }
}

}  // namespace korvala
