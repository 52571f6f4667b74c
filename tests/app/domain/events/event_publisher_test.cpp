/*
 * Tests a publisher that queues events and hands them to listeners later, from the event loop or
 * through deliverPending(). Publishing also fills a bounded history. While a database transaction
 * is held, events wait outside both queue and history: the outermost commit releases them in
 * order, and a rollback drops those published inside it. The first group of tests needs only a
 * publisher; EventHoldTest adds a real SQLite connection for the transactions.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <stdexcept>

#include "domain/events/event_publisher.h"
#include "domain/events/ledger_events.h"
#include "domain/events/order_events.h"
#include "domain/events/sale_events.h"
#include "platform/sqlite.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

// Collects warning lines while it lives.
class WarningCapture {
public:
    // Replaces the message handler of the whole process. Qt takes a plain function pointer, so the
    // lambda can capture nothing and writes to the static list instead. Clearing the list first
    // keeps lines from an earlier capture out of this one.
    WarningCapture() {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtWarningMsg) lines().append(message);
        });
    }
    // Without putting the old handler back, later tests would log into the list and their output
    // would be lost.
    ~WarningCapture() { qInstallMessageHandler(previous_); }
    static QStringList& lines() {
        static QStringList captured;
        return captured;
    }

private:
    QtMessageHandler previous_;
};

SaleCreatedEvent sale(const QString& id, std::int64_t number = 0) {
    SaleCreatedEvent event;
    event.saleId = id;
    event.saleNumber = number;
    return event;
}

TEST(EventPublisherTest, DeliversAfterThePublisherHasGoneOn) {
    EventPublisher publisher;
    QStringList seen;
    publisher.subscribe<SaleCreatedEvent>([&](const SaleCreatedEvent& event) { seen << event.saleId; });

    publisher.publish(sale("s-1"));
    // publish() has already returned here; that the listener has not run yet is the point of the
    // comparison below.
    seen << "after publish";
    EXPECT_EQ(seen, QStringList({"after publish"}));

    // The event loop delivers by itself.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, QStringList({"after publish", "s-1"}));
    EXPECT_FALSE(publisher.hasPending());
}

TEST(EventPublisherTest, AThrowingListenerIsLoggedAndTheOthersStillRun) {
    EventPublisher publisher;
    WarningCapture warnings;
    QStringList calls;
    publisher.subscribe<SaleCreatedEvent>([&](const SaleCreatedEvent&) { calls << "first"; });
    // Records its call before throwing, so `calls` shows both that it ran and that "third" ran
    // after it.
    publisher.subscribe<SaleCreatedEvent>([&](const SaleCreatedEvent&) {
        calls << "second";
        throw std::runtime_error("printer offline");
    });
    publisher.subscribe<SaleCreatedEvent>([&](const SaleCreatedEvent&) { calls << "third"; });
    // An int is not a std::exception and has no text, so it is logged as "unknown error". This
    // listener adds nothing to `calls`.
    publisher.subscribe<SaleCreatedEvent>([&](const SaleCreatedEvent&) { throw 42; });

    publisher.publish(sale("s-1"));
    publisher.deliverPending();

    EXPECT_EQ(calls, QStringList({"first", "second", "third"}));
    EXPECT_TRUE(WarningCapture::lines().contains("Error in event listener for SaleCreatedEvent: printer offline"))
        << WarningCapture::lines().join('\n').toStdString();
    EXPECT_TRUE(WarningCapture::lines().contains("Error in event listener for SaleCreatedEvent: unknown error"));
}

TEST(EventPublisherTest, DeclaredTypeListenersRunBeforeRunTimeTypeListeners) {
    EventPublisher publisher;
    QStringList calls;
    publisher.subscribe<PaymentAddedEvent>([&](const PaymentAddedEvent& e) { calls << "added:" + e.paymentStatus; });
    publisher.subscribe<PaymentRecordedEvent>([&](const PaymentRecordedEvent&) { calls << "recorded"; });
    publisher.subscribeAll([&](const DomainEvent& e) { calls << QString("all:") + e.typeName(); });
    publisher.subscribe<SaleCreatedEvent>([&](const SaleCreatedEvent&) { calls << "sale"; });

    // Declared as PaymentAddedEvent but really a PaymentRecordedEvent, so listeners of both types
    // run, the declared type first, then the subscribeAll one. The next publish has the same
    // declared and real type: "recorded" comes once, and the listener of the base type is not
    // called.
    std::shared_ptr<const PaymentAddedEvent> asBase = std::make_shared<PaymentRecordedEvent>();
    publisher.publish(asBase);
    publisher.publish(PaymentRecordedEvent{});
    publisher.deliverPending();

    EXPECT_EQ(calls, QStringList({"added:recorded", "recorded", "all:PaymentRecordedEvent", "recorded",
                                  "all:PaymentRecordedEvent"}));
}

TEST(EventPublisherTest, SubscribingTwiceCallsTwiceAndUnsubscribeRemovesOne) {
    EventPublisher publisher;
    int calls = 0;
    const auto listener = [&](const StockChangedEvent&) { ++calls; };
    // Each subscription gets its own handle even for the same listener, so removing `first` leaves
    // the other one working: 2 calls for the first event, then 1 more, makes 3.
    const auto first = publisher.subscribe<StockChangedEvent>(listener);
    publisher.subscribe<StockChangedEvent>(listener);

    publisher.publish(StockChangedEvent{});
    publisher.deliverPending();
    EXPECT_EQ(calls, 2);

    publisher.unsubscribe(first);
    // A handle already used and one never given out are both ignored.
    publisher.unsubscribe(first);
    publisher.unsubscribe(9999);
    publisher.publish(StockChangedEvent{});
    publisher.deliverPending();
    EXPECT_EQ(calls, 3);
}

TEST(EventPublisherTest, EventsPublishedByAListenerAreDeliveredInTheSameDrain) {
    EventPublisher publisher;
    QStringList calls;
    publisher.subscribe<OrderReadyEvent>([&](const OrderReadyEvent& e) {
        calls << "ready " + e.orderNumber;
        // Published in the middle of a delivery. The single deliverPending() below must keep going
        // until the queue is empty, not stop at the events present when it began.
        publisher.publish(OrderDeliveredEvent{});
    });
    publisher.subscribe<OrderDeliveredEvent>([&](const OrderDeliveredEvent&) { calls << "delivered"; });
    OrderReadyEvent ready;
    ready.orderNumber = "SP-000001";
    publisher.publish(ready);
    publisher.deliverPending();
    EXPECT_EQ(calls, QStringList({"ready SP-000001", "delivered"}));
}

TEST(EventPublisherTest, HistoryKeepsTheNewest400) {
    EventPublisher publisher;
    // Nothing has been delivered when the history is read, so events enter it when published. Of
    // the numbers 0 to 404 the oldest five drop out, which leaves 5 at the front and 404 at the
    // back.
    for (int i = 0; i < 405; ++i) publisher.publish(sale(QString::number(i), i));
    const auto recent = publisher.recentEvents();
    ASSERT_EQ(recent.size(), 400u);
    // The history holds events by their base type; the cast is valid because only sales were
    // published.
    EXPECT_EQ(static_cast<const SaleCreatedEvent&>(*recent.front()).saleNumber, 5);
    EXPECT_EQ(static_cast<const SaleCreatedEvent&>(*recent.back()).saleNumber, 404);
    publisher.deliverPending();
}

class EventHoldTest : public testing::TempDirTest {
protected:
    // The base class goes first because file() needs its directory, which is also why the
    // connection is a pointer created here and not in its declaration.
    void SetUp() override {
        TempDirTest::SetUp();
        connection_ = std::make_unique<SqliteConnection>(file("legacy.db"));
        connection_->exec("CREATE TABLE t (x INTEGER)");
        publisher_.subscribe<SaleCreatedEvent>([this](const SaleCreatedEvent& e) { delivered_ << e.saleId; });
    }
    std::unique_ptr<SqliteConnection> connection_;
    EventPublisher publisher_;
    QStringList delivered_;
};

TEST_F(EventHoldTest, HeldEventsAreDeliveredInOrderAfterTheOutermostCommit) {
    {
        SqliteTransaction outer(*connection_);
        publisher_.holdUntilEnd(outer);
        publisher_.publish(sale("a"));
        {
            SqliteTransaction joined(*connection_);
            // The inner transaction is part of the outer one. Its commit settles nothing yet, so
            // "b" must wait along with "a".
            publisher_.holdUntilEnd(joined);
            publisher_.holdUntilEnd(joined);  // already held: no second hold
            publisher_.publish(sale("b"));
            joined.commit();
        }
        publisher_.publish(sale("c"));
        // An explicit delivery must not get past the hold, and the history stays empty too until
        // the outer commit.
        publisher_.deliverPending();
        EXPECT_TRUE(delivered_.isEmpty());
        EXPECT_TRUE(publisher_.recentEvents().empty());
        outer.commit();
    }
    EXPECT_FALSE(publisher_.isHolding());
    // The commit itself moves the three events into the history, before any of them is delivered.
    EXPECT_EQ(publisher_.recentEvents().size(), 3u);
    publisher_.deliverPending();
    EXPECT_EQ(delivered_, QStringList({"a", "b", "c"}));
}

TEST_F(EventHoldTest, NothingIsDeliveredAfterARollback) {
    // The transaction lives only inside the lambda, so it has ended one way or the other by the
    // time the checks run. Both rounds use the same publisher, so a hold left over from the first
    // would show in the second.
    const auto runAndFail = [this](bool explicitRollback) {
        SqliteTransaction tx(*connection_);
        publisher_.holdUntilEnd(tx);
        publisher_.publish(sale("lost"));
        if (explicitRollback) tx.rollback();
        // Otherwise the guard's destructor rolls back, as when the body throws.
    };
    for (const bool explicitRollback : {true, false}) {
        SCOPED_TRACE(explicitRollback ? "rollback()" : "destructor");
        runAndFail(explicitRollback);
        publisher_.deliverPending();
        EXPECT_TRUE(delivered_.isEmpty());
        EXPECT_TRUE(publisher_.recentEvents().empty());
        EXPECT_FALSE(publisher_.isHolding());
    }
    // Once the hold is gone, events flow again.
    publisher_.publish(sale("next"));
    publisher_.deliverPending();
    EXPECT_EQ(delivered_, QStringList({"next"}));
}

TEST_F(EventHoldTest, ANestedGuardThatRollsBackDropsOnlyItsOwnEvents) {
    {
        SqliteTransaction outer(*connection_);
        publisher_.holdUntilEnd(outer);
        publisher_.publish(sale("a"));
        {
            // Opened by code that holds nothing: the outer hold covers it all the same.
            SqliteTransaction nested(*connection_);
            publisher_.publish(sale("b"));
            {
                // Its commit only joins "c" to `nested`, which then ends without a commit. Both
                // "b" and "c" are dropped, while "a" and "d" belong to `outer` and are delivered.
                SqliteTransaction deeper(*connection_);
                publisher_.publish(sale("c"));
                deeper.commit();
            }
        }
        publisher_.publish(sale("d"));
        outer.commit();
    }
    publisher_.deliverPending();
    EXPECT_EQ(delivered_, QStringList({"a", "d"}));
    EXPECT_FALSE(publisher_.isHolding());
}

TEST_F(EventHoldTest, HoldingAFinishedTransactionIsIgnored) {
    SqliteTransaction tx(*connection_);
    tx.commit();
    // The transaction has already ended and would never release a hold, so taking one here would
    // keep back every later event.
    publisher_.holdUntilEnd(tx);
    EXPECT_FALSE(publisher_.isHolding());
    publisher_.publish(sale("free"));
    publisher_.deliverPending();
    EXPECT_EQ(delivered_, QStringList({"free"}));
}

TEST_F(EventHoldTest, APublisherGoneBeforeTheCommitIsNotTouched) {
    SqliteTransaction tx(*connection_);
    {
        // Destroyed while the transaction is still open, with a hold and a waiting event.
        EventPublisher shortLived;
        shortLived.holdUntilEnd(tx);
        shortLived.publish(sale("x"));
    }
    tx.commit();  // its callbacks must not reach the destroyed publisher
    // There is nothing to compare; the test passes by getting here after the commit.
    SUCCEED();
}

}  // namespace
}  // namespace korvala
