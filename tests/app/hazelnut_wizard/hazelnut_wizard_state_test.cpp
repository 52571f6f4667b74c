/*
 * Drives the wizard's state object through loads, edits, mode switches and step changes on a shop
 * file, and checks the dialog state that comes out. A test writes its rows first, then opens the
 * wizard and runs the loading coroutines to their end with runTask. Where timing matters, gate_
 * holds one customer's fetch, so the test can change, close or destroy the wizard before the load
 * resumes. Results are read through wizard.state(), and in the quick warehouse test from the
 * stored row as well.
 */
#include <gtest/gtest.h>

#include "hazelnut_wizard_fixture.h"
#include "presentation/controllers/hazelnut_controller.h"

namespace korvala::testing {
namespace {

using Mode = HazelnutWizardMode;
using Kind = WizardStepKind;

// Adds nothing to the fixture. The separate name gives these tests a suite of their own, which the
// instantiation at the end of the file runs on both backends.
class HazelnutWizardStateTest : public HazelnutWizardTest {};

TEST_P(HazelnutWizardStateTest, TheFirstLoadSelectsAWarehouseAndRemembersThePrice) {
    // Written with w2 before w1. The checks below ask for membership and for the front entry, so
    // they hold whichever way the list is sorted.
    warehouse(QStringLiteral("w2"), QStringLiteral("Çarşamba Silo"));
    warehouse(QStringLiteral("w1"), QStringLiteral("Ana Depo"));
    preferences_->setDouble(HazelnutController::kLastBasePriceKey, 132.5);
    HazelnutWizardState& wizard = open();
    EXPECT_EQ(stepTexts(wizard.state()), (QStringList{"customer", "weighing", "confirm"}));
    EXPECT_EQ(wizard.state().seasonText, "2025 Hasat Dönemi");
    runTask(wizard.loadInitialData());
    const HazelnutWizardDialogState& s = wizard.state();
    QStringList ids;
    for (const WarehouseEntity& w : s.warehouses) ids << w.id;
    EXPECT_TRUE(ids.contains("w1") && ids.contains("w2")) << ids.join(',').toStdString();
    EXPECT_EQ(s.selectedWarehouseId, s.warehouses.front().id);
    EXPECT_EQ(s.lastBasePrice, 132.5);
    // The wizard opened without a producer, so the initial load has no context to fetch: the
    // counter stays at 0 and the gate has seen no request.
    EXPECT_EQ(s.customerLoadCounter, 0);
    EXPECT_TRUE(gate_->fetches().empty());
}

TEST_P(HazelnutWizardStateTest, AShopWithoutWarehousesGetsTheDefaultOne) {
    HazelnutWizardState& wizard = open();
    runTask(wizard.loadInitialData());
    // A fatal assertion, because front() on an empty list below would be undefined.
    ASSERT_EQ(wizard.state().warehouses.size(), 1u);
    EXPECT_EQ(wizard.state().selectedWarehouseId, wizard.state().warehouses.front().id);
}

TEST_P(HazelnutWizardStateTest, AProducersContextFreshensTheRecordAndTheDefaults) {
    warehouse(QStringLiteral("w1"), QStringLiteral("Ana Depo"));
    // The file holds -0.02 for this producer, while the copy given to the wizard further down is
    // changed to 0 and a shorter name. The two differ in both fields, so the checks can tell which
    // one the state ended up with.
    CustomerEntity stale = producer(QStringLiteral("c1"), QStringLiteral("Gülay Şahin"), -0.02);
    escrow(QStringLiteral("e1"), QStringLiteral("c1"), 100, 50, 1);
    escrow(QStringLiteral("e2"), QStringLiteral("c1"), 0.01, 50, 2);
    // The amount is in kuruş: 150'000 is 1,500.00 lira. Together with the stored -0.02 the
    // producer owes 1,500.02, and the bound of -1499.99 below is met with or without those two
    // kuruş.
    advance(QStringLiteral("c1"), 150'000);
    // The screen opened with an older copy of the producer.
    stale.balance = 0;
    stale.name = QStringLiteral("Gülay");
    HazelnutWizardState& wizard = open(forProducer(stale));
    EXPECT_EQ(wizard.state().settlementType, "ACCOUNT_CREDIT");
    runTask(wizard.loadInitialData());
    const HazelnutWizardDialogState& s = wizard.state();
    ASSERT_TRUE(s.customer);
    EXPECT_EQ(s.customer->name, "Gülay Şahin");
    // The stored balance with the advance owed, not the screen's stale 0.
    EXPECT_LT(s.customer->balance, -1499.99);
    ASSERT_EQ(s.customerEscrows.size(), 1u) << "an escrow of 0.01 kg is done";
    EXPECT_EQ(s.customerEscrows.front().id, "e1");
    EXPECT_EQ(s.openAdvances.size(), 1u);
    // Finding an open advance changes three things at once: the offset is switched on, the
    // advanceOffset step appears between weighing and confirm, and the settlement moves from
    // ACCOUNT_CREDIT to OFFSET_DEBT.
    EXPECT_TRUE(s.isAdvanceOffset);
    EXPECT_EQ(stepTexts(s), (QStringList{"weighing", "advanceOffset", "confirm"}));
    EXPECT_EQ(s.settlementType, "OFFSET_DEBT");
    // The kilograms for a cut are filled in from the open escrow although the steps are those of
    // an intake, so they are ready if the user switches mode.
    EXPECT_EQ(s.cutKgText, "100");
    EXPECT_FALSE(s.isCustomerLoading);
    // One context load, started by loadInitialData itself because the opening named a producer.
    EXPECT_EQ(s.customerLoadCounter, 1);
}

TEST_P(HazelnutWizardStateTest, ACutOfOneEscrowKeepsTheKilogramsTypedBeforeItsFreshCopyCame) {
    warehouse(QStringLiteral("w1"), QStringLiteral("Ana Depo"));
    const CustomerEntity c1 = producer(QStringLiteral("c1"), QStringLiteral("Hüseyin Çelik"));
    CustomerHazelnutEscrowEntity given = escrow(QStringLiteral("e1"), QStringLiteral("c1"), 120.5, 52);
    // The row drops to 118 kg after `given` was taken with 120.5, which makes the wizard's opening
    // copy older than the file.
    shopFile().execute(QStringLiteral("UPDATE customer_hazelnut_escrow SET remaining_kg = 118 WHERE id = 'e1'"));
    HazelnutWizardOpening opening = forProducer(c1, Mode::priceCut);
    opening.targetEscrow = given;
    opening.allowModeSwitch = false;
    HazelnutWizardState& wizard = open(opening);
    EXPECT_EQ(wizard.state().cutKgText, "120,5");
    runTask(wizard.loadInitialData());
    ASSERT_TRUE(wizard.state().targetEscrow);
    EXPECT_DOUBLE_EQ(wizard.state().targetEscrow->remainingKg, 118);
    // The reload replaces the escrow but leaves the text alone. 120.5 is more than the 118 now
    // left, so Next is blocked and the user has to correct the figure; lowering it silently would
    // change an amount they had already seen.
    EXPECT_EQ(wizard.state().cutKgText, "120,5");
    EXPECT_FALSE(wizard.state().allowModeSwitch);
    EXPECT_TRUE(wizard.state().isNextDisabled()) << "more than the fresh escrow holds";
}

TEST_P(HazelnutWizardStateTest, SwitchingToACutFillsThePoolAndKeepsWhatWasTyped) {
    warehouse(QStringLiteral("w1"), QStringLiteral("Ana Depo"));
    const CustomerEntity c1 = producer(QStringLiteral("c1"), QStringLiteral("Hüseyin Çelik"));
    escrow(QStringLiteral("e1"), QStringLiteral("c1"), 100, 50, 1);
    escrow(QStringLiteral("e2"), QStringLiteral("c1"), 50.25, 55, 2);
    HazelnutWizardOpening opening;
    // An escrow that is not among the rows of c1. Switching to a cut has to drop it, or the cut
    // would aim at e9 and its 10 kg instead of the producer's pool.
    CustomerHazelnutEscrowEntity elsewhere;
    elsewhere.id = QStringLiteral("e9");
    elsewhere.remainingKg = 10;
    opening.targetEscrow = elsewhere;
    HazelnutWizardState& wizard = open(opening);
    runTask(wizard.loadInitialData());
    runTask(wizard.loadCustomerContext(c1));
    // Taken before the mode switches, to show further down that they leave the key as it was.
    const QString key = wizard.state().operationKey;
    wizard.edit([](HazelnutWizardDialogState& s) {
        s.grossWeightText = QStringLiteral("1.200");
        s.noteText = QStringLiteral("Islak");
    });
    wizard.switchMode(Mode::priceCut);
    const HazelnutWizardDialogState& s = wizard.state();
    EXPECT_FALSE(s.targetEscrow);
    // The pool is the sum of both open escrows, 100 + 50.25 = 150.25, written with a decimal
    // comma.
    EXPECT_EQ(s.cutKgText, "150,25");
    EXPECT_EQ(s.currentStepKind(), Kind::cutAmountPrice);
    // The opening had no producer, so the customer step stays at index 0. It is already answered
    // by c1, and the switch lands on the step after it.
    EXPECT_EQ(s.stepIndex, 1) << "past the customer step";
    EXPECT_EQ(s.grossWeightText, "1.200");
    EXPECT_EQ(s.noteText, "Islak");
    EXPECT_EQ(s.customer->id, "c1");
    EXPECT_EQ(s.settlementType, "ACCOUNT_CREDIT");
    wizard.switchMode(Mode::intakeDirect);
    EXPECT_EQ(wizard.state().currentStepKind(), Kind::weighing);
    // The settlement follows the mode: ACCOUNT_CREDIT for the cut above, CASH_PAID for a direct
    // intake.
    EXPECT_EQ(wizard.state().settlementType, "CASH_PAID");
    EXPECT_EQ(wizard.state().operationKey, key) << "one opening, one key";
    EXPECT_NE(open().state().operationKey, key);
}

// A load held open at the gate while the wizard moves on: none of these may take its result.
TEST_P(HazelnutWizardStateTest, AContextLoadThatIsNoLongerWantedAppliesNothing) {
    warehouse(QStringLiteral("w1"), QStringLiteral("Ana Depo"));
    const CustomerEntity first = producer(QStringLiteral("c1"), QStringLiteral("Hüseyin Çelik"), -40);
    const CustomerEntity second = producer(QStringLiteral("c2"), QStringLiteral("Ömer İnce"));
    // The first producer has an escrow and an advance and the second has neither, so anything of
    // c1 that slips into the state shows up as a filled list or a switched offset.
    escrow(QStringLiteral("e1"), QStringLiteral("c1"), 100, 50, 1);
    advance(QStringLiteral("c1"), 100'000);
    struct Case {
        const char* name;
        // Runs while the load of c1 waits at the gate, between the hold and the release.
        std::function<void(HazelnutWizardState&)> meanwhile;
        // The id of the producer expected in the state afterwards, empty for none.
        QString customer;
    };
    const std::vector<Case> cases{
        {"another producer chosen",
         [&](HazelnutWizardState& w) { runTask(w.loadCustomerContext(second)); }, QStringLiteral("c2")},
        {"producer removed", [](HazelnutWizardState& w) { w.clearCustomer(); }, QString()},
        {"wizard closed", [](HazelnutWizardState& w) { w.close(); }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HazelnutWizardState& wizard = open();
        runTask(wizard.loadInitialData());
        // The hold must come before the load starts. A QCoro task runs at once up to its first
        // suspension, so without the hold the fetch could be over before `meanwhile` gets its
        // turn.
        gate_->hold(QStringLiteral("c1"));
        QCoro::Task<> slow = wizard.loadCustomerContext(first);
        ASSERT_TRUE(wizard.state().isCustomerLoading);
        EXPECT_TRUE(wizard.state().isNextDisabled());
        c.meanwhile(wizard);
        // A copy by value, so the comparison after the release is with the state as it was before
        // the late result arrived.
        const HazelnutWizardDialogState before = wizard.state();
        gate_->release(QStringLiteral("c1"));
        runTask(std::move(slow));
        const HazelnutWizardDialogState& s = wizard.state();
        EXPECT_EQ(s, before);
        EXPECT_TRUE(s.customerEscrows.empty());
        EXPECT_TRUE(s.openAdvances.empty());
        EXPECT_FALSE(s.isAdvanceOffset);
        EXPECT_EQ(s.customer ? s.customer->id : QString(), c.customer);
        // An applied advance of c1 would have turned this into OFFSET_DEBT, as it does in the test
        // of the producer's context.
        EXPECT_EQ(s.settlementType, "ACCOUNT_CREDIT");
        // Looks at the removed producer: the first case drops out by its customer id, the closed
        // wizard by isClosed(). If the flag stayed set after a removal, Next would remain blocked
        // with no load left to clear it.
        if (c.customer.isEmpty() && !wizard.isClosed()) {
            EXPECT_FALSE(s.isCustomerLoading) << "a removed producer leaves Next free";
        }
    }
}

TEST_P(HazelnutWizardStateTest, AStateDestroyedDuringALoadIsNotTouched) {
    const CustomerEntity c1 = producer(QStringLiteral("c1"), QStringLiteral("Hüseyin Çelik"));
    // Owned by the test rather than made with open(), so that it can be destroyed in the middle of
    // a load.
    auto wizard = std::make_unique<HazelnutWizardState>(forProducer(c1), sources());
    gate_->hold(QStringLiteral("c1"));
    QCoro::Task<> slow = wizard->loadCustomerContext(c1);
    // The coroutine is suspended at the gate here and outlives the object it was started on. There
    // is nothing left to assert on afterwards: the test passes when the load resumes, notices this
    // and runs to its end.
    wizard.reset();
    gate_->release(QStringLiteral("c1"));
    runTask(std::move(slow));
}

TEST_P(HazelnutWizardStateTest, AFailedContextReadKeepsTheListsAndFreesNext) {
    warehouse(QStringLiteral("w1"), QStringLiteral("Ana Depo"));
    const CustomerEntity c1 = producer(QStringLiteral("c1"), QStringLiteral("Hüseyin Çelik"));
    escrow(QStringLiteral("e1"), QStringLiteral("c1"), 100, 50, 1);
    HazelnutWizardState& wizard = open(forProducer(c1));
    runTask(wizard.loadInitialData());
    ASSERT_EQ(wizard.state().customerEscrows.size(), 1u);
    // Makes the next read of the context fail, after a first load has filled the list with one
    // escrow.
    shopFile().execute(QStringLiteral("DROP TABLE customer_hazelnut_escrow"));
    runTask(wizard.loadCustomerContext(c1));
    EXPECT_EQ(wizard.state().customerEscrows.size(), 1u);
    EXPECT_FALSE(wizard.state().isCustomerLoading);
    // The counter goes up for a failed load too: 1 from loadInitialData, 2 from the call that
    // failed.
    EXPECT_EQ(wizard.state().customerLoadCounter, 2);
}

TEST_P(HazelnutWizardStateTest, NextValidatesTheStepAndTheIndicatorOnlyGoesBack) {
    warehouse(QStringLiteral("w1"), QStringLiteral("Ana Depo"));
    const CustomerEntity c1 = producer(QStringLiteral("c1"), QStringLiteral("Hüseyin Çelik"));
    HazelnutWizardState& wizard = open(forProducer(c1, Mode::intakeDirect));
    runTask(wizard.loadInitialData());
    // 85 lies outside 30-80 and the gross weight is still empty. Both errors must come back from
    // one goNext(), in this order, and the step must not move.
    wizard.edit([](HazelnutWizardDialogState& s) { s.rendimentText = QStringLiteral("85"); });
    EXPECT_EQ(wizard.goNext(), (std::vector<HazelnutFieldError>{{"gross", "Brüt kilo zorunludur."},
                                                              {"rendiment", "Geçerli randıman (30-80) giriniz."}}));
    EXPECT_EQ(wizard.state().stepIndex, 0);
    wizard.edit([](HazelnutWizardDialogState& s) {
        s.grossWeightText = QStringLiteral("1.250");
        s.rendimentText = QStringLiteral("52");
    });
    EXPECT_TRUE(wizard.goNext().empty());
    EXPECT_EQ(wizard.state().currentStepKind(), Kind::payment);
    EXPECT_FALSE(wizard.goToStep(2)) << "a later step";
    EXPECT_FALSE(wizard.goToStep(1)) << "the current step";
    // Step 0 is an earlier step and would be allowed, as the call after the reset shows; it is the
    // running submission that refuses it.
    wizard.setSubmitting(true);
    EXPECT_FALSE(wizard.goToStep(0));
    wizard.setSubmitting(false);
    EXPECT_TRUE(wizard.goToStep(0));
    EXPECT_EQ(wizard.state().grossWeightText, "1.250");
    // Already on the first step, so going back changes nothing and the index does not fall below
    // 0.
    wizard.goPrev();
    EXPECT_EQ(wizard.state().stepIndex, 0);
}

TEST_P(HazelnutWizardStateTest, AQuickWarehouseIsStoredAndSelected) {
    warehouse(QStringLiteral("w1"), QStringLiteral("Ana Depo"));
    HazelnutWizardState& wizard = open();
    runTask(wizard.loadInitialData());
    const std::size_t listed = wizard.state().warehouses.size();
    const std::int64_t stored = shopFile().queryInt64(QStringLiteral("SELECT COUNT(*) FROM warehouses")).value_or(-1);
    // A name of blanks counts as empty: no warehouse is returned and the row count stays the same.
    EXPECT_FALSE(wizard.saveQuickWarehouse(QStringLiteral("   ")));
    EXPECT_EQ(shopFile().queryInt64(QStringLiteral("SELECT COUNT(*) FROM warehouses")).value_or(-1), stored);
    const std::optional<WarehouseEntity> saved = wizard.saveQuickWarehouse(QStringLiteral("  Silo B "));
    ASSERT_TRUE(saved);
    // Saving hands back the entity and adopting is a call of its own. After both, the list is
    // longer by exactly one and the new warehouse is selected.
    wizard.adoptWarehouse(*saved);
    const auto row = shopFile().queryOne(
        QStringLiteral("SELECT name, capacity_kg, current_stock_kg, average_rendiment, is_active FROM warehouses WHERE id = ?"),
        {saved->id});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->textOr(QStringLiteral("name")), "Silo B");
    // The caller gave a name and nothing more, so the capacity of 50000 and the rendiment of 50
    // are the defaults filled in by the save.
    EXPECT_DOUBLE_EQ(row->realOr(QStringLiteral("capacity_kg"), 0), 50000);
    EXPECT_DOUBLE_EQ(row->realOr(QStringLiteral("average_rendiment"), 0), 50);
    EXPECT_EQ(wizard.state().warehouses.size(), listed + 1);
    EXPECT_EQ(wizard.state().selectedWarehouseId, saved->id);
    EXPECT_EQ(wizard.state().selectedWarehouse()->name, "Silo B");
}

INSTANTIATE_TEST_SUITE_P(Backends, HazelnutWizardStateTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
