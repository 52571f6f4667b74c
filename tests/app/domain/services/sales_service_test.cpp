/*
 * Covers creating a sale and taking later payments for it, from validation through the stored rows
 * to events and telemetry. A sale writes its lines, stock, ledger row and outbox entry in one
 * transaction; events and telemetry come after the commit, or report the failure. The repository
 * behind the service can be told to fail its last write, which shows that the earlier writes are
 * undone. Requests carry an idempotency key: the same request again returns the stored sale, and a
 * different one under that key is refused. Money is settled in whole kuruş, so many cases sit just
 * beside a kuruş boundary.
 */
#include <gtest/gtest.h>

#include "legacy_service_fixture.h"
#include "domain/events/sale_events.h"
#include "domain/services/service_exceptions.h"
#include "domain/services/telemetry_sink.h"

namespace korvala {
namespace {

// The real sale repository whose final status write can be made to fail.
class FailingUpdateSaleRepository final : public testing::ForwardingSaleRepository {
public:
    using ForwardingSaleRepository::ForwardingSaleRepository;
    // Throws before the inner repository is touched, so the failing write itself changes nothing
    // and what is left to undo are the steps before it.
    int update(const SaleEntity& sale) override {
        if (failUpdate) throw StateError(QStringLiteral("disk I/O error"));
        return inner_.update(sale);
    }
    // Fails as well, so the tests do not depend on which of the two writes the service uses for
    // the final status.
    int updateStatus(const SaleEntity& sale) override {
        if (failUpdate) throw StateError(QStringLiteral("disk I/O error"));
        return inner_.updateStatus(sale);
    }

    // Off at first, so a test can complete a sale and then make the next one fail through the same
    // service.
    bool failUpdate = false;
};

class SalesServiceTest : public testing::LegacyServiceTest {
protected:
    void SetUp() override {
        LegacyServiceTest::SetUp();
        failing_ = std::make_unique<FailingUpdateSaleRepository>(*sales_);
        // A service of its own on top of the failing repository; the other dependencies are those
        // of the fixture. The callback only notes which customers were passed to it.
        service_ = std::make_unique<SalesService>(SalesService::Dependencies{
            *failing_, *inventory_, *payments_, events_, gateway(), *refunds_, *telemetry_, uuids_,
            [this](const QString& customerId) { ledgerChecks_.push_back(customerId); }, clock_});
        addProduct(QStringLiteral("bread"), QStringLiteral("Ekmek"), 7.5, 50);
        addProduct(QStringLiteral("cheese"), QStringLiteral("Peynir"), 200, 10);
        addCustomerWith(QStringLiteral("c1"), QStringLiteral("Ayşe"), 0, std::nullopt);
    }
    void TearDown() override {
        // The service refers to the repository, and the repository to the fixture's one, so they
        // are released in that order before the base teardown.
        service_.reset();
        failing_.reset();
        LegacyServiceTest::TearDown();
    }

    // Builds a basket of 2 x 7.5 + 0.5 x 200 = 115. The default key is the same for each call, so
    // two default requests in one test count as a repeat; a test that wants separate sales has to
    // pass its own keys.
    SalesService::CreateSaleRequest request(QString method, double paid, QString customer = {},
                                            QString key = QStringLiteral("key-1")) {
        SalesService::CreateSaleRequest r;
        r.cashierName = QStringLiteral("Kasiyer");
        r.customerId = std::move(customer);
        r.idempotencyKey = std::move(key);
        // The spaces around the name are there on purpose: the event text is expected without
        // them.
        r.items = {line(QStringLiteral("bread"), 2, 7.5, QStringLiteral(" Ekmek ")),
                   line(QStringLiteral("cheese"), 0.5, 200, QStringLiteral("Peynir"))};
        r.paymentMethod = std::move(method);
        r.paidAmount = paid;
        return r;
    }

