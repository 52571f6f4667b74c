/*
 * Drives an AppStartNotifier through a failed first start and a successful retry, using one
 * callback for the start and one for the clean-up. The callbacks write to events and the listener
 * to phases, so the test can check both the order of the calls and the phases published around
 * them.
 */
#include <gtest/gtest.h>

#include "infrastructure/bootstrap/error_boundary.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/errors.h"
#include "presentation/controllers/app_start_notifier.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

class AppStartNotifierTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // The instance is static and outlives the test, so TearDown drops it; otherwise later
        // tests would keep using this test's file.
        TelemetryService::setInstance(std::make_unique<TelemetryService>(file("telemetry.jsonl")));
    }
    void TearDown() override { TelemetryService::setInstance(nullptr); }
};

TEST_F(AppStartNotifierTest, AFailureShowsItsTextAndReferenceAndTheRetryCleansUpFirst) {
    std::vector<QString> events;
    int attempts = 0;
    AppStartNotifier notifier(
        [&] {
            events.push_back(QStringLiteral("attempt"));
            // Fails on the first call alone: attempts is 1 then and 2 on the retry.
            if (++attempts == 1) throw StateError(QStringLiteral("Veritabanı açılamadı"));
        },
        [&] {
            events.push_back(QStringLiteral("clean up"));
            throw StateError(QStringLiteral("half-built handle"));
        });
    std::vector<AppStartState::Phase> phases;
    auto subscription = notifier.addListener([&](const AppStartState& state) { phases.push_back(state.phase); });

    notifier.start();
    EXPECT_EQ(notifier.state().phase, AppStartState::Phase::failed);
    EXPECT_EQ(notifier.state().errorText, QStringLiteral("Veritabanı açılamadı"));
    EXPECT_EQ(notifier.state().errorReference, ErrorBoundary::generateErrorReference(QStringLiteral("Veritabanı açılamadı")));

    // A clean-up that fails is logged; the start runs anyway.
    notifier.retry();
    // The empty text and reference matter: nothing of the first failure may remain in the ready
    // state.
    EXPECT_EQ(notifier.state(), (AppStartState{AppStartState::Phase::ready, {}, {}}));
    EXPECT_EQ(events, (std::vector<QString>{"attempt", "clean up", "attempt"}));
    EXPECT_EQ(phases, (std::vector<AppStartState::Phase>{AppStartState::Phase::starting, AppStartState::Phase::failed,
                                                          AppStartState::Phase::starting, AppStartState::Phase::ready}));
}

}  // namespace
}  // namespace korvala::testing
