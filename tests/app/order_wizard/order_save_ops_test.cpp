/*
 * Checks what saving an order through the orders list leaves behind: the list's rows, stock,
 * ledger, audit records and print jobs. Drafts built by line() and draft() go through create(),
 * which saves them as new cash orders, and the tests read the results back through the container
 * or straight from the database. The parameterised tests run on the legacy and the core backend
 * and begin with 10 of tea A and 25 of B, so an expected stock figure depends on the saves made
 * earlier in the same test. Two plain tests cover the label's payment text and the text of an
 * order item, which need no shop.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

#include "app/infrastructure/database/gate_support.h"
#include "domain/repositories/i_audit_repository.h"
#include "domain/repositories/i_settings_repository.h"
#include "domain/services/order_lifecycle_service.h"
#include "order_save_fixture.h"
#include "presentation/controllers/orders_notification_helpers.h"
#include "providers/customer_repository_providers.h"
#include "providers/order_repository_providers.h"
#include "providers/print_documents_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/settings_repository_providers.h"
#include "support/list_container_products.h"

namespace korvala::testing {
namespace {

using Ops = OrdersControllerOrderOps;

// Orders of tea A and the weighed B for customer c1, saved through the orders list.
class OrderSaveOpsTest : public OrderSaveTest {
protected:
    // The line total is derived: two of tea A at 42.50 give a total_price of 85.00. The order's
    // own total goes to create() separately, so the caller has to work it out to match the lines.
    static Json line(const ProductEntity& product, double quantity) {
        return Json{{"product_id", toStd(product.id)}, {"product_name", toStd(product.name)}, {"quantity", quantity},
                    {"unit_price", product.price}, {"total_price", quantity * product.price}};
    }
    // The caller picks the id, so two drafts with the same id stand for one confirm that arrives
    // twice.
    static OrderEntity draft(const QString& id, std::vector<Json> items) {
        OrderEntity order;
        order.id = id;
        order.customerId = QStringLiteral("c1");
        order.customerName = QStringLiteral("Ayşe Çelik");
        order.orderDate = Timestamp::fromLocal(2025, 4, 2, 9, 0, 0);
        order.items = std::move(items);
        return order;
    }
    // No existing order and a false revision flag select the path of a new order. The same amount
    // fills both money arguments, so the order is saved as fully paid.
    OrderEntity create(const OrderEntity& order, MoneyCents total) {
        return runTask(ops().recordOrderPayment(QStringLiteral("c1"), std::nullopt, false, order, std::nullopt, total, total,
                                                QStringLiteral("cash")));
    }
    std::vector<SaleItemInput> stockLines(const std::vector<Json>& items) {
        return OrderLifecycleService::toSaleItemInputs(items);
    }
    // The refusal's text, or empty when the check passed.
    QString refusalOf(const std::function<void()>& check) {
        // Only an AppError is turned into text. An exception of another type passes through and
        // fails the test, so it cannot be taken for a stock refusal.
        try {
            check();
            return {};
        } catch (const AppError& error) {
            return error.message();
        }
    }
    Settings shopSettings() { return container().read(settingsRepositoryProvider)->getSettings(); }
};

TEST_P(OrderSaveOpsTest, TheSavedOrderTakesItsPlaceInTheList) {
    seedOrders(2);
    const auto list = controller();
    runTask(list->refresh(false));
    ASSERT_EQ(ids(*list), (std::vector<QString>{"o-0001", "o-0000"}));

    const OrderEntity first = create(draft(QStringLiteral("ord-a"), {line(productA(), 2)}), MoneyCents(8500));
    EXPECT_FALSE(first.orderNumber.isEmpty());
    EXPECT_EQ(ids(*list), (std::vector<QString>{"ord-a", "o-0001", "o-0000"}));
    // The same confirm saved again: listed once, stock and ledger written once.
    const OrderEntity again = create(draft(QStringLiteral("ord-a"), {line(productA(), 2)}), MoneyCents(8500));
    EXPECT_EQ(again.orderNumber, first.orderNumber);
    EXPECT_EQ(ids(*list), (std::vector<QString>{"ord-a", "o-0001", "o-0000"}));
    // 10 at the start less one sale of 2 gives 8; moving the stock again for the repeated save
    // would have left 6.
    EXPECT_DOUBLE_EQ(stockOf(productA().id), 8);
    EXPECT_EQ(ledgerRows(QStringLiteral("ord-a"), QStringLiteral("sale")), 1);

    // A revision keeps its place; one not among the rows goes first.
    const OrderEntity older = *container().read(orderRepositoryProvider)->findById(QStringLiteral("o-0000"));
    // The save takes both the order as it was and its new content, so the stored state is kept
    // unchanged beside the edited copy.
    OrderEntity revised = older;
    revised.notes = QStringLiteral("kapıya bırakılsın");
    runTask(ops().recordOrderPayment(QString(), older, true, revised, std::nullopt, MoneyCents(10000), MoneyCents(10000),
                                     QStringLiteral("cash")));
    EXPECT_EQ(ids(*list), (std::vector<QString>{"ord-a", "o-0001", "o-0000"}));
    // Index 2 is the place of o-0000 in the list just checked. The new note there shows that the
    // row's content was replaced as well as its position kept.
    EXPECT_EQ(list->requiredOrders().items()[2].notes, QStringLiteral("kapıya bırakılsın"));
    // Emptying the rows does not touch the stored orders, so the next save meets an order that
    // exists but is not listed. Afterwards o-0000 is the single row, since the save adds its own
    // order and does not reload the others.
    list->setOrdersData({});
    runTask(ops().recordOrderPayment(QString(), older, true, revised, std::nullopt, MoneyCents(10000), MoneyCents(10000),
                                     QStringLiteral("cash")));
    EXPECT_EQ(ids(*list), std::vector<QString>{"o-0000"});

    // A revision flag without the order to revise creates one.
    runTask(ops().recordOrderPayment(QStringLiteral("c1"), std::nullopt, true, draft(QStringLiteral("ord-b"), {line(productA(), 1)}),
                                     std::nullopt, MoneyCents(4250), MoneyCents(4250), QStringLiteral("cash")));
    EXPECT_EQ(ids(*list), (std::vector<QString>{"ord-b", "o-0000"}));
    // 8 left after ord-a less 1 for ord-b gives 7; the two revisions of o-0000 took nothing from
    // tea A.
    EXPECT_DOUBLE_EQ(stockOf(productA().id), 7);

    const auto created = audits(QStringLiteral("order_created"));
    ASSERT_FALSE(created.empty());
    // ord-a was created before ord-b, yet its record is expected at the back, because audits() is
    // read newest first. The amount has a decimal comma here: 8500 kuruş becomes ₺85,00.
    EXPECT_EQ(created.back().newValue, QStringLiteral("Tutar: ₺85,00, Müşteri: Ayşe Çelik"));
    EXPECT_EQ(created.back().notes, QStringLiteral("Yeni sipariş oluşturuldu: ord-a"));
    // One record for each of the two revisions of o-0000. The repeated save of ord-a does not
    // count as an update.
    ASSERT_EQ(audits(QStringLiteral("order_updated")).size(), 2u);
    EXPECT_EQ(audits(QStringLiteral("order_updated")).front().notes, QStringLiteral("Sipariş güncellendi: o-0000"));
}

TEST_P(OrderSaveOpsTest, DuringTheCutOverNothingIsWritten) {
    const auto list = controller();
    runTask(list->refresh(false));
    const std::vector<QString> before = ids(*list);
    DatabaseManager::setGlobalCutoffMaintenanceLock(makeLock(CutoffMaintenancePhase::locked));
    EXPECT_THROW(create(draft(QStringLiteral("ord-lock"), {line(productA(), 1)}), MoneyCents(4250)),
                 CutoffMaintenanceActiveException);
    // The lock is global to the process and would block whatever runs next. EXPECT_THROW records a
    // missing or different exception and carries on, so this line is reached in those cases too.
    DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
    EXPECT_EQ(ids(*list), before);
    EXPECT_FALSE(container().read(orderRepositoryProvider)->exists(QStringLiteral("ord-lock")));
    EXPECT_DOUBLE_EQ(stockOf(productA().id), 10);
}

// Without a stored order the whole quantity of a line is compared with the stock; with one, only
// the part that goes beyond the stored quantity.
TEST_P(OrderSaveOpsTest, StockIsCheckedLineByLineAndARevisionOnlyForWhatItAdds) {
    // Exactly what is in stock passes; one more is refused by name.
    EXPECT_EQ(refusalOf([&] { ops().verifyStockAvailability(stockLines({line(productA(), 10)}), std::nullopt); }), QString());
    EXPECT_THAT(refusalOf([&] { ops().verifyStockAvailability(stockLines({line(productA(), 11)}), std::nullopt); }).toStdString(),
                ::testing::StartsWith("Yetersiz stok: \"Paket Çay A\" için mevcut stok: "));

    // 10 at 42.50 plus 1.5 at 300.00 make 875.00. Taking all ten leaves tea A at 0, so when a
    // later check passes for A, it is because the stored quantity was counted.
    const OrderEntity stored = create(draft(QStringLiteral("ord-r"), {line(productA(), 10), line(productB(), 1.5)}),
                                      MoneyCents(87500));
    ASSERT_DOUBLE_EQ(stockOf(productA().id), 0);
    // Lowering every line passes with nothing left in stock.
    EXPECT_EQ(refusalOf([&] { ops().verifyStockAvailability(stockLines({line(productA(), 4), line(productB(), 1)}), stored); }),
              QString());
    // 1.5 kg raised to 2 kg asks for 0.5 kg: 0.4 left refuses it, 0.5 left passes.
    ProductEntity b = *container().read(productRepositoryProvider)->findById(productB().id);
    // The product was read after the save, so writing the whole entity back does not bring back
    // older values.
    b.quantity = 0.4;
    container().read(productRepositoryProvider)->update(b);
    EXPECT_THAT(refusalOf([&] { ops().verifyStockAvailability(stockLines({line(productA(), 10), line(productB(), 2)}), stored); }).toStdString(),
                ::testing::AllOf(::testing::HasSubstr("\"Fındık B\" için mevcut ek stok"),
                                 ::testing::EndsWith("ek talep edilen: 0.500")));
    // The extra 0.5 kg now equals what is left, which is the boundary: equal passes.
    b.quantity = 0.5;
    container().read(productRepositoryProvider)->update(b);
    EXPECT_EQ(refusalOf([&] { ops().verifyStockAvailability(stockLines({line(productA(), 10), line(productB(), 2)}), stored); }),
              QString());
}

// The stock check's read is the only read of the products' rows: the move starts from it, and a
// product on two lines moves on from where its first line left it.
TEST_P(OrderSaveOpsTest, ASaveReadsEachProductOnceAndMovesItFromThatRead) {
    // The core backend has its products in a database of its own, so the trace must sit on that
    // connection to see them being read.
    SqliteConnection& target = isCore() ? *core_->targetDb() : db();
    std::vector<std::string> statements;
    // SQLite calls this when a statement starts to run. A C callback cannot capture, so the vector
    // travels as the context pointer.
    sqlite3_trace_v2(
        target.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) {
            // The text belongs to the prepared statement and ends with it, hence the copy. Bound
            // values still appear as placeholders, so the searches below rely on the fixed parts
            // of the SQL.
            static_cast<std::vector<std::string>*>(context)->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
            return 0;
        },
        &statements);
    // Five of tea A over two lines and 1.5 of B: 212.50 + 450.00 = 662.50.
    const MoneyCents total = MoneyCents::fromLira(productA().price * 5 + productB().price * 1.5);
    create(draft(QStringLiteral("ord-once"), {line(productA(), 2), line(productB(), 1.5), line(productA(), 3)}), total);
    // Tracing stops before stockOf() runs queries of its own, which could add to the count, and
    // before the vector it writes to goes out of scope.
    sqlite3_trace_v2(target.handle(), 0, nullptr, nullptr);
    // Both ways of reading whole product rows count. A single match for three lines of two
    // products means that one statement fetched them together.
    const auto rowReads = std::count_if(statements.begin(), statements.end(), [](const std::string& sql) {
        return sql.find("SELECT p.*") != std::string::npos || sql.find("SELECT * FROM products") != std::string::npos;
    });
    EXPECT_EQ(rowReads, 1);
    EXPECT_DOUBLE_EQ(stockOf(productA().id), 5);
    EXPECT_DOUBLE_EQ(stockOf(productB().id), 23.5);
    // The movements and queued events below are checked for the core backend alone.
    if (!isCore()) return;
    QStringList moves;
    for (const SqliteRow& row : target.query(
             QStringLiteral("SELECT previous_stock, new_stock FROM stock_movements WHERE product_id = ? ORDER BY rowid"),
             {productA().id})) {
        // A missing value would show as -1, which does not occur in the expected moves.
        moves << QStringLiteral("%1>%2").arg(row.realOr(QStringLiteral("previous_stock"), -1))
                     .arg(row.realOr(QStringLiteral("new_stock"), -1));
    }
    // The second move starts at 8, where the first one ended. Had both started from the row as it
    // was read, the list would be 10>8 and 10>7.
    EXPECT_EQ(moves, (QStringList{QStringLiteral("10>8"), QStringLiteral("8>5")}));
    // The product's queued change carries the stock the save left.
    const auto queued = target.queryOne(
        QStringLiteral("SELECT payload_json FROM sync_events WHERE entity_type = 'product' AND entity_id = ? "
                       "ORDER BY rowid DESC LIMIT 1"),
        {productA().id});
    // The query takes the newest event, so one queued earlier for the same product cannot stand in
    // for the final stock of 5.
    ASSERT_TRUE(queued.has_value());
    EXPECT_DOUBLE_EQ(Json::parse(queued->textOr(QStringLiteral("payload_json")).toStdString()).at("stock_quantity").get<double>(), 5);
}

TEST(OrderLabelStatus, ThePaymentLineOfTheLabel) {
    struct Case {
        QString method;
        std::int64_t paid, total, debtShare;
        QString text;
    };
    // Amounts are in kuruş. One kuruş short still counts as paid (9999 of 10000), two short does
    // not (9998). For vadeli with a debt share of 0 the text shows the open rest: 10000 - 4000 =
    // 6000, written as 60.00. With debt, a payment of 1 kuruş is still not a part payment.
    const Case cases[] = {
        {"karma", 7000, 10000, 3000, "Kısmi Ödeme (Borç: ₺30.00)"},
        {"karma", 10000, 10000, 0, "Ödendi"},
        {"karma", 9999, 10000, 0, "Ödendi"},
        {"debt", 0, 10000, 0, "Vadeli"},
        {"debt", 1, 10000, 0, "Vadeli"},
        {"vadeli", 4000, 10000, 0, "Kısmi Ödeme (Borç: ₺60.00)"},
        {"cash", 9998, 10000, 0, "Kısmi Ödeme"},
        {"card", 10000, 10000, 0, "Ödendi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.method + QLatin1Char(' ') + QString::number(c.paid)).toStdString());
        EXPECT_EQ(Ops::labelPaymentStatus(c.method, MoneyCents(c.paid), MoneyCents(c.total), MoneyCents(c.debtShare)), c.text);
    }
}

TEST(OrderItemLines, OneTextPerItem) {
    struct Case {
        Json item;
        QString text;
    };
    // The cases pin the fallbacks: a name is trimmed, "name" stands in for "product_name", a
    // missing name becomes Ürün and a missing quantity 1. The amount is a given total or else
    // quantity times unit price, 4 x 12.50 = 50,00, and without either it is left out. Thousands
    // are not grouped, as 2469,00 shows.
    const Case cases[] = {
        {Json{{"product_name", "  Simit  "}, {"quantity", 4}, {"unit_price", 12.5}}, "4 x Simit — 50,00 ₺"},
        {Json{{"name", "Kaşar"}, {"quantity", 0.5}, {"total", 187.5}}, "0,5 x Kaşar — 187,50 ₺"},
        {Json{{"product_name", "Poğaça"}, {"quantity", 3}}, "3 x Poğaça"},
        {Json{{"unit_price", 5}}, "1 x Ürün — 5,00 ₺"},
        {Json{{"product_name", "Tepsi Baklava"}, {"quantity", 2}, {"total_price", 2469.0}}, "2 x Tepsi Baklava — 2469,00 ₺"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(OrdersNotificationOps::formatOrderItems({c.item}), QStringList{c.text});
    }
}

TEST_P(OrderSaveOpsTest, TheLabelGoesBeforeTheReceiptAndWhatIsNotQueuedIsTold) {
    const OrderEntity order = create(draft(QStringLiteral("ord-p"), {line(productA(), 2)}), MoneyCents(8500));
    OrderPrintRequest request;
    request.customer = container().read(customerRepositoryProvider)->findById(QStringLiteral("c1"));
    request.order = order;
    request.items = order.items;
    request.note = QStringLiteral("Zil çalışmıyor");
    request.method = QStringLiteral("karma");
    // The split adds up to the order: 35.00 cash + 20.00 card + 30.00 debt = 85.00. Cash and card
    // make the 55.00 paid, and the 30.00 of debt is the figure looked for on the label.
    MixedPaymentResult split;
    split.cashApplied = MoneyCents(3500);
    split.card = MoneyCents(2000);
    split.debt = MoneyCents(3000);
    request.breakdown = split;
    request.paid = MoneyCents(5500);
    request.total = MoneyCents(8500);
    request.previousDebt = MoneyCents(2500);
    request.printLabel = true;
    request.labelCopies = 2;
    request.printReceipt = true;
    request.receiptCopies = 3;
    request.settings = shopSettings();
    EXPECT_EQ(runTask(ops().queueOrderPrints(request)), std::nullopt);
    EXPECT_EQ(queuedJobs(), (QStringList{"orderLabel ×2", "receipt ×3"}));
    EXPECT_NE(queuedPayloads()[0].dump().find("Kısmi Ödeme (Borç: ₺30.00)"), std::string::npos);

    struct Case {
        const char* name;
        bool label, receipt;
        int labelCopies, receiptCopies;
        std::optional<QString> told;
        QStringList queued;
    };
    // Copies from 1 to 20 are accepted, so 21 is the first number refused above the range. The
    // refusal comes back as text and is not thrown, and a refused label does not hold back the
    // receipt.
    const QString refused = QStringLiteral("Kopya sayısı 1 ile 20 arasında olmalıdır.");
    const Case cases[] = {
        {"both off", false, false, 1, 1, std::nullopt, {}},
        {"a refused receipt", false, true, 1, 21, refused, {}},
        {"a refused label, the receipt still queued", true, true, 21, 1, refused, {"receipt ×1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Jobs pile up over the rounds, so the ones queued after this count are those of the
        // current case.
        const qsizetype before = queuedJobs().size();
        OrderPrintRequest asked = request;
        asked.printLabel = c.label;
        asked.printReceipt = c.receipt;
        asked.labelCopies = c.labelCopies;
        asked.receiptCopies = c.receiptCopies;
        EXPECT_EQ(runTask(ops().queueOrderPrints(asked)), c.told);
        EXPECT_EQ(queuedJobs().mid(before), c.queued);
    }
    // Settings that cannot be read: nothing is queued, and that is told.
    OrdersController::Services unread;
    // A null repository stands for settings that cannot be read, while printing still works. The
    // request's own settings are reset as well, or they could be used in its place.
    unread.settings = [] { return std::shared_ptr<ISettingsRepository>(); };
    unread.printing = [this] { return container().read(printingApplicationServiceProvider); };
    OrderPrintRequest withoutSettings = request;
    withoutSettings.settings.reset();
    const qsizetype before = queuedJobs().size();
    EXPECT_EQ(runTask(Ops(std::make_shared<OrdersController>(unread)).queueOrderPrints(withoutSettings)),
              QStringLiteral("Ayarlar okunamadı."));
    EXPECT_EQ(queuedJobs().size(), before);
    // Every queued job reaches its printer.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !labels_.allReceived().isEmpty() && !receipts_.allReceived().isEmpty(); }, 60'000));
}

// Each TEST_P above runs once per backend, while the two plain TESTs run once in all.
INSTANTIATE_TEST_SUITE_P(Backends, OrderSaveOpsTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
