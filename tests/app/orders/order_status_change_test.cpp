/*
 * Drives status changes, cancellations, deletions and look-ups through the order list controller,
 * then checks each effect: the stored status, the list shown, customer notices, audit rows, ledger
 * rows, stock and sync requests. Three plain tests first pin the pure helpers that compute the
 * figures and texts a notice carries. The fixture tests mostly follow one order: seed orders,
 * build a controller, refresh it, call forget() so that noise from the setup does not count, act,
 * then look at what was recorded. They run once per list backend, so both backends must give the
 * same results.
 */
#include <gtest/gtest.h>

#include "domain/services/order_cancellation_service.h"
#include "infrastructure/database/database_write_gate.h"
#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "infrastructure/services/audit_service.h"
#include "order_writes_fixture.h"
#include "platform/errors.h"
#include "presentation/controllers/orders_notification_helpers.h"
#include "support/run_task.h"
#include "app/infrastructure/database/gate_support.h"
#include "providers/audit_backup_repository_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/ledger_repository_providers.h"
#include "providers/order_repository_providers.h"

namespace korvala::testing {
namespace {

using OrdersNotificationOps::formatOrderItems;
using OrdersNotificationOps::paymentStatusLabel;
using OrdersNotificationOps::settlementOf;

// Pins a tolerance of one kurus on both inputs. An open rest of 0 or 1 counts as paid whatever was
// paid; from 2 upwards the paid amount decides, and there 1 still counts as nothing paid while 2
// makes it a partial payment.
TEST(OrderNoticeFiguresTest, TheLabelTurnsAtOneKurus) {
    struct Case {
        std::int64_t openRest;
        std::int64_t paid;
        const char* label;
    };
    for (const Case& c : {Case{0, 0, "Ödendi"}, Case{1, 0, "Ödendi"}, Case{2, 1, "Vadeli"}, Case{2, 0, "Vadeli"},
                          Case{2, 2, "Kısmi Ödeme"}, Case{9999, 5000, "Kısmi Ödeme"}}) {
        SCOPED_TRACE(c.openRest);
        EXPECT_EQ(paymentStatusLabel(MoneyCents(c.openRest), MoneyCents(c.paid)), QString::fromUtf8(c.label));
    }
}

TEST(OrderNoticeFiguresTest, ADiscountAboveTheSubtotalLeavesNothingOpen) {
    OrderEntity order;
    order.items = {Json{{"quantity", 1}, {"unit_price", 100.0}}};
    order.discountAmount = 120.0;
    const auto settlement = settlementOf(order, MoneyCents::zero);
    EXPECT_EQ(settlement.netTotal, MoneyCents::zero);
    EXPECT_EQ(settlement.openRest, MoneyCents::zero);
    EXPECT_EQ(settlement.paymentStatus, QStringLiteral("Ödendi"));
    order.discountAmount = 19.99;
    EXPECT_EQ(settlementOf(order, MoneyCents(3000)).openRest, MoneyCents(5001));
}

// Each row pins one fallback. Names are trimmed, an empty product_name gives way to name, and no
// name at all gives the generic word. A missing quantity counts as 1. A given total is rounded
// (12.346 to 12,35) and used as it is, not multiplied by the quantity; otherwise quantity times
// unit_price or price applies, numeric strings included, so "2" and "7.5" give 15,00. A zero or
// absent amount drops the price part.
TEST(OrderNoticeFiguresTest, ItemLinesNameQuantityAndLineTotal) {
    const std::vector<std::pair<Json, const char*>> cases = {
        {Json{{"product_name", " Fındık "}, {"quantity", 2}, {"unit_price", 50.0}}, "2 x Fındık — 100,00 ₺"},
        {Json{{"name", "Ceviz"}, {"quantity", 1.5}, {"total_price", 12.346}}, "1,5 x Ceviz — 12,35 ₺"},
        {Json{{"product_name", ""}, {"name", "Badem"}, {"total", 0}}, "1 x Badem"},
        {Json{{"quantity", 3}}, "3 x Ürün"},
        {Json{{"product_name", "Kaju"}, {"quantity", "2"}, {"price", "7.5"}}, "2 x Kaju — 15,00 ₺"},
    };
    for (const auto& [item, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(formatOrderItems({item}), QStringList{QString::fromUtf8(text)});
    }
}

class OrderStatusChangeTest : public OrderWritesTest {
protected:
    // The base fixture has to be set up before the customer is seeded.
    void SetUp() override {
        OrderWritesTest::SetUp();
        seedCustomer();
    }
};

// Moves a fresh order per row, each worth 100 with 30 paid. Rows without a notice, such as ready
// to created, must still store the status, write the audit row, dispose the customer screens and
// ask for a sync; only the message is left out.
TEST_P(OrderStatusChangeTest, EachStatusTellsTheCustomerWhatItOwes) {
    struct Case {
        const char* from;
        const char* to;
        const char* notice;  // empty: none
        bool carriesMoney;
    };
    const Case cases[] = {
        {"created", "preparing", "OrderPreparingEvent", false}, {"created", "ready", "OrderReadyEvent", true},
        {"preparing", "shipped", "OrderShippedEvent", true},    {"ready", "delivered", "OrderDeliveredEvent", true},
        {"ready", "created", "", false},                         {"ready", "refunded", "", false},
        {"ready", "partially_refunded", "", false},
    };
    // All rows share one store, so the counter gives every order its own id: s-1, s-2 and so on.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        const QString id = QStringLiteral("s-%1").arg(++n);
        const OrderEntity before = seeded(id, QString::fromLatin1(c.from), 30);
        // A refund row of the order must not lower what was paid.
        container().read(paymentServiceProvider)->processRefund(QStringLiteral("c1"), id, QStringLiteral("cash"), id, 10);
        const auto list = controller();
        runTask(list->refresh(true));
        openCustomerScreens();
        forget();
        // Read after the refresh, so that the later check for exactly one more request covers the
        // status change alone.
        const int syncsBefore = syncRequests();

        runTask(list->updateStatus(id, QString::fromLatin1(c.to)));

        EXPECT_EQ(storedStatus(id), QString::fromLatin1(c.to));
        EXPECT_NE(std::find(status(*list).begin(), status(*list).end(), id + "=" + c.to), status(*list).end());
        const std::vector<HeardNotice> notices = heard();
        std::vector<HeardNotice> orderNotices;
        for (const HeardNotice& notice : notices) {
            // Only types that begin with "Order" are counted, so a notice of another kind does not
            // upset the count of one.
            if (notice.type.startsWith(QLatin1String("Order"))) orderNotices.push_back(notice);
        }
        if (QString::fromLatin1(c.notice).isEmpty()) {
            EXPECT_TRUE(orderNotices.empty());
        } else {
            // Must be an ASSERT: front() on an empty vector is undefined, so the test has to stop
            // here if nothing was heard.
            ASSERT_EQ(orderNotices.size(), 1u);
            const HeardNotice& notice = orderNotices.front();
            EXPECT_EQ(notice.type, QString::fromLatin1(c.notice));
            EXPECT_EQ(notice.orderNumber, before.orderNumber);
            EXPECT_EQ(notice.customerId, QStringLiteral("c1"));
            if (c.carriesMoney) {
                // Two pieces at 50 make 100, and 100 less the 30 paid leaves 70 owed. Had the
                // refund of 10 been subtracted, paid would read 20 and debt 80.
                EXPECT_DOUBLE_EQ(notice.total, 100);
                EXPECT_DOUBLE_EQ(notice.discount, 0);
                EXPECT_DOUBLE_EQ(notice.paid, 30);
                EXPECT_DOUBLE_EQ(notice.debt, 70);
                EXPECT_EQ(notice.label, QStringLiteral("Kısmi Ödeme"));
                EXPECT_EQ(notice.items, QStringList{QStringLiteral("2 x Fındık — 100,00 ₺")});
            }
        }
        const auto rows = audits(QStringLiteral("order_status_updated"));
        ASSERT_FALSE(rows.empty());
        // Audit rows come newest first and pile up over the loop, so the front one belongs to the
        // current order.
        EXPECT_EQ(rows.front().entityId, std::optional<QString>(id));
        EXPECT_EQ(rows.front().newValue, std::optional<QString>(QString::fromLatin1(c.to)));
        EXPECT_EQ(rows.front().notes,
                  std::optional<QString>(QStringLiteral("Sipariş durumu güncellendi: ") + id + " -> " + c.to));
        // These cached customer views depend on the balance or the order history, and must be
        // dropped so that they are read again.
        for (const char* name : {"customerDetailProvider(c1)", "customerTransactionsProvider(c1)",
                                 "customerBalanceDetailsProvider(c1)", "customersControllerProvider",
                                 "customerBalanceSummaryProvider"}) {
            EXPECT_TRUE(disposed_->has(QString::fromLatin1(name))) << name;
        }
        // Stock did not move: the product list stays.
        EXPECT_FALSE(disposed_->has(QStringLiteral("productsControllerProvider")));
        EXPECT_EQ(syncRequests(), syncsBefore + 1);
    }
}

// A cancel asked for as a status change must do the full cancellation. Seeding leaves the stock of
// p1 at 5, and the order's 2 pieces bring it to 7. The ledger gets two rows under different
// references: the cancellation under the order id, the repayment under "refund-cancel-" plus that
// id.
TEST_P(OrderStatusChangeTest, CancellingReturnsTheStockAndTheMoneyWithOneNotice) {
    const OrderEntity before = seeded(QStringLiteral("k1"), QStringLiteral("preparing"), 30);
    const auto list = controller();
    runTask(list->refresh(true));
    openCustomerScreens();
    forget();
    const double balanceBefore = container().read(customerRepositoryProvider)->getBalance(QStringLiteral("c1"));

    runTask(list->updateStatus(QStringLiteral("k1"), QStringLiteral("cancelled")));

    EXPECT_EQ(storedStatus(QStringLiteral("k1")), QStringLiteral("cancelled"));
    EXPECT_DOUBLE_EQ(stockOfP1(), 7);
    EXPECT_EQ(ledgerRows(QStringLiteral("k1"), QStringLiteral("cancellation")), 1);
    EXPECT_EQ(ledgerRows(QStringLiteral("refund-cancel-k1"), QStringLiteral("refund")), 1);
    // 70 of debt gone and 30 paid credited back.
    EXPECT_NEAR(container().read(customerRepositoryProvider)->getBalance(QStringLiteral("c1")) - balanceBefore, 100, 1e-9);
    // Comparing the whole list shows that the repayment sends no notice of its own.
    EXPECT_EQ(heardTypes(), std::vector<QString>{QStringLiteral("OrderCancelledEvent")});
    EXPECT_EQ(heard().back().orderNumber, before.orderNumber);
    EXPECT_TRUE(disposed_->has(QStringLiteral("productsControllerProvider")));
    EXPECT_TRUE(disposed_->has(QStringLiteral("customerDetailProvider(c1)")));
}

// Covers orders in a final state and an id that does not exist. Leaving delivered gives a
// different message for a cancel than for another status, because the cancel text points to the
// sales return.
TEST_P(OrderStatusChangeTest, ARefusalPutsBackTheListItStartedWith) {
    seeded(QStringLiteral("d1"), QStringLiteral("delivered"), 100);
    seeded(QStringLiteral("r1"), QStringLiteral("refunded"), 100);
    seeded(QStringLiteral("pr1"), QStringLiteral("partially_refunded"), 100);
    struct Case {
        const char* id;
        const char* to;
        const char* message;
    };
    const Case cases[] = {
        {"d1", "preparing", "Teslim edilmiş veya iptal edilmiş sipariş durumu değiştirilemez."},
        {"d1", "cancelled", "Teslim edilmiş sipariş iptal edilemez; satış iadesi kullanılmalıdır."},
        {"r1", "cancelled", "İade alınmış sipariş iptal edilemez veya silinemez."},
        {"pr1", "cancelled", "İade alınmış sipariş iptal edilemez veya silinemez."},
        {"nope", "ready", "Sipariş bulunamadı: nope"},
    };
    const auto list = controller();
    runTask(list->refresh(true));
    const std::vector<QString> shownBefore = status(*list);
    // One controller serves all rows, so a list left altered by one refusal would also show up in
    // the next row.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.to);
        forget();
        try {
            runTask(list->updateStatus(QString::fromLatin1(c.id), QString::fromLatin1(c.to)));
            // Reached only if the call did not throw. It records the failure without ending the
            // loop, so the remaining rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(status(*list), shownBefore);
        EXPECT_TRUE(heardTypes().empty());
    }
    // Still the seeded 5: none of the refused cancels gave any stock back.
    EXPECT_DOUBLE_EQ(stockOfP1(), 5);
    EXPECT_EQ(storedStatus(QStringLiteral("r1")), QStringLiteral("refunded"));
    EXPECT_TRUE(audits(QStringLiteral("order_status_updated")).empty());
}

// Both providers throw as soon as they are read, which stands for an audit and a ledger that are
// down. The status is already stored by then, so the failures may only reach telemetry. The
// overrides go in before the controller is built, so that it works with them.
TEST_P(OrderStatusChangeTest, OnceStoredNeitherTheLedgerNorTheAuditFailsTheChange) {
    rebuildContainer({auditServiceProvider.overrideWith([](Ref&) -> std::shared_ptr<AuditService> {
                          throw StateError(QStringLiteral("audit_down"));
                      }),
                      financialTransactionRepositoryProvider.overrideWith(
                          [](Ref&) -> std::shared_ptr<IFinancialTransactionRepository> {
                              throw StateError(QStringLiteral("ledger_down"));
                          })});
    // Seeded without a sale row: the ledger is unreadable here.
    seeded(QStringLiteral("f1"), QStringLiteral("preparing"), 0, QString());
    const auto list = controller();
    runTask(list->refresh(true));
    forget();

    EXPECT_NO_THROW(runTask(list->updateStatus(QStringLiteral("f1"), QStringLiteral("ready"))));

    EXPECT_EQ(storedStatus(QStringLiteral("f1")), QStringLiteral("ready"));
    EXPECT_EQ(status(*list), std::vector<QString>{QStringLiteral("f1=ready")});
    ASSERT_EQ(heardTypes(), std::vector<QString>{QStringLiteral("OrderReadyEvent")});
    // With no ledger to read, the paid sum falls back to 0. The notice is still sent, and the full
    // amount then counts as open, which gives the label for credit.
    EXPECT_DOUBLE_EQ(heard().back().paid, 0);
    EXPECT_EQ(heard().back().label, QStringLiteral("Vadeli"));
    EXPECT_TRUE(telemetryHas("order_notification_calc_failed"));
    EXPECT_TRUE(telemetryHas("audit_down"));
}

// The audit row may share the status's transaction: its refusal must undo only itself.
TEST_P(OrderStatusChangeTest, AnAuditRowTheFileRefusesLeavesTheChangeStored) {
    // RAISE(ABORT) makes SQLite undo just the failing INSERT and keeps the surrounding transaction
    // open, so a status written earlier in it can still be committed. Unlike the test above, the
    // refusal comes from the database itself and not from a provider.
    container().read(dbGatewayProvider)
        ->execute(QStringLiteral("CREATE TRIGGER audit_refused BEFORE INSERT ON audit_events "
                                 "BEGIN SELECT RAISE(ABORT, 'audit_full'); END"));
    seeded(QStringLiteral("t1"), QStringLiteral("preparing"), 0);
    const auto list = controller();
    runTask(list->refresh(true));
    forget();

    EXPECT_NO_THROW(runTask(list->updateStatus(QStringLiteral("t1"), QStringLiteral("ready"))));

    EXPECT_EQ(storedStatus(QStringLiteral("t1")), QStringLiteral("ready"));
    EXPECT_EQ(status(*list), std::vector<QString>{QStringLiteral("t1=ready")});
    EXPECT_EQ(heardTypes(), std::vector<QString>{QStringLiteral("OrderReadyEvent")});
    EXPECT_TRUE(audits(QStringLiteral("order_status_updated")).empty());
    EXPECT_TRUE(telemetryHas("audit_full"));
}

// A repeated status is accepted without an error but has no effect. The second order was seeded as
// cancelled without going through a cancellation, so a count of 0 shows that the repeat did not
// run one.
TEST_P(OrderStatusChangeTest, TheSameStatusAgainTellsAndAuditsNothing) {
    seeded(QStringLiteral("a1"), QStringLiteral("ready"), 0);
    seeded(QStringLiteral("a2"), QStringLiteral("cancelled"), 0);
    const auto list = controller();
    runTask(list->refresh(true));
    forget();
    runTask(list->updateStatus(QStringLiteral("a1"), QStringLiteral("ready")));
    runTask(list->updateStatus(QStringLiteral("a2"), QStringLiteral("cancelled")));
    EXPECT_TRUE(heardTypes().empty());
    EXPECT_TRUE(audits(QStringLiteral("order_status_updated")).empty());
    EXPECT_EQ(ledgerRows(QStringLiteral("a2"), QStringLiteral("cancellation")), 0);
}

// After a change the list is matched against its filter again: under "ready" an order that becomes
// delivered disappears, under "all" it stays.
TEST_P(OrderStatusChangeTest, AFilteredListDropsAnOrderThatNoLongerMatches) {
    struct Case {
        const char* filter;
        const char* to;
        bool stays;
    };
    int n = 0;
    for (const Case& c : {Case{"ready", "delivered", false}, Case{"all", "delivered", true},
                          Case{"ready", "ready", true}, Case{"", "shipped", true}}) {
        SCOPED_TRACE(std::string(c.filter) + " " + c.to);
        const QString id = QStringLiteral("m-%1").arg(++n);
        seeded(id, QStringLiteral("ready"), 0);
        const auto list = controller();
        runTask(list->applyFilter(QString::fromLatin1(c.filter)));
        runTask(list->refresh(true));
        // A target of "ready" would be no change for an order seeded as ready. That row is
        // therefore set back to preparing directly in the repository, after the list was loaded,
        // so the update is a real one while the list still shows the older status.
        const QString from = QString::fromLatin1(c.to) == QLatin1String("ready") ? QStringLiteral("preparing")
                                                                                   : QStringLiteral("ready");
        if (from != QLatin1String("ready")) container().read(orderRepositoryProvider)->updateStatus(id, from);
        runTask(list->updateStatus(id, QString::fromLatin1(c.to)));
        const auto shown = ids(*list);
        EXPECT_EQ(std::find(shown.begin(), shown.end(), id) != shown.end(), c.stays);
        // Clears the filter so that it cannot carry over into the next row.
        runTask(list->applyFilter(QStringLiteral("all")));
    }
}

// Deleting an open order first cancels it, which returns its stock and writes a ledger row that
// outlives the order. An order already cancelled is removed without a second cancellation, and an
// unknown id passes silently.
TEST_P(OrderStatusChangeTest, DeletingCancelsFirstAndRefusesWhatWasDeliveredOrRefunded) {
    seeded(QStringLiteral("open"), QStringLiteral("created"), 30);
    seeded(QStringLiteral("gone"), QStringLiteral("created"), 0);
    container().read(orderCancellationServiceProvider)->cancel(QStringLiteral("gone"));
    seeded(QStringLiteral("done"), QStringLiteral("delivered"), 100);
    // The status is stored in upper case here and in mixed case in the core database, so the
    // refusal must not depend on the letter case.
    db().exec(QStringLiteral("UPDATE orders SET status = 'DELIVERED' WHERE id = 'done'"));
    if (isCore()) core_->targetDb()->exec(QStringLiteral("UPDATE orders SET status = 'Delivered' WHERE id = 'done'"));
    seeded(QStringLiteral("back"), QStringLiteral("refunded"), 100);
    // Taken after "gone" was cancelled, so its returned pieces are already included.
    const double stockBefore = stockOfP1();
    struct Case {
        const char* id;
        const char* message;  // empty: deleted (or nothing to delete)
        int cancellationRows;
    };
    // For "gone" the single ledger row comes from the cancel in the setup; for "open" it is
    // written by the delete itself. "open" stands last so that its audit row is the newest.
    const Case cases[] = {
        {"missing", "", 0},
        {"done", "Teslim edilmiş siparişler silinemez.", 0},
        {"back", "İade alınmış sipariş iptal edilemez veya silinemez.", 0},
        {"gone", "", 1},
        {"open", "", 1},
    };
    const auto list = controller();
    runTask(list->refresh(true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        forget();
        const QString id = QString::fromLatin1(c.id);
        const bool refused = !QString::fromUtf8(c.message).isEmpty();
        try {
            runTask(list->deleteOrder(id));
            EXPECT_FALSE(refused);
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        }
        const auto shown = ids(*list);
        // A refused order must remain both in the list and in the store; a deleted or unknown one
        // must be in neither.
        EXPECT_EQ(std::find(shown.begin(), shown.end(), id) != shown.end(), refused);
        EXPECT_EQ(container().read(orderRepositoryProvider)->findById(id).has_value(), refused);
        EXPECT_EQ(ledgerRows(id, QStringLiteral("cancellation")), c.cancellationRows);
        // Deleting tells the customer nothing.
        EXPECT_TRUE(heardTypes().empty());
    }
    // Only the open order's stock came back.
    EXPECT_DOUBLE_EQ(stockOfP1(), stockBefore + 2);
    const auto deletions = audits(QStringLiteral("entity_deleted"));
    // Two rows, for "gone" and "open": neither the refusals nor the unknown id count as deletions.
    ASSERT_EQ(deletions.size(), 2u);
    EXPECT_EQ(deletions.front().entityId, std::optional<QString>(QStringLiteral("open")));
}

// The lock must stop the delete before its cancelling step, or the order would end up cancelled
// with its stock returned but not deleted.
TEST_P(OrderStatusChangeTest, NothingIsDeletedWhileACutOverHoldsTheLock) {
    seeded(QStringLiteral("l1"), QStringLiteral("created"), 0);
    const auto list = controller();
    runTask(list->refresh(true));
    DatabaseManager::setGlobalCutoffMaintenanceLock(makeLock(CutoffMaintenancePhase::locked));
    EXPECT_THROW(runTask(list->deleteOrder(QStringLiteral("l1"))), CutoffMaintenanceActiveException);
    // The lock is global and would otherwise block later tests too. The check above is an EXPECT
    // and not an ASSERT, so this line runs even when it fails.
    DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
    EXPECT_EQ(storedStatus(QStringLiteral("l1")), QStringLiteral("created"));
    EXPECT_DOUBLE_EQ(stockOfP1(), 5);
}

// The query look-up accepts an id or an order number and finds nothing for blank text, while
// findOrderById accepts the id only.
TEST_P(OrderStatusChangeTest, LookUpByIdOrByOrderNumber) {
    const OrderEntity first = seeded(QStringLiteral("q1"), QStringLiteral("created"), 0);
    seeded(QStringLiteral("q2"), QStringLiteral("created"), 0);
    const auto list = controller();
    ASSERT_FALSE(first.orderNumber.isEmpty());
    struct Case {
        QString text;
        std::optional<QString> found;
    };
    for (const Case& c : {Case{"q1", QStringLiteral("q1")}, Case{first.orderNumber, QStringLiteral("q1")},
                          Case{"SP-999999", std::nullopt}, Case{"   ", std::nullopt}}) {
        SCOPED_TRACE(c.text.toStdString());
        const auto found = list->findOrderByIdOrQuery(c.text);
        EXPECT_EQ(found ? std::optional<QString>(found->id) : std::nullopt, c.found);
    }
    EXPECT_EQ(list->findOrderById(QStringLiteral("q2"))->id, QStringLiteral("q2"));
    EXPECT_FALSE(list->findOrderById(first.orderNumber));
}

// Runs every TEST_P above once per backend; the plain TESTs at the top run once.
INSTANTIATE_TEST_SUITE_P(Backends, OrderStatusChangeTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
