#pragma once

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

class ApiClient;
class DatabaseManager;
class DbExecutor;
class ProductImageSync;
class SharedPreferences;
class SqliteConnection;

struct SyncV4Result {
    int synced = 0;
    int pulled = 0;
    int reconciled = 0;
    int failed = 0;
    QStringList errors;
    QSet<QString> touchedEntityTypes;

    bool success() const { return failed == 0 && errors.isEmpty(); }
};

// What applying one page did.
struct SyncV4PageOutcome {
    int applied = 0;
    int quarantined = 0;
    int reconciledDelta = 0;
    bool operator==(const SyncV4PageOutcome&) const = default;
};

// One complete exchange of the legacy database with the cloud: profile, pictures, outbox
// repair, push rounds, bootstrap or pull pages, quarantine replay, balance reconciliation
// and reset effects.
//
// Contract: main thread; no transaction spans an await. Other writers may write between the
// steps; their outbox rows are taken by the next push round. A push failure fails the pass
// only after the pull, so remote changes still arrive.
class SyncV4Service {
public:
    static constexpr int kMaxAttemptsBeforeDeadLetter = 4;
    static constexpr int kReplayBatch = 50;
    static inline const QString kCursorKey = QStringLiteral("global");

    using CatalogSourceResetter = std::function<QCoro::Task<>()>;
    using CompanyIdSource = std::function<QString()>;
    // Names each step of a pass as it happens ("push 100", "pull 200", "page committed"...).
    using StepObserver = std::function<void(const QString& step)>;

    struct Options {
        std::shared_ptr<ApiClient> client;
        std::shared_ptr<SharedPreferences> preferences;
        DatabaseManager* database = nullptr;
        // The signed-in company; empty when none. Read at each pass.
        CompanyIdSource companyId;
        CatalogSourceResetter catalogSourceResetter;
        std::shared_ptr<ProductImageSync> images;
        // Where the product pictures live; unset: the application-support folder.
        std::optional<QString> supportDirectory;
        StepObserver onStep;
        const Clock* clock = &SystemClock::instance();
    };

    explicit SyncV4Service(Options options);
    ~SyncV4Service();

    QCoro::Task<SyncV4Result> sync();

    // Only the push rounds, for a start that must empty the outbox before the shop leaves
    // the legacy file: rows left sending or failed by an earlier run are sent again (the
    // cloud de-duplicates by mutation id). No profile, pictures, repair or pull. A push
    // failure passes on after its rows went back to PENDING.
    QCoro::Task<SyncV4Result> pushOutbox();

    // Server-side resets of the whole shop: the server's reset revision. Only once the server
    // confirmed with a valid revision, and only when asked, the legacy tables are cleared and
    // the cursor moved to that revision in one transaction behind the write gate; of the
    // pictures only the shared copies go, less those still to upload. Failures
    // pass on: ApiException, StateError("invalid_..._reset_revision"), the gate's refusal.
    QCoro::Task<std::int64_t> resetOperationalData(bool clearLocally);
    QCoro::Task<std::int64_t> resetProductCatalog(bool clearLocally);

    // A page in one transaction with its cursor; when that fails, change by change, parking
    // each change that still fails. Throws (cursor unchanged) when a change can be neither
    // applied nor parked, or the cursor cannot be stored.
    // A change this device (`device`) made itself is passed over while a later change of the same
    // row waits in the outbox.
    SyncV4PageOutcome applyChangeBatchWithQuarantine(SqliteConnection& db, const std::vector<Json>& changes,
                                                     std::int64_t cursor, QSet<QString>& touched, const QString& source,
                                                     const QString& device = {});
    // Parked rows up to `bound` that now apply leave the quarantine; the rest stay as they are.
    void replayRecoverableQuarantineRows(SqliteConnection& db, std::int64_t bound, QSet<QString>& touched);
    // Every customer's balance set from the ledger; returns how many changed.
    static int reconcileCustomerBalances(DbExecutor& db);
    static void ensureQuarantineTable(DbExecutor& db);
    static bool isTransientNetworkFailure(const QString& errorText);
    static bool isCatalogReset(const Json& change);
    static bool isProductImageReset(const Json& change);

private:
    struct PushOutcome;
    QCoro::Task<> pushRounds(SqliteConnection& db, const QString& deviceId, SyncV4Result& result, std::exception_ptr& failure);
    QCoro::Task<> pullAll(SqliteConnection& db, const QString& deviceId, SyncV4Result& result, bool& imageReset,
                          bool& catalogReset);
    void settleRound(SqliteConnection& db, const std::vector<Json>& batch, const Json& answer, SyncV4Result& result);
    QString deviceId() const;
    void step(const QString& name) const;
    void storeCursor(DbExecutor& db, std::int64_t cursor);
    QCoro::Task<std::int64_t> requestReset(QString path, QString refusal);
    void clearLocally(const QString& operation, const std::function<void(SqliteConnection&)>& clear, std::int64_t revision);
    void clearResetPictures() const;

    Options options_;
};

}  // namespace korvala
