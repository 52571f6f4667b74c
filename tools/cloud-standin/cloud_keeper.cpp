/*
 * Keeps the fake cloud's state in an SQLite file so that it outlives the process. The cloud and
 * registration states are stored as whole JSON documents and replaced on each save, while sync
 * changes are only appended. savedRevisions_ links the two directions: load fills it with the
 * newest stored revision of each company, and save writes only what lies beyond it. On a file that
 * already holds changes, load must therefore run before the first save.
 */
#include "cloud_keeper.h"

#include <QFileInfo>
#include <algorithm>

#include "platform/json.h"
#include "platform/private_files.h"
#include "platform/sqlite.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/fake_cloud/fake_registration.h"

namespace korvala::standin {

using testing::FakeSyncService;

CloudKeeper::CloudKeeper(const QString& path) {
    PrivateFiles::makeFolder(QFileInfo(path).absolutePath());
    // Creating the file first lets its permissions be narrowed before SQLite writes anything;
    // SQLite takes an empty file as a new database. The WAL files it adds beside it get the same
    // permissions.
    if (!QFileInfo::exists(path)) PrivateFiles::createEmptyFile(path);
    // The file holds passwords' hashes and live tokens: the user's alone.
    PrivateFiles::restrict(path);
    database_ = std::make_unique<SqliteConnection>(path);
    // In WAL mode, FULL syncs the log at each commit, so a committed save also survives a power
    // cut.
    database_->exec(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"));
    // Existing tables and their rows are left as they are. The key over company and revision
    // refuses a second insert of the same change.
    database_->exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS cloud_state (part TEXT PRIMARY KEY, body TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS sync_changes (company TEXT NOT NULL, revision INTEGER NOT NULL, "
        "mutation_id TEXT NOT NULL, device_id TEXT NOT NULL, entity_type TEXT NOT NULL, entity_id TEXT NOT NULL, "
        "operation TEXT NOT NULL, payload TEXT NOT NULL, created_at TEXT NOT NULL, PRIMARY KEY (company, revision));"));
}

CloudKeeper::~CloudKeeper() = default;

// Returns false when nothing could be restored, as with a new file. A part whose body doesn't
// parse is skipped and doesn't count as found.
bool CloudKeeper::load(testing::FakeCloud& cloud, testing::FakeRegistration& registration) {
    bool isFound = false;
    for (const SqliteRow& row : database_->query(QStringLiteral("SELECT part, body FROM cloud_state"))) {
        const std::optional<Json> body = tryParseJson(row.textOr(QStringLiteral("body")).toUtf8());
        if (!body) continue;
        const QString part = row.textOr(QStringLiteral("part"));
        if (part == QLatin1String("cloud")) cloud.restoreState(*body);
        if (part == QLatin1String("registration")) registration.restoreState(*body);
        isFound = true;
    }
    const auto rows = database_->query(QStringLiteral(
        "SELECT company, revision, mutation_id, device_id, entity_type, entity_id, operation, payload, created_at "
        "FROM sync_changes ORDER BY company, revision"));
    // Rows come in rising revision order within a company, so the last one read leaves its highest
    // revision in savedRevisions_: rows 1, 2 and 3 leave 3.
    for (const SqliteRow& row : rows) {
        FakeSyncService::Change change;
        const QString company = row.textOr(QStringLiteral("company"));
        change.revision = row.int64Or(QStringLiteral("revision"), 0);
        change.mutationId = row.textOr(QStringLiteral("mutation_id"));
        change.deviceId = row.textOr(QStringLiteral("device_id"));
        change.entityType = row.textOr(QStringLiteral("entity_type"));
        change.entityId = row.textOr(QStringLiteral("entity_id"));
        change.operation = row.textOr(QStringLiteral("operation"));
        // A payload that doesn't parse becomes an empty object, so the change keeps its place in
        // the log.
        change.payload = tryParseJson(row.textOr(QStringLiteral("payload")).toUtf8()).value_or(Json::object());
        change.createdAt = row.textOr(QStringLiteral("created_at"));
        // Must come before the restore below, which moves the change away.
        savedRevisions_[company] = change.revision;
        cloud.sync().restore(company, std::move(change));
        isFound = true;
    }
    return isFound;
}

// Writes both documents and all new changes in one transaction, so that they reach the file
// together.
void CloudKeeper::save(testing::FakeCloud& cloud, const testing::FakeRegistration& registration) {
    SqliteTransaction transaction(*database_);
    const QString upsert = QStringLiteral(
        "INSERT INTO cloud_state (part, body) VALUES (?, ?) ON CONFLICT(part) DO UPDATE SET body = excluded.body");
    database_->executeCached(upsert, {QStringLiteral("cloud"), dumpJson(cloud.state())});
    database_->executeCached(upsert, {QStringLiteral("registration"), dumpJson(registration.state())});
    // Works on a copy: if a statement throws, savedRevisions_ still matches the last commit and
    // the next save tries the same changes again.
    std::map<QString, std::int64_t> saved = savedRevisions_;
    for (const QString& company : cloud.sync().companies()) {
        // A company not seen before starts at 0, so every revision above 0 is written.
        std::int64_t& latest = saved[company];
        const std::vector<FakeSyncService::Change>& log = cloud.sync().changes(company);
        // The binary search needs the log sorted by rising revision. With `latest` at 3 and a log
        // of 1 to 5 it stops at 4, so 4 and 5 are inserted.
        const auto unsaved = std::upper_bound(
            log.begin(), log.end(), latest,
            [](std::int64_t revision, const FakeSyncService::Change& change) { return revision < change.revision; });
        for (auto it = unsaved; it != log.end(); ++it) {
            const FakeSyncService::Change& change = *it;
            database_->executeCached(
                QStringLiteral("INSERT INTO sync_changes (company, revision, mutation_id, device_id, entity_type, "
                               "entity_id, operation, payload, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {company, change.revision, change.mutationId, change.deviceId, change.entityType, change.entityId,
                 change.operation, dumpJson(change.payload), change.createdAt});
            latest = change.revision;
        }
    }
    transaction.commit();
    // Only after the commit do the new marks take over; any earlier, a failed save would make
    // later ones skip changes that were never stored.
    savedRevisions_ = std::move(saved);
}

}  // namespace korvala::standin
