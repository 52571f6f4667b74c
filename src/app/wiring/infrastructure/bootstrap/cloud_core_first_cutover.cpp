/*
 * Builds a new core database from the cloud's bootstrap reply and records its path. An attempt
 * snapshots the legacy file, copies the preferences, fetches the reply, then fills and checks the
 * core file before it changes a preference. Its files share one time stamp in their names and are
 * deleted together when a step throws. The order matters: the markers inside the core file follow
 * the checks, and the recorded path comes last, so an attempt that stops half way is not taken for
 * a finished one. The legacy database is opened read-only throughout.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <chrono>
#include <cmath>

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/database/sqlite_snapshot.h"
#include "core_next/infrastructure/migration/migration_bridge_outbox.h"
#include "core_next/infrastructure/repositories/core_next_settings_repository.h"
#include "core_next/infrastructure/sync/sync_v4_pull_ingestion_service.h"
#include "domain/services/password_hash_service.h"
#include "infrastructure/bootstrap/cloud_core_cutover.h"
#include "infrastructure/bootstrap/cutover_startup_sources.h"
#include "infrastructure/bootstrap/error_boundary.h"
#include "infrastructure/bootstrap/pilot_cutover_gate.h"
#include "platform/errors.h"
#include "platform/private_files.h"
#include "platform/shared_preferences.h"
#include "platform/sqlite.h"
#include "platform/worker_thread.h"

namespace korvala {

namespace cloud_cutover_detail {
// Declared again because the definition below is written with the namespace in front of its name,
// which C++ allows just for a function already declared there.
QCoro::Task<QString> firstCutover(CloudCutoverInputs inputs);
}

namespace {

using core_next::SyncBootstrapResponseDto;

// CloudCoreCutover::resolveInstalledPath looks for the core file and its backup in a folder of
// this same name.
const QString kCloudCutoverFolder = QStringLiteral("core_cutover");

// What one first cut-over writes; all of it goes when the attempt fails.
struct AttemptFiles {
    QString legacySnapshot;
    QString preferencesCopy;
    QString core;

    void removeAll() const {
        // Can run at any stage of an attempt, since removing a file that does not exist just
        // returns false. The -wal and -shm journals belong to the core file and would be useless
        // without it.
        for (const QString& path : {legacySnapshot, SqliteSnapshot::manifestPath(legacySnapshot), preferencesCopy, core,
                                    core + QStringLiteral("-wal"), core + QStringLiteral("-shm")}) {
            QFile::remove(path);
        }
    }
};

// Files of earlier first cut-overs that never finished (a crash, a power cut), unless a
// recorded path still names them: a shop that is offline at every start must not fill its disk.
void clearAbandonedAttempts(const QDir& folder, const SharedPreferences& preferences) {
    // The backup is the one recorded path to spare: prepare comes here while no core path is
    // recorded, so a core file in this folder is a leftover. A backup can be recorded already when
    // an attempt stopped between its two preference writes.
    const QString kept = QFileInfo(preferences.getString(cutover_keys::backupPath).value_or(QString())).absoluteFilePath();
    // These patterns follow the names firstCutover gives its files. A new kind of attempt file
    // needs an entry here and in AttemptFiles, or a crash leaves it behind.
    const QStringList patterns{QStringLiteral("legacy_*.db"), QStringLiteral("legacy_*.db.manifest.json"),
                               QStringLiteral("preferences_*.json"), QStringLiteral("core_*.db"),
                               QStringLiteral("core_*.db-wal"), QStringLiteral("core_*.db-shm")};
    for (const QString& name : folder.entryList(patterns, QDir::Files)) {
        const QString path = folder.absoluteFilePath(name);
        if (path == kept || path == SqliteSnapshot::manifestPath(kept)) continue;
        QFile::remove(path);
    }
}

Json preferenceValue(const SharedPreferences& preferences, const QString& key) {
    // The first typed getter that answers decides the JSON type. A key that none of them can read
    // is written as null instead of being dropped.
    if (const auto flag = preferences.getBool(key)) return *flag;
    if (const auto number = preferences.getInt(key)) return *number;
    if (const auto real = preferences.getDouble(key)) return *real;
    if (const auto text = preferences.getString(key)) return text->toStdString();
    if (const auto list = preferences.getStringList(key)) {
        Json items = Json::array();
        for (const QString& item : *list) items.push_back(item.toStdString());
        return items;
    }
    return nullptr;
}

// The secure-storage entries and every secret-named key stay out: the copy lies beside the
// databases, readable by the user only.
void writePreferencesCopy(const SharedPreferences& preferences, const QString& path) {
    Json values = Json::object();
    for (const QString& key : preferences.keys()) {
        if (key.startsWith(QStringLiteral("sec_")) || cutover_startup_sources::isSecretKeyName(key)) continue;
        values[key.toStdString()] = preferenceValue(preferences, key);
    }
    // QSaveFile writes to a temporary file and renames it on commit. A failed write makes commit
    // return false, so the single check there covers both.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw StateError(QStringLiteral("cloud_cutover_preferences_copy_failed"));
    // Narrowed before the first byte is written, so the contents do not lie in a file others can
    // read; it is set again once the file has its final name.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QByteArray::fromStdString(values.dump()));
    if (!file.commit()) throw StateError(QStringLiteral("cloud_cutover_preferences_copy_failed"));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Blank includes texts of spaces alone, but the chosen text is returned untrimmed. With nothing to
// choose the result is an empty string.
QString firstNonBlank(std::initializer_list<QString> texts) {
    for (const QString& text : texts) {
        if (!text.trimmed().isEmpty()) return text;
    }
    return QString();
}

// Each hash in its own column; a PIN kept in clear by an older version is hashed on the way.
void copyUsers(SqliteConnection& legacy, SqliteConnection& core, std::int64_t now) {
    if (!legacy.tableExists(QStringLiteral("users"))) return;
    const PasswordHashService hasher;
    for (const SqliteRow& row : legacy.query(QStringLiteral("SELECT * FROM users"))) {
        // Older files lack some columns: a missing one reads as null.
        const auto value = [&row](const char* column) -> SqliteValue {
            const QString name = QLatin1String(column);
            return row.contains(name) ? row.value(name) : SqliteValue{};
        };
        const auto text = [&row](const char* column) {
            const QString name = QLatin1String(column);
            return row.contains(name) ? row.textOr(name) : QString();
        };
        const QString id = text("id");
        // A row with id "u7", no username and no email gets the username "u7"; its display name is
        // then "u7" too, unless display_name or name is filled.
        const QString username = firstNonBlank({text("username"), text("email"), id});
        const QString displayName = firstNonBlank({text("display_name"), text("name"), username, id});
        SqliteValue pinHash = value("pin_hash");
        // A stored hash wins. The clear PIN is used just when pin_hash is null, and it is the hash
        // that goes into the new file.
        if (isNull(pinHash) && !text("pin").isEmpty()) pinHash = hasher.hashPin(text("pin"));
        const SqliteValue role = value("role");
        const SqliteValue attempts = value("failed_pin_attempts");
        const SqliteValue isActive = value("is_active");
        // Null role, attempts and active flag become "cashier", 0 and 1; the other nulls are
        // passed on. created_at is the time of the cut-over, not a date from the legacy row.
        core.execute(
            QStringLiteral("INSERT OR REPLACE INTO users (id, username, display_name, role, email, password_hash, pin_hash, "
                           "business_code, permissions, failed_pin_attempts, locked_until, is_active, created_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, username, displayName, isNull(role) ? SqliteValue(QStringLiteral("cashier")) : role, value("email"),
             value("password_hash"), pinHash, value("business_code"), value("permissions"),
             isNull(attempts) ? SqliteValue(std::int64_t{0}) : attempts, value("locked_until"),
             isNull(isActive) ? SqliteValue(std::int64_t{1}) : isActive, now});
    }
}

// The cloud refused these for good, so its bootstrap lacks them: the core outbox keeps them
// for review instead of the legacy file alone.
void carryRefusedLegacyOutbox(const QString& legacyPath, SqliteConnection& core) {
    SqliteConnection legacy(legacyPath, SqliteConnection::OpenMode::ReadOnly);
    SqliteTransaction transaction(core);
    // The writer works inside the transaction opened above, so an error during the copy leaves
    // none of these rows committed.
    migration_bridge::CoreRowWriter writer(core, {});
    const migration_bridge::MigrationRun run{legacy, writer, SystemClock::instance(), true};
    migration_bridge::migrateOutbox(run, migration_bridge::LegacyOutboxRows::refusedForGood);
    transaction.commit();
}

// Read from the legacy file as it is now, so a row that came or changed since the drain counts.
void requireLegacyOutboxAccountedFor(const QString& legacyPath, SqliteConnection& core) {
    SqliteConnection legacy(legacyPath, SqliteConnection::OpenMode::ReadOnly);
    // Runs after carryRefusedLegacyOutbox, so rows carried over can be found in the core file.
    // With three rows missing the error ends in "outbox:3", since the count is appended to the
    // prefix.
    if (const std::int64_t missing = migration_bridge::legacyOutboxRowsMissingFromCore(legacy, core); missing > 0) {
        throw StateError(CloudCoreCutover::kUnpushedLegacyOutbox + QString::number(missing));
    }
}

// Written and read back by the core engine's own settings repository: a record the new file
// cannot serve as it was given must not become the shop's (every receipt would be skipped).
void storeSettings(const CoreAppDatabase& core, const Settings& settings, std::int64_t now) {
    // A fixed clock gives the settings the same time as the other rows of this build. The context
    // holds its address, so it has to outlive the repository and is declared before it.
    const ManualClock clock(Timestamp::fromMilliseconds(now));
    CoreNextRepositoryContext context = CoreNextRepositoryContext::fromCoreAppDatabase(core);
    context.clock = &clock;
    CoreNextSettingsRepository repository(std::move(context));
    repository.updateSettings(settings);
    const QString unreadable = QStringLiteral("cloud_cutover_settings_unreadable: ");
    Json stored;
    try {
        stored = repository.getSettings().toMap();
    } catch (const std::exception&) {
        throw StateError(unreadable + ErrorBoundary::errorText(std::current_exception()));
    }
    // Compared as whole maps, so a single field that was dropped, rounded or changed in type on
    // the way stops the cut-over.
    if (stored != settings.toMap()) throw StateError(unreadable + QStringLiteral("read back changed"));
}

void buildCore(const AttemptFiles& files, const CloudCutoverInputs& inputs, const SyncBootstrapResponseDto& reply) {
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    {
        // First pass: fill the new file, then close it. Users, tenant id and settings go in before
        // the bootstrap is ingested, and the refused outbox rows follow it.
        const std::shared_ptr<CoreAppDatabase> core = CoreAppDatabase::open(files.core);
        try {
            SqliteConnection& db = *core->targetDb();
            {
                SqliteConnection legacy(inputs.legacyDbPath, SqliteConnection::OpenMode::ReadOnly);
                copyUsers(legacy, db, now);
            }
            db.execute(QStringLiteral("INSERT INTO app_settings (key, value, updated_at) VALUES ('tenant_id', ?, ?)"),
                       {inputs.companyId, now});
            storeSettings(*core, inputs.settings, now);
            core_next::SyncV4PullIngestionService(core, inputs.deviceId).ingestBootstrap(reply);
            carryRefusedLegacyOutbox(inputs.legacyDbPath, db);
        } catch (...) {
            // Closed before the error travels on, because firstCutover then deletes the file, and
            // Windows refuses to delete one that is open.
            core->close();
            throw;
        }
        core->close();
    }
    // Second pass on a fresh connection, so the checks read what reached the file.
    const std::shared_ptr<CoreAppDatabase> core = CoreAppDatabase::open(files.core);
    try {
        SqliteConnection& db = *core->targetDb();
        CloudCoreCutover::verifySnapshot(db, reply);
        requireLegacyOutboxAccountedFor(inputs.legacyDbPath, db);
        // Written together and after both checks. verifyRecordedCutover refuses a file without
        // cloud_core_cutover_v1, so a core file that failed its checks cannot pass for a finished
        // one.
        SqliteTransaction markers(db);
        for (const auto& [key, value] : {std::pair{QStringLiteral("cloud_core_cutover_v1"), inputs.companyId},
                                         std::pair{QStringLiteral("legacy_migration_completed"), QStringLiteral("true")},
                                         std::pair{QStringLiteral("sync_v4_full_bootstrap_repair_v1"), QStringLiteral("completed")}}) {
            db.execute(QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value, updated_at) VALUES (?, ?, ?)"),
                       {key, value, now});
        }
        markers.commit();
    } catch (...) {
        core->close();
        throw;
    }
    core->close();
}

std::int64_t expectedBalanceCents(const Json& payload, const QString& id) {
    const auto read = [&id](const Json& value) -> double {
        if (value.is_number()) return value.get<double>();
        if (value.is_string()) {
            bool isNumber = false;
            const double number = QString::fromStdString(value.get<std::string>()).toDouble(&isNumber);
            if (isNumber) return number;
        }
        throw ArgumentError(QStringLiteral("cloud_cutover_balance_format:") + id);
    };
    // Cents win when both fields are there. Otherwise the balance is multiplied and rounded: 19.99
    // * 100.0 is 1998.9999999999998 as a double, which llround makes 1999 and a plain cast would
    // make 1998. With neither field, 0 is expected.
    if (payload.contains("balance_cents")) return static_cast<std::int64_t>(std::llround(read(payload["balance_cents"])));
    const double lira = payload.contains("balance") ? read(payload["balance"]) : 0.0;
    return static_cast<std::int64_t>(std::llround(lira * 100.0));
}

}  // namespace

void CloudCoreCutover::verifySnapshot(SqliteConnection& core, const SyncBootstrapResponseDto& reply) {
    // foreign_key_check returns a row for each violation, so an empty result means none.
    if (core.queryText(QStringLiteral("PRAGMA integrity_check")) != QStringLiteral("ok") ||
        !core.query(QStringLiteral("PRAGMA foreign_key_check")).empty()) {
        throw StateError(QStringLiteral("cloud_cutover_integrity_failed"));
    }
    QHash<QString, std::int64_t> balances;
    for (const SqliteRow& row : core.query(QStringLiteral("SELECT id, balance_cents FROM customers"))) {
        balances.insert(row.textOr(QStringLiteral("id")), row.int64Or(QStringLiteral("balance_cents"), 0));
    }
    // The check runs from the reply to the file: a customer the reply names must be stored with
    // exactly that balance, while stored customers the reply does not name are not looked at. A
    // customer named twice passes if both changes carry the stored balance.
    for (const core_next::SyncPullChange& change : reply.changes) {
        if (change.entityType != QStringLiteral("customer")) continue;
        const std::int64_t expected = expectedBalanceCents(change.payload, change.entityId);
        const auto found = balances.constFind(change.entityId);
        if (found == balances.constEnd() || *found != expected) {
            throw StateError(QStringLiteral("cloud_cutover_balance_mismatch:") + change.entityId);
        }
    }
}

QCoro::Task<QString> cloud_cutover_detail::firstCutover(CloudCutoverInputs inputs) {
    SharedPreferences& preferences = *inputs.preferences;
    const QDir folder(QFileInfo(inputs.legacyDbPath).absoluteDir().filePath(kCloudCutoverFolder));
    // Fails before the try block, when there are no files of this attempt to remove.
    if (!PrivateFiles::makeOwnFolder(folder.absolutePath())) throw StateError(QStringLiteral("cloud_cutover_folder_failed"));
    clearAbandonedAttempts(folder, preferences);
    // One stamp in microseconds marks the files of this attempt as belonging together and keeps
    // them apart from earlier ones.
    const QString stamp = QString::number(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    AttemptFiles files{folder.absoluteFilePath(QStringLiteral("legacy_") + stamp + QStringLiteral(".db")),
                       folder.absoluteFilePath(QStringLiteral("preferences_") + stamp + QStringLiteral(".json")),
                       folder.absoluteFilePath(QStringLiteral("core_") + stamp + QStringLiteral(".db"))};
    // Holds the error so that the files are removed first and the caller still gets the original
    // exception.
    std::exception_ptr failure;
    try {
        // A big file copies on a worker with its own connection; the splash stays painted.
        const QString legacyPath = inputs.legacyDbPath;
        const QString snapshotPath = files.legacySnapshot;
        // Both paths are captured by value, so the worker does not reach into this coroutine's
        // variables.
        QCoro::Task<SqliteSnapshotProof> copying = runOnWorkerThread<SqliteSnapshotProof>([legacyPath, snapshotPath] {
            SqliteConnection legacy(legacyPath, SqliteConnection::OpenMode::ReadOnly);
            return SqliteSnapshot::create(legacy, snapshotPath);
        });
        co_await std::move(copying);
        writePreferencesCopy(preferences, files.preferencesCopy);
        QCoro::Task<SyncBootstrapResponseDto> fetching = inputs.fetchBootstrap();
        const SyncBootstrapResponseDto reply = co_await std::move(fetching);
        bool hasBusinessData = true;
        {
            // Read after the fetch, so a sale entered while the cloud was answering counts as
            // well.
            SqliteConnection legacy(inputs.legacyDbPath, SqliteConnection::OpenMode::ReadOnly);
            hasBusinessData = CloudCoreCutover::hasLegacyBusinessData(legacy);
        }
        // An empty reply is fine for a new shop. If the legacy file holds even one product, no
        // changes or a cursor of 0 means the cloud has not got the shop's data, and switching
        // would show an empty shop.
        if ((reply.changes.empty() || reply.nextCursor <= 0) && hasBusinessData) {
            throw StateError(QStringLiteral("cloud_cutover_empty_snapshot"));
        }
        buildCore(files, inputs, reply);
        Json values = Json::object();
        // Recorded before the core path: if the process stops between the two writes, the next
        // start runs firstCutover again and clearAbandonedAttempts spares this snapshot.
        values[cutover_keys::backupPath.toStdString()] = files.legacySnapshot.toStdString();
        values[cutover_keys::migrationState.toStdString()] = "completed";
        values[cutover_keys::salesEngineEnabled.toStdString()] = true;
        values[cutover_keys::killSwitch.toStdString()] = false;
        values[cutover_keys::pilotEnabled.toStdString()] = true;
        if (!preferences.update(values)) throw StateError(preferences.lastError());
        // Last: the recorded path is what makes the cut-over final.
        if (!preferences.setString(cutover_keys::cloudCutoverPath, files.core)) throw StateError(preferences.lastError());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        files.removeAll();
        std::rethrow_exception(failure);
    }
    co_return files.core;
}

}  // namespace korvala
