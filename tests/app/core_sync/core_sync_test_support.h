/*
 * Gives the sync tests a core database, a listening fake cloud and a table of ingestors that write
 * a trace of what they apply. Tests fill the local side with addRow and the remote side with
 * appendRemote, run a client from makeClient, and then read back row states, settings, pushed
 * batches and the `applied` log. SetUp has to finish before a client is made, because the sync
 * address exists only once the cloud listens.
 */
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "app/core_next/core_database_test_support.h"
#include "core_next/domain/models/sync_mutation.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/sync/sync_v4_http_client.h"
#include "core_next/infrastructure/sync/sync_v4_pull_ingestion_service.h"
#include "platform/sqlite.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/run_task.h"

namespace korvala::testing {

// The rows of each query as "cell|cell" lines, each query's ending with "--": two files'
// states compare as lists.
inline QStringList rowsOf(SqliteConnection& connection, const QStringList& queries) {
    // A query that finds nothing still adds its "--", so an empty table and a missing query give
    // different lists. Row order is that of the query, so a comparison needs an ORDER BY where
    // order is not otherwise fixed.
    QStringList rows;
    for (const QString& sql : queries) {
        for (const SqliteRow& found : connection.query(sql)) {
            QStringList cells;
            for (int index = 0; index < found.size(); ++index) cells << found.textOr(found.name(index), QStringLiteral("null"));
            rows << cells.join(QLatin1Char('|'));
        }
        rows << QStringLiteral("--");
    }
    return rows;
}

inline const QString kDevice = QStringLiteral("device-A");
inline const QString kOtherDevice = QStringLiteral("device-B");

// One outbox row as a test writes it; the capture trigger fills in the base revision.
struct OutboxRow {
    QString eventId;
    QString entityType = QStringLiteral("customer");
    // Left empty, it takes the event id, which spares tests that don't care about the entity.
    QString entityId{};
    Json payload = Json::object();
    QString state = QStringLiteral("PENDING");
    int attempts = 0;
    std::optional<QString> group{};
    int sequence = 0;
    // Zero asks addRow for a generated time, so a literal 0 cannot be stored through this field.
    std::int64_t timestamp = 0;
    // No value is stored as NULL and an empty string as an empty string; tests of error grouping
    // rely on the difference.
    std::optional<QString> lastError{};
};

struct RowState {
    QString state;
    int attempts = 0;
    QString lastError;
    std::int64_t baseRevision = 0;
    bool operator==(const RowState&) const = default;
};

// GoogleTest calls this to print a row in a failed comparison, for example as SYNCED/1//3 when the
// error is empty.
inline void PrintTo(const RowState& row, std::ostream* out) {
    *out << row.state.toStdString() << "/" << row.attempts << "/" << row.lastError.toStdString() << "/" << row.baseRevision;
}

// A core file in a temporary folder and the fake cloud on 127.0.0.1; the ingestors of the
// table log what they applied, so tests compare event logs.
class CoreSyncTest : public CoreDatabaseTest {
protected:
    void SetUp() override {
        CoreDatabaseTest::SetUp();
        database = CoreAppDatabase::open(file(QStringLiteral("core.db")));
        ASSERT_TRUE(cloud.listen());
        // The clients made here send no token, so the cloud must not insist on one.
        cloud.setRequireAuth(false);
        for (const QString& type : {QStringLiteral("customer"), QStringLiteral("product"), QStringLiteral("sale")}) {
            ingestors.set(type, [this](SqliteConnection& connection, const core_next::SyncPullChange& change,
                                       const core_next::PullIngestFlags& flags) {
                // Both payload switches throw before the write and the log entry, so such a change
                // leaves no trace of its own. "explode" stands for an ingestor that breaks,
                // "refuse" for one that turns the change down.
                if (change.payload.value("explode", false)) throw AppError(QStringLiteral("ingestor_failed"));
                if (change.payload.value("refuse", false)) throw core_next::PullChangeRefused(QStringLiteral("barcode_clash"));
                // A real write, so that a rolled-back page shows in the file.
                connection.execute(QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value, updated_at) VALUES (?, ?, 0)"),
                                   {QStringLiteral("seen:") + change.entityId, QString::number(change.revision)});
                // Reads like "customer:cust-1@3", with " delete" added for deletions. Unlike the
                // row written above, this entry survives a rollback, so the two together tell an
                // attempt from a committed change.
                applied << QStringLiteral("%1:%2@%3%4").arg(change.entityType, change.entityId).arg(change.revision)
                               .arg(flags.isDelete ? QStringLiteral(" delete") : QString());
            });
        }
    }
    void TearDown() override {
        // The connection is released before the base class tears down what lies beneath it.
        database.reset();
        CoreDatabaseTest::TearDown();
    }

