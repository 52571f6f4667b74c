/*
 * Checks the wizard's rules on plain state values, without a window, a database or an event loop.
 * Cases fill in the texts a user would type and compare what the state derives from them: the step
 * list, parsed weights and prices, cut previews, the default settlement and whether Next is
 * blocked. The field validators and the chrome's labels are checked the same way. Most tests are
 * tables whose cases sit on either side of a limit, so a changed tolerance or rounding shows up as
 * one named case.
 */
#include <gtest/gtest.h>

#include <functional>

#include "config/number_formatting.h"
#include "presentation/controllers/hazelnut_wizard_chrome_texts.h"
#include "presentation/controllers/hazelnut_wizard_state.h"
#include "presentation/controllers/hazelnut_wizard_validators.h"
#include "hazelnut_wizard_values.h"

namespace korvala::testing {
namespace {

using Mode = HazelnutWizardMode;
using Kind = WizardStepKind;
using State = HazelnutWizardDialogState;

// An id and a name are all these rules need of a warehouse.
WarehouseEntity silo() {
    WarehouseEntity w;
    w.id = QStringLiteral("w1");
    w.name = QStringLiteral("Silo 1");
    return w;
}

// Keeps the part after the dot, so the lists below can be written with plain step names.
QStringList kinds(const std::vector<Kind>& steps) {
    QStringList out;
    for (Kind k : steps) out << toText(k).section(u'.', 1);
    return out;
}

TEST(HazelnutWizardRules, StepListsFollowModeOpeningAndOpenAdvances) {
    struct Case {
        const char* name;
        bool opensWithCustomer;
        Mode mode;
        bool hasAdvances;
        QStringList steps;
    };
    // The customer step appears when the wizard opens without a producer, and it stays after one
    // is chosen. Open advances add the offset step to an escrow intake, while a direct purchase
    // goes to payment even when advances are open.
    const std::vector<Case> cases{
        {"warehouses tab", false, Mode::intakeEscrow, false, {"customer", "weighing", "confirm"}},
        {"producer with advances chosen", false, Mode::intakeEscrow, true, {"customer", "weighing", "advanceOffset", "confirm"}},
        {"escrow for a producer", true, Mode::intakeEscrow, false, {"weighing", "confirm"}},
        {"direct purchase", true, Mode::intakeDirect, true, {"weighing", "payment", "confirm"}},
        {"price cut", true, Mode::priceCut, true, {"cutAmountPrice", "payment", "confirm"}},
        {"advance", true, Mode::advance, false, {"advanceDetails", "confirm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State s;
        s.opensWithCustomer = c.opensWithCustomer;
        s.mode = c.mode;
        // A producer chosen on the customer step keeps that step in the list.
        s.customer = producerOwing(0);
        if (c.hasAdvances) s.openAdvances = {freeAdvance(1000)};
        EXPECT_EQ(kinds(s.steps()), c.steps);
    }
    // The step and mode texts carry the enum's name before a dot, and the helper above depends on
    // that form when it cuts the prefix off.
    EXPECT_EQ(toText(Mode::priceCut), "HazelnutWizardMode.priceCut");
}

TEST(HazelnutWizardRules, TheIndexIsClampedWhenTheListShrinksUnderIt) {
    State s;
    s.opensWithCustomer = true;
    s.openAdvances = {freeAdvance(500)};
    // With an open advance the steps are weighing, advanceOffset and confirm, so index 2 is the
    // last one.
    s.stepIndex = 2;
    ASSERT_EQ(s.currentStepKind(), Kind::confirm);
    // Two steps remain, so the stored 2 now reads as 1, which is still confirm. Without the clamp
    // the lookup would run past the end of the list.
    s.openAdvances.clear();
    EXPECT_EQ(s.currentStepIndex(), 1);
    EXPECT_EQ(s.currentStepKind(), Kind::confirm);
    // A negative index is clamped as well and reads as the first step.
    s.stepIndex = -4;
    EXPECT_EQ(s.currentStepKind(), Kind::weighing);
}

TEST(HazelnutWizardRules, TheDefaultSettlementTurnsOnTheBalanceThreshold) {
    struct Case {
        std::optional<double> balance;
        Mode mode;
        const char* expected;
    };
    // A balance of -0.02 counts as debt and is offset first, whatever these two modes would do
    // otherwise. At -0.01 it no longer counts, and the mode decides: cash for a direct purchase,
    // account credit for the others. A missing customer is treated like one without debt.
    for (const Case& c : std::vector<Case>{{-0.02, Mode::intakeDirect, "OFFSET_DEBT"},
                                          {-0.02, Mode::priceCut, "OFFSET_DEBT"},
                                          {-0.01, Mode::intakeDirect, "CASH_PAID"},
                                          {-0.01, Mode::priceCut, "ACCOUNT_CREDIT"},
                                          {250.0, Mode::intakeEscrow, "ACCOUNT_CREDIT"},
                                          {std::nullopt, Mode::intakeDirect, "CASH_PAID"}}) {
        // The 99 only marks a missing balance in the trace text.
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.balance.value_or(99)).arg(toText(c.mode)).toStdString());
        State s;
        s.mode = c.mode;
        if (c.balance) s.customer = producerOwing(*c.balance);
        EXPECT_EQ(HazelnutWizardState::defaultSettlementType(s), c.expected);
    }
}

TEST(HazelnutWizardRules, TypedTextsReadWithTheirFallbacks) {
    State s;
    // The same text reads differently by field: in a weight the single dot is a decimal point,
    // giving 1.25 kg, while in a price it separates thousands, giving 1,250 lira.
    s.grossWeightText = QStringLiteral("1.250");
    s.basePriceText = QStringLiteral("1.250");
    EXPECT_DOUBLE_EQ(s.grossKg(), 1.25);
    EXPECT_DOUBLE_EQ(s.basePrice50(), 1250);
    struct Case {
        QString rendiment;
        double expected;
    };
    // The yield is held between 1 and 90, so 95 becomes 90 and 0,5 becomes 1. Blank or unreadable
    // text falls back to 50, the yield that prices are quoted for.
    for (const Case& c : std::vector<Case>{{"95", 90}, {"", 50}, {"abc", 50}, {"0,5", 1}, {"52,5", 52.5}}) {
        s.rendimentText = c.rendiment;
        EXPECT_DOUBLE_EQ(s.rendiment(), c.expected) << c.rendiment.toStdString();
    }
    // Surrounding blanks are ignored. A negative sack count becomes 0, and an unreadable tare per
    // sack becomes 1 kg.
    s.sackCountText = QStringLiteral(" -3 ");
    s.tarePerSackText = QStringLiteral("abc");
    EXPECT_EQ(s.sackCount(), 0);
    EXPECT_DOUBLE_EQ(s.tarePerSack(), 1.0);
    s.sackCountText = QStringLiteral(" 12 ");
    s.tarePerSackText = QStringLiteral("-2");
    // 12 sacks at -2 kg would give -24 kg; the tare stops at zero so that it cannot add to the net
    // weight.
    EXPECT_DOUBLE_EQ(s.effectiveTareKg(), 0.0);
    s.tarePerSackText = QStringLiteral("1,5");
    s.manualTareText = QStringLiteral("40");
    // 12 sacks × 1.5 kg is 18 kg. The manual 40 kg is already typed but has no effect until the
    // manual flag is set.
    EXPECT_DOUBLE_EQ(s.effectiveTareKg(), 18.0);
    s.isManualTare = true;
    EXPECT_DOUBLE_EQ(s.effectiveTareKg(), 40.0);
}

TEST(HazelnutWizardRules, APoolCutWalksTheEscrowsOldestFirst) {
    State s;
    s.mode = Mode::priceCut;
    // Listed newest first, as the repository gives them.
    s.customerEscrows = {escrowOf(QStringLiteral("young"), 50, 60, 5, QStringLiteral("EM-2")),
                         escrowOf(QStringLiteral("old"), 100, 50, 1, QStringLiteral("EM-1"))};
    // The older lot gives all of its 100 kg and the younger one the remaining 20 kg. The price is
    // for yield 50 and scales with each lot's yield: 100 × 200 × 50/50 is 20,000 and 20 × 200 ×
    // 60/50 is 4,800.
    s.cutKgText = QStringLiteral("120");
    s.basePriceText = QStringLiteral("200");
    const CutPoolPreview preview = s.cutSimResult();
    ASSERT_EQ(preview.portions.size(), 2u);
    EXPECT_EQ(preview.portions[0], (CutPortion{QStringLiteral("EM-1"), 100, 50, 20000}));
    EXPECT_EQ(preview.portions[1], (CutPortion{QStringLiteral("EM-2"), 20, 60, 4800}));
    EXPECT_DOUBLE_EQ(preview.total, 24800);
    // The yield is weighted by the kilos taken: (100 × 50 + 20 × 60) / 120 is 51.6667. The unit
    // price is 24,800 / 120, rounded to the kuruş.
    EXPECT_NEAR(preview.rendiment, 51.6667, 0.0001);
    EXPECT_DOUBLE_EQ(preview.unitPrice, 206.67);

    // More than the pool holds: the portions stop at the pool and Next refuses the cut.
    s.opensWithCustomer = true;
    // The pool holds 150 kg and the check allows 0.001 kg beyond it. 150.002 goes past that, while
    // 150.0009 further down does not. The preview itself stops at 100 + 50 kg, so its total gives
    // no sign of the excess.
    s.cutKgText = QStringLiteral("150,002");
    EXPECT_DOUBLE_EQ(s.cutSimResult().total, 20000 + 12000);
    EXPECT_TRUE(s.isNextDisabled());
    s.cutKgText = QStringLiteral("150,0009");
    EXPECT_FALSE(s.isNextDisabled());
}

TEST(HazelnutWizardRules, EscrowsWithoutAReceiptAreNamedByTheirId) {
    State s;
    s.customerEscrows = {escrowOf(QStringLiteral("a1b2"), 10, 50, 1), escrowOf(QStringLiteral("abcdefgh"), 10, 50, 2)};
    // 20 kg takes both lots of 10 kg whole, so that both names show up in the preview.
    s.cutKgText = QStringLiteral("20");
    s.basePriceText = QStringLiteral("100");
    const CutPoolPreview pool = s.cutSimResult();
    ASSERT_EQ(pool.portions.size(), 2u);
    EXPECT_EQ(pool.portions[0].receiptNo, "Parti-a1b2");
    // At most six characters of the id are used; the shorter "a1b2" above is taken whole.
    EXPECT_EQ(pool.portions[1].receiptNo, "Parti-abcdef");
    s.targetEscrow = escrowOf(QStringLiteral("a1b2"), 10, 55, 1);
    s.cutKgText = QStringLiteral("4");
    const CutPoolPreview single = s.cutSimResult();
    ASSERT_EQ(single.portions.size(), 1u);
    EXPECT_EQ(single.portions[0].receiptNo, "Parti");
    EXPECT_DOUBLE_EQ(single.total, 4 * 110.0);
}

// One producer on the step named by each case, with every figure Next looks at set to just
// pass; each case moves one figure to an edge.
TEST(HazelnutWizardRules, NextFollowsEachStepsRuleAtItsEdges) {
    struct Case {
        const char* name;
        Mode mode;
        Kind step;
        std::function<void(State&)> change;
        bool isDisabled;
    };
    // The weight limits are exclusive: a net or a cut of exactly 0.001 kg still counts as nothing.
    // The confirm case clears the amount to show that Next is not blocked there by figures from
    // earlier steps.
    const std::vector<Case> cases{
        {"customer chosen", Mode::intakeEscrow, Kind::customer, [](State&) {}, false},
        {"no customer yet", Mode::intakeEscrow, Kind::customer, [](State& s) { s.customer.reset(); }, true},
        {"weighing passes", Mode::intakeEscrow, Kind::weighing, [](State&) {}, false},
        {"tare eats the gross", Mode::intakeEscrow, Kind::weighing,
         [](State& s) { s.sackCountText = QStringLiteral("200"); }, true},
        {"net of 0.001 kg", Mode::intakeEscrow, Kind::weighing, [](State& s) { s.grossWeightText = QStringLiteral("0,01"); }, true},
        {"no warehouse", Mode::intakeEscrow, Kind::weighing, [](State& s) { s.warehouses.clear(); }, true},
        {"context loading", Mode::intakeEscrow, Kind::weighing, [](State& s) { s.isCustomerLoading = true; }, true},
        {"cut within the pool", Mode::priceCut, Kind::cutAmountPrice, [](State&) {}, false},
        {"cut of nothing", Mode::priceCut, Kind::cutAmountPrice, [](State& s) { s.cutKgText = QStringLiteral("0,001"); }, true},
        {"cut without price", Mode::priceCut, Kind::cutAmountPrice, [](State& s) { s.basePriceText = QStringLiteral("abc"); }, true},
        {"payment with a net", Mode::priceCut, Kind::payment, [](State&) {}, false},
        {"payment without a price", Mode::priceCut, Kind::payment, [](State& s) { s.basePriceText.clear(); }, true},
        {"direct purchase of nothing", Mode::intakeDirect, Kind::payment,
         [](State& s) { s.grossWeightText = QStringLiteral("0"); }, true},
        {"fixed advance priced", Mode::advance, Kind::advanceDetails, [](State&) {}, false},
        {"fixed advance unpriced", Mode::advance, Kind::advanceDetails, [](State& s) { s.fixedPriceText.clear(); }, true},
        {"discounted without discount", Mode::advance, Kind::advanceDetails,
         [](State& s) { s.advanceType = HazelnutAdvanceType::discounted; }, true},
        {"free advance", Mode::advance, Kind::advanceDetails, [](State& s) { s.advanceType = HazelnutAdvanceType::freeTl; }, false},
        {"advance of nothing", Mode::advance, Kind::advanceDetails, [](State& s) { s.advanceAmountText = QStringLiteral("0"); }, true},
        {"confirm", Mode::advance, Kind::confirm, [](State& s) { s.advanceAmountText.clear(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State s;
        s.mode = c.mode;
        s.customer = producerOwing(0);
        // No warehouse is picked explicitly. Having one in the list is enough for the weighing
        // step to pass, and clearing the list blocks it.
        s.warehouses = {silo()};
        // As a weight this reads as 1.01 kg. One sack of 0.009 kg leaves 1.001 kg net; 200 sacks
        // take 1.8 kg, more than the gross, and a gross of 0,01 leaves exactly 0.001 kg.
        s.grossWeightText = QStringLiteral("1.010");
        s.sackCountText = QStringLiteral("1");
        s.tarePerSackText = QStringLiteral("0,009");
        s.customerEscrows = {escrowOf(QStringLiteral("e1"), 500, 50, 1)};
        // Slightly over the 500 kg in the pool, but within the 0.001 kg allowance, so it still
        // passes.
        s.cutKgText = QStringLiteral("500,0009");
        s.basePriceText = QStringLiteral("130");
        s.advanceAmountText = QStringLiteral("50.000");
        s.fixedPriceText = QStringLiteral("125");
        const std::vector<Kind> steps = s.steps();
        // The index is taken before the change is applied, from the list as the mode and the
        // chosen producer give it. A step missing from the list would give an index past the end,
        // which clamps to the last step, and the assertion below catches that.
        s.stepIndex = int(std::find(steps.begin(), steps.end(), c.step) - steps.begin());
        c.change(s);
        ASSERT_EQ(s.currentStepKind(), c.step);
        EXPECT_EQ(s.isNextDisabled(), c.isDisabled);
    }
}

TEST(HazelnutWizardRules, AnOffsetOfMarketPricedAdvancesWaitsForAPriceAboveTheDiscount) {
    State s;
    s.opensWithCustomer = true;
    s.customer = producerOwing(-5000);
    s.grossWeightText = QStringLiteral("500");
    // A free advance has no price of its own, so offsetting it needs the market price of the day.
    s.openAdvances = {freeAdvance(1000)};
    s.isAdvanceOffset = true;
    s.stepIndex = 1;
    ASSERT_EQ(s.currentStepKind(), Kind::advanceOffset);
    EXPECT_TRUE(s.isNextDisabled());
    s.marketPriceText = QStringLiteral("130");
    EXPECT_FALSE(s.isNextDisabled());
    HazelnutAdvanceSummary discounted = freeAdvance(1000);
    discounted.type = HazelnutAdvanceType::discounted;
    discounted.discountPerKg = 130;
    s.openAdvances = {discounted};
    // A unit price of 130 at yield 50 does not clear a discount of 130 by a kuruş.
    EXPECT_TRUE(s.isNextDisabled());
    // 131 less the discount of 130 leaves 1 lira per kilo, which is enough to settle the advance
    // against.
    s.marketPriceText = QStringLiteral("131");
    EXPECT_FALSE(s.isNextDisabled());
    // With the offset switched off no market price is needed, so an empty field no longer blocks
    // Next.
    s.isAdvanceOffset = false;
    s.marketPriceText.clear();
    EXPECT_FALSE(s.isNextDisabled());
}

TEST(HazelnutWizardRules, OnlyTypedFiguresMakeTheWizardDirty) {
    struct Case {
        const char* name;
        std::function<void(State&)> change;
        bool isDirty;
    };
    // Sack count and yield are left out of the check, and blanks are trimmed before a text counts
    // as typed. While storing, the state reports itself as not dirty even with a gross weight
    // typed.
    const std::vector<Case> cases{
        {"untouched", [](State&) {}, false},
        {"sack count and yield", [](State& s) { s.sackCountText = "12"; s.rendimentText = "55"; }, false},
        {"blanks", [](State& s) { s.grossWeightText = "   "; s.noteText = "\t"; }, false},
        {"gross", [](State& s) { s.grossWeightText = "1200"; }, true},
        {"base price", [](State& s) { s.basePriceText = "130"; }, true},
        {"advance amount", [](State& s) { s.advanceAmountText = "5"; }, true},
        {"note", [](State& s) { s.noteText = "kuru"; }, true},
        {"ticket", [](State& s) { s.ticketNumberText = "K-7"; }, true},
        {"gross while storing", [](State& s) { s.grossWeightText = "1200"; s.isSubmitting = true; }, false},
    };
    for (const Case& c : cases) {
        State s;
        c.change(s);
        EXPECT_EQ(s.isDirty(), c.isDirty) << c.name;
    }
}

TEST(HazelnutWizardRules, FieldValidatorsGiveTheTextsShownUnderTheFields) {
    namespace v = hazelnut_wizard_validators;
    struct Case {
        const char* name;
        std::optional<QString> got;
        std::optional<QString> expected;
    };
    // The limits are inclusive for the yield, 30 and 80, and for the advance ceiling of ten
    // million, which fails a single kuruş above. A gross weight equal to the tare is refused
    // because it leaves no net. The cut has the same 0.001 kg allowance as the Next rule. The
    // yield range is narrower than the 1 to 90 the state clamps to, so a clamped value can still
    // show an error.
    const std::vector<Case> cases{
        {"gross blank", v::grossWeight(" ", 0), "Brüt kilo zorunludur."},
        {"gross text", v::grossWeight("abc", 0), "Geçerli kilo giriniz."},
        {"gross negative", v::grossWeight("-5", 0), "Geçerli kilo giriniz."},
        {"gross at the tare", v::grossWeight("1.250,5", 1250.5), "Brüt kilo daradan (1.250,5 kg) büyük olmalıdır."},
        {"gross above", v::grossWeight("1250,6", 1250.5), std::nullopt},
        {"yield 30", v::rendiment("30"), std::nullopt},
        {"yield 80", v::rendiment("80"), std::nullopt},
        {"yield 29,9", v::rendiment("29,9"), "Geçerli randıman (30-80) giriniz."},
        {"yield blank", v::rendiment(""), "Randıman zorunludur."},
        {"cut within 0.001", v::cutKg("500,0009", 500), std::nullopt},
        {"cut beyond", v::cutKg("500,002", 500), "Kalan emanetten (500 kg) fazla olamaz."},
        {"cut blank", v::cutKg("", 500), "Kesilecek miktarı giriniz."},
        {"price blank", v::basePrice(""), "50 randıman fiyatı zorunludur."},
        {"price zero", v::basePrice("0"), "Geçerli fiyat giriniz."},
        {"amount text", v::advanceAmount("x"), "Geçerli tutar giriniz."},
        {"amount at the ceiling", v::advanceAmount("10.000.000"), std::nullopt},
        {"amount past the ceiling", v::advanceAmount("10.000.000,01"), "Avans tutarı en fazla ₺10.000.000,00 olabilir."},
        {"fixed blank", v::fixedPrice(""), "Fiyat zorunludur."},
        {"discount blank", v::discount(""), "İndirim zorunludur."},
        {"discount", v::discount("3,00"), std::nullopt},
    };
    // An empty optional means that the field is valid.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;

    State s;
    s.mode = Mode::advance;
    s.advanceType = HazelnutAdvanceType::discounted;
    // Errors come back with their field names in a fixed order. For a discounted advance the
    // discount is asked for, and the equally blank fixed price is not reported.
    const std::vector<HazelnutFieldError> errors = validateWizardStep(s, Kind::advanceDetails);
    EXPECT_EQ(errors, (std::vector<HazelnutFieldError>{{"advanceAmount", "Tutar zorunludur."},
                                                      {"discount", "İndirim zorunludur."}}));
    s.mode = Mode::priceCut;
    // The payment step has no field errors here although nothing is filled in; what blocks that
    // step is the Next rule, not a validator.
    EXPECT_TRUE(validateWizardStep(s, Kind::payment).empty());
}

TEST(HazelnutWizardRules, TheBadgeClassifiesTheBalanceWithinAKurus) {
    namespace c = hazelnut_wizard_chrome;
    // The amount is shown without its sign; the word after it tells debt from credit.
    EXPECT_EQ(c::balanceBadge(-1250.5), (c::BalanceBadge{NumberFormatting::toTurkishCurrency(1250.5) + " Borç", c::BalanceTone::debt}));
    // One kuruş already counts as debt here, whereas the default settlement above still treats
    // -0.01 as no debt.
    EXPECT_EQ(c::balanceBadge(-0.01).tone, c::BalanceTone::debt);
    EXPECT_EQ(c::balanceBadge(0.004), (c::BalanceBadge{"Denk", c::BalanceTone::neutral}));
    // Less than one kuruş either way reads as settled.
    EXPECT_EQ(c::balanceBadge(-0.009).text, "Denk");
    EXPECT_EQ(c::balanceBadge(0.01), (c::BalanceBadge{NumberFormatting::toTurkishCurrency(0.01) + " Alacak", c::BalanceTone::credit}));
}

TEST(HazelnutWizardRules, NextNamesTheStepItLeadsTo) {
    namespace c = hazelnut_wizard_chrome;
    struct Case {
        Mode mode;
        bool opensWithCustomer;
        bool hasAdvances;
        int index;
        QString label;
    };
    const QString net = QStringLiteral("1.234,5 kg");
    // The label depends on the next step, not on the current one. Leaving the customer step shows
    // no weight, since nothing has been weighed at that point. On the last step, index 1 of
    // weighing and confirm, there is no next step to name and the general text is used.
    const std::vector<Case> cases{
        {Mode::intakeEscrow, false, false, 0, "Tartı ve Depoya Geç"},
        {Mode::intakeEscrow, true, true, 0, "Avans Düşümüne Geç (" + net + ")"},
        {Mode::intakeEscrow, true, false, 0, "Son Kontrole Geç (" + net + ")"},
        {Mode::intakeEscrow, true, false, 1, "Devam Et"},
        {Mode::intakeDirect, true, false, 0, "Fiyat ve Ödemeye Geç (" + net + ")"},
        {Mode::intakeDirect, true, false, 1, "Son Kontrole Geç"},
        {Mode::priceCut, false, false, 0, "Miktar ve Fiyata Geç"},
        {Mode::advance, false, false, 0, "Avans Bilgilerine Geç"},
    };
    for (const Case& k : cases) {
        State s;
        s.mode = k.mode;
        s.opensWithCustomer = k.opensWithCustomer;
        if (k.hasAdvances) s.openAdvances = {freeAdvance(100)};
        s.grossWeightText = QStringLiteral("1234,5");
        // No sacks means no tare, so the net in the labels equals the typed 1,234.5 kg.
        s.sackCountText = QStringLiteral("0");
        s.stepIndex = k.index;
        EXPECT_EQ(c::nextButtonLabel(s), k.label) << toText(k.mode).toStdString() << " " << k.index;
    }
    // A cut carries its net after deductions into the payment step's label.
    State cut;
    cut.mode = Mode::priceCut;
    cut.opensWithCustomer = true;
    cut.customerEscrows = {escrowOf(QStringLiteral("e1"), 1000, 50, 1)};
    // 98.76 kg × 125 lira at yield 50 is exactly 12,345 lira, and with nothing deducted in this
    // case the label shows that whole amount.
    cut.cutKgText = QStringLiteral("98,76");
    cut.basePriceText = QStringLiteral("125");
    EXPECT_EQ(c::nextButtonLabel(cut), "Ödemeye Geç (" + NumberFormatting::toTurkishCurrency(12345) + ")");
    // The payment step is named by mode, because the price is still to be entered there in a
    // direct purchase but was already given in the step before for a cut.
    EXPECT_EQ(c::stepLabel(Kind::payment, Mode::intakeDirect), "Fiyat & Ödeme");
    EXPECT_EQ(c::stepLabel(Kind::payment, Mode::priceCut), "Ödeme Şekli");
    EXPECT_EQ(c::finalButtonLabel(Mode::intakeDirect), "Doğrudan Alımı Onayla");
}

}  // namespace
}  // namespace korvala::testing
