/*
 * Drives complete sync passes between two SQLite databases through a fake cloud and checks that
 * sales, refunds, orders and instalment plans end up the same on both. The fixture fills the
 * sending database through the real repositories and use cases, a pass from it pushes the rows,
 * and a pass from the receiver pulls them. Comparison works on text: a list of queries is run on
 * both sides and the resulting string lists must match. Repeats, late answers and killed processes
 * are then added, and the rows must still look like those of one undisturbed pass. The kill tests
 * start this same test binary again as a child process, so the parent has to let go of its
 * database connections first and keep its own event loop turning while the child runs.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>

#include "app/core_sync/ingestion_test_support.h"
#include "core_next/domain/auth/actor_context.h"
#include "core_next/domain/models/product_entity.h"
#include "core_next/domain/use_cases/checkout_request.h"
#include "core_next/domain/use_cases/core_checkout_use_case.h"
#include "core_next/domain/use_cases/core_refund_use_case.h"
#include "core_next/infrastructure/repositories/core_next_installment_repository.h"
#include "core_next/infrastructure/repositories/core_next_order_repository.h"
#include "core_next/infrastructure/repositories/core_next_customer_repository.h"
#include "core_next/infrastructure/repositories/core_next_product_repository.h"
#include "core_next/infrastructure/sync/core_next_sync_coordinator.h"
#include "domain/repositories/product_entity.h"

namespace korvala::testing {
namespace {

using namespace core_next;

// What one clean pull must leave on the receiving computer, without times.
const QStringList kStateQueries{
    QStringLiteral("SELECT id, printf('%g', stock_quantity), printf('%g', sold_quantity) FROM products ORDER BY id"),
    QStringLiteral("SELECT id, receipt_no, COALESCE(customer_id, '-'), total_cents, paid_cents, debt_cents, status FROM sales ORDER BY id"),
    QStringLiteral("SELECT sale_id, product_id, printf('%g', quantity), total_cents FROM sale_items ORDER BY sale_id, product_id"),
    QStringLiteral("SELECT sale_id, payment_type, amount_cents FROM sale_payments ORDER BY sale_id, payment_type"),
    QStringLiteral("SELECT customer_id, amount_cents FROM ledger_entries ORDER BY customer_id, amount_cents"),
    QStringLiteral("SELECT id, balance_cents FROM customers ORDER BY id"),
    QStringLiteral("SELECT id, printf('%g', quantity_delta) FROM sync_applied_events ORDER BY id"),
    QStringLiteral("SELECT value FROM app_settings WHERE key = 'sync_pull_cursor'")};

// Rows come back as text with columns joined by '|', and a "--" entry closes the rows of a query,
// so "8690001|6", "8690002|19.25", "--" is the answer to one query over two products. Expected
// lists written by hand need that closing entry too.
QStringList stateOf(SqliteConnection& connection, const QStringList& queries = kStateQueries) {
    return rowsOf(connection, queries);
}

// The receiving till of the kill test: a process of its own that syncs and ends itself with
// SIGKILL inside the page, after its third applied change. Run by the parent only.
TEST(PullKilledChild, SyncsUntilKilled) {
    // In an ordinary run of the whole binary the variable is unset, so this test skips itself and
    // does not kill the runner.
    const QString corePath = qEnvironmentVariable("KORVALA_PULL_CHILD_CORE");
    if (corePath.isEmpty()) GTEST_SKIP() << "run by the kill test only";
    auto own = CoreAppDatabase::open(corePath);
    int applied = 0;
    // SIGKILL cannot be caught, so no destructor, rollback or commit of this process runs after
    // the third change. The database file is left exactly as a sudden power-off of the program
    // would leave it.
    SyncV4PullIngestionService::setAppliedChangeHookForTesting([&applied](const SyncPullChange&) {
        if (++applied == 3) std::raise(SIGKILL);
    });
    // The child takes the identity of the other device. Under kDevice the pulled sales would count
    // as this computer's own echo and would not be applied the same way.
    SyncV4HttpClient client(qEnvironmentVariable("KORVALA_PULL_CHILD_BASE"), kOtherDevice, nullptr,
                            []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, std::chrono::seconds(20));
    CoreNextSyncCoordinator coordinator(own, client);
    runTask(coordinator.synchronize());
    // Reached when the page holds fewer than three applied changes. The process then ends
    // normally, which also breaks the parent's expectation of a crash exit.
    ADD_FAILURE() << "the page finished without the hook";
}

class SalesRoundTripTest : public IngestionTest {
protected:
    // The two products and the customer are written to the sending database alone; the receiver
    // starts without them and has to learn them from the cloud. Tea starts at 10 pieces and the
    // weighed product at 20 kg, the figures from which the stock numbers in the tests are counted
    // down.
    void SetUp() override {
        IngestionTest::SetUp();
        receiver = CoreAppDatabase::open(file(QStringLiteral("receiver.db")));
        const CoreNextRepositoryContext context = CoreNextRepositoryContext::fromCoreAppDatabase(*database);
        CoreNextProductRepository products(context);
        for (const auto& [id, name, price, stock, isWeighed] : std::vector<std::tuple<QString, QString, double, double, bool>>{
                 {"8690001", "Çay", 12.50, 10, false}, {"8690002", "Fındık İçi", 120.0, 20, true}}) {
            korvala::ProductEntity product;
            product.id = id;
            product.name = name;
            product.price = price;
            product.quantity = stock;
            if (isWeighed) {
                product.unit = QStringLiteral("kg");
                product.saleType = QStringLiteral("weighed");
            }
            products.create(product);
        }
        korvala::CustomerEntity customer;
        customer.id = QStringLiteral("c-mehmet");
        customer.name = QStringLiteral("Mehmet Yılmaz");
        CoreNextCustomerRepository(context).create(customer);
    }
    // The hook is set through a static function and so outlives a single test; clearing it here
    // keeps a later test from running with it. The receiver is closed before the base class tears
    // down what it set up.
    void TearDown() override {
        SyncV4PullIngestionService::setAppliedChangeHookForTesting({});
        receiver.reset();
        IngestionTest::TearDown();
    }

    // Runs one full pass and blocks until its coroutine ends. Failures surface as exceptions from
    // this call, which is why the tests wrap it in EXPECT_THROW, while a finished pass reports
    // through the result's success flag. Client and coordinator live for this one call, so what
    // carries over between passes is in the database or the cloud.
    PullWorkerResult sync(const std::shared_ptr<CoreAppDatabase>& target, const QString& device,
                          std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto client = makeClient(timeout, device);
        CoreNextSyncCoordinator coordinator(target, *client);
        return runTask(coordinator.synchronize());
    }
    // Sells one product through the real checkout. The quantity is an integer: pieces for a piece
    // product, grams for a weighed one, so 750 of the weighed product takes 0.75 kg off the shelf.
    // The product must already exist, because the query result is dereferenced without a test.
    void ringUp(const QString& receipt, const QString& productId, std::int64_t quantity, PaymentType payment, bool isOnAccount = false) {
        const auto row = db().queryOne(QStringLiteral("SELECT * FROM products WHERE id = ?"), {productId});
        const core_next::ProductEntity product = core_next::ProductEntity::fromMap(*row);
        CheckoutRequest request;
        request.cart.items = {{product, quantity, product.price, MoneyCents::zero, product.isWeighed()}};
        // The total has to be read after the items are set, as the single payment split below
        // covers the whole of it.
        const MoneyCents total = request.cart.total();
        request.cart.paymentSplits = {{payment, total, {}}};
        if (isOnAccount) {
            request.cart.selectedCustomer =
                core_next::CustomerEntity::fromMap(*db().queryOne(QStringLiteral("SELECT * FROM customers WHERE id = 'c-mehmet'")));
        }
        request.receiptNo = receipt;
        // The key is derived from the receipt number, so R-1 gets key-R-1. Use a different receipt
        // for each sale in a test to keep the keys apart.
        request.idempotencyKey = QStringLiteral("key-") + receipt;
        request.actor = {QStringLiteral("user-1"), AppRole::manager, QStringLiteral("Ayşe Kasa")};
        CoreCheckoutUseCase(database).execute(request);
    }
    // Counts entries in the cloud's change list, not distinct sale ids. A sale stored twice by a
    // repeated push would therefore show up as one too many.
    std::size_t serverSales() {
        std::size_t sales = 0;
        for (const auto& change : cloud.sync().changes(FakeCloud::kCompanyId)) sales += change.entityType == QLatin1String("sale");
        return sales;
    }

    std::shared_ptr<CoreAppDatabase> receiver;
};

TEST_F(SalesRoundTripTest, SalesReachTheOtherTillOnceWhateverTheNetworkDoes) {
    ringUp(QStringLiteral("R-1"), QStringLiteral("8690001"), 2, PaymentType::cash);
    ringUp(QStringLiteral("R-2"), QStringLiteral("8690001"), 1, PaymentType::creditCard);
    ringUp(QStringLiteral("R-3"), QStringLiteral("8690001"), 1, PaymentType::onAccount, true);
    ringUp(QStringLiteral("R-4"), QStringLiteral("8690002"), 750, PaymentType::cash);

    // The first push is stored but its answer never arrives; the next pass sends it again.
    cloud.sync().dropNextPushesUnanswered(3);
    // The short timeout ends the wait for the dropped answer. The pass fails here although the
    // cloud already holds the sales, so the retry below sends them a second time.
    EXPECT_THROW(sync(database, kDevice, std::chrono::seconds(2)), StateError);
    ASSERT_TRUE(sync(database, kDevice).success);
    // Four receipts were rung up; a higher count would mean that the second push was stored as new
    // sales.
    EXPECT_EQ(serverSales(), 4u);

    ASSERT_TRUE(sync(receiver, kOtherDevice).success);
    // These queries are narrower than kStateQueries because they are run on both databases: the
    // applied-event rows and the pull cursor differ between a sender and a receiver. The walk-in
    // customer is left out of the balance comparison.
    const QStringList receipts{QStringLiteral("SELECT id, COALESCE(customer_id, '-'), total_cents, paid_cents, debt_cents, idempotency_key FROM sales ORDER BY id"),
                               QStringLiteral("SELECT sale_id, product_id, printf('%g', quantity), total_cents FROM sale_items ORDER BY sale_id"),
                               QStringLiteral("SELECT sale_id, payment_type, amount_cents FROM sale_payments ORDER BY sale_id, payment_type"),
                               QStringLiteral("SELECT id, balance_cents FROM customers WHERE id <> 'walkin-customer' ORDER BY id"),
                               QStringLiteral("SELECT id, printf('%g', stock_quantity) FROM products ORDER BY id")};
    EXPECT_EQ(stateOf(*receiver->targetDb(), receipts), stateOf(db(), receipts));
    // Tea goes from 10 to 6 after sales of 2, 1 and 1, and the weighed product from 20 to 19.25
    // after 750 g.
    EXPECT_EQ(stateOf(*receiver->targetDb(), {receipts.last()}), (QStringList{"8690001|6", "8690002|19.25", "--"}));
    // The balance is stored on the customer row as well as derivable from the ledger entries, so
    // the two must agree after a pull. The next check pins the figure itself: one tea at 12.50 on
    // account gives -1250, a debt being negative.
    EXPECT_EQ(receiver->targetDb()->queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = 'c-mehmet'")),
              LedgerBalanceRule::computeLedgerBalanceCents(*receiver->targetDb(), QStringLiteral("c-mehmet")));
    EXPECT_EQ(receiver->targetDb()->queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = 'c-mehmet'")), -1250);
    // This snapshot is the reference for the rest of the test. It includes the applied events and
    // the pull cursor, so a later pass has to restore those too, not just the sales and stock.
    const QStringList clean = stateOf(*receiver->targetDb());

    // The server answers from the start again: nothing moves twice.
    // (The pass itself reports a server whose cursor went back.)
    cloud.sync().replayNextPull();
    EXPECT_THROW(sync(receiver, kOtherDevice), StateError);
    EXPECT_EQ(stateOf(*receiver->targetDb()), clean);

    // A pull whose answer comes too late fails the pass; the next one leaves the same rows.
    receiver->targetDb()->exec(QStringLiteral("DELETE FROM app_settings WHERE key = 'sync_pull_cursor'"));
    // An 800 ms delay against the 200 ms timeout below makes the pull fail reliably. The cursor
    // was deleted just before, so the successful pass afterwards starts from the beginning and
    // meets changes this database has already applied.
    cloud.sync().delayAnswers(std::chrono::milliseconds(800));
    EXPECT_THROW(sync(receiver, kOtherDevice, std::chrono::milliseconds(200)), AppError);
    cloud.sync().delayAnswers(std::chrono::milliseconds(0));
    ASSERT_TRUE(sync(receiver, kOtherDevice).success);
    EXPECT_EQ(stateOf(*receiver->targetDb()), clean);
}

TEST_F(SalesRoundTripTest, AnOrderARefundAndAnInstalmentPlanArriveWithTheirStockAndMoney) {
    ringUp(QStringLiteral("R-1"), QStringLiteral("8690001"), 3, PaymentType::cash);
    const QString saleId = *db().queryText(QStringLiteral("SELECT id FROM sales WHERE receipt_no = 'R-1'"));
    // No items or amount are set, and the whole sale goes back: three teas return to the shelf.
    RefundRequest refund;
    refund.saleId = saleId;
    refund.reason = QStringLiteral("Bozuk");
    refund.actor = {QStringLiteral("user-1"), AppRole::manager, QStringLiteral("Ayşe Kasa")};
    refund.idempotencyKey = QStringLiteral("refund-1");
    CoreRefundUseCase(database).execute(refund);

    const CoreNextRepositoryContext context = CoreNextRepositoryContext::fromCoreAppDatabase(*database);
    OrderEntity order;
    order.id = QStringLiteral("order-1");
    order.orderNumber = QStringLiteral("S-1");
    order.customerId = QStringLiteral("c-mehmet");
    order.orderDate = Timestamp::fromUtc(2025, 3, 10, 9);
    order.items = {Json{{"product_id", "8690001"}, {"product_name", "Çay"}, {"quantity", 2}, {"unit_price", 12.5}}};
    CoreNextOrderRepository(context).create(order);
    InstallmentPlanRequest plan;
    plan.customerId = QStringLiteral("c-mehmet");
    plan.totalAmount = 300.0;
    plan.installmentCount = 3;
    plan.firstDueDate = Timestamp::fromUtc(2025, 4, 1);
    plan.description = QStringLiteral("Semaver");
    CoreNextInstallmentRepository(context).createPlan(plan);

    ASSERT_TRUE(sync(database, kDevice).success);
    ASSERT_TRUE(sync(receiver, kOtherDevice).success);
    // Plans and instalments are compared by customer, number and amount, without their ids. Stock
    // is the first query on purpose, since shared.first() is reused below to check the shelf
    // alone.
    const QStringList shared{
        QStringLiteral("SELECT id, printf('%g', stock_quantity) FROM products ORDER BY id"),
        QStringLiteral("SELECT id, status, total_cents FROM sales ORDER BY id"),
        QStringLiteral("SELECT id, order_number, customer_id, total_amount_cents FROM orders ORDER BY id"),
        QStringLiteral("SELECT order_id, product_id, printf('%g', quantity), total_cents FROM order_items ORDER BY order_id"),
        QStringLiteral("SELECT customer_id, total_amount_cents, installment_count, description FROM customer_installment_plans ORDER BY id"),
        QStringLiteral("SELECT installment_no, amount_cents FROM customer_installments ORDER BY installment_no"),
        QStringLiteral("SELECT id, balance_cents FROM customers WHERE id <> 'walkin-customer' ORDER BY id")};
    EXPECT_EQ(stateOf(*receiver->targetDb(), shared), stateOf(db(), shared));
    // Sold 3, refunded 3, ordered 2: the order's 2 left the shelf on both tills.
    EXPECT_EQ(stateOf(*receiver->targetDb(), {shared.first()}), (QStringList{"8690001|8", "8690002|20", "--"}));
    EXPECT_EQ(receiver->targetDb()->queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = 'c-mehmet'")),
              LedgerBalanceRule::computeLedgerBalanceCents(*receiver->targetDb(), QStringLiteral("c-mehmet")));
}

// The till's own order, taken, revised, moved through its steps and delivered before one pass
// sends it all: what comes back from the cloud moves no stock here, and the other till takes
// the order's teas once.
TEST_F(SalesRoundTripTest, ADeliveredRevisedOrderTakesItsStockOnceOnBothTills) {
    const CoreNextRepositoryContext context = CoreNextRepositoryContext::fromCoreAppDatabase(*database);
    CoreNextOrderRepository orders(context);
    CoreNextProductRepository products(context);
    const QString tea = QStringLiteral("8690001");
    OrderEntity order;
    order.id = QStringLiteral("order-1");
    order.orderNumber = QStringLiteral("S-1");
    order.customerId = QStringLiteral("c-mehmet");
    order.orderDate = Timestamp::fromUtc(2025, 3, 10, 9);
    order.items = {Json{{"product_id", toStd(tea)}, {"product_name", "Çay"}, {"quantity", 2}, {"unit_price", 12.5}}};
    // As the order screens write them: the order, then its stock.
    orders.create(order);
    products.decreaseStock(tea, 2);
    orders.updateStatus(order.id, QStringLiteral("preparing"));
    // The entity in memory still carries its first status after updateStatus. It is brought level
    // before update receives the whole entity.
    order.status = QStringLiteral("preparing");
    order.items.front()["quantity"] = 3;
    orders.update(order);
    // The order grew from 2 teas to 3, so just the difference of 1 is taken; the first 2 left the
    // shelf above.
    products.decreaseStock(tea, 1);
    for (const char* status : {"ready", "delivered"}) orders.updateStatus(order.id, QString::fromLatin1(status));
    const QStringList shelf{QStringLiteral("SELECT id, printf('%g', stock_quantity) FROM products ORDER BY id")};
    // 10 teas less 2 and then 1 leaves 7. The same list is expected after every pass on both
    // databases, so a second deduction of the order would show as 4.
    const QStringList sevenTeas{"8690001|7", "8690002|20", "--"};
    ASSERT_EQ(stateOf(db(), shelf), sevenTeas);

    ASSERT_TRUE(sync(database, kDevice).success);
    EXPECT_EQ(stateOf(db(), shelf), sevenTeas) << "the till's own order came back and took its stock again";
    // A second pass catches an echo that the first one had not pulled yet, and a repeat of one
    // that it had.
    ASSERT_TRUE(sync(database, kDevice).success);
    EXPECT_EQ(stateOf(db(), shelf), sevenTeas);

    ASSERT_TRUE(sync(receiver, kOtherDevice).success);
    EXPECT_EQ(stateOf(*receiver->targetDb(), shelf), sevenTeas);
    EXPECT_EQ(receiver->targetDb()->queryText(QStringLiteral("SELECT status FROM orders WHERE id = 'order-1'")),
              QStringLiteral("delivered"));
    ASSERT_TRUE(sync(receiver, kOtherDevice).success);
    EXPECT_EQ(stateOf(*receiver->targetDb(), shelf), sevenTeas);
}

// An order and the product row of its stock move, written in one millisecond, reach the cloud;
// the till is killed before the cloud's answer arrives and started again. Random event ids may
// sort the product row first; here they are made to. Both tills end with the order taken once.
TEST_F(SalesRoundTripTest, AnOrderPushedByATillKilledBeforeTheAnswerTakesItsStockOnceAfterTheRestart) {
    const CoreNextRepositoryContext context = CoreNextRepositoryContext::fromCoreAppDatabase(*database);
    const QString tea = QStringLiteral("8690001");
    OrderEntity order;
    order.id = QStringLiteral("order-1");
    order.orderNumber = QStringLiteral("S-1");
    order.customerId = QStringLiteral("c-mehmet");
    order.orderDate = Timestamp::fromUtc(2025, 3, 10, 9);
    order.items = {Json{{"product_id", toStd(tea)}, {"product_name", "Çay"}, {"quantity", 2}, {"unit_price", 12.5}}};
    CoreNextOrderRepository(context).create(order);
    CoreNextProductRepository(context).decreaseStock(tea, 2);
    // The newest client timestamp is given to both rows below, so time no longer orders them and
    // the event id has to decide.
    const std::int64_t moment = *db().queryInt64(QStringLiteral("SELECT MAX(client_timestamp) FROM sync_events"));
    // The order gets an id starting with f and the product one starting with a, so sorting by id
    // puts the product row, whose stock already lacks the 2 teas, ahead of the order.
    for (const auto& [type, id, eventId] : {std::tuple{"order", order.id, "ffffffff-0000-4000-8000-000000000001"},
                                            std::tuple{"product", tea, "aaaaaaaa-0000-4000-8000-000000000001"}}) {
        // MAX(rowid) picks the latest event of each entity. The product also has an earlier event
        // from SetUp, and that one keeps its own time and id.
        db().execute(QStringLiteral("UPDATE sync_events SET client_timestamp = ?, event_id = ? WHERE rowid = "
                                    "(SELECT MAX(rowid) FROM sync_events WHERE entity_type = ? AND entity_id = ?)"),
                     {moment, QString::fromLatin1(eventId), QString::fromLatin1(type), id});
    }
    // Counted before the child starts, this is the number of changes the cloud must hold once the
    // child's push has been stored.
    const std::size_t rows = static_cast<std::size_t>(count(QStringLiteral("SELECT COUNT(*) FROM sync_events")));
    const QStringList shelf{QStringLiteral("SELECT id, printf('%g', stock_quantity) FROM products ORDER BY id")};
    const QStringList eightTeas{"8690001|8", "8690002|20", "--"};
    ASSERT_EQ(stateOf(db(), shelf), eightTeas);

    const QString corePath = file(QStringLiteral("core.db"));
    // The cloud stores the push but holds back its answer, which leaves time to kill the child
    // while it is still waiting.
    cloud.sync().delayAnswers(std::chrono::seconds(30));
    // The parent drops its own connections before another process opens the same file, so the
    // child works on it alone.
    database.reset();
    CoreAppDatabase::closeAllActiveConnections();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KORVALA_CRASH_CHILD_CORE"), corePath);
    environment.insert(QStringLiteral("KORVALA_CRASH_CHILD_BASE"), syncBase());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CoreSyncCrashChild.*")});
    ASSERT_TRUE(child.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    // The fake cloud lives in this process, so Qt events have to keep running while the child
    // talks to it; a plain blocking wait would leave its requests unanswered. The 90 second limit
    // ends the loop if the push never arrives, and the assertion after the kill then reports it.
    while (cloud.sync().changes(FakeCloud::kCompanyId).size() < rows && clock.elapsed() < 90'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    child.kill();  // SIGKILL
    ASSERT_TRUE(child.waitForFinished());
    ASSERT_EQ(cloud.sync().changes(FakeCloud::kCompanyId).size(), rows) << "the child's push never reached the cloud";
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    cloud.sync().delayAnswers(std::chrono::milliseconds(0));
    // Opening the same file again stands for the restart. The receiver is reopened as well,
    // because closeAllActiveConnections was called in between.
    database = CoreAppDatabase::open(corePath);
    receiver = CoreAppDatabase::open(file(QStringLiteral("receiver.db")));
    ASSERT_TRUE(sync(database, kDevice).success);
    // Still 8: the order's 2 teas were taken before the kill, and the returning order and product
    // rows must not take them again.
    EXPECT_EQ(stateOf(db(), shelf), eightTeas) << "the cloud's echo took the order's teas again here";
    ASSERT_TRUE(sync(receiver, kOtherDevice).success);
    EXPECT_EQ(stateOf(*receiver->targetDb(), shelf), eightTeas) << "the other till took the order's teas twice";
}

TEST_F(SalesRoundTripTest, ATillKilledInsideAPageEndsAsAfterOneCleanPull) {
    ringUp(QStringLiteral("R-1"), QStringLiteral("8690001"), 2, PaymentType::cash);
    ringUp(QStringLiteral("R-2"), QStringLiteral("8690002"), 500, PaymentType::cash);
    ringUp(QStringLiteral("R-3"), QStringLiteral("8690001"), 1, PaymentType::onAccount, true);
    ASSERT_TRUE(sync(database, kDevice).success);
    ASSERT_TRUE(sync(receiver, kOtherDevice).success);
    // The receiver was never interrupted, so its state serves as the model for the killed
    // database. Both pull as kOtherDevice, which keeps the applied events comparable.
    const QStringList clean = stateOf(*receiver->targetDb());

    const QString killedPath = file(QStringLiteral("killed.db"));
    // Opening and dropping the database creates the file before the child needs it. The line after
    // next reopens the sender, since closing the active connections affects it as well.
    CoreAppDatabase::open(killedPath).reset();
    CoreAppDatabase::closeAllActiveConnections();
    database = CoreAppDatabase::open(file(QStringLiteral("core.db")));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KORVALA_PULL_CHILD_CORE"), killedPath);
    environment.insert(QStringLiteral("KORVALA_PULL_CHILD_BASE"), syncBase());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=PullKilledChild.*")});
    ASSERT_TRUE(child.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    // Both halves of the loop are needed: processEvents lets the fake cloud answer the child, and
    // the 10 ms wait lets QProcess notice that the child has ended. After 30 seconds the loop
    // gives up and the assertion below fails.
    while (child.state() != QProcess::NotRunning && clock.elapsed() < 30'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        child.waitForFinished(10);
    }
    ASSERT_EQ(child.state(), QProcess::NotRunning);
    // A death by signal is reported as CrashExit, while a child that got through the page and
    // merely failed its test would exit normally.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    auto killed = CoreAppDatabase::open(killedPath);
    // No sale may survive from the interrupted page. A partly kept page would let the next pass
    // either skip goods or count them twice.
    EXPECT_EQ(killed->targetDb()->queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales")), 0);
    ASSERT_TRUE(sync(killed, kOtherDevice).success);
    // The comparison uses the full kStateQueries, so applied events and cursor must match as well
    // as stock, sales and balances.
    EXPECT_EQ(stateOf(*killed->targetDb()), clean);
}

}  // namespace
}  // namespace korvala::testing