    // Cuts seven characters, the length of "/api/v1", off the cloud's base address and puts the
    // sync path there.
    QString syncBase() const { return cloud.baseUrl().chopped(7) + QStringLiteral("/api/v4/sync"); }
    std::unique_ptr<core_next::SyncV4HttpClient> makeClient(std::chrono::milliseconds timeout = std::chrono::seconds(15),
                                                            const QString& device = kDevice) {
        return std::make_unique<core_next::SyncV4HttpClient>(
            syncBase(), device, nullptr, []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, timeout);
    }
    // Valid only while `database` is set; a test that resets it has to reopen the file before
    // using the helpers built on this.
    SqliteConnection& db() { return *database->targetDb(); }

    void addRow(const OutboxRow& row) {
        // Shared by all tests of the process. Generated timestamps start at 1001 and rise by one
        // with each generated value, so rows keep the order in which they were added.
        static int serial = 0;
        db().execute(QStringLiteral("INSERT INTO sync_events (event_id, entity_type, entity_id, operation, payload_json, "
                                    "client_timestamp, sync_state, attempts, last_error, group_id, causal_sequence) "
                                    "VALUES (?, ?, ?, 'UPSERT', ?, ?, ?, ?, ?, ?, ?)"),
                     {row.eventId, row.entityType, row.entityId.isEmpty() ? row.eventId : row.entityId,
                      dumpJson(row.payload), row.timestamp ? row.timestamp : 1'000 + ++serial, row.state,
                      static_cast<std::int64_t>(row.attempts), row.lastError ? SqliteValue(*row.lastError) : SqliteValue(),
                      row.group ? SqliteValue(*row.group) : SqliteValue(), static_cast<std::int64_t>(row.sequence)});
    }
    RowState rowState(const QString& eventId) {
        const auto row = db().queryOne(
            QStringLiteral("SELECT sync_state, attempts, last_error, base_revision FROM sync_events WHERE event_id = ?"), {eventId});
        // An absent row is reported as state "missing" instead of failing, so tests can also ask
        // whether an event exists yet.
        if (!row) return {QStringLiteral("missing"), 0, {}, 0};
        return {row->textOr(QStringLiteral("sync_state")), static_cast<int>(row->int64Or(QStringLiteral("attempts"), 0)),
                row->textOr(QStringLiteral("last_error")), row->int64Or(QStringLiteral("base_revision"), 0)};
    }
    void setSetting(const QString& key, const QString& value) {
        db().execute(QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value, updated_at) VALUES (?, ?, 0)"), {key, value});
    }
    std::optional<QString> setting(const QString& key) {
        return db().queryText(QStringLiteral("SELECT value FROM app_settings WHERE key = ?"), {key});
    }
    std::int64_t count(const QString& sql) { return db().queryInt64(sql).value_or(0); }
    // Pushed mutation ids, request by request.
    QList<QStringList> pushedBatches() { return pushedBatches(cloud); }
    // Takes the server as an argument so that a test with a second cloud can inspect that one too.
    // Batches keep the order of the requests and the ids their order in the body.
    static QList<QStringList> pushedBatches(const FakeCloud& server) {
        QList<QStringList> batches;
        for (const HttpRequestRecord& request : server.requestsTo("POST", QStringLiteral("/api/v4/sync/push"))) {
            QStringList ids;
            const Json body = parseJson(request.body);
            for (const Json& mutation : body["mutations"]) ids << fromStd(mutation["mutation_id"].get<std::string>());
            batches << ids;
        }
        return batches;
    }
    // Stores a change as if another till had pushed it, unless the caller names a device. The
    // server numbers the changes itself, from 1 upwards, so the 0 passed here is only a
    // placeholder.
    std::int64_t appendRemote(const QString& type, const QString& id, Json payload = Json::object(),
                              const QString& device = kOtherDevice) {
        return cloud.sync().append(FakeCloud::kCompanyId, {0, QStringLiteral("m-") + id, device, type, id,
                                                           QStringLiteral("UPSERT"), std::move(payload), {}});
    }

    std::shared_ptr<CoreAppDatabase> database;
    FakeCloud cloud;
    core_next::PullIngestorTable ingestors;
    QStringList applied;
};

}  // namespace korvala::testing
