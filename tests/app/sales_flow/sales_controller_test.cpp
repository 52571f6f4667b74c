/*
 * Runs sales through the sales controller in a provider container and checks what reaches the
 * database, the audit trail, the sync counter and the provider cache. The first fixture writes to
 * the legacy engine and can bind a core sale recorder beside it, while the second uses the core
 * engine throughout. Tests choose the wiring by changing extraOverrides_ and then dropping
 * container_, so the next container() call builds a graph with the new overrides. Work that
 * follows a commit is queued, which is why many checks come after settle(). Refused operations are
 * tested by their exact Turkish message and by rows that stay as they were.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <set>

#include "support/lira.h"
#include "app/domain/services/legacy_service_fixture.h"
#include "app/sales_flow/sales_flow_products.h"
#include "core_next/infrastructure/sales/core_sale_recorder.h"
#include "domain/hardware/hardware_status.h"
#include "domain/repositories/product_entity.h"
#include "domain/services/service_exceptions.h"
#include "infrastructure/services/terminal_payment_journal.h"
#include "providers/hardware_providers.h"
#include "providers/product_providers.h"
#include "support/run_task.h"
#include "infrastructure/migration/cutoff_maintenance_active_exception.h"
#include "infrastructure/repositories/sqlite_sale_repository.h"
#include "providers/customer_providers.h"
#include "providers/core_next_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sale_repository_providers.h"
#include "sales_flow_fixture.h"

namespace korvala::testing {
namespace {

// Hears which providers the container disposes: an invalidation by name shows up here.
class DisposalLog final : public ProviderObserver {
public:
    // Names go into a set, so a provider disposed twice counts once and order is lost; tests can
    // ask whether something was refreshed, not how often.
    void didDisposeProvider(const ProviderBase& provider) override { names.insert(provider.name()); }
    std::set<QString> names;
};

// The real repository whose list reload can be made to fail after the write went through.
class FlakyListRepository final : public ForwardingSaleRepository {
public:
    using ForwardingSaleRepository::ForwardingSaleRepository;
    // Throws before inner_ is touched, so a sale or return can commit while the list read that
    // follows it fails.
    std::vector<SaleEntity> findAll() override {
        if (isListBroken) throw StateError(QStringLiteral("disk I/O error"));
        return inner_.findAll();
    }
    // Starts false so that a test can load the list once successfully; turning it on later leaves
    // an earlier value for the controller to fall back on.
    bool isListBroken = false;
};

// Seeds two products and one customer in the legacy database, which gives the tests known prices
// and a stock of 100 to calculate from.
class SalesControllerTest : public SalesFlowTest {
protected:
    void SetUp() override {
        SalesFlowTest::SetUp();
        addProduct(QStringLiteral("TEA"), QStringLiteral("Çay"), 12.5, 100);
        addProduct(QStringLiteral("COF"), QStringLiteral("Kahve"), 30.0, 100);
        addCustomer(QStringLiteral("C1"), QStringLiteral("Şule Çelik"));
    }

    // The quantity is derived from the total at 12.5 a piece: the default 25 gives 2 pieces and
    // 37.5 gives 3. Pass a multiple of 12.5 to keep whole pieces. The sale is paid in full unless
    // the caller lowers paidAmount afterwards.
    static TestSale cashSale(const QString& key, double total = 25.0) {
        TestSale input;
        input.idempotencyKey = key;
        input.items = {cartLine(QStringLiteral("TEA"), total / 12.5, 12.5)};
        input.paymentMethod = QStringLiteral("cash");
        input.paidAmount = tl(total);
        return input;
    }
    // Counts the legacy database only, so an unchanged number after a successful sale shows that
    // the other engine took it.
    std::int64_t legacySales() { return countOf(QStringLiteral("SELECT COUNT(*) FROM sales")); }

    // The customer and product screens' providers, built as their pages would build them.
    void buildCustomerScreens(const QString& customerId) {
        // Reading a provider builds it, and just a built provider can be disposed. Without these
        // reads its absence from the disposal log would prove nothing.
        container().read(customersControllerProvider.notifier);
        container().read(productsControllerProvider.notifier);
        container().read(customerLookupMapProvider);
        history();
        // With no customer there is no per-customer provider to build, and this early return also
        // skips settle(), so such a caller settles for itself.
        if (customerId.isEmpty()) return;
        container().read(customerTransactionsProvider.of(customerId));
        container().read(customerBalanceDetailsProvider.of(customerId));
        settle();
    }

    // Only the sale recorder of the start-up routing, over a fresh core file: the repositories stay legacy.
    void bindCoreExecutorsOnly() {
        // The counter goes up before it is used, giving executor-1.db, executor-2.db and so on.
        // Each call therefore starts with an empty sales table, and counts do not carry over from
        // an earlier binding.
        core_ = CoreAppDatabase::open(file(QStringLiteral("executor-%1.db").arg(++executorFiles_)));
        // Drops overrides a test added before, so a test that needs more of its own has to add
        // them after this call.
        extraOverrides_.clear();
        for (const ProviderOverride& item : DualDatabaseRoutingCoordinator::createRepositoryOverrides(core_, true)) {
            // Compares addresses, that is the identity of the provider object, and keeps the
            // recorder's override alone. Letting the repository overrides through would move reads
            // to the core file as well.
            if (&item.provider() == &coreNextSaleRecorderProvider) {
                extraOverrides_.push_back(item);
            }
        }
        // Has to run while core_ still points at the new file. The 1250 kuruş match the 12.5 of
        // the legacy product, so the same cart is valid on both engines.
        addCoreProduct(QStringLiteral("TEA"), QStringLiteral("Çay"), 1250);
        // A container built earlier would keep the old recorder, so it is dropped here and rebuilt
        // on next use.
        container_.reset();
        // Moves the pointer out of core_ and leaves that null, while executorDatabase_ keeps the
        // database open for executorSales().
        executorDatabase_ = std::exchange(core_, nullptr);  // no core repositories
    }
    // Needs an earlier bindCoreExecutorsOnly(), since executorDatabase_ is null until then. A
    // query without a result counts as 0.
    std::int64_t executorSales() {
        return executorDatabase_->targetDb()->queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales")).value_or(0);
    }

    std::shared_ptr<CoreAppDatabase> executorDatabase_;
    int executorFiles_ = 0;
};

// Follows one sale for a known customer from commit to refresh. The observer is attached before
// the screens are built, and the first check on it comes before settle(), which proves that the
// invalidation waits for the event loop instead of running inside the sale.
TEST_F(SalesControllerTest, ASaleIsRecordedAuditedRefreshedAndSynced) {
    auto log = std::make_shared<DisposalLog>();
    container().addObserver(log);
    buildCustomerScreens(QStringLiteral("C1"));
    history();
    TestSale input = cashSale(QStringLiteral("key-1"));
    input.customerId = QStringLiteral("C1");
    const SaleEntity sale = sell(input);
    EXPECT_FALSE(log->names.contains(QStringLiteral("customersControllerProvider"))) << "refreshed before the commit's notice";
    settle();

    EXPECT_EQ(sale.createdBy, QStringLiteral("Ayşe Kasa"));
    EXPECT_TRUE(sales().state().isLoading());  // read again only when asked
    ASSERT_TRUE(sales().list().value());
    EXPECT_EQ(sales().list().value()->size(), 1u);
    EXPECT_FALSE(sales().isCreatingSale());
    EXPECT_EQ(syncRequests_, 1);
    // Filters by event type because the same table also takes other kinds of events, such as
    // recorded payments.
    const auto audit = db().queryOne(QStringLiteral("SELECT entity_id, new_value FROM audit_events WHERE event_type = 'sale_created'"));
    ASSERT_TRUE(audit);
    EXPECT_EQ(audit->textOr(QStringLiteral("entity_id")), sale.id);
    EXPECT_EQ(audit->textOr(QStringLiteral("new_value")), QStringLiteral("Miktar: ₺25,00, Yöntem: cash"));
    // The catalogue is not among them: a sale changes the sold lines' stock only.
    const std::set<QString> expected{QStringLiteral("customersControllerProvider"),
                                     QStringLiteral("customerTransactionsProvider(C1)"),
                                     QStringLiteral("customerBalanceDetailsProvider(C1)"),
                                     QStringLiteral("salesHistoryControllerProvider")};
    // Entries ending in ".state" are left out, so the comparison is about the providers
    // themselves.
    std::set<QString> refreshed;
    for (const QString& name : log->names) {
        if (!name.endsWith(QStringLiteral(".state"))) refreshed.insert(name);
    }
    // Compares for equality, not inclusion, so one refresh too many fails as well. The product and
    // lookup providers were built beforehand, which makes their absence here meaningful.
    EXPECT_EQ(refreshed, expected);  // the lookup map stays: a sale changes no customer's record
    EXPECT_EQ(history().state().value()->front().id, sale.id);

    // The same key again replays the sale already recorded.
    EXPECT_EQ(sell(input).id, sale.id);
    EXPECT_EQ(legacySales(), 1);
}

// Proves the in-place update from two sides: the notifier is still the same object, and no
// catalogue query ran while the sale and its follow-up work were traced.
TEST_F(SalesControllerTest, ASaleUpdatesTheListedStockInPlaceWithoutReadingTheCatalogueAgain) {
    // Held so that its address can be compared after the sale; a rebuilt provider would hand out
    // another notifier.
    const auto listed = container().read(salesProductsControllerProvider.notifier);
    settle();
    // Returns -1 both when the list is not loaded and when the product is missing, a value that
    // cannot be mistaken for the expected 98 or 100.
    const auto stockOf = [&](const QString& id) {
        const auto& items = container().read(salesProductsControllerProvider.notifier)->state().value();
        if (!items) return -1.0;
        for (const ProductEntity& product : *items) {
            if (product.id == id) return product.quantity;
        }
        return -1.0;
    };
    ASSERT_EQ(stockOf(QStringLiteral("TEA")), 100);
    // Every statement the sale and what follows it run, to see no catalogue page or category read.
    std::vector<std::string> statements;
    // SQLite calls this as each statement starts. The lambda captures nothing because a C function
    // pointer is required, so the vector travels as the context pointer. sqlite3_sql returns the
    // text with its placeholders unexpanded, which is what the search for "LIMIT ? OFFSET ?"
    // relies on.
    sqlite3_trace_v2(
        db().handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) {
            static_cast<std::vector<std::string>*>(context)->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
            return 0;
        },
        &statements);
    sell(cashSale(QStringLiteral("in-place")));
    settle();
    // Switched off after settle(), so that queued work is traced too, and before the vector goes
    // out of scope, because the callback writes through a raw pointer to it.
    sqlite3_trace_v2(db().handle(), 0, nullptr, nullptr);
    int listReads = 0;
    for (const std::string& sql : statements) {
        if (sql.find("LIMIT ? OFFSET ?") != std::string::npos || sql.find("DISTINCT category") != std::string::npos) {
            ++listReads;
        }
    }
    // Guards against an empty result: if the trace had caught nothing, zero list reads would pass
    // without proving anything.
    ASSERT_FALSE(statements.empty());
    EXPECT_EQ(container().read(salesProductsControllerProvider.notifier), listed);  // not rebuilt
    // The sale holds 25 / 12.5 = 2 pieces, so 100 becomes 98 while the unsold product keeps its
    // 100.
    EXPECT_EQ(stockOf(QStringLiteral("TEA")), 98);
    EXPECT_EQ(stockOf(QStringLiteral("COF")), 100);
    EXPECT_EQ(listReads, 0);
}

// The signed-in user lives in the fixture, not in the container, so it stays absent when the
// container is rebuilt for the second engine. Both engines must refuse with the same text.
TEST_F(SalesControllerTest, NobodySignedInRecordsNothingOnEitherEngine) {
    user_.reset();
    const QString refused = QStringLiteral("Oturum açmış kullanıcı bulunamadı; işlem yapılamaz.");
    EXPECT_EQ(errorText<StateError>([&] { sell(cashSale(QStringLiteral("k"))); }), refused);
    bindCoreExecutorsOnly();
    EXPECT_EQ(errorText<StateError>([&] { sell(cashSale(QStringLiteral("k"))); }), refused);
    EXPECT_EQ(legacySales(), 0);
    EXPECT_EQ(syncRequests_, 0);
    EXPECT_TRUE(sales().state().hasError());
}

// Runs the truth table of the two conditions: either one alone leaves the sale on the legacy
// engine, and both together move it to the core.
TEST_F(SalesControllerTest, TheEngineIsCoreOnlyWithTheFlagAndABoundExecutor) {
    struct Case {
        bool isFlagOn;
        bool isExecutorBound;
        bool isCore;
    };
    const std::vector<Case> cases{{true, false, false}, {false, true, false}, {false, false, false}, {true, true, true}};
    int caseNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "flag " << c.isFlagOn << ", executor " << c.isExecutorBound);
        // Removes the executor bound by the case before; otherwise a case without an executor
        // would still have one.
        extraOverrides_.clear();
        if (c.isExecutorBound) bindCoreExecutorsOnly();
        container_.reset();
        container().read(coreNextSalesEngineEnabledProvider.notifier)->set(c.isFlagOn);
        // The legacy database is shared by all the cases and keeps growing, so the check uses the
        // difference and not the total.
        const std::int64_t legacyBefore = legacySales();
        // Each case needs its own key. A repeated one would replay an earlier sale and add no row,
        // which would look like a sale gone to the other engine.
        sell(cashSale(QStringLiteral("engine-") + QString::number(++caseNumber)));
        EXPECT_EQ(legacySales() - legacyBefore, c.isCore ? 0 : 1);
        if (c.isCore) {
            // An absolute count works here because the binding opened a fresh file for this case.
            EXPECT_EQ(executorSales(), 1);
        }
    }
}

// 375 g at 12,34 ₺/kg charges 4,63 at the counter: both engines take that total in cash. Above
// it, the legacy engine refuses and the core engine takes no more than the total.
TEST_F(SalesControllerTest, AWeighedLineIsPaidToItsKurusTotalAndNoMoreOnEitherEngine) {
    // 0.375 kg at 12.34 is 4.6275, which rounds to 4.63. The amount paid is a parameter, so the
    // same line can be offered the exact total or more.
    auto weighedSale = [](const QString& key, double paid) {
        TestSale input;
        input.idempotencyKey = key;
        input.items = {cartLine(QStringLiteral("NUT"), 0.375, 12.34, true)};
        input.paymentMethod = QStringLiteral("cash");
        input.paidAmount = tl(paid);
        return input;
    };
    addProduct(QStringLiteral("NUT"), QStringLiteral("Fındık"), 12.34, 100);
    // The product is inserted first and then turned into one sold by weight, in kilograms.
    db().execute(QStringLiteral("UPDATE products SET sale_type = 'weighed', unit = 'kg' WHERE id = 'NUT'"));
    // Legacy goes first because binding the core recorder changes the wiring for the rest of the
    // test.
    for (const bool isCore : {false, true}) {
        SCOPED_TRACE(isCore ? "core" : "legacy");
        if (isCore) {
            bindCoreExecutorsOnly();
            // The same product for the core file, with its price in kuruş: 1234 stands for the
            // 12.34 used above.
            executorDatabase_->targetDb()->execute(
                QStringLiteral("INSERT INTO products (id, barcode, name, price_cents, vat_rate, unit, sale_type, "
                               "stock_quantity, track_stock, is_deleted, updated_at) "
                               "VALUES ('NUT', 'NUT', 'Fındık', 1234, 1, 'kg', 'weighed', 100, 1, 0, 0)"));
        }
        const QString prefix = isCore ? QStringLiteral("core-") : QStringLiteral("legacy-");
        const SaleEntity sale = sell(weighedSale(prefix + QStringLiteral("exact"), 4.63));
        EXPECT_EQ(sale.totalAmount, 4.63);
        EXPECT_EQ(sale.paidAmount, 4.63);
        // Each engine is counted in its own database, and each must hold just the exact-payment
        // sale at this point.
        EXPECT_EQ(isCore ? executorSales() : legacySales(), 1);
        // The counter hands over whole kuruş: one kuruş over is the least overpayment.
        for (const double over : {4.64, 10.0}) {
            SCOPED_TRACE(over);
            // The amount becomes part of the key, so 4.64 and 10 are separate sales and neither
            // replays the exact one.
            const TestSale overpaid = weighedSale(prefix + QString::number(over), over);
            if (!isCore) {
                EXPECT_EQ(errorText<NamedArgumentError>([&] { sell(overpaid); }),
                          QStringLiteral("Ödenen tutar sıfır ile satış toplamı arasında olmalıdır."));
                // The legacy engine has refused by now, so there is no recorded sale whose paid
                // amount could be compared.
                continue;
            }
            const SaleEntity capped = sell(overpaid);
            EXPECT_EQ(capped.paidAmount, 4.63);
        }
        // Holds after both passes: in the first, the refused overpayments left no row; in the
        // second, the core sales went to the other file.
        EXPECT_EQ(legacySales(), 1);
    }
}

// Provokes a second sale from inside the first by selling from a state listener, which makes the
// overlap certain without threads.
TEST_F(SalesControllerTest, OneSaleAtATime) {
    sales().list();
    QString second;
    auto subscription = sales().addListener(
        [&](const SalesListValue& value) {
            // The empty check lets the first loading notice alone start the nested sale. Later
            // notices find the message filled in and do nothing.
            if (value.isLoading() && second.isEmpty()) {
                second = errorText<StateError>([&] { sell(cashSale(QStringLiteral("second"))); });
            }
        },
        false);
    const SaleEntity first = sell(cashSale(QStringLiteral("first")));
    // Cancelled before the following sales, so that their loading notices no longer reach the
    // listener.
    subscription.cancel();
    EXPECT_EQ(second, QStringLiteral("Satış işlemi zaten devam ediyor."));
    EXPECT_EQ(legacySales(), 1);
    EXPECT_EQ(sales().list().value()->front().id, first.id);
    // Every way out clears the flag, failures too.
    holdMaintenanceLock();
    EXPECT_THROW(sell(cashSale(QStringLiteral("locked"))), CutoffMaintenanceActiveException);
    releaseMaintenanceLock();
    // Succeeds only if the sale stopped by the lock also cleared the busy flag; otherwise it would
    // end with the "already in progress" error.
    EXPECT_NO_THROW(sell(cashSale(QStringLiteral("after"))));
}

// Separates the write from the reload after it. If a failed reload surfaced as a failed sale, the
// cashier might charge again, so sell() has to return normally and the error has to stay in the
// list state.
TEST_F(SalesControllerTest, AWriteWhoseReloadFailsIsStillDone) {
    SqliteSaleRepository real(gateway());
    auto repository = std::make_shared<FlakyListRepository>(real);
    extraOverrides_.push_back(saleRepositoryProvider.overrideWithValue(repository));
    // The override takes effect only in a container built after it was added.
    container_.reset();
    flow().addToCart(piece(QStringLiteral("TEA"), 12.5));
    flow().setSubmitting(true);
    // Read while the payment is being submitted, because the flow clears its key once the checkout
    // completes. The sale then runs under the cart's own key.
    const QString key = flow().state().idempotencyKey;
    // Loads the still empty list before the fault is switched on, which gives the controller an
    // earlier value to keep.
    ASSERT_TRUE(sales().list().value());
    repository->isListBroken = true;

    TestSale input = cashSale(key, 12.5);
    const SaleEntity sale = sell(input);
    flow().setSubmitting(false);
    flow().clearCart();

    EXPECT_EQ(legacySales(), 1);
    EXPECT_EQ(syncRequests_, 1);
    EXPECT_EQ(flow().state().status, SalesFlowStatus::idle);
    const SalesListValue& list = sales().list();
    EXPECT_TRUE(list.hasError());
    EXPECT_EQ(list.errorMessage(), QStringLiteral("disk I/O error"));
    // Size 0 is the value loaded before the sale; a successful reload would have shown 1.
    EXPECT_EQ(list.latest()->size(), 0u);  // the list shown before stays

    // A return on that sale, with the list still failing, is done too and not booked twice.
    const std::optional<SaleEntity> stored = sales().findSaleById(sale.id);
    ASSERT_TRUE(stored);
    SaleItemInput back = saleLine(QStringLiteral("TEA"), 1, 12.5);
    // A return line must name the stored sale line it reverses, and that id exists only after the
    // sale has been written.
    back.saleItemId = jsonString(stored->items.front(), "id");
    EXPECT_NO_THROW(sales().returnItems({QString(), {back}, QStringLiteral("bozuk"), QStringLiteral("cash"), sale.id}));
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM refunds")), 1);
    // One request for the sale and one for the return, so the failing reload suppresses neither.
    EXPECT_EQ(syncRequests_, 2);
}

// Every case must fail with its own message and leave the tables, the paid amounts and the sync
// counter alone, while the controller's state shows the error.
TEST_F(SalesControllerTest, RefusedInputWritesNothing) {
    const SaleEntity sale = sell(cashSale(QStringLiteral("base")));
    TestSale debt = cashSale(QStringLiteral("debt"));
    debt.customerId = QStringLiteral("C1");
    debt.paymentMethod = QStringLiteral("karma");
    // Of 25, 10 is paid now, so 15 stays open. The later case offering 15.02 is therefore too
    // much, and its message quotes 15.00.
    debt.paidAmount = tl(10);
    const SaleEntity open = sell(debt);
    // Inserted directly so that a cancelled sale with money still owed exists without going
    // through a cancellation.
    db().execute(QStringLiteral("INSERT INTO sales (id, total_amount, paid_amount, payment_method, status, created_at, "
                                "updated_at) VALUES ('S-X', 50, 0, 'debt', 'cancelled', '2026-01-01T10:00:00.000', "
                                "'2026-01-01T10:00:00.000')"));
    const QString itemId = jsonString(sales().findSaleById(sale.id)->items.front(), "id");
    SaleItemInput noItemId = saleLine(QStringLiteral("TEA"), 1, 12.5);
    // The two lines differ in the sale item id alone, so the refund method case gets past the
    // check that stops the other one.
    SaleItemInput withItemId = noItemId;
    withItemId.saleItemId = itemId;
    struct Case {
        const char* name;
        std::function<void()> run;
        QString message;
    };
    const std::vector<Case> cases{
        {"payment word", [&] {
             TestSale input = cashSale(QStringLiteral("wire"));
             input.paymentMethod = QStringLiteral("havale");
             sell(input);
         }, QStringLiteral("Geçersiz ödeme yöntemi.")},
        {"return line without its sale item id",
         [&] { sales().returnItems({QString(), {noItemId}, QStringLiteral("r"), QStringLiteral("cash"), sale.id}); },
         QStringLiteral("İade kalemi satış kalemi kimliği içermelidir.")},
        {"refund method",
         [&] { sales().returnItems({QString(), {withItemId}, QStringLiteral("r"), QStringLiteral("kupon"), sale.id}); },
         QStringLiteral("Geçersiz iade yöntemi.")},
        {"later payment of zero",
         [&] { sales().recordPartialPayment({QStringLiteral("cash"), open.id, std::nullopt, tl(0.0)}); },
         QStringLiteral("Ödeme tutarı sıfırdan büyük olmalıdır.")},
        {"above the open amount",
         [&] { sales().recordPartialPayment({QStringLiteral("cash"), open.id, std::nullopt, tl(15.02)}); },
         QStringLiteral("Ödeme tutarı kalan tutarı (15.00) aşamaz.")},
        {"cancelled sale",
         [&] { sales().recordPartialPayment({QStringLiteral("cash"), QStringLiteral("S-X"), std::nullopt, tl(5.0)}); },
         QStringLiteral("İptal edilmiş satışa ödeme eklenemez.")},
    };
    // Joins three row counts and the sum of paid amounts into one text, so a new row and a changed
    // payment both show up in a single comparison. The sum starts at 25 + 10 + 0 = 35.
    const QString everything = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM sales) || '/' || (SELECT COUNT(*) FROM refunds) || '/' || "
        "(SELECT COUNT(*) FROM financial_transactions) || '/' || (SELECT SUM(paid_amount) FROM sales) AS state");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, so a stray write is reported under the case that caused it.
        const QString before = db().queryOne(everything)->textOr(QStringLiteral("state"));
        const int syncsBefore = syncRequests_;
        EXPECT_EQ(errorText<AppError>(c.run), c.message);
        EXPECT_EQ(db().queryOne(everything)->textOr(QStringLiteral("state")), before);
        EXPECT_EQ(syncRequests_, syncsBefore);
        EXPECT_TRUE(sales().state().hasError());
    }
}

// A sale of 25 with 5 paid leaves 20 open, and paying exactly that turns its status to completed.
TEST_F(SalesControllerTest, ALaterPaymentIsRecordedAndAuditedForItsCustomer) {
    TestSale input = cashSale(QStringLiteral("open"));
    input.customerId = QStringLiteral("C1");
    input.paymentMethod = QStringLiteral("karma");
    input.paidAmount = tl(5);
    const SaleEntity sale = sell(input);
    sales().recordPartialPayment({QStringLiteral("cash"), sale.id, std::nullopt, tl(20.0)});
    EXPECT_EQ(sales().findSaleById(sale.id)->status, QStringLiteral("completed"));
    const auto audit = db().queryOne(QStringLiteral("SELECT entity_id, notes FROM audit_events WHERE event_type = 'payment_recorded'"));
    ASSERT_TRUE(audit);
    // The payment's audit row points at the customer, unlike the row for a new sale, which points
    // at the sale.
    EXPECT_EQ(audit->textOr(QStringLiteral("entity_id")), QStringLiteral("C1"));
    EXPECT_EQ(audit->textOr(QStringLiteral("notes")),
              QStringLiteral("Tahsilat/Ödeme Yapıldı: Şule Çelik (Kısmi Ödeme (cash) - Satış ID: ") + sale.id + QLatin1Char(')'));
    EXPECT_EQ(syncRequests_, 2);
}

// Repeats the setup on the core engine and places a recording wrapper in front of the real
// recorder, so tests can see the exact request and actor the controller passes on.
class CoreSalesControllerTest : public SalesControllerTest {
protected:
    void SetUp() override {
        SalesControllerTest::SetUp();
        // Comes before the core product and customer are added and before core_ is copied for the
        // recorder below, since all of these need the core database.
        useCoreEngine();
        addCoreProduct(QStringLiteral("TEA"), QStringLiteral("Çay"), 1250);
        addCoreCustomer(QStringLiteral("C1"), QStringLiteral("Şule Çelik"));
        // The real core recorder, with the returns it was given kept.
        const std::shared_ptr<CoreAppDatabase> database = core_;
        // The factory captures the database by value, which keeps it alive for as long as the
        // override exists. The actor source is read from the container that builds the recorder.
        extraOverrides_.push_back(coreNextSaleRecorderProvider.overrideWith([this, database](Ref& ref) {
            auto real = std::make_shared<CoreSaleRecorder>(database, std::make_shared<const CoreCheckoutUseCase>(database),
                                                           std::make_shared<const CoreRefundUseCase>(database),
                                                           ref.read(actorContextSourceProvider));
            return std::make_shared<KeepingReturns>(real, returns_);
        }));
    }

    // Passes everything on and keeps each return as it arrived.
    class KeepingReturns final : public SaleRecorder {
    public:
        // Keeps a reference to the fixture's vector, so the collected returns stay readable from
        // the test however often the recorder is rebuilt. The vector has to outlive every use of
        // the recorder.
        KeepingReturns(std::shared_ptr<SaleRecorder> real, std::vector<std::pair<SaleReturn, SaleActor>>& kept)
            : real_(std::move(real)), kept_(kept) {}
        RecordedSale record(const SaleCart& cart, const SalePayment& payment, const SaleActor& actor) override {
            return real_->record(cart, payment, actor);
        }
        void returnItems(const SaleReturn& request, const SaleActor& actor) override {
            // Stored before forwarding, so a return that the real recorder refuses is kept as
            // well.
            kept_.emplace_back(request, actor);
            real_->returnItems(request, actor);
        }
        void recordLaterPayment(const LaterPayment& payment, const SaleActor& actor) override {
            real_->recordLaterPayment(payment, actor);
        }
        // Passed through so that the wrapper does not alter how the controller treats later
        // payments.
        bool takesLaterPaymentsOnTheSale() const override { return real_->takesLaterPaymentsOnTheSale(); }

    private:
        const std::shared_ptr<SaleRecorder> real_;
        std::vector<std::pair<SaleReturn, SaleActor>>& kept_;
    };
    std::vector<std::pair<SaleReturn, SaleActor>> returns_;
};

// Sells 37.5 / 12.5 = 3 pieces and returns one piece twice. The blank key and the padded key end
// up different, so the second return is new and not a replay.
TEST_F(CoreSalesControllerTest, AReturnKeyIsTrimmedOrMadeFromTheSale) {
    user_->role = UserRole::manager;  // returns need the refund right
    const SaleEntity sale = sell(cashSale(QStringLiteral("core-1"), 37.5));
    EXPECT_EQ(legacySales(), 0);
    const QString itemId = jsonString(sales().findSaleById(sale.id)->items.front(), "id");
    SaleItemInput line = saleLine(QStringLiteral("TEA"), 1, 12.5);
    line.saleItemId = itemId;
    sales().returnItems({QStringLiteral("  "), {line}, QStringLiteral("bozuk"), QStringLiteral("cash"), sale.id});
    sales().returnItems({QStringLiteral("  iade-7 "), {line}, QStringLiteral("bozuk"), QStringLiteral("cash"), sale.id});
    ASSERT_EQ(returns_.size(), 2u);
    // The pattern has to match the whole key: a prefix, the sale's id and a generated id whose
    // last 12 digits vary.
    EXPECT_THAT(returns_[0].first.idempotencyKey.toStdString(),
                ::testing::MatchesRegex("ref-" + sale.id.toStdString() + "-00000000-0000-4000-8000-[0-9]{12}"));
    EXPECT_EQ(returns_[1].first.idempotencyKey, QStringLiteral("iade-7"));
    EXPECT_EQ(returns_[1].second.name, QStringLiteral("Ayşe Kasa"));
    EXPECT_EQ(returns_[1].second.role, QStringLiteral("manager"));
    // Both returns of one piece reached the stored line, which gives 2 of the 3 sold.
    EXPECT_EQ(sales().findSaleById(sale.id)->items.front().value("refunded_quantity", 0.0), 2.0);
    EXPECT_EQ(syncRequests_, 3);
}

// The core engine refuses a separate payment on an open sale with a message that sends the user to
// the customer page, and the refusal leaves no trace in its tables.
TEST_F(CoreSalesControllerTest, ALaterPaymentIsRefusedOnTheCoreEngine) {
    TestSale input = cashSale(QStringLiteral("core-open"));
    input.customerId = QStringLiteral("C1");
    input.paymentMethod = QStringLiteral("karma");
    input.paidAmount = tl(5);
    // The parts add up to the sale: 5 in cash, 0 by card and 20 as debt make 25.
    input.terminalMetadata = Json{{"payment_breakdown", {{"cash_applied", 5.0}, {"card", 0.0}, {"debt", 20.0}}}};
    const SaleEntity sale = sell(input);
    // Adds sales and payments into one number, so one comparison after the refusal covers both
    // tables.
    const std::int64_t before = coreCount(QStringLiteral("SELECT COUNT(*) FROM sales")) +
                                coreCount(QStringLiteral("SELECT COUNT(*) FROM sale_payments"));
    EXPECT_EQ(errorText<UnsupportedError>([&] {
                  sales().recordPartialPayment({QStringLiteral("cash"), sale.id, std::nullopt, tl(5.0)});
              }),
              QStringLiteral("Vudu Divu pilot modunda vadeli satışa tekil kısmi ödeme (recordPartialPayment) doğrudan "
                             "desteklenmemektedir. Cari tahsilatı müşteri detay sayfasından (Tahsilat Yap) "
                             "yürütülmelidir."));
    EXPECT_EQ(coreCount(QStringLiteral("SELECT COUNT(*) FROM sales")) +
                  coreCount(QStringLiteral("SELECT COUNT(*) FROM sale_payments")),
              before);
    EXPECT_EQ(syncRequests_, 1);
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

TEST_F(SalesControllerTest, ServicesAndTheControllerFollowANewRepository) {
    // The old objects are held on purpose. While they live, a new object cannot get the same
    // address, so the pointer comparisons below are reliable.
    const std::shared_ptr<SalesService> service = container().read(salesServiceProvider);
    const std::shared_ptr<PaymentService> payments = container().read(paymentServiceProvider);
    const std::shared_ptr<SalesController> controller = container().read(salesControllerProvider.notifier);
    container().read(orderCancellationServiceProvider);
    container().invalidate(customerRepositoryProvider);
    EXPECT_NE(container().read(paymentServiceProvider), payments);
    EXPECT_NE(container().read(salesServiceProvider), service);
    EXPECT_NE(container().read(salesControllerProvider.notifier), controller);
    EXPECT_TRUE(container().exists(dataIntegrityServiceProvider));
    // The flow is not among them: a cart outlives a new repository.
    const std::shared_ptr<SalesFlowNotifier> cart = container().read(salesFlowProvider.notifier);
    // Invalidates another repository and expects the same notifier; a rebuilt flow would lose the
    // cart in front of the cashier.
    container().invalidate(productRepositoryProvider);
    EXPECT_EQ(container().read(salesFlowProvider.notifier), cart);
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

// The terminal's answers reach the screen as they are; no state, no busy flag.
TEST_F(SalesControllerTest, CardAuthorizationPassesTheTerminalsAnswerThrough) {
    // Gives the controller a journal over the test's own database manager, with no terminal
    // configured.
    extraOverrides_.push_back(terminalPaymentJournalProvider.overrideWith(
        [this](Ref&) { return std::make_shared<TerminalPaymentJournal>(*manager_); }));
    // Loads the list first, so the later check on the state can show that neither failed
    // authorization replaced it with an error.
    sales().list();
    EXPECT_EQ(errorText<AppError>([&] { runTask(sales().authorizeCardPayment(QStringLiteral("k-1"), MoneyCents::zero)); }),
              QStringLiteral("Kart tutarı sıfırdan büyük olmalıdır."));
    try {
        runTask(sales().authorizeCardPayment(QStringLiteral("k-1"), tl(25)));
        // Reached only when the authorization returns normally. An exception of another type is
        // not caught here and fails the test by itself.
        ADD_FAILURE() << "approved without a terminal";
    } catch (const HardwareFailure& failure) {
        EXPECT_EQ(failure.code(), QStringLiteral("POS_NOT_CONFIGURED"));  // the unconfigured terminal's own answer
    }
    EXPECT_FALSE(sales().isCreatingSale());
    EXPECT_TRUE(sales().state().value());
    EXPECT_EQ(syncRequests_, 0);
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

// Covers two things at once: a sale without a customer refreshes the history but no customer
// screen, and a broken audit table does not undo or fail the sale.
TEST_F(SalesControllerTest, AWalkInSaleRefreshesNoCustomerAndAFailedAuditFailsNothing) {
    auto log = std::make_shared<DisposalLog>();
    container().addObserver(log);
    buildCustomerScreens(QString());
    settle();
    // Renaming the table makes the audit insert fail at the database, while the sale's own tables
    // stay usable.
    db().execute(QStringLiteral("ALTER TABLE audit_events RENAME TO audit_events_away"));
    const SaleEntity sale = sell(cashSale(QStringLiteral("walk-in")));
    settle();
    EXPECT_FALSE(sale.id.isEmpty());
    EXPECT_EQ(syncRequests_, 1);
    EXPECT_FALSE(log->names.contains(QStringLiteral("productsControllerProvider")));  // its sold lines change in place
    EXPECT_TRUE(log->names.contains(QStringLiteral("salesHistoryControllerProvider")));
    EXPECT_FALSE(log->names.contains(QStringLiteral("customersControllerProvider")));
    EXPECT_EQ(legacySales(), 1);
}

}  // namespace
}  // namespace korvala::testing
