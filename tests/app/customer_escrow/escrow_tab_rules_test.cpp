/*
 * Checks the rules behind the escrow tab and the return form on plain values, with no database and
 * no window. Small builders make escrows, cuts, advances and history lines with fixed figures. The
 * tests pass them to the functions of escrow_tab and escrow_history, or to an EscrowReturnForm,
 * and compare the texts, tones and numbers that come back. Many cases sit right at a limit, such
 * as 0.01 kg or 0.01 lira, so changing a comparison from "greater" to "at least" makes one fail.
 */
#include <gtest/gtest.h>

#include "presentation/controllers/customer_escrow_tab_notifier.h"
#include "presentation/controllers/escrow_return_form.h"

namespace korvala::testing {
namespace {

using escrow_history::MovementKind;
using escrow_history::Tone;

// Gross is net plus the 20 kg tare, so the weights on a card add up. What is left is set apart
// from the net, and a test picks an open, partly cut or closed lot through that one argument.
CustomerHazelnutEscrowEntity lot(const QString& id, double remaining, double net = 1000, double rendiment = 50) {
    CustomerHazelnutEscrowEntity escrow;
    escrow.id = id;
    escrow.customerId = QStringLiteral("c1");
    escrow.warehouseId = QStringLiteral("w1");
    escrow.receiptNo = QStringLiteral("EM-") + id;
    escrow.netKg = net;
    escrow.grossKg = net + 20;
    escrow.tareKg = 20;
    escrow.sackCount = 10;
    escrow.rendiment = rendiment;
    escrow.remainingKg = remaining;
    escrow.createdAt = Timestamp::fromLocal(2025, 9, 2, 9, 30);
    return escrow;
}

// The defaults give a settled account and a usable phone. Tests pass a blank or null phone to see
// what the WhatsApp choice does without one.
CustomerEntity grower(double balance = 0, const QString& phone = QStringLiteral("0532 111 22 33")) {
    CustomerEntity customer;
    customer.id = QStringLiteral("c1");
    customer.name = QStringLiteral("Gülsüm Karaağaçlı");
    customer.phone = phone;
    customer.balance = balance;
    return customer;
}

// A successful read is a non-null list with no error. An empty vector still counts as loaded,
// which keeps "there are none" apart from "could not be read".
template <class T>
EscrowTabLoad<T> loaded(std::vector<T> values) {
    return {std::make_shared<const std::vector<T>>(std::move(values)), {}};
}
// A failed read has a null list and an error text, so code that uses the values has to check the
// pointer first.
template <class T>
EscrowTabLoad<T> failed(const QString& error) {
    return {nullptr, error};
}

// History and advances are loaded but empty here, so the result depends only on the escrows, the
// cuts and the balance.
CustomerEscrowTabState deriveTab(std::vector<CustomerHazelnutEscrowEntity> escrows, std::vector<HazelnutPriceCutEntity> cuts = {},
                                 double balance = 0) {
    return escrow_tab::derive(grower(balance), loaded(std::move(escrows)), loaded(std::move(cuts)),
                              loaded<CustomerEscrowMovementEntity>({}), loaded<HazelnutAdvanceSummary>({}));
}

// isDirectPurchase keeps its default here; set beside directCut(), this shows that a cut alone
// does not hide its escrow.
HazelnutPriceCutEntity plainCut(const QString& escrowId) {
    HazelnutPriceCutEntity cut;
    cut.id = QStringLiteral("cut-") + escrowId;
    cut.escrowId = escrowId;
    return cut;
}

// Leaving fixedPrice at 0 makes an advance without a price, for which no kilos can be worked out.
HazelnutAdvanceSummary openAdvance(HazelnutAdvanceType type, double remaining, double fixedPrice = 0) {
    HazelnutAdvanceSummary advance;
    advance.type = type;
    advance.remainingAmount = remaining;
    advance.fixedPricePerKg = fixedPrice;
    return advance;
}

// The escrow is matched through escrowId, so the id given must be that of a lot in the same derive
// call.
HazelnutPriceCutEntity directCut(const QString& escrowId) {
    HazelnutPriceCutEntity cut;
    cut.id = QStringLiteral("cut-") + escrowId;
    cut.escrowId = escrowId;
    cut.isDirectPurchase = true;
    return cut;
}

// The statistics count open escrows only; a direct purchase's escrow counts nowhere, and the
// pooled cut shows only above 0.01 kg open.
TEST(EscrowTabRules, StatisticsCountOpenEscrowsOnlyAndThePooledCutNeedsMoreThanAHundredthOfAKilo) {
    // openCount serves twice: it is compared with the statistics and with the number of open
    // cards, so the two cannot drift apart.
    struct Case {
        const char* name;
        std::vector<CustomerHazelnutEscrowEntity> escrows;
        std::vector<HazelnutPriceCutEntity> cuts;
        double openKg;
        int openCount;
        double rendiment;
        bool showsPooledCut;
        int closedCards;
    };
    // The average is weighted by the kilos left, not by the net: (300 × 60 + 100 × 40) / 400 = 55,
    // where a plain mean would give 50. With nothing open it falls back to 50 instead of dividing
    // by zero. A lot at exactly 0.01 kg is closed and its 0.01 is left out of the total, while
    // 0.02 is open. Direct purchases appear neither as open nor as closed cards, even with 500 kg
    // left.
    const std::vector<Case> cases{
        {"two open weighted by what is left", {lot("a", 300, 1000, 60), lot("b", 100, 100, 40)}, {}, 400, 2, 55, true, 0},
        {"only direct purchases", {lot("d1", 0), lot("d2", 500)}, {directCut("d1"), directCut("d2")}, 0, 0, 50, false, 0},
        {"0.01 left is closed", {lot("a", 0.01)}, {}, 0, 0, 50, false, 1},
        {"0.02 left is open", {lot("a", 0.02)}, {}, 0.02, 1, 50, true, 0},
        {"a closed escrow stores 0", {lot("a", 0), lot("b", 250, 250, 52.5)}, {}, 250, 1, 52.5, true, 1},
        {"a plain cut hides nothing", {lot("a", 200)}, {plainCut("a")}, 200, 1, 50, true, 0},
    };
    for (const Case& c : cases) {
        // Names the failing row in the output, since all rows share the same checks.
        SCOPED_TRACE(c.name);
        const CustomerEscrowTabState state = deriveTab(c.escrows, c.cuts);
        EXPECT_NEAR(state.statistics.openKg, c.openKg, 1e-9);
        EXPECT_EQ(state.statistics.openCount, c.openCount);
        EXPECT_NEAR(state.statistics.averageRendiment, c.rendiment, 1e-9);
        EXPECT_EQ(state.showsPooledCut, c.showsPooledCut);
        EXPECT_EQ(static_cast<int>(state.closedCards.size()), c.closedCards);
        EXPECT_EQ(static_cast<int>(state.openCards.size()), c.openCount);
    }
    // While the cuts cannot be read, no escrow passes as a direct purchase.
    const CustomerEscrowTabState unread =
        escrow_tab::derive(grower(), loaded(std::vector{lot("d1", 500)}), failed<HazelnutPriceCutEntity>(QStringLiteral("kilitli")),
                           loaded<CustomerEscrowMovementEntity>({}), loaded<HazelnutAdvanceSummary>({}));
    EXPECT_EQ(unread.openCards.size(), 1u);
}

TEST(EscrowTabRules, OpenAndClosedCardsCarryTheirBadgesActionsAndTexts) {
    // Nothing has been cut from this lot, 1000 of 1000 kg, which is what separates the active
    // badge from the partly cut one below.
    CustomerHazelnutEscrowEntity noted = lot("a", 1000);
    noted.notes = QStringLiteral("Kuru ürün | META:{\"adv\":1}");
    // A name of blanks counts as no name, so the card shows the default warehouse text.
    noted.warehouseName = QStringLiteral("  ");
    const EscrowCard active = escrow_tab::cardOf(noted, grower());
    EXPECT_EQ(active.badge, QStringLiteral("AKTİF"));
    EXPECT_EQ(active.badgeTone, Tone::success);
    EXPECT_TRUE(active.canCutAndReturn);
    EXPECT_EQ(active.warehouse, QStringLiteral("Depo: Ana Depo"));
    // 1000 kg net + 20 kg tare = 1020 kg gross, printed with a point for the thousands.
    EXPECT_EQ(active.weights, QStringLiteral("Brüt: 1.020 kg (10 Çuval, Dara: 20 kg)"));
    EXPECT_EQ(active.remaining, QStringLiteral("Kalan: 1.000 / 1.000 kg"));
    EXPECT_EQ(active.rendiment, QStringLiteral("50.0 Randıman"));
    EXPECT_EQ(active.note, QStringLiteral("Kuru ürün"));
    EXPECT_EQ(active.labelButton, QStringLiteral("Etiket (10)"));
    EXPECT_EQ(active.date, QStringLiteral("02.09.2025 09:30"));

    // 612.5 of 1000 kg left is above the closing limit but below the net, which gives the third
    // badge.
    EXPECT_EQ(escrow_tab::cardOf(lot("a", 612.5), grower()).badge, QStringLiteral("KISMİ KESİLDİ"));
    // One lot meets three conditions at once: 0.01 kg left, no sacks and, through its grower, a
    // phone of blanks. The label button's text carries the sack count, and with no sacks it is
    // empty.
    CustomerHazelnutEscrowEntity closedLot = lot("a", 0.01);
    closedLot.sackCount = 0;
    const EscrowCard closed = escrow_tab::cardOf(closedLot, grower(0, QStringLiteral("  ")));
    EXPECT_EQ(closed.badge, QStringLiteral("KAPANDI"));
    EXPECT_FALSE(closed.canCutAndReturn);
    EXPECT_FALSE(closed.canSendWhatsApp);
    EXPECT_TRUE(closed.labelButton.isEmpty());

    // The receipt number wins when there is one. A missing and an empty receipt both fall back to
    // the first eight characters of the id, and a shorter id such as "abc" is used whole.
    struct Title {
        QString id;
        std::optional<QString> receipt;
        QString shown;
    };
    for (const Title& t : std::vector<Title>{{QStringLiteral("abc"), std::nullopt, QStringLiteral("Parti #abc")},
                                             {QStringLiteral("0f9c2d7e-1111-2222-3333-444455556666"), QString(),
                                              QStringLiteral("Parti #0f9c2d7e")},
                                             {QStringLiteral("x"), QStringLiteral("KNT-7"), QStringLiteral("KNT-7")}}) {
        CustomerHazelnutEscrowEntity escrow = lot(t.id, 10);
        escrow.receiptNo = t.receipt;
        EXPECT_EQ(escrow_tab::escrowTitleOf(escrow), t.shown);
    }
}

TEST(EscrowTabRules, TheAccountStatusTurnsAtAHundredthOfALira) {
    // The value is shown without a sign, so the label and the tone alone say who owes whom.
    struct Case {
        double balance;
        QString label;
        QString value;
        Tone tone;
    };
    // The account counts as even strictly inside ±0.01, and exactly 0.01 already tips it to one
    // side. This is the opposite of the kilo limit, where exactly 0.01 still counts as closed.
    // 0.009 shows as ₺0,00 and not rounded up to ₺0,01, so the even label never stands beside an
    // amount.
    for (const Case& c : std::vector<Case>{{0, QStringLiteral("Cari Durum (Denk)"), QStringLiteral("₺0,00"), Tone::success},
                                           {-0.005, QStringLiteral("Cari Durum (Denk)"), QStringLiteral("₺0,00"), Tone::success},
                                           {0.009, QStringLiteral("Cari Durum (Denk)"), QStringLiteral("₺0,00"), Tone::success},
                                           {0.01, QStringLiteral("Cari Alacak"), QStringLiteral("₺0,01"), Tone::warning},
                                           {-0.01, QStringLiteral("Cari Borç"), QStringLiteral("₺0,01"), Tone::danger},
                                           {-12.5, QStringLiteral("Cari Borç"), QStringLiteral("₺12,50"), Tone::danger},
                                           {12.5, QStringLiteral("Cari Alacak"), QStringLiteral("₺12,50"), Tone::warning},
                                           {1234.5, QStringLiteral("Cari Alacak"), QStringLiteral("₺1.234,50"), Tone::warning}}) {
        SCOPED_TRACE(c.balance);
        const EscrowAccountStatus status = escrow_tab::accountStatusOf(c.balance);
        EXPECT_EQ(status.label, c.label);
        EXPECT_EQ(status.value, c.value);
        EXPECT_EQ(status.tone, c.tone);
    }
}

TEST(EscrowTabRules, TheAdvanceBannerSumsInKurusAndGivesAFixedPriceAdvanceItsKilos) {
    // 1000 lira at 40 per kg is 25 kg, the figure expected in the first banner line.
    const HazelnutAdvanceSummary fixed = openAdvance(HazelnutAdvanceType::fixedKg, 1000, 40);
    // With no price the line shows the amount alone; dividing by the zero price would give no
    // usable kilos.
    const HazelnutAdvanceSummary unpriced = openAdvance(HazelnutAdvanceType::fixedKg, 0.1);
    const HazelnutAdvanceSummary free = openAdvance(HazelnutAdvanceType::freeTl, 0.2);
    // In kuruş the sum is 100000 + 10 + 20 = 100030, shown as ₺1.000,30. The lines keep the order
    // in which the advances were passed.
    const AdvanceBanner banner = escrow_tab::advanceBannerOf({fixed, unpriced, free});
    // 0.1 + 0.2 in lira is not 0.3; in kuruş it is.
    EXPECT_EQ(banner.title, QStringLiteral("Açık Hasat Avansı (3 Adet • Toplam: ₺1.000,30)"));
    EXPECT_EQ(banner.lines, (QStringList{QStringLiteral("• Fındık Karşılığı (Sabit Fiyatlı): ₺1.000,00 (25 kg @ ₺40,00/kg)"),
                                         QStringLiteral("• Fındık Karşılığı (Sabit Fiyatlı): ₺0,10"),
                                         QStringLiteral("• Serbest TL (Cari Borç): ₺0,20")}));
    // No banner without open advances, or when they cannot be read.
    EXPECT_FALSE(deriveTab({}).banner);
    EXPECT_FALSE(escrow_tab::derive(grower(), loaded<CustomerHazelnutEscrowEntity>({}), loaded<HazelnutPriceCutEntity>({}),
                                    loaded<CustomerEscrowMovementEntity>({}), failed<HazelnutAdvanceSummary>(QStringLiteral("x")))
                     .banner);
}

TEST(EscrowTabRules, NotesLoseTheirMachinePartsForDisplay) {
    struct Case {
        std::optional<QString> stored;
        QString shown;
    };
    // A trailing META part goes together with the bar before it, and every [adv:…] tag goes
    // wherever it stands. Runs of blanks or tabs shrink to one space, and the ends are trimmed.
    // The word "mahsubu" is shown as "düşümü". A note made only of tags, or no note, gives an
    // empty text. The case with a line break shows that a single break is kept.
    for (const Case& c : std::vector<Case>{
             {std::nullopt, QString()},
             {QStringLiteral("Kuru ürün | META:{\"a\":1,\"b\":[2]}"), QStringLiteral("Kuru ürün")},
             {QStringLiteral("[adv:11111111] [adv:22222222]"), QString()},
             {QStringLiteral("Hasat  [adv:x1]   teslimi"), QStringLiteral("Hasat teslimi")},
             {QStringLiteral("otomatik avans mahsubu [adv:9]"), QStringLiteral("otomatik avans düşümü")},
             // The META part ends at the text's end: a line break stops it from matching.
             {QStringLiteral("A | META:{}\nB"), QStringLiteral("A | META:{}\nB")},
             {QStringLiteral("  Islak\t\tfındık  "), QStringLiteral("Islak fındık")},
         }) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(escrow_history::cleanEscrowDisplayNote(c.stored), c.shown);
    }
}

// The kilos and the balance after them are fixed at 250.5 + 749.5 = 1000, so the tests below can
// expect the same quantity and balance texts for every type of line.
CustomerEscrowMovementEntity historyLine(const QString& id, CustomerEscrowMovementType type, Timestamp at) {
    CustomerEscrowMovementEntity line;
    line.id = id;
    line.customerId = QStringLiteral("c1");
    line.escrowId = QStringLiteral("e1");
    line.type = type;
    line.createdAt = at;
    line.kg = 250.5;
    line.rendiment = 52.5;
    line.balanceAfterKg = 749.5;
    return line;
}

TEST(EscrowTabRules, MonthsGroupNewestFirstAcrossAYearsEndWithTurkishCapitals) {
    // The lines are out of order on purpose, with the 2nd of January ahead of the 5th and April
    // between them, so keeping the input order would fail both the month and the line checks.
    const std::vector<CustomerEscrowMovementEntity> lines{
        historyLine(QStringLiteral("dec"), CustomerEscrowMovementType::escrowIn, Timestamp::fromLocal(2025, 12, 30, 10, 0)),
        historyLine(QStringLiteral("jan2"), CustomerEscrowMovementType::priceCut, Timestamp::fromLocal(2026, 1, 2, 9, 0)),
        historyLine(QStringLiteral("apr"), CustomerEscrowMovementType::returnOut, Timestamp::fromLocal(2025, 4, 1, 8, 0)),
        historyLine(QStringLiteral("jan5"), CustomerEscrowMovementType::escrowIn, Timestamp::fromLocal(2026, 1, 5, 9, 0)),
        // Local midnight of the first: January, not December, in Istanbul.
        historyLine(QStringLiteral("jan1"), CustomerEscrowMovementType::escrowIn, Timestamp::fromLocal(2026, 1, 1, 0, 0)),
    };
    const std::vector<escrow_history::MonthGroup> months = escrow_history::groupMovementsByMonth(lines);
    // The size is asserted before indexing, since months[2] would be out of range if two groups
    // had merged.
    ASSERT_EQ(months.size(), 3u);
    EXPECT_EQ(months[0].key, QStringLiteral("Ocak 2026"));
    EXPECT_EQ(months[1].key, QStringLiteral("Aralık 2025"));
    EXPECT_EQ(months[2].key, QStringLiteral("Nisan 2025"));
    // The key keeps normal case and the header is in capitals. "Nisan" must become "NİSAN" with a
    // dotted İ, which a language-neutral upper-casing does not produce.
    EXPECT_EQ(months[1].header, QStringLiteral("ARALIK 2025"));
    EXPECT_EQ(months[2].header, QStringLiteral("NİSAN 2025"));
    QStringList january;
    // Within a month the lines run newest first as well: the 5th, the 2nd, the 1st.
    for (const auto& row : months[0].lines) january << row.line.id;
    EXPECT_EQ(january, (QStringList{QStringLiteral("jan5"), QStringLiteral("jan2"), QStringLiteral("jan1")}));
}

TEST(EscrowTabRules, LinesAreTitledByKindAndSettlement) {
    const Timestamp at = Timestamp::fromLocal(2025, 9, 20, 14, 5);
    // receipt, settlement and notes are optional because a line may lack them; the cases cover an
    // empty receipt as well as a missing one.
    struct Case {
        const char* name;
        CustomerEscrowMovementType type;
        bool isDirect;
        std::optional<QString> receipt;
        std::optional<QString> settlement;
        std::optional<QString> notes;
        MovementKind kind;
        QString title;
        QString kg;
        Tone kgTone;
    };
    // The sign tells the direction: plus for kilos coming into escrow, minus for kilos leaving it,
    // and none for a direct purchase. Without a receipt number the brackets go, and an intake also
    // changes its wording. The automatic offset row carries the stored note with "mahsubu", yet
    // its title reads "Düşümü". A settlement code that is not known, here BARTER, gets the same
    // text as ACCOUNT_CREDIT instead of an empty bracket.
    const std::vector<Case> cases{
        {"intake", CustomerEscrowMovementType::escrowIn, false, QStringLiteral("KNT-1"), {}, {}, MovementKind::intake,
         QStringLiteral("Emanet Girişi (KNT-1)"), QStringLiteral("+250,5 kg"), Tone::success},
        {"intake without receipt", CustomerEscrowMovementType::escrowIn, false, QString(), {}, {}, MovementKind::intake,
         QStringLiteral("Emanet Fındık Girişi"), QStringLiteral("+250,5 kg"), Tone::success},
        {"return", CustomerEscrowMovementType::returnOut, false, QStringLiteral("KNT-1"), {}, {}, MovementKind::giveBack,
         QStringLiteral("Emanet İadesi / Çıkış (KNT-1)"), QStringLiteral("-250,5 kg"), Tone::warning},
        {"return without receipt", CustomerEscrowMovementType::returnOut, false, {}, {}, {}, MovementKind::giveBack,
         QStringLiteral("Emanet İadesi / Çıkış"), QStringLiteral("-250,5 kg"), Tone::warning},
        {"direct purchase", CustomerEscrowMovementType::priceCut, true, {}, QStringLiteral("CASH_PAID"), {},
         MovementKind::directPurchase, QStringLiteral("Doğrudan Alım (Kasadan Nakit Ödeme)"), QStringLiteral("250,5 kg"),
         Tone::success},
        {"automatic offset", CustomerEscrowMovementType::priceCut, false, {}, QStringLiteral("OFFSET_DEBT"),
         QStringLiteral("otomatik avans mahsubu [adv:1]"), MovementKind::automaticOffset,
         QStringLiteral("Otomatik Avans Düşümü (Borçtan Düşüm)"), QStringLiteral("-250,5 kg"), Tone::warning},
        {"cut to the account", CustomerEscrowMovementType::priceCut, false, {}, QStringLiteral("ACCOUNT_CREDIT"), {},
         MovementKind::cut, QStringLiteral("Fiyat Kesimi (Cariye Alacak)"), QStringLiteral("-250,5 kg"), Tone::warning},
        {"cut of an unknown settlement", CustomerEscrowMovementType::priceCut, false, {}, QStringLiteral("BARTER"), {},
         MovementKind::cut, QStringLiteral("Fiyat Kesimi (Cariye Alacak)"), QStringLiteral("-250,5 kg"), Tone::warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CustomerEscrowMovementEntity line = historyLine(QStringLiteral("l"), c.type, at);
        line.isDirectPurchase = c.isDirect;
        line.receiptNo = c.receipt;
        line.settlementType = c.settlement;
        line.notes = c.notes;
        // Set on every line, intakes too, so the empty amount expected for an intake shows that
        // the stored total is left out and not merely absent.
        line.totalAmount = 21037.5;
        const escrow_history::MovementLine row = escrow_history::movementLineOf(line);
        EXPECT_EQ(row.kind, c.kind);
        EXPECT_EQ(row.title, c.title);
        EXPECT_EQ(row.kg, c.kg);
        EXPECT_EQ(row.kgTone, c.kgTone);
        EXPECT_EQ(row.time, QStringLiteral("20.09.2025 14:05"));
        // The chip repeats the balance stored on the line; nothing is recalculated from the kilos.
        EXPECT_EQ(row.balanceChip, QStringLiteral("Kalan: 749,5 kg"));
        // An intake names no money; every other line its total.
        EXPECT_EQ(row.amount, c.kind == MovementKind::intake ? QString() : QStringLiteral("₺21.037,5"));
    }
}

TEST(EscrowTabRules, TheDetailOfACutWithDeductionsShowsTheNetToPay) {
    // The figures form one worked cut: 80 × 52.5 / 50 = 84 per kg and 250.5 kg × 84 = 21042 gross.
    // The 2% deduction is 420.84 and the 0.2% one is 42.084, rounded to 42.08. 21042 − 420.84 −
    // 42.08 leaves 20579.08 to pay.
    CustomerEscrowMovementEntity line = historyLine(QStringLiteral("cut1"), CustomerEscrowMovementType::priceCut,
                                                    Timestamp::fromLocal(2025, 9, 20, 14, 5));
    line.basePrice50 = 80;
    line.effectivePrice = 84;
    line.grossAmount = 21042;
    line.stopajRate = 2;
    line.stopajAmount = 420.84;
    line.borsaRate = 0.2;
    line.borsaAmount = 42.08;
    line.totalAmount = 20579.08;
    line.settlementType = QStringLiteral("OFFSET_DEBT");
    line.warehouseName = QStringLiteral("Merkez");
    const escrow_history::MovementDetail detail = escrow_history::movementDetailOf(line, QStringLiteral("Gülsüm"), QString());
    EXPECT_EQ(detail.title, QStringLiteral("Emanet Fiyat Kesim Fişi"));
    EXPECT_EQ(detail.printLabel, QStringLiteral("Fiş Yazdır"));
    EXPECT_FALSE(detail.canSendWhatsApp);
    EXPECT_TRUE(detail.hasProducerDocuments);
    QStringList rows;
    // Label and value are joined into one text per row, so a single comparison checks the wording,
    // the figures and the order of the rows.
    for (const auto& row : detail.rows) rows << row.label + QStringLiteral(": ") + row.value;
    // Amounts here drop needless zeros, ₺80 and ₺21.042, unlike the account status, which pads to
    // two decimals. Deductions carry a minus in front of the currency sign.
    EXPECT_EQ(rows, (QStringList{
                        QStringLiteral("Müşteri: Gülsüm"), QStringLiteral("Depo: Merkez"), QStringLiteral("Randıman: 52.5 Randıman"),
                        QStringLiteral("Kesilen Miktar: -250,5 kg"), QStringLiteral("50 Randıman Taban Fiyat: ₺80 / kg"),
                        QStringLiteral("Net Randımanlı Fiyat: ₺84 / kg"), QStringLiteral("Brüt Tutar: ₺21.042"),
                        QStringLiteral("Stopaj (%2): -₺420,84"), QStringLiteral("Borsa Tescil (%0,2): -₺42,08"),
                        QStringLiteral("Net Ödenecek Tutar: ₺20.579,08"), QStringLiteral("Ödeme / İşlem Türü: Borçtan Düşüm"),
                        QStringLiteral("İşlem Sonrası Kalan Emanet: 749,5 kg")}));

    // The rebuilt cut carries the line's figures; a missing gross is the total.
    line.grossAmount.reset();
    const HazelnutPriceCutEntity cut = escrow_history::rebuiltCutOf(line);
    EXPECT_EQ(cut.id, QStringLiteral("cut1"));
    EXPECT_DOUBLE_EQ(cut.cutKg, 250.5);
    EXPECT_DOUBLE_EQ(cut.grossAmount, 20579.08);
    EXPECT_EQ(cut.settlementType, QStringLiteral("OFFSET_DEBT"));
    // The escrow is put together from the line alone. The line has a warehouse name but no id, so
    // the id becomes "default". Its gross weight is the line's 250.5 kg, and what remains is the
    // balance after the movement.
    const CustomerHazelnutEscrowEntity escrow = escrow_history::rebuiltEscrowOf(line);
    EXPECT_EQ(escrow.warehouseId, QStringLiteral("default"));
    EXPECT_DOUBLE_EQ(escrow.grossKg, 250.5);
    EXPECT_DOUBLE_EQ(escrow.remainingKg, 749.5);
}

TEST(EscrowReturnFormRules, TheKgFieldReadsTurkishNumbersWithinTheAllowance) {
    // The field starts with everything that is left, so submitting it untouched returns the whole
    // lot.
    EscrowReturnForm form(grower(), lot("a", 612.5));
    EXPECT_EQ(form.initialKgText(), QStringLiteral("612,5"));
    EXPECT_EQ(form.infoLine(), QStringLiteral("Fiş No: EM-a • Kalan: 612,5 kg (50.0 R)"));
    // Either kg holds a value and error is empty, or the reverse; no case expects both.
    struct Case {
        QString typed;
        std::optional<double> kg;
        QString error;
    };
    // A point and a comma both mark decimals, so "1.250" is 1.25 kg and not 1250. The upper limit
    // has a tolerance of a thousandth: with 612.5 kg left, 612.501 passes and is returned as
    // typed, while 612.502 is refused. Blank input has its own message; text, zero and negative
    // numbers share another.
    for (const Case& c : std::vector<Case>{
             {QStringLiteral("1.250"), 1.25, {}},
             {QStringLiteral("1,25"), 1.25, {}},
             {QStringLiteral("612,501"), 612.501, {}},
             {QStringLiteral("612,502"), std::nullopt, QStringLiteral("Kalan emanetten (612,5 kg) fazla olamaz.")},
             {QStringLiteral("   "), std::nullopt, QStringLiteral("Miktar giriniz.")},
             {QStringLiteral("on kilo"), std::nullopt, QStringLiteral("Geçerli miktar giriniz.")},
             {QStringLiteral("0"), std::nullopt, QStringLiteral("Geçerli miktar giriniz.")},
             {QStringLiteral("-3"), std::nullopt, QStringLiteral("Geçerli miktar giriniz.")},
         }) {
        SCOPED_TRACE(c.typed.toStdString());
        // The form is reused for all cases, so each reading must depend only on the text set last
        // and carry no error over from the case before.
        form.setKgText(c.typed);
        const EscrowReturnForm::Reading reading = form.readKg();
        EXPECT_EQ(reading.error, c.error);
        // Asserted and not just expected, because the next step dereferences the reading whenever
        // the case has a value.
        ASSERT_EQ(reading.kg.has_value(), c.kg.has_value());
        if (c.kg) {
            EXPECT_NEAR(*reading.kg, *c.kg, 1e-9);
        }
    }
}

TEST(EscrowReturnFormRules, TheFormIsDirtyWithAChangedKgOrAReasonAndNeverWhileBusy) {
    // The null phone matters only for the WhatsApp check at the end; the kg text starts as "100".
    EscrowReturnForm form(grower(0, QString()), lot("a", 100));
    EXPECT_FALSE(form.isDirty());
    // Blanks around an unchanged number are no change, and neither is a reason made only of
    // blanks.
    form.setKgText(QStringLiteral(" 100 "));
    EXPECT_FALSE(form.isDirty());
    form.setReason(QStringLiteral("   "));
    EXPECT_FALSE(form.isDirty());
    form.setKgText(QStringLiteral("40"));
    EXPECT_TRUE(form.isDirty());
    // The changed 40 is still in the field, so the busy flag alone turns the dirty state off.
    form.setBusy(true);
    EXPECT_FALSE(form.isDirty());
    form.setBusy(false);
    // Back to the starting kg, so the reason by itself has to make the form dirty. It is handed on
    // without its outer blanks.
    form.setKgText(QStringLiteral("100"));
    form.setReason(QStringLiteral(" ıslak "));
    EXPECT_TRUE(form.isDirty());
    EXPECT_EQ(form.reasonOrNone(), QStringLiteral("ıslak"));
    // Without a phone the WhatsApp choice stays off.
    form.setWhatsAppOn(true);
    EXPECT_FALSE(form.isWhatsAppOn());
}

}  // namespace
}  // namespace korvala::testing
