/*
 * Checks the amounts, labels and refusals that the hazelnut wizard derives from what has been
 * typed so far. Two tests pass plain numbers to the deduction view and the settlement preview. The
 * others fill a HazelnutWizardDialogState with raw field texts and give it to the functions of the
 * weighing, cut or payment step, which read the texts and return rows, chips and lines to compare.
 * Balances are signed throughout: below zero the producer owes money, above zero the producer is
 * owed. Several tests keep editing one state, so later expectations rest on the earlier edits and
 * their order matters.
 */
#include <gtest/gtest.h>

#include <functional>

#include "config/number_formatting.h"
#include "presentation/controllers/hazelnut_cut_step_model.h"
#include "presentation/controllers/hazelnut_payment_step_model.h"
#include "presentation/controllers/hazelnut_settlement_views.h"
#include "presentation/controllers/hazelnut_weighing_step_model.h"
#include "presentation/controllers/hazelnut_wizard_validators.h"
#include "hazelnut_wizard_values.h"

namespace korvala::testing {
namespace {

using Mode = HazelnutWizardMode;
using State = HazelnutWizardDialogState;
using Row = HazelnutFigureRow;
using Tone = HazelnutRowTone;

// Expected amounts go through the application's own formatter, so a change of currency format
// moves both sides of a comparison; what these tests pin is the amount and the words around it.
// The few amounts written out as literals pin the format too.
QString tl(double lira) { return NumberFormatting::toTurkishCurrency(lira); }

// A negative balance is a debt. The tax number is absent unless given, and callers here rely on
// two growers made this way having the same id.
CustomerEntity grower(double balance, std::optional<QString> taxNumber = std::nullopt) {
    CustomerEntity c = producerOwing(balance);
    c.taxNumber = std::move(taxNumber);
    return c;
}

WarehouseEntity store(const QString& id, const QString& name, double stock) {
    WarehouseEntity w;
    w.id = id;
    w.name = name;
    w.currentStockKg = stock;
    return w;
}

// The summary rows and the chips come from the same two rates but answer different questions: the
// rows show what is deducted from the gross, the chips which preset matches the rate.
TEST(HazelnutDeductionView, RowsFollowTheCalculatorAndTheChipsTheGivenRates) {
    struct Case {
        const char* name;
        double gross;
        double withholding;
        double exchangeFee;
        std::vector<Row> summary;
        // Index of the chip expected to be selected, 0 to 2. With -1 no index in the loop matches,
        // so all three chips must be unselected.
        int selectedWithholding;
        int selectedExchangeFee;
    };
    // In the second case 2 % of 10000 is 200 and 0.2 % is 20, which leaves 9780. A rate of 0 drops
    // its row entirely, and a gross of 0 drops the whole summary while the chips keep their
    // selection.
    const std::vector<Case> cases{
        {"nothing to deduct from", 0, 2, 0.2, {}, 2, 2},
        {"both deductions", 10000, 2, 0.2,
         {{"Brüt Tutar:", tl(10000)}, {"- Stopaj (%2):", "-" + tl(200), Tone::deduction},
          {"- Borsa Tescil (%0,2):", "-" + tl(20), Tone::deduction}, {"Net Ödenecek:", tl(9780), Tone::accent, true}},
         2, 2},
        {"none", 1250.5, 0, 0, {{"Brüt Tutar:", tl(1250.5)}, {"Net Ödenecek:", tl(1250.5), Tone::accent, true}}, 0, 0},
        // The rows name the rate asked for; the calculator deducts at most 50 % and 20 %.
        {"beyond the clamps", 1000, 60, 25,
         {{"Brüt Tutar:", tl(1000)}, {"- Stopaj (%60):", "-" + tl(500), Tone::deduction},
          {"- Borsa Tescil (%25,0):", "-" + tl(200), Tone::deduction}, {"Net Ödenecek:", tl(300), Tone::accent, true}},
         -1, -1},
        {"within a thousandth of a chip", 100, 1.0009, 0.1004,
         {{"Brüt Tutar:", tl(100)}, {"- Stopaj (%1):", "-" + tl(1), Tone::deduction},
          {"- Borsa Tescil (%0,1):", "-" + tl(0.1), Tone::deduction}, {"Net Ödenecek:", tl(98.9), Tone::accent, true}},
         1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tax number plays no part in the rows or the chips, so it stays absent here and the
        // badge is checked separately below.
        const MustahsilDeductionView view = MustahsilDeductionView::of(c.gross, c.withholding, c.exchangeFee, std::nullopt);
        EXPECT_EQ(view.summary, c.summary);
        // All three chips are checked, not just the expected one, so a rate that selected two
        // chips at once would fail.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(view.withholdingChips[std::size_t(i)].isSelected, i == c.selectedWithholding) << i;
            EXPECT_EQ(view.exchangeFeeChips[std::size_t(i)].isSelected, i == c.selectedExchangeFee) << i;
        }
    }
    // A tax number of nothing but spaces counts as missing, and spaces around a real one are
    // trimmed before it is shown.
    const MustahsilDeductionView view = MustahsilDeductionView::of(1, 0, 0, QStringLiteral("  "));
    EXPECT_EQ(view.taxBadge, "TCKN/VKN Eksik");
    EXPECT_EQ(MustahsilDeductionView::of(1, 0, 0, QStringLiteral(" 12345678901 ")).taxBadge, "TCKN/VKN: 12345678901");
    EXPECT_EQ(view.exchangeFeeChips[1].label, "%0,1");
    EXPECT_DOUBLE_EQ(view.exchangeFeeChips[1].value, 0.1);
    // The label collapses to one word only when both rates are 0. As soon as one of them is set
    // both are named, so 1 and 0 still give "Borsa %0,0".
    EXPECT_EQ(hazelnutDeductionRateLabel(0, 0), "Kesintisiz");
    EXPECT_EQ(hazelnutDeductionRateLabel(2, 0.1), "Stopaj %2 • Borsa %0,1");
    EXPECT_EQ(hazelnutDeductionRateLabel(1, 0), "Stopaj %1 • Borsa %0,0");
}

// The net is divided between debt offset, cash and credit, and the balance moves by the offset and
// the credit but not by the cash. For -300 and 1000 with OFFSET_DEBT, 300 closes the debt, 700 is
// paid out and the balance ends at 0.
TEST(HazelnutSettlementPreviewFigures, EachSettlementSplitsTheNetAndMovesTheBalance) {
    struct Case {
        const char* name;
        double balance;
        double net;
        const char* type;
        double debtOffset;
        double cash;
        double credit;
        QString after;
    };
    // The cases sit on both sides of one kuruş, the smallest debt that is offset: -0.01 takes 0.01
    // from the net and leaves 99.99 in cash, while -0.009 takes nothing and the balance already
    // reads as even. An unrecognised type falls through to credit, so -5 and 10 end at 5 in the
    // producer's favour.
    const std::vector<Case> cases{
        {"offset and the rest in cash", -300, 1000, "OFFSET_DEBT", 300, 700, 0, tl(0) + " (Hesap Denk)"},
        {"offset of part of the debt", -1500, 1000, "OFFSET_DEBT", 1000, 0, 0, tl(500) + " Borçlu"},
        {"a kuruş of debt left", -1000, 999.99, "OFFSET_DEBT", 999.99, 0, 0, tl(0.01) + " Borçlu"},
        {"a kuruş over the debt", -1000, 1000.01, "OFFSET_DEBT", 1000, 0.01, 0, tl(0) + " (Hesap Denk)"},
        {"below a kuruş is no debt", -0.009, 100, "OFFSET_DEBT", 0, 100, 0, tl(0) + " (Hesap Denk)"},
        {"a kuruş is a debt", -0.01, 100, "OFFSET_DEBT", 0.01, 99.99, 0, tl(0) + " (Hesap Denk)"},
        {"offset without debt", 250, 100, "OFFSET_DEBT", 0, 100, 0, tl(250) + " Alacaklı"},
        {"cash keeps the balance", -1500, 1000, "CASH_PAID", 0, 1000, 0, tl(1500) + " Borçlu"},
        {"credit", 200, 1000, "ACCOUNT_CREDIT", 0, 0, 1000, tl(1200) + " Alacaklı"},
        {"credit to a kuruş above even", -1000, 1000.01, "ACCOUNT_CREDIT", 0, 0, 1000.01, tl(0.01) + " Alacaklı"},
        {"an unknown type credits", -5, 10, "", 0, 0, 10, tl(5) + " Alacaklı"},
        {"a negative net counts as 0", -300, -50, "OFFSET_DEBT", 0, 0, 0, tl(300) + " Borçlu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HazelnutSettlementPreview p = HazelnutSettlementPreview::of(c.balance, c.net, QString::fromLatin1(c.type));
        // The parts are compared as doubles with a tolerance of a few units in the last place,
        // because sums such as 1000.01 - 1000 are not exact in binary.
        EXPECT_DOUBLE_EQ(p.debtOffset, c.debtOffset);
        EXPECT_DOUBLE_EQ(p.cash, c.cash);
        EXPECT_DOUBLE_EQ(p.credit, c.credit);
        EXPECT_EQ(p.balanceText, c.after);
        // Rows beyond the first only for parts of at least a kuruş.
        const std::size_t parts = (c.debtOffset > 0) + (c.cash > 0) + (c.credit > 0);
        // The net row is present even when nothing is split, as with the negative net, where the
        // count is 1 + 0. Each comparison above adds 0 or 1 for its part.
        EXPECT_EQ(p.rows.size(), 1 + parts);
    }
    // The table checks only how many rows there are; this pins their order, wording and tone for
    // one case with both an offset and cash.
    const HazelnutSettlementPreview offset = HazelnutSettlementPreview::of(-300, 1000, QStringLiteral("OFFSET_DEBT"));
    EXPECT_EQ(offset.rows, (std::vector<Row>{{"İşlem Tutarı (Net):", tl(1000)},
                                             {"Borçtan Düşülecek:", tl(300), Tone::accent},
                                             {"Kasadan Ödenecek Nakit:", tl(700), Tone::credit}}));
    EXPECT_EQ(HazelnutSettlementPreview::of(-1500, 1000, QStringLiteral("OFFSET_DEBT")).balanceTone, HazelnutBalanceTone::debt);
}

// Weights read a single point as the decimal point, prices as the thousands point; what cannot be
// read counts as the field's fallback in the figures and is refused when Next checks the step.
TEST(HazelnutEntryFields, TypedTextsReadAsTheirKindAndFailAsTheValidatorsSay) {
    namespace v = hazelnut_wizard_validators;
    // One text is put into the weight fields and the price field alike, so each line shows how the
    // two readings differ: "1.250" is 1.25 kg but 1250 lira, while "1.250,5" is 1250.5 in both
    // because the comma settles which sign is the decimal one.
    struct Case {
        QString text;
        double weight;
        double price;
        std::optional<QString> grossRefusal;
        std::optional<QString> priceRefusal;
    };
    const std::vector<Case> cases{
        {"1.250", 1.25, 1250, std::nullopt, std::nullopt},
        {"130,50", 130.5, 130.5, std::nullopt, std::nullopt},
        {"12.5", 12.5, 12.5, std::nullopt, std::nullopt},
        {"1.250,5", 1250.5, 1250.5, std::nullopt, std::nullopt},
        {"abc", 0, 0, "Geçerli kilo giriniz.", "Geçerli fiyat giriniz."},
        {"  ", 0, 0, "Brüt kilo zorunludur.", "50 randıman fiyatı zorunludur."},
        {"-5", -5, -5, "Geçerli kilo giriniz.", "Geçerli fiyat giriniz."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        State s;
        s.mode = Mode::intakeDirect;
        // Opened for a producer, the wizard has no customer step, so index 1 is the payment step,
        // where a direct purchase needs its price as well as its weight.
        s.opensWithCustomer = true;
        s.stepIndex = 1;
        // Without sacks there is no tare, so the net equals the typed gross and can be compared
        // with it directly.
        s.sackCountText = QStringLiteral("0");
        s.grossWeightText = c.text;
        s.basePriceText = c.text;
        s.cutKgText = c.text;
        EXPECT_DOUBLE_EQ(s.grossKg(), c.weight);
        // The gross and the cut weight keep a negative number as typed, but the net stops at 0:
        // "-5" reads as -5 gross and 0 net.
        EXPECT_DOUBLE_EQ(s.calculatedNetKg(), std::max(0.0, c.weight));
        EXPECT_DOUBLE_EQ(s.cutKg(), c.weight);
        EXPECT_DOUBLE_EQ(s.basePrice50(), c.price);
        EXPECT_EQ(s.isNextDisabled(), !(c.weight > 0 && c.price > 0)) << "a purchase needs a weight and a price";
        // The validators tell a blank field from an unreadable one, although both count as 0 in
        // the figures. A negative number parses and is still refused.
        EXPECT_EQ(v::grossWeight(c.text, 0), c.grossRefusal);
        EXPECT_EQ(v::basePrice(c.text), c.priceRefusal);
    }
    // The yield's fallback and clamp feed the figures while Next refuses the text.
    struct Yield {
        QString text;
        QString shown;
        std::optional<QString> refusal;
    };
    // The clamp is wider than the accepted range: 95 is shown as 90, yet the refusal names 30 to
    // 80. Blank and unreadable texts both show the fallback of 50, but with different refusals.
    for (const Yield& y : std::vector<Yield>{{"", "50,0 R", "Randıman zorunludur."},
                                            {"abc", "50,0 R", "Geçerli randıman (30-80) giriniz."},
                                            {"95", "90,0 R", "Geçerli randıman (30-80) giriniz."},
                                            {"52", "52,0 R", std::nullopt}}) {
        SCOPED_TRACE(y.text.toStdString());
        State s;
        s.grossWeightText = QStringLiteral("1000");
        s.rendimentText = y.text;
        EXPECT_EQ(hazelnut_weighing_step::scaleSummary(s).rows[2], (Row{"Randıman", y.shown}));
        EXPECT_EQ(v::rendiment(y.text), y.refusal);
    }
}

// The chips depend on how the wizard was opened and on what the chosen producer has in escrow; the
// second half follows one state through the warehouse strip and the scale summary.
TEST(HazelnutWeighingStepModel, ModeBarWarehousesAndLiveSummary) {
    struct Bar {
        const char* name;
        bool opensWithCustomer;
        bool hasEscrows;
        QStringList labels;
    };
    // "Fiyat Kes" needs escrows to cut from, and neither it nor "Avans Ver" is offered when the
    // wizard was opened for a producer, even one with escrows.
    for (const Bar& b : std::vector<Bar>{
             {"opened for a producer", true, true, {"Emanet Bırak", "Peşin / Doğrudan Al"}},
             {"no producer yet", false, false, {"Emanet Bırak", "Peşin / Doğrudan Al", "Avans Ver"}},
             {"producer with escrows", false, true, {"Emanet Bırak", "Peşin / Doğrudan Al", "Fiyat Kes", "Avans Ver"}}}) {
        SCOPED_TRACE(b.name);
        State s;
        s.opensWithCustomer = b.opensWithCustomer;
        s.mode = Mode::intakeDirect;
        if (b.hasEscrows) s.customerEscrows = {escrowOf("e1", 10, 50, 1)};
        QStringList labels;
        for (const auto& chip : hazelnut_weighing_step::modeChips(s)) {
            labels << chip.label;
            EXPECT_EQ(chip.isSelected, chip.mode == Mode::intakeDirect);
        }
        EXPECT_EQ(labels, b.labels);
        EXPECT_TRUE(hazelnut_weighing_step::showsModeBar(s, WizardStepKind::weighing));
        // The weighing step shows the bar in either case, but the cut step drops it when the
        // wizard was opened for a producer.
        EXPECT_EQ(hazelnut_weighing_step::showsModeBar(s, WizardStepKind::cutAmountPrice), !b.opensWithCustomer);
    }

    State s;
    // With no warehouse there is no line, with one there is a plain line and no chips, and from
    // two on there are chips to choose from.
    EXPECT_FALSE(hazelnut_weighing_step::warehouseStrip(s).singleLine);
    s.warehouses = {store("w1", "Ana Depo", 1234.5)};
    EXPECT_EQ(hazelnut_weighing_step::warehouseStrip(s).singleLine, "Depo: Ana Depo (1.234,5 kg)");
    EXPECT_TRUE(hazelnut_weighing_step::warehouseStrip(s).chips.empty());
    s.warehouses.push_back(store("w2", "Silo Ç", 0));
    s.selectedWarehouseId = QStringLiteral("w2");
    const auto strip = hazelnut_weighing_step::warehouseStrip(s);
    ASSERT_EQ(strip.chips.size(), 2u);
    EXPECT_EQ(strip.chips[1], (hazelnut_weighing_step::WarehouseChip{"w2", "Silo Ç (0 kg)", true}));

    s.grossWeightText = QStringLiteral("1.010,5");
    s.sackCountText = QStringLiteral("10");
    // A blank tare per sack counts as 1 kg, so ten sacks take 10 kg off: 1010.5 - 10 is 1000.5
    // net, and at a yield of 55 that equals 1000.5 × 55 / 50 = 1100.55 kg at yield 50.
    s.tarePerSackText.clear();
    s.rendimentText = QStringLiteral("55");
    s.openAdvances = {freeAdvance(1500), freeAdvance(500.25)};
    auto summary = hazelnut_weighing_step::scaleSummary(s);
    EXPECT_EQ(summary.rows, (std::vector<Row>{{"Brüt Kilo", "1.010,5 kg"}, {"Dara", "-10 kg"}, {"Randıman", "55,0 R"}, {"Depo", "Silo Ç"}}));
    // No tare is no deduction: "0 kg", never "-0 kg".
    HazelnutWizardDialogState untared = s;
    untared.sackCountText = QStringLiteral("0");
    EXPECT_EQ(hazelnut_weighing_step::scaleSummary(untared).rows[1], (Row{"Dara", "0 kg"}));
    EXPECT_EQ(summary.netText, "1.000,5 kg");
    EXPECT_EQ(summary.equivalent50Text, "1.100,55 kg");
    EXPECT_TRUE(summary.isActive);
    EXPECT_EQ(summary.advanceAmountText, "Açık Avans: " + tl(2000.25));
    EXPECT_EQ(summary.advanceHint, "Sonraki adımda bu fındıktan avans düşümü seçilebilir.");
    // The advance hint depends on the mode, since a direct purchase settles the advance through
    // the payment choice. The manual tare replaces the ten sacks, and a net of 0 turns the summary
    // inactive.
    s.mode = Mode::intakeDirect;
    s.isManualTare = true;
    s.manualTareText = QStringLiteral("1.010,5");
    summary = hazelnut_weighing_step::scaleSummary(s);
    EXPECT_EQ(summary.advanceHint, "Ödeme adımında \"Borcu Kapat\" seçilirse otomatik düşülür.");
    EXPECT_EQ(summary.netText, "0 kg") << "a tare of the whole gross";
    EXPECT_FALSE(summary.isActive);
    EXPECT_EQ(hazelnut_weighing_step::tareLabel(s), "Toplam Dara (Kg)");
    EXPECT_EQ(hazelnut_weighing_step::tareText(s), "1.010,5");
}

// Choosing a producer compares ids. The same id with another balance returns false and leaves the
// escrows and the cut alone; a new id clears whatever belonged to the former producer but keeps
// the weighed gross and the note.
TEST(HazelnutWeighingStepModel, AnotherProducerDropsOnlyWhatWasTheirs) {
    State s;
    s.customer = grower(0);
    s.customerEscrows = {escrowOf("e1", 10, 50, 1)};
    s.openAdvances = {freeAdvance(10)};
    s.targetEscrow = escrowOf("e1", 10, 50, 1);
    s.isAdvanceOffset = true;
    s.cutKgText = QStringLiteral("10");
    s.marketPriceText = QStringLiteral("130");
    s.grossWeightText = QStringLiteral("900");
    s.noteText = QStringLiteral("kuru");
    const State before = s;
    EXPECT_FALSE(hazelnut_weighing_step::chooseCustomer(s, grower(-5)));
    EXPECT_EQ(s.customerEscrows, before.customerEscrows);
    EXPECT_EQ(s.cutKgText, "10");
    // Only the id differs from the producer in the state, so the clearing below can have no other
    // cause.
    CustomerEntity other = grower(0);
    other.id = QStringLiteral("c2");
    EXPECT_TRUE(hazelnut_weighing_step::chooseCustomer(s, other));
    EXPECT_EQ(s.customer->id, "c2");
    EXPECT_TRUE(s.customerEscrows.empty());
    EXPECT_TRUE(s.openAdvances.empty());
    EXPECT_FALSE(s.targetEscrow);
    EXPECT_FALSE(s.isAdvanceOffset);
    EXPECT_TRUE(s.cutKgText.isEmpty());
    EXPECT_TRUE(s.marketPriceText.isEmpty());
    EXPECT_EQ(s.grossWeightText, "900");
    EXPECT_EQ(s.noteText, "kuru");
}

TEST(HazelnutCutStepModel, ScopeChipsFillTheCutAndTheSummaryFollowsThePrice) {
    namespace m = hazelnut_cut_step;
    State s;
    s.mode = Mode::priceCut;
    s.opensWithCustomer = true;
    s.customer = grower(0);
    // Checked before the escrows are set: a producer without any has nothing to cut.
    EXPECT_TRUE(m::isEmpty(s));
    s.customerEscrows = {escrowOf("a", 300, 52, 1, QStringLiteral("EM-1")), escrowOf("b", 200, 48, 2)};
    s.cutKgText = QStringLiteral("500");
    std::vector<m::ScopeChip> chips = m::scopeChips(s);
    ASSERT_EQ(chips.size(), 3u);
    // No id stands for the whole pool, which is the selected scope while there is no target
    // escrow. An escrow without a number is labelled "Parti" in its chip.
    EXPECT_EQ(chips[0], (m::ScopeChip{std::nullopt, "Tüm Emanetler (500 kg)", true}));
    EXPECT_EQ(chips[1].label, "EM-1 (300 kg • 52R)");
    EXPECT_EQ(chips[2].label, "Parti (200 kg • 48R)");
    // Choosing a scope writes all of its weight into the cut field, replacing what was typed: 200
    // for this escrow, 300 + 200 for the pool.
    m::chooseScope(s, QStringLiteral("b"));
    EXPECT_EQ(s.cutKgText, "200");
    EXPECT_EQ(m::remainingLine(s), "Mevcut Kalan: 200 kg (48,0 R)");
    m::fillCutKg(s, 0.5);
    EXPECT_EQ(s.cutKgText, "100");
    m::chooseScope(s, QStringLiteral("b"));
    EXPECT_EQ(s.cutKgText, "100") << "the chosen escrow again changes nothing";
    m::chooseScope(s, std::nullopt);
    EXPECT_FALSE(s.targetEscrow);
    EXPECT_EQ(s.cutKgText, "500");
    // The share is taken from the weight available in the scope, not from the typed text: half of
    // 500 is 250, whatever stood there before.
    s.cutKgText = QStringLiteral("333,3");
    m::fillCutKg(s, 0.5);
    EXPECT_EQ(s.cutKgText, "250");

    // Unpriced: no unit price, "Fiyat Girin", and the last price offered.
    s.lastBasePrice = 130.5;
    m::CutSummary summary = m::cutSummary(s);
    EXPECT_FALSE(summary.isPriced);
    EXPECT_EQ(summary.rows[1].value, "-");
    EXPECT_EQ(summary.result, (Row{"Toplam Kesim Tutarı:", "Fiyat Girin", Tone::plain, true}));
    EXPECT_EQ(m::lastPriceButton(s), "Son Fiyat: " + tl(130.5));
    // This also sets the price that the priced summary below works with. Once it fills the price
    // field, the button offering it disappears.
    m::useLastBasePrice(s);
    EXPECT_EQ(s.basePriceText, "130,5");
    EXPECT_FALSE(m::lastPriceButton(s));

    // 300 kg at 52 then 200 at 48, oldest first.
    s.cutKgText = QStringLiteral("400");
    s.withholdingRate = 2;
    summary = m::cutSummary(s);
    EXPECT_TRUE(summary.isPriced);
    EXPECT_EQ(summary.rows, (std::vector<Row>{{"Kesilecek Miktar:", "400 kg"},
                                              {"51,0R Ortalama Birim:", tl(133.11) + "/kg", Tone::accent},
                                              {"Kesim Sonrası Kalan:", "100 kg"}}));
    EXPECT_EQ(summary.result, (Row{"Net Ödenecek:", tl(52179.12), Tone::accent, true}));
    EXPECT_EQ(summary.breakdownTitle, "Parti Dağılımını Gör (2 Parti)");
    EXPECT_EQ(summary.breakdown, (std::vector<Row>{{"• EM-1 (300 kg • 52,0R)", tl(40716)}, {"• Parti-b (100 kg • 48,0R)", tl(12528)}}));
    // A breakdown appears only when the cut reaches a second escrow; 250 kg fits into the first
    // one's 300.
    s.cutKgText = QStringLiteral("250");
    EXPECT_TRUE(m::cutSummary(s).breakdown.empty()) << "the oldest escrow holds it all";
}

TEST(HazelnutPaymentStepModel, OptionsFollowTheDebtAndTheNet) {
    namespace m = hazelnut_payment_step;
    struct Case {
        const char* name;
        double balance;
        QString price;
        std::optional<QString> debtSubtitle;
    };
    // 100 kg at yield 50: the price is the net.
    const std::vector<Case> cases{
        {"half a kuruş is no debt", -0.005, "300", std::nullopt},
        {"debt above the net", -500, "3", "Borçtan Düşecek: " + tl(300) + "  •  Kalan Borç: " + tl(200)},
        {"net above the debt", -300, "5", "Borçtan Düşecek: " + tl(300) + "  •  Kasadan Nakit: " + tl(200)},
        {"equal", -300, "3", "Borçtan Düşecek: " + tl(300) + "  •  Kalan Borç: " + tl(0)},
        {"no price yet", -300, "", "Mevcut Borç: " + tl(300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State s;
        s.mode = Mode::intakeDirect;
        s.customer = grower(c.balance);
        s.grossWeightText = QStringLiteral("100");
        s.sackCountText = QStringLiteral("0");
        s.basePriceText = c.price;
        s.settlementType = QStringLiteral("CASH_PAID");
        const std::vector<m::PaymentOption> options = m::paymentOptions(s);
        // The offset option exists only when there is a debt. The size is asserted first because
        // the lines below index into the list.
        ASSERT_EQ(options.size(), c.debtSubtitle ? 3u : 2u);
        if (c.debtSubtitle) {
            EXPECT_EQ(options[0].subtitle, *c.debtSubtitle);
            EXPECT_EQ(options[0].badge, "Önerilen");
            // The badge recommends the offset without selecting it; the selection follows the
            // settlement type in the state.
            EXPECT_FALSE(options[0].isSelected);
        }
        // Counted from the end, because the offset option shifts the others by one: cash is the
        // last but one, credit the last.
        EXPECT_TRUE(options[options.size() - 2].isSelected);
        EXPECT_EQ(options.back().settlementType, "ACCOUNT_CREDIT");
    }

    // No customer is set, so there is no debt and the first option is cash. 1010 kg less ten sacks
    // at 1 kg each is 1000 net, and with no warehouse loaded the source still names "Ana Depo".
    State direct;
    direct.mode = Mode::intakeDirect;
    direct.grossWeightText = QStringLiteral("1010");
    direct.sackCountText = QStringLiteral("10");
    direct.rendimentText = QStringLiteral("52");
    EXPECT_EQ(m::purchaseSummary(direct).headline, "1.000 kg • 52,0 Randıman");
    EXPECT_EQ(m::purchaseSummary(direct).source, "Peşin / Doğrudan Alım (Ana Depo)");
    EXPECT_FALSE(m::purchaseSummary(direct).payable);
    EXPECT_FALSE(m::unitPriceLine(direct));
    EXPECT_EQ(m::paymentOptions(direct)[0].subtitle, "Kasadan nakit çıkışı yapılır; cari bakiye değişmez.");
    // The price is for yield 50: at 52 it becomes 130 × 52 / 50 = 135.20 per kilo, or 135200 for
    // 1000 kg. Until it is typed there is no payable amount and no unit price, and the cash option
    // speaks without a figure.
    direct.basePriceText = QStringLiteral("130");
    EXPECT_EQ(m::unitPriceLine(direct), "52,0R Birim Fiyat: 135,20 ₺/kg");
    EXPECT_EQ(m::purchaseSummary(direct).payable, tl(135200));
    EXPECT_EQ(m::paymentOptions(direct)[0].subtitle, "Kasadan elden " + tl(135200) + " çıkar; cari bakiye değişmez.");
    direct.openAdvances = {freeAdvance(750)};
    EXPECT_EQ(m::advanceNotice(direct),
              "Müşterinin açık avansı var (" + tl(750) + "). \"Borcu Kapat + Kalan Nakit\" seçilirse otomatik kapatılır.");

    State cut;
    cut.mode = Mode::priceCut;
    cut.customerEscrows = {escrowOf("a", 300, 52, 1), escrowOf("b", 200, 48, 2)};
    cut.openAdvances = {freeAdvance(750)};
    cut.cutKgText = QStringLiteral("400");
    EXPECT_EQ(m::purchaseSummary(cut).headline, "400 kg • 51,0 Randıman");
    EXPECT_EQ(m::purchaseSummary(cut).source, "Toplu Emanet Kesimi (2 Parti)");
    EXPECT_FALSE(m::advanceNotice(cut)) << "a cut shows no advance notice";
    // A target escrow changes the source from the pool to that one lot; having no number, it is
    // shown as a dash.
    cut.targetEscrow = escrowOf("b", 200, 48, 2);
    EXPECT_EQ(m::purchaseSummary(cut).source, "Parti: -");
}

}  // namespace
}  // namespace korvala::testing
