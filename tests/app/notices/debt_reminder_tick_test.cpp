/*
 * Runs single ticks of the debt reminder check with lambdas as its collaborators, so a test
 * decides what each one answers. One test walks the conditions that end a check early and compares
 * the record each leaves in the run log. The other calls a tick from inside a running one. The
 * cases of the first test share one log, so each reads back the record written last.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "infrastructure/services/debt_reminder_run_log.h"
#include "presentation/controllers/debt_reminder_tick.h"
#include "platform/shared_preferences.h"
#include "platform/errors.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// The caller's duties of the check, each ending in its record before any service is asked.
TEST(DebtReminderTickDuties, EachStopBeforeACheckLeavesItsRecord) {
    QTemporaryDir dir;
    auto preferences = std::make_shared<SharedPreferences>(dir.filePath(QStringLiteral("shared_preferences.json")));
    auto runLog = std::make_shared<DebtReminderRunLog>(preferences);
    struct Case {
        const char* name;
        std::function<Settings()> settings;
        bool isSignedIn;
        QString lastCheck;
    };
    const auto enabled = [] {
        Settings settings;
        settings.smsAutoDebtReminderEnabled = true;
        return settings;
    };
    const std::vector<Case> cases{
        {"settings unreadable", []() -> Settings { throw StateError(QStringLiteral("disk")); }, true,
         QStringLiteral("error Ayarlar yüklenemedi: disk")},
        {"switched off", [] { return Settings{}; }, true, QStringLiteral("disabled")},
        {"nobody signed in", enabled, false, QStringLiteral("noSession")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Stays 0 only if the check ends before it asks for the service, which here would be a
        // null pointer.
        int servicesAsked = 0;
        DebtReminderTick::Collaborators parts;
        parts.settings = row.settings;
        parts.isSignedIn = [&row] { return row.isSignedIn; };
        parts.service = [&servicesAsked] {
            ++servicesAsked;
            return std::shared_ptr<DebtReminderService>();
        };
        parts.runLog = runLog;
        DebtReminderTick tick(parts);
        runTask(tick.tick());
        const auto last = runLog->readLastCheck();
        ASSERT_TRUE(last);
        // Status and detail are joined by a space, as in "error" and "Ayarlar yüklenemedi: disk";
        // a record with no detail gives the bare status, such as "disabled".
        EXPECT_EQ(
            debtReminderRunStatusName(last->status) + (last->detail ? QStringLiteral(" ") + *last->detail : QString()),
            row.lastCheck);
        EXPECT_EQ(servicesAsked, 0);
        EXPECT_FALSE(tick.isRunning());
    }
}

// A tick that comes while a check runs does nothing: the settings are read once.
TEST(DebtReminderTickDuties, ATickWhileOneRunsIsSkipped) {
    int reads = 0;
    bool isInsideFirst = false;
    // The lambda needs the tick before it exists, so it holds this pointer by reference and sees
    // the address set below.
    DebtReminderTick* outer = nullptr;
    DebtReminderTick::Collaborators parts;
    parts.settings = [&]() -> Settings {
        ++reads;
        // Lets only the first read start a nested tick: if that tick were not skipped, reads would
        // end at 2 instead of recursing without end.
        if (!isInsideFirst) {
            isInsideFirst = true;
            EXPECT_TRUE(outer->isRunning());
            runTask(outer->tick());  // the second tick, while the first is under way
        }
        return Settings{};
    };
    DebtReminderTick tick(parts);
    outer = &tick;
    runTask(tick.tick());
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(tick.isRunning());
    tick.start();
    EXPECT_TRUE(tick.isActive());
}

}  // namespace
}  // namespace korvala::testing