    std::unique_ptr<FailingUpdateSaleRepository> failing_;
    std::unique_ptr<SalesService> service_;
};

TEST_F(SalesServiceTest, CashSaleWritesEverythingTogetherAndAnnouncesItAfterCommit) {
    const SaleEntity sale = service_->createSale(request(QStringLiteral("cash"), 115));
    EXPECT_EQ(sale.status, "completed");
    EXPECT_TRUE(sale.id.startsWith("sale-"));
    EXPECT_DOUBLE_EQ(stockOf(QStringLiteral("bread")), 48);
    EXPECT_DOUBLE_EQ(stockOf(QStringLiteral("cheese")), 9.5);
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM sale_items WHERE sale_id = ?"), {sale.id}), 2);
    EXPECT_EQ(ledger_->getByReferenceId(sale.id).size(), 1u);
    ASSERT_EQ(outbox("sale", sale.id).size(), 1u);
    // The queued payload already holds the final status, not one from an earlier stage of the
    // sale.
    EXPECT_EQ(outbox("sale", sale.id)[0].payload.at("status"), "completed");
    // The order is part of the check: payment first, then one stock event for each line, and the
    // sale itself last.
    EXPECT_EQ(deliveredEvents(), (std::vector<QString>{"PaymentRecordedEvent", "StockChangedEvent",
                                                       "StockChangedEvent", "SaleCreatedEvent"}));
    // The downcast is not checked at run time. It relies on the last event being a
    // SaleCreatedEvent, as the list above demands.
    const auto& created = static_cast<const SaleCreatedEvent&>(*events_.recentEvents().back());
    EXPECT_EQ(created.items, (QStringList{"2 x Ekmek — 15,00 ₺", "0.5 x Peynir — 100,00 ₺"}));
    // The callback runs once even for a walk-in sale, with an empty customer id.
    EXPECT_EQ(ledgerChecks_, std::vector<QString>{QString()});
}

TEST_F(SalesServiceTest, FinalStatusAndValidation) {
    struct Case {
        const char* name;
        QString method;
        double paid;
        QString customer;
        const char* status;  // or the error text
        bool refused;
    };
    const Case cases[] = {
        {"cash within a tenth of a kuruş", "cash", 114.9995, "", "completed", false},
        {"karma under a kuruş is pending", "karma", 0.005, "c1", "pending", false},
        {"karma with a kuruş is partial", "karma", 0.01, "c1", "partial", false},
        {"debt with a customer", "debt", 0, "c1", "pending", false},
        {"debt without a customer", "debt", 0, "",
         "Borç/veresiye kalan satışlar için müşteri seçilmesi zorunludur.", true},
        {"debt with a down payment", "debt", 10, "c1",
         "Veresiye satışta başlangıç ödemesi sıfır olmalıdır; kısmi ödeme için karma yöntemini kullanın.", true},
        {"card paid short", "card", 100, "c1",
         "Nakit ve kart satışları tam ödenmelidir; kısmi ödeme için karma yöntemini kullanın.", true},
        {"unknown method", "cheque", 115, "", "Geçersiz ödeme yöntemi.", true},
        {"paid above the total", "karma", 116, "c1", "Ödenen tutar sıfır ile satış toplamı arasında olmalıdır.", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new key for each row, otherwise the second sale would collide with the first.
        auto r = request(c.method, c.paid, c.customer, QStringLiteral("k-%1").arg(++n));
        if (c.refused) {
            try {
                service_->createSale(r);
                ADD_FAILURE() << "accepted";
            } catch (const ArgumentError& error) {
                EXPECT_EQ(error.message(), QString::fromUtf8(c.status));
            }
        } else {
            EXPECT_EQ(service_->createSale(r).status, c.status);
        }
    }
    // Four of the nine rows are accepted, so the refused ones stored no sale.
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM sales")), 4);
}

// The cart pays its total in whole kuruş; the lines' doubles add up to a hair below it
// (0.70 + 0.10 is 0.7999…). That is paid in full, and no more than the sale is recorded as paid.
TEST_F(SalesServiceTest, TheCartsKurusTotalPaysASaleWhoseLinesAddUpToAHairBelowIt) {
    addProduct(QStringLiteral("gum"), QStringLiteral("Sakız"), 0.7, 10);
    addProduct(QStringLiteral("candy"), QStringLiteral("Şeker"), 0.1, 10);
    // Guards the premise of the test: if the two doubles added up to 0.8 or more, the cases below
    // would prove nothing.
    ASSERT_LT(0.7 + 0.1, 0.8);
    // Karma needs no customer here, since nothing stays open once the 0.80 is accepted as full
    // payment.
    for (const QString& method : {QStringLiteral("cash"), QStringLiteral("card"), QStringLiteral("karma")}) {
        SCOPED_TRACE(method.toStdString());
        SalesService::CreateSaleRequest r = request(method, 0.8, {}, QStringLiteral("hair-") + method);
        r.items = {line(QStringLiteral("gum"), 1, 0.7), line(QStringLiteral("candy"), 1, 0.1)};
        const SaleEntity sale = service_->createSale(r);
        EXPECT_EQ(sale.status, "completed");
        // The payment of 0.8 must not be stored as larger than a total that may be a hair smaller,
        // or the sale would look overpaid.
        EXPECT_LE(sale.paidAmount, sale.totalAmount);
        const auto posting = ledger_->getByReferenceId(sale.id);
        ASSERT_EQ(posting.size(), 1u);
        // The same rule for the ledger, which keeps its own copy of both figures.
        EXPECT_LE(posting[0].paidAmount, posting[0].amount);
        // The same request again replays the stored sale.
        EXPECT_EQ(service_->createSale(r).id, sale.id);
    }
    // A kuruş over the total is still refused.
    SalesService::CreateSaleRequest over = request(QStringLiteral("karma"), 0.81, QStringLiteral("c1"), QStringLiteral("over"));
    over.items = {line(QStringLiteral("gum"), 1, 0.7), line(QStringLiteral("candy"), 1, 0.1)};
    EXPECT_THROW(service_->createSale(over), NamedArgumentError);
    // One sale for each method; the replays and the refused payment added none.
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM sales")), 3);
}

// A weighed line charges whole kuruş at the counter (375 g at 12,34 ₺/kg is 4,63, not 4,6275).
// The sale is that kuruş total: paid to it in full, no more, and a part left as debt to the kuruş.
TEST_F(SalesServiceTest, WeighedLinesAreChargedToTheKurusTheCartShows) {
    addProduct(QStringLiteral("nuts"), QStringLiteral("Fındık"), 12.34, 10);
    addProduct(QStringLiteral("figs"), QStringLiteral("İncir"), 9.99, 10);
    // 0.375 x 12.34 = 4.6275 becomes 4.63 and 0.333 x 9.99 = 3.32667 becomes 3.33, so the total is
    // 7.96. Adding first and rounding later would give 7.95.
    const std::vector<SaleItemInput> weighedLines{line(QStringLiteral("nuts"), 0.375, 12.34, QStringLiteral("Fındık")),
                                                  line(QStringLiteral("figs"), 0.333, 9.99, QStringLiteral("İncir"))};
    auto paying = [&](const QString& method, double paid, const QString& key, const QString& customer = {}) {
        SalesService::CreateSaleRequest r = request(method, paid, customer, key);
        r.items = weighedLines;
        return r;
    };
    struct Over {
        const char* name;
        double paid;
    };
    // Both amounts are above 7.96, one by 0.01 and the other by 0.002. The tolerance for a hair of
    // floating point error must not stretch to a fifth of a kuruş.
    for (const Over& over : {Over{"a kuruş over", 7.97}, Over{"a fifth of a kuruş over", 7.962}}) {
        SCOPED_TRACE(over.name);
        EXPECT_THROW(service_->createSale(paying(QStringLiteral("cash"), over.paid, QString::fromLatin1(over.name))),
                     NamedArgumentError);
    }
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM sales")), 0);

    const SaleEntity sale = service_->createSale(paying(QStringLiteral("cash"), 7.96, QStringLiteral("exact")));
    EXPECT_EQ(sale.status, "completed");
    // Compared exactly and not within a tolerance: the total has to be the very double that 7.96
    // gives, without leftovers from adding the lines.
    EXPECT_EQ(sale.totalAmount, 7.96);
    EXPECT_EQ(sale.paidAmount, 7.96);
    std::vector<double> subtotals;
    for (const SqliteRow& row : db().query(
             QStringLiteral("SELECT subtotal FROM sale_items WHERE sale_id = ? ORDER BY rowid"), {sale.id})) {
        subtotals.push_back(row.realOr(QStringLiteral("subtotal"), -1));
    }
    // Each line is rounded by itself before it is stored, so the stored subtotals add up to the
    // total on the receipt.
    EXPECT_EQ(subtotals, (std::vector<double>{4.63, 3.33}));
    const auto& created = static_cast<const SaleCreatedEvent&>(*events_.recentEvents().back());
    // The event shows quantities with one decimal, 0.375 as 0.4, while the amounts keep both
    // digits of the kuruş.
    EXPECT_EQ(created.items, (QStringList{"0.4 x Fındık — 4,63 ₺", "0.3 x İncir — 3,33 ₺"}));
    const auto posting = ledger_->getByReferenceId(sale.id);
    ASSERT_EQ(posting.size(), 1u);
    EXPECT_EQ(posting[0].amount, 7.96);
    EXPECT_EQ(posting[0].debtAmount, 0.0);
    // The same cart again replays the stored sale.
    EXPECT_EQ(service_->createSale(paying(QStringLiteral("cash"), 7.96, QStringLiteral("exact"))).id, sale.id);

    // Part left as debt: the rest is the kuruş total less the payment, and paying it settles the sale.
    const SaleEntity partial =
        service_->createSale(paying(QStringLiteral("karma"), 5.0, QStringLiteral("part"), QStringLiteral("c1")));
    EXPECT_EQ(partial.status, "partial");
    const auto debt = ledger_->getByReferenceId(partial.id);
    ASSERT_EQ(debt.size(), 1u);
    // 7.96 - 5.00 = 2.96. Taken from the unrounded lines it would be about 2.954, and a payment of
    // 2.96 would then be more than the debt.
    EXPECT_DOUBLE_EQ(debt[0].debtAmount, 2.96);
    service_->recordPayment(QStringLiteral("cash"), partial.id, std::nullopt, 2.96);
    EXPECT_EQ(sales_->findById(partial.id)->status, "completed");
}

TEST_F(SalesServiceTest, LineChecksComeBeforeTheReplayAndAnEmptySaleIsRefused) {
    // Stores a sale under the default key, which the requests below share. If the replay were
    // looked up first, they could meet that sale instead of the check on their lines.
    service_->createSale(request(QStringLiteral("cash"), 115));
    auto zero = request(QStringLiteral("cash"), 115);
    zero.items[0].saleQuantity = 0;
    // The 3 in the other quantity field must not stand in for a sale quantity of zero.
    zero.items[0].quantity = 3;
    EXPECT_THROW(service_->createSale(zero), NamedArgumentError);
    auto negative = request(QStringLiteral("cash"), 115);
    negative.items[1].unitPrice = -1;
    EXPECT_THROW(service_->createSale(negative), NamedArgumentError);
    auto empty = request(QStringLiteral("cash"), 0);
    empty.items.clear();
    EXPECT_THROW(service_->createSale(empty), SaleEmptyException);
}

// The discount of 500 is cut down to the subtotal of 115, so the total stops at 0 and does not
// turn negative. Cash of 0 then pays it in full.
TEST_F(SalesServiceTest, DiscountAboveTheSubtotalMakesAFreeSale) {
    auto r = request(QStringLiteral("cash"), 0);
    r.discountAmount = 500;
    const SaleEntity sale = service_->createSale(r);
    EXPECT_DOUBLE_EQ(sale.discountAmount, 115);
    EXPECT_DOUBLE_EQ(sale.totalAmount, 0);
    EXPECT_EQ(sale.status, "completed");
}

TEST_F(SalesServiceTest, RepeatedKeyReplaysTheSameSaleAndRefusesADifferentOne) {
    const SaleEntity first = service_->createSale(request(QStringLiteral("karma"), 40, QStringLiteral("c1")));
    // Counted after the first sale, so neither the replay nor the refused requests may queue
    // anything more.
    const auto outboxBefore = outboxCount();
    const SaleEntity replay = service_->createSale(request(QStringLiteral("karma"), 40, QStringLiteral("c1")));
    EXPECT_EQ(replay.id, first.id);
    // The replayed sale comes back with its lines loaded, so the caller can use it like a new one.
    EXPECT_EQ(replay.items.size(), 2u);

    struct Case {
        const char* name;
        std::function<void(SalesService::CreateSaleRequest&)> change;
    };
    // A row may change several fields to stay valid in itself: debt needs a payment of 0, and a
    // sale without a customer has to be paid in full. That way the conflict with the stored sale
    // is the only reason left to refuse it.
    const Case cases[] = {
        {"other paid amount", [](auto& r) { r.paidAmount = 50; }},
        {"other method", [](auto& r) { r.paymentMethod = QStringLiteral("debt"); r.paidAmount = 0; }},
        {"one more piece", [](auto& r) { r.items[0].saleQuantity = 3; }},
        {"other customer", [](auto& r) { r.customerId = QString(); r.paymentMethod = QStringLiteral("cash"); r.paidAmount = 115; }},
        {"a discount", [](auto& r) { r.discountAmount = 5; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = request(QStringLiteral("karma"), 40, QStringLiteral("c1"));
        c.change(r);
        try {
            service_->createSale(r);
            ADD_FAILURE() << "replayed";
        } catch (const StateError& error) {
            // The amount named is that of the stored sale, 115.00 or 11500 kuruş. It is the same
            // in each case, even for one more piece, which would cost 122.50, and for a changed
            // payment, where the total does not differ at all.
            EXPECT_EQ(error.message(), "İdempotency çakışması: \"key-1\" anahtarı daha önce farklı tutar (11500 kuruş) "
                                       "ile kaydedilmiştir. İkinci işlem reddedildi.");
        }
    }
    EXPECT_EQ(outboxCount(), outboxBefore);
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM sales")), 1);
    // 50 - 2 = 48: stock was taken for the first sale only.
    EXPECT_DOUBLE_EQ(stockOf(QStringLiteral("bread")), 48);
}

// A request without a key is stored with NULL, so equal sales are kept apart and none is taken for
// a repeat of another.
TEST_F(SalesServiceTest, SalesWithoutAKeyNeverReplayOrCollide) {
    const SaleEntity first = service_->createSale(request(QStringLiteral("cash"), 115, QString(), QString()));
    const SaleEntity second = service_->createSale(request(QStringLiteral("cash"), 115, QString(), QString()));
    EXPECT_NE(first.id, second.id);
    EXPECT_FALSE(first.idempotencyKey);
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM sales WHERE idempotency_key IS NULL")), 2);
}

TEST_F(SalesServiceTest, FailureAtTheLastWriteLeavesNothingBehind) {
    // By the time this write fails, the sale, its lines, the stock change and the ledger row have
    // been made, so the checks below show a rollback and not an early exit.
    failing_->failUpdate = true;
    EXPECT_THROW(service_->createSale(request(QStringLiteral("karma"), 40, QStringLiteral("c1"))), StateError);
    for (const char* table : {"sales", "sale_items", "financial_transactions", "sync_outbox_v4"}) {
        SCOPED_TRACE(table);
        // The table name is joined into the text because SQL placeholders can stand for values but
        // not for names.
        EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)), 0);
    }
    EXPECT_DOUBLE_EQ(stockOf(QStringLiteral("bread")), 50);
    EXPECT_DOUBLE_EQ(balanceOf(QStringLiteral("c1")), 0);
    // The payment and stock events of the undone sale must not get out; listeners hear only of the
    // failure.
    EXPECT_EQ(deliveredEvents(), std::vector<QString>{"SaleFailedEvent"});
    QFile log(telemetry_->logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("\"status\":\"failed\"")) << text.toStdString();
    EXPECT_TRUE(text.contains("disk I/O error"));
    // A success entry written before the commit would remain in the log after the rollback, as a
    // file takes no part in the transaction.
    EXPECT_FALSE(text.contains("\"status\":\"success\""));
}

// Records what the sale's telemetry saw of the database when it was written.
class CommitWatchingTelemetry final : public TelemetrySink {
public:
    // Keeps a reference to the service's connection, to ask whether it is inside a transaction,
    // and a path from which to open a second one.
    CommitWatchingTelemetry(SqliteConnection& connection, QString path) : connection_(connection), path_(std::move(path)) {}
    void logEvent(const QString& event, const Json& payload) noexcept override {
        // A separate connection sees committed data only, so its count tells whether the sale was
        // already visible to others when the telemetry was written. The method is noexcept, so a
        // failure to open or query here would end the test program.
        SqliteConnection other(path_);
        records.push_back({event, QString::fromStdString(payload.value("status", "")), connection_.inTransaction(),
                           other.queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales")).value_or(-1)});
    }
    void logRecoveredError(const std::exception&, const QString&) noexcept override {}

    struct Record {
        QString event;
        QString status;
        // True if the service's own connection still had a transaction open at that moment.
        bool insideTransaction;
        std::int64_t committedSales;
    };
    std::vector<Record> records;

private:
    SqliteConnection& connection_;
    const QString path_;
};

TEST_F(SalesServiceTest, TelemetryOfASaleIsWrittenAfterItsCommitAndClaimsOnlyWhatHappened) {
    // Declared before the service that refers to it, so it is destroyed after it.
    CommitWatchingTelemetry telemetry(db(), dbPath());
    // Built by hand to put in the watching sink; the empty braces leave out the ledger check
    // callback.
    SalesService service(SalesService::Dependencies{*failing_, *inventory_, *payments_, events_, gateway(), *refunds_,
                                                    telemetry, uuids_, {}, clock_});
    service.createSale(request(QStringLiteral("cash"), 115));
    ASSERT_EQ(telemetry.records.size(), 1u);
    EXPECT_EQ(telemetry.records[0].status, "success");
    EXPECT_FALSE(telemetry.records[0].insideTransaction);
    EXPECT_EQ(telemetry.records[0].committedSales, 1) << "another connection sees the sale it reports";

    failing_->failUpdate = true;
    // A key of its own, because a repeat of the first request would be answered from the stored
    // sale without reaching the failing write.
    EXPECT_THROW(service.createSale(request(QStringLiteral("cash"), 115, {}, QStringLiteral("key-2"))), StateError);
    ASSERT_EQ(telemetry.records.size(), 2u);
    EXPECT_EQ(telemetry.records[1].status, "failed");
    EXPECT_FALSE(telemetry.records[1].insideTransaction);
    // Still the one earlier sale: the failure is reported after its rollback, and the failed sale
    // is not in the count.
    EXPECT_EQ(telemetry.records[1].committedSales, 1);
}

TEST_F(SalesServiceTest, StockShortageRollsBackAndReachesTheCaller) {
    auto r = request(QStringLiteral("cash"), 0);
    // Each line alone fits the stock of 10, but together they ask for 11. The second line must see
    // what the first has taken, and its failure has to undo the first as well.
    r.items = {line(QStringLiteral("cheese"), 6, 10), line(QStringLiteral("cheese"), 5, 10)};
    // 6 x 10 + 5 x 10 = 110, paid in full, so the payment check cannot be what refuses the sale.
    r.paidAmount = 110;
    EXPECT_THROW(service_->createSale(r), InsufficientStockException);
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM sales")), 0);
}

TEST_F(SalesServiceTest, LaterPayments) {
    // Of 115, 65 is paid and 50 stays open.
    const SaleEntity sale = service_->createSale(request(QStringLiteral("karma"), 65, QStringLiteral("c1")));
    EXPECT_NEAR(balanceOf(QStringLiteral("c1")), -50, 1e-9);
    try {
        service_->recordPayment(QStringLiteral("cash"), sale.id, std::nullopt, 50.02);
        ADD_FAILURE() << "accepted";
    } catch (const ArgumentError& error) {
        EXPECT_EQ(error.message(), "Ödeme tutarı kalan tutarı (50.00) aşamaz.");
    }
    // Half a kuruş above the open 50 is accepted, but the sale is recorded as paid with 115 and
    // not 115.005, and the customer gets no credit from the difference.
    service_->recordPayment(QStringLiteral("cash"), sale.id, std::nullopt, 50.005);
    const auto stored = sales_->findById(sale.id);
    EXPECT_EQ(stored->status, "completed");
    EXPECT_DOUBLE_EQ(stored->paidAmount, 115);
    EXPECT_NEAR(balanceOf(QStringLiteral("c1")), 0, 1e-9);
    // A sale that is already settled refuses even a small payment, by its state and not by the
    // amount.
    EXPECT_THROW(service_->recordPayment(QStringLiteral("cash"), sale.id, std::nullopt, 1), StateError);
    EXPECT_THROW(service_->recordPayment(QStringLiteral("cash"), QStringLiteral("nope"), std::nullopt, 1),
                 SaleNotFoundException);

    const SaleEntity other = service_->createSale(request(QStringLiteral("karma"), 15, QStringLiteral("c1"), "k2"));
    // Written straight to the table with a capital letter, to show that the status is recognised
    // regardless of case. This sale still has 100 open, so being fully paid is not what stops the
    // payment.
    db().execute(QStringLiteral("UPDATE sales SET status = 'Cancelled' WHERE id = ?"), {other.id});
    EXPECT_THROW(service_->recordPayment(QStringLiteral("cash"), other.id, std::nullopt, 1), StateError);
}

}  // namespace
}  // namespace korvala
