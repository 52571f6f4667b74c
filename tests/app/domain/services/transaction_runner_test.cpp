/*
 * Checks that the event-holding wrapper around the core transaction runner ties delivery to the
 * outcome of the outermost transaction. Each write adds a row and publishes an event, so row count
 * and delivered events must move together: both zero after a rollback, both two after a commit.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "core_next/infrastructure/database/core_next_transaction_runner.h"
#include "domain/events/event_publisher.h"
#include "domain/events/ledger_events.h"
#include "domain/services/event_holding_transaction_runner.h"
#include "platform/sqlite.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

// Services see only IDbTransactionRunner; on the core database the same holding wrapper keeps
// their events until the core transaction commits.
class EventHoldingRunnerTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        connection_ = std::make_shared<SqliteConnection>(path() + QStringLiteral("/core.db"));
        connection_->exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
        core_ = std::make_unique<CoreNextTransactionRunner>(connection_);
        // The wrapper is built from the core runner, a callback that yields the connection, and
        // the publisher. Members are destroyed in reverse order of declaration, so runner_ goes
        // before all three.
        runner_ = std::make_unique<EventHoldingTransactionRunner>(
            *core_, [this]() -> SqliteConnection& { return *connection_; }, events_);
        events_.subscribeAll([this](const DomainEvent& event) { delivered_.push_back(event.typeName()); });
    }
    void write() {
        connection_->execute(QStringLiteral("INSERT INTO t VALUES (1)"));
        events_.publish(StockChangedEvent{});
    }
    std::int64_t rows() { return connection_->queryInt64(QStringLiteral("SELECT COUNT(*) FROM t")).value_or(0); }

    EventPublisher events_;
    std::shared_ptr<SqliteConnection> connection_;
    std::unique_ptr<CoreNextTransactionRunner> core_;
    std::unique_ptr<EventHoldingTransactionRunner> runner_;
    std::vector<QString> delivered_;
};

TEST_F(EventHoldingRunnerTest, RolledBackWorkAnnouncesNothingAndCommittedWorkAnnouncesOnce) {
    EXPECT_THROW(runner_->transaction([&] {
        write();
        // The nested call completes, but the throw that follows must still undo its row and drop
        // its event.
        runner_->transaction([&] { write(); });
        throw std::runtime_error("fail");
    }),
                 std::runtime_error);
    // Asking for delivery before checking gives a wrongly kept event the chance to show up.
    events_.deliverPending();
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(delivered_.empty());

    runner_->transaction([&] {
        write();
        runner_->transaction([&] { write(); });
        events_.deliverPending();
        EXPECT_TRUE(delivered_.empty());  // still inside the transaction
    });
    events_.deliverPending();
    EXPECT_EQ(rows(), 2);
    // Two entries, one per write: the nested call neither loses its event nor announces it twice.
    EXPECT_EQ(delivered_, (std::vector<QString>{"StockChangedEvent", "StockChangedEvent"}));
}

}  // namespace
}  // namespace korvala
