/*
 * Checks three small parts without starting the application: how the build text becomes a version
 * and a display text, when a return to the foreground is signalled, and which maintenance phase
 * the state provider begins with. VersionChecker keeps its last reading across instances, so the
 * order of the calls in its test matters.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "infrastructure/services/version_checker.h"
#include "platform/errors.h"
#include "platform/state/provider_container.h"
#include "providers/database_providers.h"
#include "providers/maintenance_providers.h"

namespace korvala::testing {
namespace {

TEST(VersionChecker, VersionAndDisplayFromTheBuildText) {
    struct Row {
        const char* text;
        const char* version;
        const char* display;
    };
    // The version loses its spaces and a plus sign with nothing after it. The display text also
    // loses a leading v or V and the part from the plus sign on: " 4.0.0 + 7 " gives 4.0.0+7 and
    // 4.0.0. With nothing before the plus sign, as in "+12", it falls back to 1.0.0.
    const std::vector<Row> rows{
        {"1.5.3+411", "1.5.3+411", "1.5.3"},
        {"v2.0.1", "v2.0.1", "2.0.1"},
        {"V3.1+", "V3.1", "3.1"},
        {" 4.0.0 + 7 ", "4.0.0+7", "4.0.0"},
        {"+12", "+12", "1.0.0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        VersionChecker checker([&] { return QString::fromUtf8(row.text); });
        EXPECT_EQ(checker.getAppVersion(), QString::fromUtf8(row.version));
        // displayVersion() is static and works on what getAppVersion() has just read, so it must
        // come second.
        EXPECT_EQ(VersionChecker::displayVersion(), QString::fromUtf8(row.display));
    }
    // A failed read gives the last known value.
    VersionChecker([] { return QStringLiteral("5.0.0+1"); }).getAppVersion();
    // A different instance did the successful read, yet a checker whose reader throws, or gives an
    // empty text, still answers 5.0.0+1.
    VersionChecker broken([]() -> QString { throw StateError(QStringLiteral("okunamadı")); });
    EXPECT_EQ(broken.getAppVersion(), QStringLiteral("5.0.0+1"));
    EXPECT_EQ(VersionChecker([] { return QString(); }).getAppVersion(), QStringLiteral("5.0.0+1"));
}

TEST(ApplicationResumeWatcher, SignalsOnlyWhenActiveAgainAfterBeingAway) {
    // The first two Active states bring no signal, as there was no absence before them. Inactive
    // and Hidden form one absence, the next Active ends it with one signal, and the last Active
    // adds none: 1 in total.
    ApplicationResumeWatcher watcher;
    QSignalSpy resumed(&watcher, &ApplicationResumeWatcher::resumed);
    for (Qt::ApplicationState state : {Qt::ApplicationActive, Qt::ApplicationActive, Qt::ApplicationInactive,
                                       Qt::ApplicationHidden, Qt::ApplicationActive, Qt::ApplicationActive}) {
        watcher.applicationStateChanged(state);
    }
    EXPECT_EQ(resumed.count(), 1);
}

// Hands the lock a prepared state; an empty optional would mean that nothing was stored.
class FixedStorage final : public IMaintenancePersistenceStorage {
public:
    explicit FixedStorage(std::optional<CutoffMaintenanceState> state) : state_(std::move(state)) {}
    std::optional<CutoffMaintenanceState> loadState() override { return state_; }

private:
    std::optional<CutoffMaintenanceState> state_;
};

TEST(CutoffMaintenanceStateProvider, StartsWithTheLockStateOrIdleWithoutALock) {
    ProviderContainer withoutLock({cutoffMaintenanceLockProvider.overrideWithValue(nullptr)});
    EXPECT_EQ(withoutLock.read(cutoffMaintenanceStateProvider.state)->phase, CutoffMaintenancePhase::idle);

    CutoffMaintenanceState stored;
    stored.phase = CutoffMaintenancePhase::draining;
    auto lock = std::make_shared<CutoffMaintenanceLock>(std::make_shared<FixedStorage>(stored));
    // The lock takes up the stored state here, before the container reads it. A stored draining
    // phase comes back as locked.
    lock->initializeFromStorage();
    ProviderContainer withLock({cutoffMaintenanceLockProvider.overrideWithValue(lock)});
    EXPECT_EQ(withLock.read(cutoffMaintenanceStateProvider.state)->phase, CutoffMaintenancePhase::locked);
    // Runs whatever the provider has queued, to show that no late update changes the phase again.
    QCoreApplication::processEvents();
    EXPECT_EQ(withLock.read(cutoffMaintenanceStateProvider.state)->phase, CutoffMaintenancePhase::locked);
}

}  // namespace
}  // namespace korvala::testing
