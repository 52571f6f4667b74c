#pragma once

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "infrastructure/sync_v4/sync_state.h"
#include "infrastructure/sync_v4/sync_v4_service.h"
#include "platform/state/state_notifier.h"
#include "platform/timestamp.h"

class QTimer;

namespace korvala {

class ApiClient;
class ApplicationResumeWatcher;
class CoreAppDatabase;
class CoreNextSyncExecutor;
class SharedPreferences;
class SqliteConnection;

class SyncNotifier;

// The scheduler's waits: short in tests of a time-out, out of reach in tests of a pass's success.
struct SyncNotifierTimings {
    std::chrono::milliseconds periodicInterval{30'000};
    std::chrono::milliseconds waitUntilSyncedLimit{4'000};
    std::chrono::milliseconds waitUntilSyncedPoll{50};
    std::chrono::milliseconds activeSyncLimit{30'000};
    std::chrono::milliseconds activeSyncPoll{100};
    // How often a trigger held back by the maintenance lock or a catalogue import looks again.
    std::chrono::milliseconds heldTriggerPoll{500};
};

// While one lives, no sync pass starts; the requests meanwhile become one pass after the last
// hold goes. Released by its destructor, on whichever path its owner leaves.
class SyncPassHold {
public:
    explicit SyncPassHold(std::weak_ptr<SyncNotifier> notifier) : notifier_(std::move(notifier)) {}
    ~SyncPassHold();
    SyncPassHold(const SyncPassHold&) = delete;
    SyncPassHold& operator=(const SyncPassHold&) = delete;

private:
    const std::weak_ptr<SyncNotifier> notifier_;
};

// The one place that decides when the shop syncs: a pass at start, every 30 s, on resume and
// whenever asked; one pass at a time, with at most one remembered follow-up; the legacy or the
// core pass by the engine flag; outboxes flushed, screens refreshed and the outcome published.
//
// Contract: main thread. A failed pass never throws to the caller of triggerSync: it ends in
// the state as `error` with a Turkish text. After dispose nothing further runs; a pass under
// way keeps the notifier alive until it ends and then stops quietly.
class SyncNotifier final : public StateNotifier<SyncState>, public std::enable_shared_from_this<SyncNotifier> {
public:
    using Timings = SyncNotifierTimings;
    using LegacyPass = std::function<QCoro::Task<SyncV4Result>(std::shared_ptr<SyncV4Service>)>;
    using ScreenRefresh = std::function<void(std::function<bool()> isAlive, const std::optional<QSet<QString>>& kinds)>;

    // What the passes use. The functions are read at each use, because the routing and a
    // restore replace what they answer while the notifier lives.
    struct Collaborators {
        std::shared_ptr<ApiClient> client;
        std::shared_ptr<SharedPreferences> preferences;
        // The legacy file; opened on the first read.
        std::function<std::shared_ptr<SqliteConnection>()> legacyDatabase;
        // The core pass; null while the sales engine is off.
        std::function<std::shared_ptr<CoreNextSyncExecutor>()> coreExecutor;
        // The routed core database, null when none is open.
        std::function<std::shared_ptr<CoreAppDatabase>()> activeCoreDatabase;
        // Refreshes the screens of the touched entity kinds (none: all); `isAlive` guards
        // what ends after the call.
        ScreenRefresh refreshSyncedScreens;
        // Rebuilds the catalogue's screens after the catalogue was cleared.
        std::function<void()> refreshProductScreens;
        // The product pictures' side of a core pass, each unset for none: before it, this
        // computer's local pictures become shared ones; after it, the pictures products name
        // but this computer lacks are fetched (how many came).
        std::function<QCoro::Task<>()> prepareCorePictures;
        std::function<QCoro::Task<int>()> fetchCorePictures;
    };

    struct Options {
        Timings timings{};
        // The legacy service; throwing or unset leaves none.
        std::function<std::shared_ptr<SyncV4Service>()> createLegacyService;
        // One legacy pass; unset runs the service's own.
        LegacyPass legacyPass;
        // The online check of the signed-in session; unset checks nothing.
        std::function<QCoro::Task<>()> checkSession;
        // Starts the WhatsApp outbox's flush without waiting; unset sends nothing.
        std::function<void()> startWhatsappFlush;
        const Clock* clock = &SystemClock::instance();
    };

    static inline const QString kNotReadyMessage =
        QStringLiteral("Senkronizasyon servisi henüz hazır değil. Lütfen tekrar deneyin.");
    static inline const QString kStillSyncingMessage =
        QStringLiteral("Senkronizasyon tamamlanamadı. İnternet bağlantısını kontrol edip tekrar deneyin.");

    // Every collaborator is set; the wiring's makeSyncNotifier fills them from the providers.
    SyncNotifier(Collaborators collaborators, Options options);
    ~SyncNotifier() override;

    // The start-up: counts, the first pass, the periodic timer; later calls do nothing. The
    // construction made the legacy service.
    void start();
    void observeLifecycle(ApplicationResumeWatcher& watcher);

    // Completes when the admitted pass has ended, at once when the trigger is dropped or deferred.
    QCoro::Task<> triggerSync();
    // triggerSync without waiting for it.
    void requestSync();
    // Never fails; the counts keep their values when they cannot be read.
    void refreshPendingCount();
    // The rows neither engine's outbox has sent yet, both counted whichever engine runs; a
    // file that cannot be read throws (an unknown count is no zero).
    int unsentRowCount() const;
    // Triggers, then waits for a running pass at most until the limit after the call.
    QCoro::Task<> waitUntilSynced();
    // Forgets the pull cursors once no pass runs, then syncs from the beginning. Refuses with
    // the lock's exception during maintenance.
    QCoro::Task<> forceFullSync();
    // Stops all syncing for good once no pass runs.
    QCoro::Task<> prepareForFactoryReset();
    QCoro::Task<> resetOperationalData();
    QCoro::Task<> resetProductCatalog();
    void handleAppResumed();
    void dispose() override;
    // Holds new passes at once, then waits for a running one as the resets do (its limit,
    // then kStillSyncingMessage, the hold given back). For work that replaces the files.
    QCoro::Task<std::shared_ptr<SyncPassHold>> holdPasses();
    bool isHeld() const { return holdCount_ > 0; }

    bool isPassRunning() const { return isPassRunning_; }
    const Timings& timings() const { return options_.timings; }
    bool isDisabled() const { return isDisabled_; }
    bool hasPeriodicTimer() const;
    const std::optional<QString>& passCorrelationId() const { return passCorrelationId_; }

private:
    friend class SyncPassHold;
    void releaseHold();
    QCoro::Task<> initAndSync();
    QCoro::Task<> runStandardSyncPass(std::shared_ptr<CoreNextSyncExecutor> core, std::shared_ptr<SyncV4Service> legacy);
    QCoro::Task<> runLegacyPass(std::shared_ptr<SyncV4Service> legacy);
    QCoro::Task<> runCorePass(std::shared_ptr<CoreNextSyncExecutor> core, bool isInline);
    QCoro::Task<> flushSmsOutbox();
    QCoro::Task<> checkSessionOnline();
    QCoro::Task<> waitForActiveSync();
    QCoro::Task<> runReset(bool isOperational);
    void reportSyncPassFailure(std::exception_ptr failure, bool isCorePass);
    // Runs one pass as soon as neither the maintenance lock nor a catalogue import holds writes.
    void deferUntilWritesOpen();
    void finishPass();
    void scheduleOutboxRetryIfNeeded();
    void invalidateSyncProviders(const std::optional<QSet<QString>>& kinds);
    void markSuccess(int syncedCount);
    std::shared_ptr<CoreNextSyncExecutor> coreExecutor() const;
    std::shared_ptr<CoreAppDatabase> openActiveCoreDbOrNull() const;
    void update(const SyncState::Changes& changes) { setState(state().copyWith(changes)); }

    const Collaborators collaborators_;
    Options options_;
    std::unique_ptr<QObject> context_;
    std::shared_ptr<SyncV4Service> legacy_;
    bool isPassRunning_ = false;
    bool isFollowUpRequested_ = false;
    bool isDisabled_ = false;
    bool isStarted_ = false;
    int holdCount_ = 0;
    QTimer* periodicTimer_ = nullptr;
    QTimer* heldTriggerTimer_ = nullptr;
    std::optional<QString> passCorrelationId_;
    QMetaObject::Connection lifecycle_;
};

}  // namespace korvala
