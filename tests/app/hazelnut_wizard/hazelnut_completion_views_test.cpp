/*
 * Tests the texts and choices of the wizard's confirm, offset and advance details steps without a
 * window or a database. Each test fills a HazelnutWizardDialogState by hand, passes it to a model
 * function and compares the labels, values, tones and flags that come back. The state is often
 * changed and passed again within one test, so later checks build on the fields set earlier and
 * their order matters. Amounts in lira are mostly expected through the app's own formatter, while
 * weights and most other words are spelled out.
 */
#include <gtest/gtest.h>

#include "config/number_formatting.h"
#include "presentation/controllers/hazelnut_advance_steps_model.h"
#include "presentation/controllers/hazelnut_confirm_step_model.h"

namespace korvala::testing {
namespace {

namespace confirm = hazelnut_confirm_step;
namespace advance = hazelnut_advance_steps;

// Expected amounts use the same formatter as the app, so these tests check which amount appears
// where and not how a currency is written.
QString lira(double value) { return NumberFormatting::toTurkishCurrency(value); }

HazelnutAdvanceSummary openAdvance(HazelnutAdvanceType type, double remaining, double fixedPrice = 0, double discount = 0) {
    HazelnutAdvanceSummary summary;
    // The id is made from the remaining amount, so two advances in one list need different amounts
    // to stay distinct.
    summary.id = QStringLiteral("adv-%1").arg(remaining);
    summary.type = type;
    summary.remainingAmount = remaining;
    summary.fixedPricePerKg = fixedPrice;
    summary.discountPerKg = discount;
    // The kilos promised follow from the price: 13000 at 130 is 100 kg. Without a fixed price the
    // commitment is 0, which also avoids a division by zero.
    summary.commitmentKg = fixedPrice > 0 ? remaining / fixedPrice : 0;
    return summary;
}

// A wizard state with a customer, a weight and a sack count. Mode, yield and the tare per sack
// keep their defaults, and the expected rows below rest on those: an escrow intake, yield 50 and 1
// kg a sack.
HazelnutWizardDialogState delivery(double gross, int sacks) {
    HazelnutWizardDialogState s;
    CustomerEntity customer;
    customer.id = QStringLiteral("c1");
    customer.name = QStringLiteral("Şükrü Öztürk");
    customer.phone = QStringLiteral("0532 111 22 33");
    s.customer = customer;
    s.grossWeightText = QString::number(gross);
    s.sackCountText = QString::number(sacks);
    return s;
}

// Joins each row to label=value, so that one comparison covers the words, the figures and the
// order of the rows.
QStringList labels(const std::vector<HazelnutFigureRow>& rows) {
    QStringList out;
    for (const HazelnutFigureRow& row : rows) out << row.label + QStringLiteral("=") + row.value;
    return out;
}

// The summary card per mode, in the producer's words.
TEST(HazelnutConfirmSummary, EachModeListsItsOwnRows) {
    HazelnutWizardDialogState intake = delivery(1000, 10);
    intake.openAdvances = {openAdvance(HazelnutAdvanceType::fixedKg, 13000, 130)};
    // An advance is open but the switch is off, so the advance must leave no trace in the totals.
    intake.isAdvanceOffset = false;
    const confirm::Summary shown = confirm::summary(intake);
    EXPECT_EQ(shown.title, QStringLiteral("Emanet Fındık Girişi Özeti"));
    EXPECT_EQ(shown.subtitle, QStringLiteral("Şükrü Öztürk"));
    // Ten sacks take 10 kg off the 1000 gross, which leaves the 990 net shown in the totals.
    EXPECT_EQ(labels(shown.rows), (QStringList{QStringLiteral("Depo=Ana Depo"), QStringLiteral("Brüt / Dara=1.000 kg  (-10 kg)"),
                                               QStringLiteral("Randıman=50,0 Randıman"), QStringLiteral("Çuval Adedi=10 Çuval")}));
    EXPECT_EQ(labels(shown.totals), QStringList{QStringLiteral("Gelen Net Kilo=990 kg")}) << "switch off: no offset rows";

    intake.isAdvanceOffset = true;
    // The blanks around the ticket number and the note are there on purpose: the summary must show
    // both trimmed.
    intake.ticketNumberText = QStringLiteral("  KNT-4 ");
    intake.noteText = QStringLiteral(" ilk hasat ");
    const confirm::Summary offset = confirm::summary(intake);
    EXPECT_EQ(offset.rows.back().value, QStringLiteral("KNT-4"));
    // The open 13000 at the fixed 130 takes 100 kg from the delivery, and 990 less 100 leaves 890
    // kg in escrow.
    EXPECT_EQ(labels(offset.totals), (QStringList{QStringLiteral("Gelen Net Kilo=990 kg"),
                                                  QStringLiteral("Avanstan Düşecek=-100 kg (") + lira(13000) + QStringLiteral(")"),
                                                  QStringLiteral("Emanete Kalan Net=890 kg")}));
    EXPECT_EQ(offset.totals[1].tone, HazelnutRowTone::deduction);
    EXPECT_EQ(offset.note->value, QStringLiteral("ilk hasat"));

    // Without sacks the sack row drops out and three of the four rows above remain.
    HazelnutWizardDialogState noSacks = delivery(1000, 0);
    EXPECT_EQ(confirm::summary(noSacks).rows.size(), 3u) << "no sack row";

    HazelnutWizardDialogState pool = delivery(0, 0);
    pool.mode = HazelnutWizardMode::priceCut;
    // The three escrows are empty, since only their number appears in the text.
    pool.customerEscrows.resize(3);
    pool.settlementType = QStringLiteral("ACCOUNT_CREDIT");
    const QStringList poolRows = labels(confirm::summary(pool).rows);
    EXPECT_EQ(poolRows.front(), QStringLiteral("Kesim Kapsamı=Tüm Emanetler (3 Parti)"));
    EXPECT_EQ(poolRows.back(), QStringLiteral("Ödeme Şekli=Cariye Alacak"));
    // Once a target escrow is set it wins over the pool, although the three escrows are still in
    // the state.
    pool.targetEscrow = CustomerHazelnutEscrowEntity{};
    EXPECT_EQ(labels(confirm::summary(pool).rows).front(), QStringLiteral("Kesim Kapsamı=Seçili Parti"));

    // The advance type is not set here, so the expected rows also pin down that a fresh state
    // starts as a fixed-price advance. 13000 at 130 gives the 100 kg of the last row.
    HazelnutWizardDialogState fixed = delivery(0, 0);
    fixed.mode = HazelnutWizardMode::advance;
    fixed.advanceAmountText = QStringLiteral("13.000");
    fixed.fixedPriceText = QStringLiteral("130");
    EXPECT_EQ(labels(confirm::summary(fixed).rows),
              (QStringList{QStringLiteral("Avans Türü=Fındık Karşılığı (Sabit Fiyatlı)"), QStringLiteral("Avans Tutarı=") + lira(13000),
                           QStringLiteral("Sabit Fiyat (50R)=") + lira(130) + QStringLiteral(" / kg"),
                           QStringLiteral("Karşılığı Fındık=100 kg (50 R)")}));
}

TEST(HazelnutConfirmSummary, SettlementTitles) {
    EXPECT_EQ(confirm::settlementTitle(QStringLiteral("OFFSET_DEBT")), QStringLiteral("Borcu Kapat + Kalan Nakit"));
    EXPECT_EQ(confirm::settlementTitle(QStringLiteral("CASH_PAID")), QStringLiteral("Kasadan Nakit Ödeme"));
    EXPECT_EQ(confirm::settlementTitle(QStringLiteral("ACCOUNT_CREDIT")), QStringLiteral("Cariye Alacak"));
}

// The account after an advance: what is owed either way and the badge's colour.
TEST(HazelnutConfirmSummary, TheAdvanceBalancePreview) {
    struct Case {
        double balance;
        QString current;
        QString badge;
        HazelnutBalanceTone tone;
    };
    // A positive balance is the producer's credit, and the advance of 5000 is taken off it: 2000
    // becomes -3000 and reads as 3000 owed, 5000 ends even, and 8000 keeps 3000 of credit. The
    // case of -0.005 tests the edge of rounding: the current balance shows as a bare zero with
    // neither word, while the result still counts the half kuruş and shows 5000.01.
    const Case cases[] = {
        {2000, lira(2000) + QStringLiteral(" Alacak"), lira(3000) + QStringLiteral(" Borçlu"), HazelnutBalanceTone::debt},
        {5000, lira(5000) + QStringLiteral(" Alacak"), lira(0) + QStringLiteral(" (Hesap Denk)"), HazelnutBalanceTone::even},
        {-1000, lira(1000) + QStringLiteral(" Borç"), lira(6000) + QStringLiteral(" Borçlu"), HazelnutBalanceTone::debt},
        {-0.005, lira(0), lira(5000.01) + QStringLiteral(" Borçlu"), HazelnutBalanceTone::debt},
        {8000, lira(8000) + QStringLiteral(" Alacak"), lira(3000) + QStringLiteral(" Alacaklı"), HazelnutBalanceTone::credit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balance);
        const confirm::AdvanceBalancePreview shown = confirm::advanceBalancePreview(c.balance, 5000);
        EXPECT_EQ(shown.current, c.current);
        EXPECT_EQ(shown.given, QStringLiteral("-") + lira(5000));
        EXPECT_EQ(shown.badge, c.badge);
        EXPECT_EQ(shown.tone, c.tone);
    }
}

// Which chips and sections the side column holds per mode.
TEST(HazelnutConfirmSummary, TheSideColumnPerMode) {
    struct Case {
        const char* name;
        HazelnutWizardMode mode;
        int sacks;
        QString phone;
        bool hasGib;
        confirm::SideColumn expected;
    };
    // Builds the expected column from flags in the order of the table below. The label chip is
    // expected to be switched on wherever it is offered, and a reason is expected only where the
    // customer cannot be messaged.
    const auto side = [](bool preview, bool advance, bool note, bool pdf, bool gib, bool label, int sacks, bool phone) {
        confirm::SideColumn out;
        out.hasSettlementPreview = preview;
        out.hasAdvanceChoices = advance;
        out.hasNoteSection = note;
        out.hasPdfChip = pdf;
        out.hasGibChip = gib;
        out.hasLabelChip = label;
        out.isLabelOn = label;
        out.sackCount = sacks;
        out.canMessageCustomer = phone;
        out.whatsappReason = phone ? QString() : confirm::kNoPhoneReason;
        return out;
    };
    // Each case differs from a neighbour in little, which shows what decides a chip. The label
    // needs an escrow intake with sacks, and a purchase with 2 sacks gets none though it still
    // reports the count. The GIB chip needs a purchase and the dialog being there. A phone made
    // only of blanks counts as no phone.
    const Case cases[] = {
        {"intake with sacks", HazelnutWizardMode::intakeEscrow, 10, QStringLiteral("0532"), true, side(false, false, false, false, false, true, 10, true)},
        {"intake without sacks", HazelnutWizardMode::intakeEscrow, 0, QStringLiteral("0532"), true, side(false, false, false, false, false, false, 0, true)},
        {"purchase, dialog there", HazelnutWizardMode::intakeDirect, 2, QStringLiteral("0532"), true, side(true, false, true, true, true, false, 2, true)},
        {"purchase, no dialog", HazelnutWizardMode::intakeDirect, 2, QStringLiteral("0532"), false, side(true, false, true, true, false, false, 2, true)},
        {"cut, blank phone", HazelnutWizardMode::priceCut, 0, QStringLiteral("   "), true, side(true, false, true, false, false, false, 0, false)},
        {"advance", HazelnutWizardMode::advance, 0, QStringLiteral("0532"), true, side(false, true, false, false, false, false, 0, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HazelnutWizardDialogState s = delivery(1000, c.sacks);
        s.mode = c.mode;
        // Replaces the full number that delivery put in, so that the phone in the table decides.
        s.customer->phone = c.phone;
        // The whole column is compared at once, so a flag that changes unexpectedly fails the case
        // too.
        EXPECT_EQ(confirm::sideColumn(s, c.hasGib), c.expected);
    }
}

// The offset step's preview: titles by count, the price asked only for market-priced advances,
// the discount's floor and the allocation line.
TEST(HazelnutAdvanceOffsetView, TitlesPricesAndTheSplit) {
    // 510 gross with ten sacks gives a round 500 kg net, from which the advance takes 100 and
    // leaves 400.
    HazelnutWizardDialogState s = delivery(510, 10);
    s.isAdvanceOffset = true;
    s.openAdvances = {openAdvance(HazelnutAdvanceType::fixedKg, 13000, 130)};
    advance::OffsetView one = advance::offsetView(s);
    EXPECT_EQ(one.title, QStringLiteral("Açık Hasat Avansı (") + lira(13000) + QStringLiteral(")"));
    EXPECT_EQ(one.advanceLines, QStringList{QStringLiteral("• Fındık Karşılığı (Sabit Fiyatlı): ") + lira(13000) +
                                            QStringLiteral(" (100 kg @ ") + lira(130) + QStringLiteral(")")});
    EXPECT_FALSE(one.needsMarketPrice) << "fixed-price advances bring their own price";
    EXPECT_EQ(labels(one.rows), (QStringList{QStringLiteral("Gelen Net Fındık:=500 kg"),
                                             QStringLiteral("Avanstan Düşecek:=-100 kg (") + lira(13000) + QStringLiteral(")")}));
    EXPECT_EQ(one.allocationLine, QStringLiteral("50,0R efektif fiyat: ") + lira(130) + QStringLiteral("/kg"));
    EXPECT_EQ(one.result.value, QStringLiteral("400 kg"));

    // The free and the discounted advance have no price of their own, so adding them makes the
    // market price necessary. The title now counts three advances and sums 13000, 1000 and 2000 to
    // 16000.
    s.openAdvances.push_back(openAdvance(HazelnutAdvanceType::freeTl, 1000));
    s.openAdvances.push_back(openAdvance(HazelnutAdvanceType::discounted, 2000, 0, 3));
    advance::OffsetView three = advance::offsetView(s);
    EXPECT_TRUE(three.title.startsWith(QStringLiteral("3 Açık Hasat Avansı (") + lira(16000)));
    EXPECT_TRUE(three.needsMarketPrice);
    // No market price has been typed so far, so the error asks for one.
    EXPECT_EQ(three.priceError, QStringLiteral("Avans düşümü için günün 50R fiyatını giriniz."));

    // At yield 50 the unit price is the typed price: 3.01 does not clear a 3.00 discount, 3.02 does.
    s.marketPriceText = QStringLiteral("3,01");
    // The typed 3,01 would leave only 0,01 after the discount and is refused, while 3,02 leaves
    // 0,02 and passes.
    EXPECT_TRUE(advance::offsetView(s).priceError->startsWith(QStringLiteral("Randımanlı fiyat (3,01 ₺), indirim tutarından (3,00 ₺)")));
    s.stepIndex = 2;
    // isNextDisabled answers for the current step, so the test first makes sure that index 2
    // really is the offset step.
    ASSERT_EQ(s.currentStepKind(), WizardStepKind::advanceOffset);
    EXPECT_TRUE(s.isNextDisabled());
    s.marketPriceText = QStringLiteral("3,02");
    EXPECT_FALSE(s.isNextDisabled());
    const advance::OffsetView cleared = advance::offsetView(s);
    EXPECT_FALSE(cleared.priceError.has_value());
    EXPECT_EQ(cleared.unitPriceLine, QStringLiteral("İndirim sonrası 50,0R net birim: 0,02 ₺/kg"));

    // With the switch off nothing is deducted and no price is asked for, even though three
    // advances are still open and a price is still typed.
    s.isAdvanceOffset = false;
    const advance::OffsetView off = advance::offsetView(s);
    EXPECT_EQ(labels(off.rows), QStringList{QStringLiteral("Gelen Net Fındık:=500 kg")});
    EXPECT_EQ(off.result.value, QStringLiteral("500 kg"));
    EXPECT_FALSE(off.needsMarketPrice);

    // With no open advance the view reports itself empty, whatever the switch says.
    s.openAdvances.clear();
    EXPECT_TRUE(advance::offsetView(s).isEmpty);
}

// The details step: the type's own field, the nuts an amount buys, the ±20 % scenarios, and the
// typed texts kept across a change of type.
TEST(HazelnutAdvanceDetailsView, TypesFieldsAndScenarios) {
    // The same state is carried through all three advance types. Texts typed for one type stay in
    // it while another is shown, and the checks further down rely on that.
    HazelnutWizardDialogState s = delivery(0, 0);
    s.mode = HazelnutWizardMode::advance;
    s.advanceAmountText = QStringLiteral("13.000");
    s.fixedPriceText = QStringLiteral("130");
    // The last price is known from the start, but it is offered only while the price field is
    // empty.
    s.lastBasePrice = 128.5;
    advance::DetailsView fixed = advance::detailsView(s);
    EXPECT_EQ(fixed.second, advance::SecondField::fixedPrice);
    EXPECT_TRUE(fixed.cards[0].isSelected);
    EXPECT_EQ(fixed.commitment->value, QStringLiteral("100 kg"));
    EXPECT_FALSE(fixed.lastPriceButton.has_value()) << "a typed price hides the last one";
    ASSERT_EQ(fixed.scenarios.size(), 2);
    // The scenarios put the market 20 % above and below the fixed price of 130, at 156 and 104,
    // for the 100 kg that the advance buys.
    EXPECT_EQ(fixed.scenarios[0], QStringLiteral("• Piyasa 156 ₺ (+%20) olursa -> Fark: +") +
                                      lira(HazelnutCalculator::calculateFixedAdvanceProfitScenario(100, 130, 156)));
    EXPECT_TRUE(fixed.scenarios[1].startsWith(QStringLiteral("• Piyasa 104 ₺ (-%20) olursa -> Fark: ")));
    // Below the fixed price the difference turns negative, so the second scenario is a loss.
    EXPECT_LT(HazelnutCalculator::calculateFixedAdvanceProfitScenario(100, 130, 104), 0);

    s.advanceType = HazelnutAdvanceType::discounted;
    s.discountText = QStringLiteral("3");
    const advance::DetailsView discounted = advance::detailsView(s);
    EXPECT_EQ(discounted.second, advance::SecondField::discount);
    EXPECT_EQ(discounted.sentence, QStringLiteral("Hasatta güncel piyasa fiyatından kg başına ") + lira(3) +
                                       QStringLiteral(" indirim düşülerek kapatılır."));
    // A discounted advance follows the market at harvest, so there is no fixed price to set
    // against a scenario.
    EXPECT_TRUE(discounted.scenarios.isEmpty());
    // Going back to the fixed type must bring back the 100 kg from the price typed earlier.
    s.advanceType = HazelnutAdvanceType::fixedKg;
    EXPECT_EQ(advance::detailsView(s).commitment->value, QStringLiteral("100 kg")) << "the fixed price is kept";

    // Only now, with the field cleared, does the button with the last price appear.
    s.fixedPriceText.clear();
    EXPECT_EQ(advance::detailsView(s).lastPriceButton, QStringLiteral("Son Fiyat: ") + lira(128.5));

    s.advanceType = HazelnutAdvanceType::freeTl;
    s.commitmentKgText.clear();
    EXPECT_EQ(advance::detailsView(s).second, advance::SecondField::quota);
    // The details step is the one before the last. Counting from the end keeps the test
    // independent of how many steps come first, and the assertion confirms the position.
    s.stepIndex = int(s.steps().size()) - 2;
    ASSERT_EQ(s.currentStepKind(), WizardStepKind::advanceDetails);
    EXPECT_FALSE(s.isNextDisabled()) << "a free advance needs no quota";
}

}  // namespace
}  // namespace korvala::testing
