/*
 * Gives the scheduler's tests one device, a container serving that device's client, preferences
 * and database, and a scripted pass that can stand in for the real one. SetUp builds the
 * container; a test then adjusts options(), hands them to make() or started(), and triggers
 * passes. The scripted pass, the session check and the WhatsApp flush write to one log, whose
 * order joined() shows as text. TearDown ends the scheduler before the things it works on.
 */
#pragma once

#include <QCoro/QCoroTimer>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/infrastructure/database/gate_support.h"
#include "app/legacy_sync/legacy_sync_fixture.h"
#include "infrastructure/sync_v4/sync_notifier_wiring.h"
#include "platform/state/provider_container.h"
#include "providers/database_providers.h"
#include "providers/network_providers.h"
#include "providers/shared_preferences_providers.h"
#include "support/posted_calls.h"

namespace korvala::testing {

// A legacy pass that only takes time and answers what it is told, for the schedule's rules.
struct ScriptedPasses {
    // Must be set before the first pass, as run() writes to it unchecked; SetUp does this.
    std::vector<std::string>* log = nullptr;
    SyncV4Result result;
    std::optional<QString> failure;
    std::chrono::milliseconds duration{20};
    // While true the pass does not end.
    bool isHeld = false;
    // Runs after the wait and before "end n" is logged, for a change that has to happen in the
    // middle of a pass.
    std::function<void()> during;
    int count = 0;

    // The pass keeps a pointer to this object and reads its fields as it runs, so a test may
    // change result or failure between passes without making a new scheduler.
    SyncNotifier::LegacyPass pass() {
        return [this](std::shared_ptr<SyncV4Service>) { return run(); };
    }
    QCoro::Task<SyncV4Result> run() {
        const int number = ++count;
        log->push_back("pass " + std::to_string(number));
        co_await QCoro::sleepFor(duration);
        while (isHeld) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (during) during();
        log->push_back("end " + std::to_string(number));
        // Thrown after "end n" is logged, so a failed pass leaves the same two entries as a good
        // one.
        if (failure) throw StateError(*failure);
        co_return result;
    }
};

// One device (real v66 file, fake cloud) with a container that serves its client, preferences
// and database to a scheduler made by the test.
class SyncSchedulerTest : public LegacySyncTest {
protected:
    void SetUp() override {
        LegacySyncTest::SetUp();
        Device& a = device();
        std::vector<ProviderOverride> overrides;
        overrides.push_back(apiClientProvider.overrideWithValue(a.client));
        overrides.push_back(sharedPreferencesProvider.overrideWithValue(a.preferences));
        // The device owns the manager; the empty deleter keeps the container from deleting it a
        // second time.
        overrides.push_back(databaseManagerProvider.overrideWithValue(
            std::shared_ptr<DatabaseManager>(a.manager.get(), [](DatabaseManager*) {})));
        for (ProviderOverride& extra : extraOverrides()) overrides.push_back(std::move(extra));
        container_ = std::make_unique<ProviderContainer>(std::move(overrides));
        scripted_.log = &log_;
    }
    // A running pass uses the container, the device and scripted_, so it has to end before they
    // go. A test that holds its pass must release it, or the wait here runs to its limit.
    void TearDown() override {
        if (notifier_) {
            notifier_->dispose();
            (void)QTest::qWaitFor([this] { return !notifier_->isPassRunning(); }, 120'000);
            notifier_.reset();
        }
        container_.reset();
        LegacySyncTest::TearDown();
    }

    // Called in SetUp once the device exists, so an override may already use it.
    virtual std::vector<ProviderOverride> extraOverrides() { return {}; }

    SyncNotifier::Options options(bool isScripted = true) {
        SyncNotifier::Options options;
        // The tests of waitUntilSynced set their passes against these 80 ms, so changing the limit
        // changes what they prove.
        options.timings.waitUntilSyncedLimit = std::chrono::milliseconds(80);
        options.timings.waitUntilSyncedPoll = std::chrono::milliseconds(5);
        // Out of reach: the resets' waits for a pass end with the pass.
        options.timings.activeSyncLimit = std::chrono::minutes(10);
        options.timings.activeSyncPoll = std::chrono::milliseconds(5);
        // Left unset for options(false), and the scheduler then runs its real pass.
        if (isScripted) options.legacyPass = scripted_.pass();
        options.checkSession = [this]() -> QCoro::Task<> {
            log_.push_back("session");
            co_return;
        };
        options.startWhatsappFlush = [this] { log_.push_back("whatsapp"); };
        return options;
    }
    // Replaces the scheduler of an earlier call, so a reference returned before is no longer
    // valid. Loops dispose the old one first.
    SyncNotifier& make(SyncNotifier::Options chosen) {
        notifier_ = makeSyncNotifier(*container_, std::move(chosen));
        return *notifier_;
    }
    SyncNotifier& started(SyncNotifier::Options chosen) {
        make(std::move(chosen)).start();
        return *notifier_;
    }
    // Until no pass runs and none is queued for the next turn.
    void settle() {
        // A pass that ends may have posted its follow-up for the next turn. Draining the posted
        // calls lets it begin, and the check then sends the loop round again.
        for (int round = 0; round < 20; ++round) {
            (void)QTest::qWaitFor([this] { return !notifier_->isPassRunning(); }, 120'000);
            (void)drainPostedCalls();
            if (!notifier_->isPassRunning()) return;
        }
    }
    // Entries are joined in the order they were logged: "pass 1" and "end 1" give "pass 1 | end
    // 1", an empty log gives "".
    std::string joined() const {
        std::string text;
        for (const std::string& entry : log_) text += (text.empty() ? "" : " | ") + entry;
        return text;
    }

    std::unique_ptr<ProviderContainer> container_;
    std::shared_ptr<SyncNotifier> notifier_;
    std::vector<std::string> log_;
    ScriptedPasses scripted_;
};

}  // namespace korvala::testing
