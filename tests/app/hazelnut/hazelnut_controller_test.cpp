/*
 * Runs the controller's writes and reads against both backends and checks what follows from them:
 * dropped screen values, sync requests, events, logged failures and exported documents. The
 * controller's callbacks and the event subscriptions append to one log, so a single string
 * comparison covers both the content and the order of these effects. Published events wait until
 * drained() delivers them, so a test calls it before it looks at the collected intakes or cuts.
 * seed() puts the tables into a known state and is called again wherever an earlier step has
 * changed them. The last tests go further out, to the provided controller in a container and to
 * files on disk.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "domain/events/hazelnut_events.h"
#include "hazelnut_write_fixture.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/shared_preferences.h"
#include "platform/documents/document_opener.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/hazelnut_controller.h"
#include "presentation/controllers/list_controller_support.h"
#include "providers/core_next_providers.h"
#include "providers/database_providers.h"
#include "providers/hazelnut_controller_providers.h"
#include "providers/hazelnut_providers.h"

namespace korvala::testing {
namespace {

// The controller over the repository that serves each file, with what it asks of the screens
// (values dropped, sync passes) and the events it publishes written to one log.
class HazelnutControllerTest : public HazelnutWritesTest {
protected:
    void SetUp() override {
        HazelnutWritesTest::SetUp();
        TelemetryService::setInstance(std::make_unique<TelemetryService>(file(QStringLiteral("telemetry.jsonl"))));
        preferences_ = std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
        // Every event leaves its type name in the shared log; the two typed subscriptions below
        // keep copies so that single fields can be checked.
        publisher_.subscribeAll([this](const DomainEvent& event) { log_ << QString::fromLatin1(event.typeName()); });
        publisher_.subscribe<HazelnutEscrowCreatedEvent>([this](const HazelnutEscrowCreatedEvent& e) { intakes_.push_back(e); });
        publisher_.subscribe<HazelnutPriceCutEvent>([this](const HazelnutPriceCutEvent& e) { cuts_.push_back(e); });
        // This map answers the controller's customer lookup, apart from the customers table that
        // seed() fills. The phone number in the events comes from here.
        customers_[QStringLiteral("c1")] = producer(QStringLiteral("c1"), QStringLiteral("Hüseyin Çelik"), QStringLiteral("0532 111 22 33"));
    }
    void TearDown() override {
        // The controller goes before the base is torn down, because its callbacks hold a pointer
        // to this fixture.
        controller_.reset();
        TelemetryService::setInstance(nullptr);
        HazelnutWritesTest::TearDown();
    }

    static CustomerEntity producer(const QString& id, const QString& name, const QString& phone) {
        CustomerEntity entity;
        entity.id = id;
        entity.name = name;
        entity.phone = phone;
        return entity;
    }

    // Built on first use and kept, so a test may set the two failure flags before or after the
    // first call; the callbacks read them each time they run.
    HazelnutController& controller() {
        if (controller_) return *controller_;
        HazelnutControllerParts parts;
        parts.repository = repository_;
        parts.refresh = [this](const HazelnutRefresh& r) {
            // A plain provider is logged by its name, one member of a family as name(key), and a
            // whole family as name(*).
            log_ << r.provider + (r.isWholeFamily ? QStringLiteral("(*)") : r.key ? u'(' + *r.key + u')' : QString());
        };
        parts.requestSync = [this] { log_ << QStringLiteral("sync"); };
        parts.events = [this]() -> std::shared_ptr<EventPublisher> {
            if (isPublisherGone_) return nullptr;
            // The publisher is a member of the fixture, so the pointer is made with an empty
            // owner: it points at the publisher without owning it, and letting go of it deletes
            // nothing.
            return std::shared_ptr<EventPublisher>(std::shared_ptr<void>(), &publisher_);
        };
        // There are three outcomes: an exception when the lookup is broken, nothing for an unknown
        // id, otherwise the customer.
        parts.findCustomer = [this](const QString& id) -> std::optional<CustomerEntity> {
            if (isLookupBroken_) throw StateError(QStringLiteral("database is locked"));
            const auto found = customers_.find(id);
            return found == customers_.end() ? std::nullopt : std::optional(found->second);
        };
        parts.preferences = [this] { return preferences_; };
        parts.exportFolder = file(QStringLiteral("exports"));
        controller_ = std::make_unique<HazelnutController>(std::move(parts));
        return *controller_;
    }

    // Producer c1 with escrow e1 (980 kg left of it) in w1 beside the shop's own 220 kg, and an
    // empty w2.
    void seed() {
        // The ledger rows of earlier cases hold on to their producer.
        clearTables(true);
        // Counted first, so that c1 is added once however often a test seeds.
        if (count(QStringLiteral("customers"), QStringLiteral("id = 'c1'")) == 0) {
            customer(QStringLiteral("c1"), QStringLiteral("Hüseyin Çelik"));
        }
        // The stock of 1200 covers the 980 kg held in escrow and the shop's 220 kg.
        warehouse(QStringLiteral("w1"), QStringLiteral("Silo 1"), 1200, 50);
        warehouse(QStringLiteral("w2"), QStringLiteral("Silo 2"), 0, 50);
        // The lot's rendiment of 52 differs from the warehouse average of 50, so a test can tell
        // which of the two an event carries.
        escrow(QStringLiteral("e1"), QStringLiteral("c1"), QStringLiteral("w1"), 980, 52, QStringLiteral("EM-7"));
    }
    // What the controller did, with the events delivered.
    QString drained() {
        // Delivery has to come before the log is read, or the event names would be missing from
        // the text. Clearing afterwards lets the next step start with an empty log.
        publisher_.deliverPending();
        const QString text = log_.join(QStringLiteral(" | "));
        log_.clear();
        return text;
    }
    QString telemetry() const {
        QFile lines(file(QStringLiteral("telemetry.jsonl")));
        return lines.open(QIODevice::ReadOnly) ? QString::fromUtf8(lines.readAll()) : QString();
    }

    // The gross weight is worked out from the net so that the figures agree: 500 net is 510 gross
    // less 10 tare for 10 sacks. No receipt number is set; the one the tests see comes from the
    // stored lot.
    CustomerHazelnutEscrowEntity intake(const QString& id, double netKg) {
        CustomerHazelnutEscrowEntity e;
        e.id = id;
        e.customerId = QStringLiteral("c1");
        e.warehouseId = QStringLiteral("w1");
        e.grossKg = netKg + 10;
        e.sackCount = 10;
        e.tareKg = 10;
        e.netKg = netKg;
        e.rendiment = 51;
        e.notes = QStringLiteral("Kuru teslim");
        e.createdAt = clock_.now();
        e.updatedAt = clock_.now();
        return e;
    }
    // A cut of e1 by the given kilos. The producer's name is shortened on purpose in the data,
    // unlike the one in the customer record, which shows whose spelling ends up in the event.
    static EscrowPriceCutRequest cutOf(double kg) {
        EscrowPriceCutRequest r;
        r.escrowId = QStringLiteral("e1");
        r.customerName = QStringLiteral("Hüseyin Ç.");
        r.notes = QStringLiteral("Eylül fiyatı");
        r.settlementType = QStringLiteral("CASH_PAID");
        r.basePrice50 = 100;
        r.cutKg = kg;
        r.operationKey = QStringLiteral("op-cut");
        return r;
    }
    // Names a producer and an amount of kilos but no lot, so the write has to find the escrows
    // itself.
    static BulkPriceCutRequest poolOf(double kg) {
        BulkPriceCutRequest r;
        r.customerId = QStringLiteral("c1");
        r.customerName = QStringLiteral("Hüseyin Ç.");
        r.settlementType = QStringLiteral("ACCOUNT_CREDIT");
        r.basePrice50 = 100;
        r.requestedKg = kg;
        r.operationKey = QStringLiteral("op-pool");
        return r;
    }
    // The amount is in cents: 30000 stands for 300 lira.
    static HazelnutAdvanceRequest advanceOf(std::int64_t cents) {
        HazelnutAdvanceRequest r;
        r.amount = MoneyCents(cents);
        r.customerId = QStringLiteral("c1");
        r.customerName = QStringLiteral("Hüseyin Çelik");
        r.paymentMethod = QStringLiteral("bank");
        r.season = QStringLiteral("2025 Hasat Dönemi");
        return r;
    }
    // 510 kg gross less 10 sacks of 1 kg each leaves 500 kg net. Price and warehouse are
    // parameters because a price of 0 or an unknown warehouse is what gets a purchase refused.
    static DirectPurchaseRequest purchaseOf(double basePrice, const QString& warehouseId = QStringLiteral("w1")) {
        DirectPurchaseRequest r;
        r.customerId = QStringLiteral("c1");
        r.customerName = QStringLiteral("Hüseyin Ç.");
        r.warehouseId = warehouseId;
        r.grossKg = 510;
        r.sackCount = 10;
        r.tarePerSackKg = 1;
        r.rendiment = 52;
        r.basePrice50 = basePrice;
        r.settlementType = QStringLiteral("CASH_PAID");
        r.operationKey = QStringLiteral("op-direct");
        return r;
    }

    std::shared_ptr<SharedPreferences> preferences_;
    EventPublisher publisher_;
    std::map<QString, CustomerEntity> customers_;
    // Makes the customer lookup throw, as a locked database would.
    bool isLookupBroken_ = false;
    // Makes the events callback answer null, so there is nothing to publish to.
    bool isPublisherGone_ = false;
    QStringList log_;
    std::vector<HazelnutEscrowCreatedEvent> intakes_;
    std::vector<HazelnutPriceCutEvent> cuts_;
    // Declared last, so it is destroyed before the publisher, the log and the maps that its
    // callbacks use.
    std::unique_ptr<HazelnutController> controller_;
};

// Each write refreshes what its screens show, in order, asks for one sync pass, and then
// publishes its purchase event unless the caller sends the producer's message itself.
TEST_P(HazelnutControllerTest, EachWriteRefreshesItsScreensSyncsOnceThenPublishes) {
    // These fragments recur in several expected logs. They are compared as text, so changing the
    // order of the refreshes fails the test just as dropping one does.
    const QString customerMoney = QStringLiteral(
        "customersControllerProvider | customerDetailProvider(c1) | customerTransactionsProvider(c1) | "
        "customerBalanceDetailsProvider(c1) | customerBalanceSummaryProvider");
    const QString w1 = QStringLiteral("warehouseDetailProvider(w1) | warehouseMovementsProvider(w1) | warehouseEscrowsProvider(w1)");
    const QString producerHazelnuts =
        QStringLiteral("customerEscrowsProvider(c1) | customerEscrowMovementsProvider(c1) | customerPriceCutsProvider(c1)");
    struct Case {
        const char* name;
        // Takes the controller as a parameter, so the whole table can be written down before any
        // data is seeded.
        std::function<void(HazelnutController&)> write;
        QString expected;
    };
    WarehouseEntity renamed;
    renamed.id = QStringLiteral("w2");
    renamed.name = QStringLiteral("Silo 2 (Kuzey)");
    // The log ends with an event for the intake, the two cuts and the direct purchase, and ends
    // with "sync" where the caller sends the message itself or the write has no event. An intake
    // or a purchase knows its warehouse and drops the lists of w1. The cut requests set no
    // warehouse, so the escrow lists of the whole family go.
    const std::vector<Case> cases{
        {"save a warehouse", [&](HazelnutController& c) { c.saveWarehouse(renamed); },
         "warehouseDetailProvider(w2) | warehousesProvider | sync"},
        {"delete a warehouse", [](HazelnutController& c) { c.deleteWarehouse(QStringLiteral("w2")); },
         "warehousesProvider | warehouseDetailProvider(w2) | warehouseMovementsProvider(w2) | warehouseEscrowsProvider(w2) | sync"},
        {"dispatch", [](HazelnutController& c) { c.dispatchFromWarehouse(std::nullopt, QStringLiteral("SALE_OUT"), QStringLiteral("w1"), 100); },
         "warehouseDetailProvider(w1) | warehouseMovementsProvider(w1) | warehousesProvider | sync"},
        {"transfer", [](HazelnutController& c) { c.transferBetweenWarehouses(QStringLiteral("Kuzeye"), QStringLiteral("w1"), QStringLiteral("w2"), 100); },
         "warehouseDetailProvider(w1) | warehouseDetailProvider(w2) | warehouseMovementsProvider(w1) | "
         "warehouseMovementsProvider(w2) | warehouseEscrowsProvider(w1) | warehouseEscrowsProvider(w2) | warehousesProvider | sync"},
        {"return escrowed nuts",
         [](HazelnutController& c) { c.returnEscrowBatch(QStringLiteral("c1"), QStringLiteral("e1"), std::nullopt, QStringLiteral("w1"), 100); },
         "customerEscrowsProvider(c1) | customerEscrowMovementsProvider(c1) | customersControllerProvider | "
         "customerBalanceSummaryProvider | warehousesProvider | " + w1 + " | allActiveEscrowsProvider | dashboardProvider | sync"},
        {"escrow intake", [&](HazelnutController& c) { c.addEscrowWithAdvanceSettlement(false, std::nullopt, intake(QStringLiteral("op-in"), 500), false); },
         "warehousesProvider | " + w1 + " | " + producerHazelnuts + " | " + customerMoney +
             " | customerActiveAdvancesProvider(c1) | allActiveEscrowsProvider | dashboardProvider | sync | HazelnutEscrowCreatedEvent"},
        {"escrow intake, message sent by the caller",
         [&](HazelnutController& c) { c.addEscrowWithAdvanceSettlement(false, std::nullopt, intake(QStringLiteral("op-in"), 500), true); },
         "warehousesProvider | " + w1 + " | " + producerHazelnuts + " | " + customerMoney +
             " | customerActiveAdvancesProvider(c1) | allActiveEscrowsProvider | dashboardProvider | sync"},
        {"price cut", [](HazelnutController& c) { c.cutEscrowPrice(QStringLiteral("c1"), cutOf(100), false); },
         producerHazelnuts + " | " + customerMoney +
             " | customerActiveAdvancesProvider(c1) | allActiveEscrowsProvider | warehousesProvider | warehouseEscrowsProvider(*) | "
             "dashboardProvider | sync | HazelnutPriceCutEvent"},
        {"pooled price cut", [](HazelnutController& c) { c.cutBulkEscrowPrice(poolOf(100), false); },
         producerHazelnuts + " | " + customerMoney +
             " | customerActiveAdvancesProvider(c1) | allActiveEscrowsProvider | warehousesProvider | warehouseEscrowsProvider(*) | "
             "dashboardProvider | sync | HazelnutPriceCutEvent"},
        {"harvest advance", [](HazelnutController& c) { c.recordAdvancePayment(advanceOf(50000)); },
         customerMoney + " | customerEscrowsProvider(c1) | customerEscrowMovementsProvider(c1) | "
                         "customerActiveAdvancesProvider(c1) | dashboardProvider | sync"},
        {"direct purchase", [](HazelnutController& c) { c.recordDirectPurchase(purchaseOf(120), false); },
         producerHazelnuts + " | " + customerMoney +
             " | customerActiveAdvancesProvider(c1) | allActiveEscrowsProvider | warehousesProvider | " + w1 +
             " | dashboardProvider | sync | HazelnutPriceCutEvent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded anew for each case, because the cases delete w2, move stock and use the operation
        // key "op-in" twice.
        seed();
        c.write(controller());
        EXPECT_EQ(drained(), c.expected);
    }
}

// A refused write leaves the screens, the sync scheduler and the producer alone.
TEST_P(HazelnutControllerTest, ARefusedWriteRefreshesNothingAndPassesTheRefusalOn) {
    // The amounts are far past the seeded data: 5000 kg against a stock of 1200 and against an
    // escrow of 980. The advance of 1'000'000'001 cents is 10,000,000.01 lira.
    const std::vector<std::pair<const char*, std::function<void(HazelnutController&)>>> cases{
        {"dispatch past the stock",
         [](HazelnutController& c) { c.dispatchFromWarehouse(std::nullopt, QStringLiteral("SALE_OUT"), QStringLiteral("w1"), 5000); }},
        {"cut past the escrow", [](HazelnutController& c) { c.cutEscrowPrice(QStringLiteral("c1"), cutOf(5000), false); }},
        {"purchase into no warehouse", [](HazelnutController& c) { c.recordDirectPurchase(purchaseOf(120, QStringLiteral("yok")), false); }},
        {"advance past the shop's ceiling", [](HazelnutController& c) { c.recordAdvancePayment(advanceOf(1'000'000'001)); }},
    };
    for (const auto& [name, write] : cases) {
        SCOPED_TRACE(name);
        seed();
        // Taken after seeding and compared after the refusal, so a write that stops half way and
        // leaves rows behind is noticed too.
        const QStringList before = snapshot();
        // refusal() gives the text of the refusal, which must not be empty. The write is captured
        // under a new name because C++17 does not let a lambda capture a structured binding
        // directly.
        EXPECT_FALSE(refusal([&, &write = write] { write(controller()); }).isEmpty());
        EXPECT_EQ(drained(), QString());
        EXPECT_EQ(snapshot(), before);
    }
    // The refused purchase's price is not remembered either.
    EXPECT_EQ(controller().getLastBasePrice50(), std::nullopt);
}

// The intake event carries the stored lot and the producer's remaining escrow; advances paid
// back from it make one price-cut event with the totals of every offset.
TEST_P(HazelnutControllerTest, AnIntakeWithOffsetsPublishesTheLotAndOneCutOfTheirTotals) {
    seed();
    // The advances go straight to the repository, so they put no refresh or sync request into the
    // log. They are 300 and 200 lira, together the 500 that the offset must report.
    repository_->recordAdvancePayment(advanceOf(30000));
    // The clock moves on a minute after each advance, so the two advances and the intake do not
    // share one moment.
    clock_.advanceMilliseconds(60'000);
    repository_->recordAdvancePayment(advanceOf(20000));
    clock_.advanceMilliseconds(60'000);
    // The arguments ask for open advances to be paid back from the lot at a market price of 100,
    // and leave the message to the controller.
    const EscrowAdvanceSettlementResult result =
        controller().addEscrowWithAdvanceSettlement(true, 100.0, intake(QStringLiteral("op-offset"), 500), false);
    drained();
    ASSERT_TRUE(result.priceCut);
    // The counts are asserted because front() on an empty vector is undefined. One cut for two
    // advances shows that the offsets are summed into a single event.
    ASSERT_EQ(intakes_.size(), 1u);
    ASSERT_EQ(cuts_.size(), 1u);
    const HazelnutEscrowCreatedEvent& lot = intakes_.front();
    EXPECT_EQ(lot.escrowId, QStringLiteral("op-offset"));
    EXPECT_EQ(lot.customerName, QStringLiteral("Hüseyin Çelik"));
    EXPECT_EQ(lot.customerPhone, QStringLiteral("0532 111 22 33"));
    EXPECT_EQ(lot.ticketNumber, result.escrow.receiptNo);
    EXPECT_EQ(lot.warehouseName, QStringLiteral("Silo 1"));
    EXPECT_EQ(lot.notes, QStringLiteral("Kuru teslim"));
    EXPECT_DOUBLE_EQ(lot.netKg, 500);
    EXPECT_DOUBLE_EQ(lot.remainingKg, result.escrow.remainingKg);
    // The nuts that paid back the advances have already left the lot, so less than the delivered
    // 500 kg remains.
    EXPECT_LT(lot.remainingKg, 500);
    // The producer's total is the seeded 980 kg of e1 plus what is left of the new lot.
    EXPECT_DOUBLE_EQ(lot.customerTotalRemainingKg, 980 + result.escrow.remainingKg);
    const HazelnutPriceCutEvent& offset = cuts_.front();
    EXPECT_DOUBLE_EQ(offset.cutKg, result.offsetKg);
    EXPECT_DOUBLE_EQ(offset.totalAmount, 500.0);
    // The event carries lira as a double and the result holds cents, so one is converted before
    // they are compared.
    EXPECT_EQ(MoneyCents::fromLira(offset.totalAmount), result.offsetAmount);
    EXPECT_DOUBLE_EQ(offset.rendiment, 51);
    EXPECT_EQ(offset.customerPhone, QStringLiteral("0532 111 22 33"));
    // Both events must name the same remaining weight, since both describe the producer's escrow
    // after the offset.
    EXPECT_DOUBLE_EQ(offset.remainingEscrowKg, lot.customerTotalRemainingKg);
}

// A cut's event names the producer as the caller did, the phone from the customer record and
// what stays in escrow after it: nothing once the last lot closed.
TEST_P(HazelnutControllerTest, ACutThatClosesTheLastLotPublishesNothingLeft) {
    seed();
    // Cuts all 980 kg of e1, the producer's only lot.
    const HazelnutPriceCutEntity cut = controller().cutEscrowPrice(QStringLiteral("c1"), cutOf(980), false);
    drained();
    ASSERT_EQ(cuts_.size(), 1u);
    const HazelnutPriceCutEvent& event = cuts_.front();
    // The name is the caller's shortened one. The request sets no phone, so that one can only come
    // from the customer record.
    EXPECT_EQ(event.customerName, QStringLiteral("Hüseyin Ç."));
    EXPECT_EQ(event.customerPhone, QStringLiteral("0532 111 22 33"));
    EXPECT_EQ(event.notes, QStringLiteral("Eylül fiyatı"));
    EXPECT_DOUBLE_EQ(event.cutKg, 980);
    // This is the rendiment of the lot, not the warehouse average of 50.
    EXPECT_DOUBLE_EQ(event.rendiment, 52);
    EXPECT_DOUBLE_EQ(event.totalAmount, cut.totalAmount);
    EXPECT_DOUBLE_EQ(event.effectivePrice, cut.effectivePrice);
    EXPECT_EQ(event.settlementType, QStringLiteral("CASH_PAID"));
    // The shop's own 220 kg in the same warehouse do not count as the producer's escrow.
    EXPECT_DOUBLE_EQ(event.remainingEscrowKg, 0);
}

// Event trouble is logged under its context and never costs the write its result.
TEST_P(HazelnutControllerTest, EventFailuresAreLoggedWhileTheWriteStillAnswers) {
    seed();
    // From here on the lookup for the event's phone number throws, while the cut itself works on
    // the database as usual.
    isLookupBroken_ = true;
    const HazelnutPriceCutEntity cut = controller().cutEscrowPrice(QStringLiteral("c1"), cutOf(100), false);
    EXPECT_DOUBLE_EQ(cut.cutKg, 100);
    // The event is still published, only without a phone number; the lookup failure shows up in
    // telemetry and nowhere else.
    EXPECT_TRUE(drained().endsWith(QStringLiteral("sync | HazelnutPriceCutEvent")));
    ASSERT_EQ(cuts_.size(), 1u);
    EXPECT_EQ(cuts_.front().customerPhone, std::nullopt);
    EXPECT_TRUE(telemetry().contains(QStringLiteral("\"error:hazelnut_customer_lookup\"")));

    // With no publisher at all, the purchase is stored and its refreshes and sync request still
    // happen. The log then ends at "sync", and the missing event is recorded as an error.
    isPublisherGone_ = true;
    const DirectPurchaseResult bought = controller().recordDirectPurchase(purchaseOf(120), false);
    EXPECT_DOUBLE_EQ(bought.priceCut.basePrice50, 120);
    EXPECT_TRUE(drained().endsWith(QStringLiteral("dashboardProvider | sync")));
    EXPECT_TRUE(telemetry().contains(QStringLiteral("\"error:hazelnut_event_publish\"")));
}

// The last base price is remembered only when positive, and read back only when positive.
TEST_P(HazelnutControllerTest, TheLastBasePriceKeepsOnlyPositivePrices) {
    const QString key = HazelnutController::kLastBasePriceKey;
    EXPECT_EQ(controller().getLastBasePrice50(), std::nullopt);
    for (const double stored : {0.0, -12.5}) {
        // Written past the controller, so that the check on reading is tested apart from the one
        // on saving.
        ASSERT_TRUE(preferences_->setDouble(key, stored));
        EXPECT_EQ(controller().getLastBasePrice50(), std::nullopt) << stored;
    }
    controller().saveLastBasePrice50(142.5);
    EXPECT_EQ(controller().getLastBasePrice50(), 142.5);
    // Saving 0 is ignored and does not erase the earlier price: 142.5 is still stored.
    controller().saveLastBasePrice50(0);
    EXPECT_EQ(preferences_->getDouble(key), 142.5);

    seed();
    // A purchase at price 0 is refused and must leave the remembered 142.5 alone.
    EXPECT_FALSE(refusal([&] { controller().recordDirectPurchase(purchaseOf(0), false); }).isEmpty());
    EXPECT_EQ(preferences_->getDouble(key), 142.5);
    seed();
    DirectPurchaseRequest another = purchaseOf(150.25);
    another.operationKey = QStringLiteral("op-direct-2");
    // A purchase that goes through remembers its base price, even when the caller sends the
    // message itself.
    controller().recordDirectPurchase(another, true);
    EXPECT_EQ(controller().getLastBasePrice50(), 150.25);
}

// A shop without an active warehouse gets "wh-main" once, over a retired row of that id; the
// list is refreshed then, and no sync pass is asked for a read.
TEST_P(HazelnutControllerTest, TheDefaultWarehouseIsWrittenOnce) {
    clearTables();
    // The row has is_active 0 but already holds the id "wh-main", so a plain insert of the default
    // warehouse would clash with its key.
    database().execute(QStringLiteral("INSERT INTO warehouses (id, name, capacity_kg, current_stock_kg, average_rendiment, "
                                      "is_active, created_at, updated_at) VALUES ('wh-main', 'Eski', 1, 0, 50, 0, ?, ?)"),
                       {QStringLiteral("2025-01-01T00:00:00.000"), QStringLiteral("2025-01-01T00:00:00.000")});
    const std::vector<WarehouseEntity> first = controller().getWarehouses();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first.front().id, QStringLiteral("wh-main"));
    EXPECT_EQ(first.front().name, QStringLiteral("Ana Depo (Silo 1)"));
    // The first read wrote the warehouse, so the list is dropped once and nothing else is logged.
    EXPECT_EQ(drained(), QStringLiteral("warehousesProvider"));
    const std::vector<WarehouseEntity> again = controller().getWarehouses();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again.front().name, QStringLiteral("Ana Depo (Silo 1)"));
    // The retired row had a capacity of 1, so 50000 shows that its values were replaced and not
    // merely switched to active.
    EXPECT_DOUBLE_EQ(again.front().capacityKg, 50000);
    EXPECT_EQ(drained(), QString());
    // The count takes in inactive rows too, so a second row beside the retired one would show up
    // here.
    EXPECT_EQ(count(QStringLiteral("warehouses")), 1);
}

// The application's controller drops what the screens read by the names they read it under,
// a whole family where it must, and asks the scheduler for one pass.
TEST_P(HazelnutControllerTest, TheProvidedControllerDropsTheScreensValuesByName) {
    seed();
    std::vector<ProviderOverride> overrides = servingStoreOverrides();
    // The counter is shared because the override and the request it creates are copied; all copies
    // then count into the same number.
    auto syncs = std::make_shared<int>(0);
    // Replaces the real sync request with one that only counts, so no pass is started.
    overrides.push_back(listSyncRequestProvider.overrideWith(
        [syncs](Ref&) { return std::make_shared<SyncRequest>([syncs](ProviderContainer&) { ++*syncs; }); }));
    ProviderContainer container(std::move(overrides));
    const QString c1 = QStringLiteral("c1");
    const QString w1 = QStringLiteral("w1");
    const QString w2 = QStringLiteral("w2");
    // A value exists in the container only after it has been read. These three reads are needed
    // for the exists() checks below to mean anything.
    EXPECT_EQ(container.read(customerEscrowsProvider.of(c1))->size(), 1u);
    container.read(warehouseEscrowsProvider.of(w2));
    container.read(warehouseDetailProvider.of(w1));

    container.read(hazelnutControllerProvider)->cutEscrowPrice(c1, cutOf(100), true);
    EXPECT_FALSE(container.exists(customerEscrowsProvider.of(c1)));
    // The lot lies in w1, yet the list of w2 is gone as well, because a cut drops the whole
    // family. The detail of w1 is not among the values a cut drops and stays.
    EXPECT_FALSE(container.exists(warehouseEscrowsProvider.of(w2)));
    EXPECT_TRUE(container.exists(warehouseDetailProvider.of(w1)));
    EXPECT_EQ(*syncs, 1);
    // Reading again loads the value afresh: 980 - 100 = 880.
    EXPECT_DOUBLE_EQ(container.read(customerEscrowsProvider.of(c1))->front().remainingKg, 880);
}

// The producer documents of the stored cuts: written into the private folder and handed to the
// desktop; nothing to export writes nothing.
TEST_P(HazelnutControllerTest, TheProducerDocumentsOfTheStoredCutsOpenFromThePrivateFolder) {
    QStringList opened;
    // Catches the path in place of a desktop program. The hook answers false, and the exports
    // below still report their rows and paths.
    DocumentOpener::setOpenUrlForTesting([&opened](const QUrl& url) {
        opened << url.toLocalFile();
        return false;
    });
    seed();
    // Without stored cuts the export counts 0 rows and opens nothing.
    EXPECT_EQ(controller().exportMustahsilExcel(std::nullopt, QStringLiteral("Köy Kooperatifi")), 0);
    EXPECT_TRUE(opened.isEmpty());

    const HazelnutPriceCutEntity cut = controller().cutEscrowPrice(QStringLiteral("c1"), cutOf(100), true);
    controller().recordDirectPurchase(purchaseOf(120), true);
    // The two rows are the cut and the direct purchase, which is stored as a price cut too.
    EXPECT_EQ(controller().exportMustahsilExcel(QStringLiteral("c1"), QStringLiteral("Köy Kooperatifi")), 2);
    EXPECT_EQ(controller().exportMustahsilExcel(QStringLiteral("başkası"), std::nullopt), 0);
    // Still one file: the export for an unknown producer found no rows and opened nothing.
    ASSERT_EQ(opened.size(), 1);
    // The business name becomes part of the file name in lower case, with plain letters and
    // underscores.
    EXPECT_TRUE(QFileInfo(opened.front()).fileName().startsWith(QStringLiteral("mustahsil_koy_kooperatifi_")));

    const QString pdf = controller().openMustahsilPdf(customers_.at(QStringLiteral("c1")), cut, QStringLiteral("EM-7"),
                                                      QStringLiteral("Silo 1"));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.back(), pdf);
    EXPECT_EQ(QFileInfo(pdf).absolutePath(), QFileInfo(file(QStringLiteral("exports"))).absoluteFilePath());
    // Only the first eight characters of the cut's id go into the name.
    EXPECT_EQ(QFileInfo(pdf).fileName(), QStringLiteral("mustahsil_bordro_%1.pdf").arg(cut.id.left(8)));
    // The document holds a producer's data, so neither the group nor others may read the file.
    EXPECT_EQ(QFileInfo(pdf).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    // The hook refers to the local list opened and would outlive it, so it is removed before the
    // test ends.
    DocumentOpener::setOpenUrlForTesting({});
}

// Every TEST_P above runs once for each of the two backends, so an expectation written here has to
// hold for both.
INSTANTIATE_TEST_SUITE_P(Backends, HazelnutControllerTest, ::testing::Values(Backend::legacy, Backend::core),
                         backendName);

}  // namespace
}  // namespace korvala::testing
