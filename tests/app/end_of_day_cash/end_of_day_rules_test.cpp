/*
 * Pins down the rules that turn report data into what the end-of-day screen shows: movement cards,
 * the banner with its tiles and payment split, and the orders panel. The tests build plain report
 * values, partly through helpers such as movement(), busyDay() and paymentLine(), pass them to the
 * rule functions and compare the exact text, tone, icon or amount that comes back. Most rules are
 * probed right at the value where the result changes, so moving a limit by one step breaks a test.
 * Expected texts are the Turkish words the user reads, so a wording change has to be made here
 * too. Each test builds its own values and does not depend on another having run.
 */
#include <gtest/gtest.h>

#include "day_report_builder.h"
#include "presentation/controllers/end_of_day_banner.h"
#include "presentation/controllers/movement_filter.h"

namespace korvala::testing {
namespace {

using Key = MovementFilter::Key;

// Joins the passed keys in the order MovementFilter::keys() returns them, so the expected strings
// depend on that order as well as on the set. Reordering the keys breaks rows such as
// "all,debt,sale" even if the same filters still pass.
QString passedKeys(const DailyMovementLine& line) {
    QStringList keys;
    for (Key key : MovementFilter::keys()) {
        if (MovementFilter::passes(key, line)) keys << MovementFilter::keyText(key);
    }
    return keys.join(u',');
}

// Each kind and direction the report writes, and where it lands: the chips it passes, its
// colour and icon, and its sign.
TEST(MovementRules, KindsAndDirectionsPassTheirChipsAndLookTheirPart) {
    struct Case {
        const char* kind;
        const char* direction;
        const char* keys;
        MoneyTone tone;
        MovementIcon icon;
        const char* amount;
    };
    // The sign follows the direction alone: "in" gives plus, "out" gives minus, and "debt" gives
    // none because no money moved. The look follows the kind, except that a sale on debt changes
    // to the orange receipt while an order delivery keeps its blue truck. An outgoing adjustment
    // passes both the collection and the outflow chip.
    const Case cases[] = {
        {"sale", "in", "all,sale", MoneyTone::paletteSuccess, MovementIcon::cashRegister, "+₺10,00"},
        {"sale", "debt", "all,debt,sale", MoneyTone::debtOrange, MovementIcon::longReceipt, "₺10,00"},
        {"order_delivery", "in", "all,sale", MoneyTone::cardBlue, MovementIcon::truck, "+₺10,00"},
        {"order_delivery", "debt", "all,debt,sale", MoneyTone::cardBlue, MovementIcon::truck, "₺10,00"},
        {"order_deposit", "in", "all,collection", MoneyTone::cashGreen, MovementIcon::cashNotes, "+₺10,00"},
        {"collection", "in", "all,collection", MoneyTone::cashGreen, MovementIcon::cashNotes, "+₺10,00"},
        {"manual_debt", "debt", "all,debt", MoneyTone::debtOrange, MovementIcon::plusCircle, "₺10,00"},
        {"adjustment", "in", "all,collection", MoneyTone::gold, MovementIcon::sliders, "+₺10,00"},
        {"adjustment", "out", "all,collection,outflow", MoneyTone::gold, MovementIcon::sliders, "-₺10,00"},
        {"expense", "out", "all,outflow", MoneyTone::outRed, MovementIcon::moneyOff, "-₺10,00"},
        {"refund", "out", "all,outflow", MoneyTone::outRed, MovementIcon::returned, "-₺10,00"},
        // Unknown words fall to the plain look and no sign; they still count under "Tümü".
        {"gift", "sideways", "all", MoneyTone::paletteSuccess, MovementIcon::cashRegister, "₺10,00"},
        {"gift", "out", "all,outflow", MoneyTone::paletteSuccess, MovementIcon::cashRegister, "-₺10,00"},
    };
    for (const Case& c : cases) {
        // A failed EXPECT lets the loop go on, so the trace names the row, for example
        // "sale/debt".
        SCOPED_TRACE(std::string(c.kind) + "/" + c.direction);
        const DailyMovementLine line = movement(c.kind, c.direction);
        EXPECT_EQ(passedKeys(line), QString::fromUtf8(c.keys));
        // The extra parentheses are required: the preprocessor does not treat braces as grouping,
        // so the comma inside Style{...} would otherwise split the macro argument.
        EXPECT_EQ(MovementFilter::styleFor(line), (MovementFilter::Style{c.tone, c.icon}));
        EXPECT_EQ(MovementFilter::amountText(line), QString::fromUtf8(c.amount));
    }
}

TEST(MovementRules, MethodLabels) {
    const std::pair<const char*, const char*> cases[] = {
        {"cash", "Nakit"}, {" NAKIT ", "Nakit"}, {"peşin", "Nakit"}, {"pesin", "Nakit"},
        {"Credit_Card ", "Kart"}, {"card", "Kart"}, {"kart", "Kart"}, {"POS", "Kart"},
        {"bank_transfer", "Havale/EFT"}, {"BankTransfer", "Havale/EFT"}, {"karma", "Karma"}, {"mixed", "Karma"},
        {"veresiye", "Veresiye"}, {"debt", "Veresiye"}, {"vadeli", "Veresiye"}, {"onAccount", "Veresiye"},
        {"on_account", "Veresiye"}, {"offset", "Borçtan Düşüm"}, {"adjustment", "Düzeltme"},
        // The code a hazelnut settlement is stored with, never an English word on the card.
        {"other", "Diğer"}, {" Other ", "Diğer"},
        // Not in the table: shown as stored, case and blanks kept.
        {"havale", "havale"}, {" Çek ", " Çek "}, {"kartlı", "kartlı"},
    };
    for (const auto& [stored, label] : cases) {
        EXPECT_EQ(MovementFilter::methodLabel(QString::fromUtf8(stored)), std::optional<QString>(QString::fromUtf8(label)))
            << stored;
    }
    // Blank or null gives no label at all, unlike " Çek " above, which has content and comes back
    // untrimmed.
    EXPECT_EQ(MovementFilter::methodLabel(QStringLiteral("   ")), std::nullopt);
    EXPECT_EQ(MovementFilter::methodLabel(QString()), std::nullopt);
}

TEST(MovementRules, TwentyCardsThenTheRestOnRequest) {
    // The limit is inclusive: 20 passing movements all show without a button, while 21 show 20 and
    // offer the one left over. With 2500 the button counts 2500 - 20 = 2480, and once everything
    // is shown it disappears.
    const struct {
        int passing;
        bool showAll;
        int shown;
        const char* button;
    } cases[] = {
        {0, false, 0, ""}, {20, false, 20, ""}, {21, false, 20, "Tümünü Göster (+1)"},
        {2500, false, 20, "Tümünü Göster (+2480)"}, {2500, true, 2500, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.passing);
        EXPECT_EQ(MovementFilter::shownCount(c.passing, c.showAll), c.shown);
        // Qt treats a null and an empty string as equal, so a missing button text matches the ""
        // in the table.
        EXPECT_EQ(MovementFilter::showAllText(c.passing, c.showAll).value_or(QString()), QString::fromUtf8(c.button));
    }
    EXPECT_EQ(MovementFilter::chipLabel(Key::all, 7), QStringLiteral("Tümü (7)"));
}

// Times are stored as instants: the card shows the shop's clock, around midnight too.
TEST(MovementRules, AStoredUtcTimeIsShownInLocalTime) {
    // These expectations need the test process to run in a UTC+3 zone: 20:30 UTC becomes 23:30,
    // and 21:30 UTC passes midnight to 00:30 on the next day.
    EXPECT_EQ(MovementFilter::timeText(Timestamp::fromUtc(2025, 3, 10, 20, 30)), QStringLiteral("23:30"));
    EXPECT_EQ(MovementFilter::timeText(Timestamp::fromUtc(2025, 3, 10, 21, 30)), QStringLiteral("00:30"));
    EXPECT_EQ(MovementFilter::timeText(Timestamp::fromUtc(2025, 3, 10, 11, 5)), QStringLiteral("14:05"));
}

// The ledger's machine tags stay in the store; the card keeps the words around them.
TEST(MovementRules, StoredTagsNeverReachTheCard) {
    // The META part is cut from its bar to the end, even when the JSON spans lines, and the blank
    // or line break before it goes too. The bracketed adv tag is dropped, but the text in round
    // brackets before it is for the reader and stays.
    const std::pair<const char*, const char*> cases[] = {
        {"Fındık alımı 120 kg | META: {\"source\":\"hazelnut_direct_purchase\",\"kg\":120}", "Fındık alımı 120 kg"},
        {"Sipariş Kaporası #12 | META: {\"source\":\"order_deposit\"}", "Sipariş Kaporası #12"},
        {"Kapora\n| META: {\"source\":\"order_deposit\",\n\"order\":\"o-1\"}", "Kapora"},
        {"Hasat Avansı Düşümü (12.0 kg fındık) [adv:a-1=1250]", "Hasat Avansı Düşümü (12.0 kg fındık)"},
        {"| META: {\"source\":\"hazelnut_direct_purchase\"}", ""},
    };
    for (const auto& [stored, shown] : cases) {
        SCOPED_TRACE(stored);
        DailyMovementLine line = movement("collection", "in");
        line.detail = QString::fromUtf8(stored);
        // A detail made only of a tag leaves nothing to show, written as "" in the table.
        EXPECT_EQ(MovementFilter::detailText(line).value_or(QString()), QString::fromUtf8(shown));
    }
}

TEST(MovementRules, BadInputRendersWithTheDefaults) {
    DailyMovementLine line = movement("sale", "in", -1250, "  ");
    // A stored negative size is still one movement in its direction, not a double sign.
    EXPECT_EQ(MovementFilter::amountText(line), QStringLiteral("+₺12,50"));
    EXPECT_EQ(MovementFilter::methodLabel(line.paymentMethod), std::nullopt);
    // Each line break becomes one space, and "\r\n" counts as a single break, so the card text
    // stays on one line without double blanks.
    line.detail = QStringLiteral("Sipariş notu:\nkapıya bırak\r\n2. kat");
    EXPECT_EQ(MovementFilter::detailText(line), std::optional<QString>(QStringLiteral("Sipariş notu: kapıya bırak 2. kat")));
    line.detail = QStringLiteral(" \n ");
    EXPECT_EQ(MovementFilter::detailText(line), std::nullopt);
}

TEST(EndOfDayBannerRules, PillAndActivity) {
    EndOfDayReport quiet;
    EXPECT_EQ(EndOfDayBanner::pillText(quiet), QStringLiteral("Açık Kasa"));
    EXPECT_EQ(EndOfDayBanner::activityText(quiet), QStringLiteral("Bugün işlem yok"));
    // A saved count is a saved count, also when it does not match.
    quiet.cashFlow.actualCash = MoneyCents(1);
    EXPECT_EQ(EndOfDayBanner::pillText(quiet), QStringLiteral("Sayım Kaydedildi"));

    // The sale part is counted from saleLines and the order part from
    // orderBreakdown.deliveredCount. Emptying either one below removes its part together with the
    // separator, rather than showing a zero.
    EndOfDayReport report = busyDay();
    EXPECT_EQ(EndOfDayBanner::activityText(report), QStringLiteral("4 satış · 1 sipariş · 1 tahsilat"));
    report.saleLines.clear();
    EXPECT_EQ(EndOfDayBanner::activityText(report), QStringLiteral("1 sipariş · 1 tahsilat"));
    report.orderBreakdown.deliveredCount = 0;
    EXPECT_EQ(EndOfDayBanner::activityText(report), QStringLiteral("1 tahsilat"));
}

TEST(EndOfDayBannerRules, HeadlineFigures) {
    const EndOfDayReport report = busyDay();
    EXPECT_EQ(EndOfDayBanner::netRevenue(report), MoneyCents(500000));
    const std::vector<EndOfDayBanner::Tile> tiles = EndOfDayBanner::tiles(report);
    // ASSERT rather than EXPECT, because the lines below index the vector and must not run if a
    // tile is missing.
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(tiles[0], (EndOfDayBanner::Tile{QStringLiteral("Net Ciro"), MoneyCents(500000), MoneyTone::paletteSuccess,
                                              EndOfDayBanner::TileIcon::trendingUp, true}));
    EXPECT_EQ(tiles[1].value, MoneyCents(290500));
    EXPECT_EQ(tiles[2].value, MoneyCents(140000));
    EXPECT_EQ(tiles[3].value, MoneyCents(12050));
    EXPECT_FALSE(tiles[1].isHighlighted || tiles[2].isHighlighted || tiles[3].isHighlighted);
}

TEST(EndOfDayBannerRules, WidthBounds) {
    // 720 itself is already wide; only widths below it are narrow. The two-column layout includes
    // its own bound of 960.
    EXPECT_FALSE(EndOfDayBanner::isNarrow(720));
    EXPECT_TRUE(EndOfDayBanner::isNarrow(719.9));
    EXPECT_TRUE(EndOfDayBanner::isTwoColumns(960));
    EXPECT_FALSE(EndOfDayBanner::isTwoColumns(959));
    // Four tiles sit side by side from 860, two from 500 to 859, and one below that.
    for (const auto& [width, columns] : std::vector<std::pair<int, int>>{{860, 4}, {859, 2}, {500, 2}, {499, 1}}) {
        EXPECT_EQ(EndOfDayBanner::tileColumns(width), columns) << width;
    }
}

TEST(EndOfDayBannerRules, PaymentSplitLeavesTheMixedLineOutOfTheTotal) {
    EndOfDayReport report;
    report.paymentTypeLines = {
        paymentLine("Nakit Satış", 3, 30000, QStringLiteral("Karma satış nakit payı (₺100.00) dahil")),
        paymentLine("Kredi Kartı", 1, 10000), paymentLine("Vadeli (Açık Hesap)", 0, 0),
        paymentLine("Karma Satışlar (Bilgi)", 1, 25000, QStringLiteral("₺100.00 Nakit + ₺150.00 Kart + ₺0.00 Vadeli")),
        paymentLine("Hediye Çeki", 1, -5000)};
    // 30000 + 10000 + 0 - 5000 = 35000. The mixed line's 25000 is left out because it is
    // informational: the cash line's note says it already contains the mixed sale's cash part, so
    // adding it would count that money twice. The negative line does reduce the total.
    EXPECT_EQ(EndOfDayBanner::counterTotal(report), MoneyCents(35000));
    const std::vector<EndOfDayBanner::PaymentRow> rows = EndOfDayBanner::paymentRows(report);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_DOUBLE_EQ(*rows[0].share, 30000.0 / 35000);
    EXPECT_EQ(rows[0].tone, MoneyTone::cashGreen);
    EXPECT_EQ(rows[1].tone, MoneyTone::cardBlue);
    EXPECT_EQ(rows[2].tone, MoneyTone::debtOrange);
    EXPECT_EQ(rows[2].icon, EndOfDayBanner::PaymentIcon::clock);
    EXPECT_EQ(rows[3].tone, MoneyTone::purple);
    // No share at all, as opposed to 0.0, separates the informational line from a payment line
    // whose bar is empty.
    EXPECT_EQ(rows[3].share, std::nullopt);
    EXPECT_EQ(rows[3].note, report.paymentTypeLines[3].note);
    EXPECT_EQ(rows[3].countText, QStringLiteral("1 işlem"));
    // A negative line's bar stays empty rather than running backwards.
    EXPECT_EQ(rows[4].share, std::optional<double>(0.0));

    // With every amount at zero the total is zero too, so a plain division would give NaN. Each
    // row that has a share must report 0.0 instead.
    for (PaymentTypeLine& line : report.paymentTypeLines) line.amount = MoneyCents::zero;
    EXPECT_EQ(EndOfDayBanner::counterTotal(report), MoneyCents::zero);
    for (const EndOfDayBanner::PaymentRow& row : EndOfDayBanner::paymentRows(report)) {
        if (row.share) {
            EXPECT_EQ(*row.share, 0.0) << row.label.toStdString();
        }
    }
}

TEST(OrdersPanel, RowsShowAtTheirBounds) {
    const auto labels = [](const OrderBreakdown& orders) {
        QStringList shown;
        for (const OrdersPanelRules::SubRow& row : OrdersPanelRules::deliveredRows(orders)) shown << row.label;
        return shown.join(u',');
    };
    OrderBreakdown orders;
    EXPECT_EQ(labels(orders), QString());
    EXPECT_EQ(OrdersPanelRules::deliveredCountText(orders), QStringLiteral("0 adet"));
    orders.deliveredCount = 1;
    // Only cash is set, yet the card row appears as well: the two delivery rows show together.
    orders.cashToday = MoneyCents(50000);
    EXPECT_EQ(labels(orders), QStringLiteral("Teslimat Nakit,Teslimat Kart"));
    orders.priorPaid = MoneyCents(1);
    // One cent of open debt is still too little for its row, while one cent of prior payment is
    // enough for the deposit row. The debt row first appears at two cents.
    orders.openDebt = MoneyCents(1);
    EXPECT_EQ(labels(orders), QStringLiteral("Alınan Kapora,Teslimat Nakit,Teslimat Kart"));
    orders.openDebt = MoneyCents(2);
    EXPECT_EQ(labels(orders), QStringLiteral("Alınan Kapora,Teslimat Nakit,Teslimat Kart,Vadeli Kalan"));
    EXPECT_EQ(OrdersPanelRules::pendingLabel(orders), QStringLiteral("Bekleyen (₺0,00)"));
    orders.pendingTotal = MoneyCents(123450);
    EXPECT_EQ(OrdersPanelRules::pendingLabel(orders), QStringLiteral("Bekleyen (₺1.234,50)"));
}

TEST(OrdersPanel, TotalBoxTurnsOrangeOnAnyDebt) {
    ReceivablesSummary receivables;
    EXPECT_EQ(OrdersPanelRules::totalReceivablesTone(receivables), MoneyTone::paletteSuccess);
    receivables.totalReceivables = MoneyCents(1);
    EXPECT_EQ(OrdersPanelRules::totalReceivablesTone(receivables), MoneyTone::debtOrange);
    // Only a total above zero turns the box orange; a negative one keeps the same tone as zero.
    receivables.totalReceivables = MoneyCents(-500);
    EXPECT_EQ(OrdersPanelRules::totalReceivablesTone(receivables), MoneyTone::paletteSuccess);
}

}  // namespace
}  // namespace korvala::testing
