/*
 * Drives the drawer count model without a window or a database: a case hands a CashFlowSummary to
 * setReport, may type a count with setCountedText, and reads back the expected cash, banner, lock,
 * button and values to store. Amounts are kuruş, while typed and shown texts use a dot for
 * thousands and a comma for decimals. The order of calls matters, because typed text, a stored
 * count and a locally changed opening cash each fare differently at the next report. Most cases
 * share drawerDay, whose expected cash is kExpected.
 */
#include <gtest/gtest.h>

#include "presentation/controllers/cash_count_model.h"

namespace korvala::testing {
namespace {

// A drawer day in kuruş: opening 200,00, sales 1.000,00, a deposit, a collection, refunds and
// expenses, and a refund to a customer's balance that never left the drawer.
CashFlowSummary drawerDay(std::optional<std::int64_t> counted = std::nullopt, std::int64_t opening = 20000) {
    CashFlowSummary flow;
    flow.openingCash = MoneyCents(opening);
    flow.cashSales = MoneyCents(100000);
    flow.orderDepositCash = MoneyCents(5000);
    flow.orderCollectionCash = MoneyCents(2500);
    flow.accountCollectionCash = MoneyCents(7500);
    flow.cashRefunds = MoneyCents(3000);
    // Not zero, so a model that wrongly subtracted it would expect 110100 instead of 120000.
    flow.accountRefunds = MoneyCents(9900);
    flow.expensesTotal = MoneyCents(12000);
    // Left unset when no count is given: an unset actualCash means that nothing is stored, whereas
    // 0 would be a stored count of an empty drawer.
    if (counted) flow.actualCash = MoneyCents(*counted);
    return flow;
}
// 135000 comes in and 15000 goes out. The balance refund of 9900 is not part of the sum.
constexpr std::int64_t kExpected = 20000 + 100000 + 5000 + 2500 + 7500 - 3000 - 12000;  // 120.000

TEST(CashCountModelTest, ExpectedCashLeavesTheBalanceRefundOutAndMayGoBelowZero) {
    // The rows field lists the labels in display order, and the vector comparison below checks
    // that order too.
    struct Case {
        const char* name;
        CashFlowSummary flow;
        std::int64_t expected;
        std::vector<QString> rows;
    };
    CashFlowSummary quiet;
    quiet.openingCash = MoneyCents(15000);
    CashFlowSummary onlyBalanceRefund = quiet;
    onlyBalanceRefund.accountRefunds = MoneyCents(5000);
    // No opening cash is set and it counts as 0, so the result is 1000 − 2500 = −1500, shown as it
    // is and not raised to 0.
    CashFlowSummary overspent;
    overspent.cashSales = MoneyCents(1000);
    overspent.expensesTotal = MoneyCents(2500);
    // Amounts of zero get no row, which is why the quiet day has none. A balance refund does get
    // one, although the expected cash stays at 15000.
    const std::vector<Case> cases = {
        {"a full day", drawerDay(), kExpected,
         {"Nakit Satış", "Sipariş Kaporası", "Sipariş Tahsilatı", "Cari Tahsilat", "Nakit İade", "Cari İade", "Masraflar"}},
        {"no cash movement", quiet, 15000, {}},
        {"a balance refund only", onlyBalanceRefund, 15000, {"Cari İade"}},
        {"expenses past the takings", overspent, -1500, {"Nakit Satış", "Masraflar"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CashCountModel model;
        model.setReport(c.flow);
        EXPECT_EQ(model.expected().value(), c.expected);
        std::vector<QString> labels;
        for (const auto& row : model.movementRows()) labels.push_back(row.label);
        EXPECT_EQ(labels, c.rows);
    }
}

// The banner on both sides of the kuruş: a typed fraction of a kuruş rounds before it is compared.
TEST(CashCountModelTest, TheBannerTurksOnTheKurus) {
    struct Case {
        const char* typed;
        CashCountModel::Banner banner;
        const char* text;
        const char* amount;
    };
    // "1199,996" is 119999.6 kuruş and rounds to 120000, so it balances. One kuruş either way
    // already turns the banner, and "2.450,5" gives 245050 − 120000 = 125050 over.
    const std::vector<Case> cases = {
        {"1.200,00", CashCountModel::Banner::balanced, "Kasa tam — fark yok", "₺0,00"},
        {"1199,996", CashCountModel::Banner::balanced, "Kasa tam — fark yok", "₺0,00"},
        {"1.200,01", CashCountModel::Banner::surplus, "Kasa fazlası var", "+₺0,01"},
        {"1199,99", CashCountModel::Banner::shortage, "Kasa açığı var", "-₺0,01"},
        {"2.450,5", CashCountModel::Banner::surplus, "Kasa fazlası var", "+₺1.250,50"},
        {"0", CashCountModel::Banner::shortage, "Kasa açığı var", "-₺1.200,00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CashCountModel model;
        model.setReport(drawerDay());
        model.setCountedText(QString::fromUtf8(c.typed));
        // Holds for "0" as well: an empty drawer is a count, and here it is short by the whole
        // expected cash.
        EXPECT_TRUE(model.hasCounted());
        EXPECT_EQ(model.banner(), c.banner);
        EXPECT_EQ(model.bannerText(), QString::fromUtf8(c.text));
        EXPECT_EQ(model.bannerAmountText(), QString::fromUtf8(c.amount));
    }
}

TEST(CashCountModelTest, CountedFollowsTheFieldAndDropsWhatIsNoAmount) {
    struct Case {
        const char* pasted;
        const char* kept;
        std::int64_t counted;
        bool hasCounted;
    };
    // Digits, dots and commas are kept and the rest is dropped, so "-75" turns into 75 lira.
    // "1,2,3,4" passes that filter without being an amount: it counts as 0, yet the field still
    // holds a count. The empty field also has the value 0, and only hasCounted tells the two
    // apart.
    const std::vector<Case> cases = {
        {"", "", 0, false},
        {"0", "0", 0, true},
        {"1.250", "1.250", 125000, true},
        {"12,5", "12,5", 1250, true},
        {"₺ 1.234,50 TL", "1.234,50", 123450, true},
        {"-75", "75", 7500, true},
        {"abc", "", 0, false},
        {"1,2,3,4", "1,2,3,4", 0, true},
        {"1.2.3,4,5", "1.2.3,4,5", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        CashCountModel model;
        model.setReport(drawerDay());
        // The setter returns the text it kept, which can differ from the text passed in.
        EXPECT_EQ(model.setCountedText(QString::fromUtf8(c.pasted)), QString::fromUtf8(c.kept));
        EXPECT_EQ(model.counted().value(), c.counted);
        EXPECT_EQ(model.hasCounted(), c.hasCounted);
        // This day has no stored count, so the button depends on the field alone. A locked day
        // shows it regardless, as a later test checks.
        EXPECT_EQ(model.showsSaveButton(), c.hasCounted);
    }
}

// A stored count fills an empty field; typed text survives every new report, while an
// opening cash changed here gives way to the stored one.
TEST(CashCountModelTest, NewReportsKeepTypedTextAndReplaceALocalOpeningCash) {
    CashCountModel filled;
    filled.setReport(drawerDay(118000));
    EXPECT_EQ(filled.countedText(), QStringLiteral("1.180,00"));
    EXPECT_EQ(filled.counted().value(), 118000);

    CashCountModel typing;
    // Typed before the first report arrives; that report must not clear it either.
    typing.setCountedText(QStringLiteral("950"));
    typing.setReport(drawerDay());
    EXPECT_EQ(typing.counted().value(), 95000);
    // The call does two things: it returns the values to store and changes the opening cash of the
    // model at once, before any report confirms it.
    const CashCountModel::CountWrite opening = typing.openingWrite(MoneyCents(30000));
    EXPECT_EQ(typing.openingCash().value(), 30000);
    // This report brings a stored count of 118000 and an opening of 25000. The opening replaces
    // the local 30000, but the typed 950 stays ahead of the stored count.
    typing.setReport(drawerDay(118000, 25000));
    EXPECT_EQ(typing.openingCash().value(), 25000);
    EXPECT_EQ(typing.countedText(), QStringLiteral("950"));
    EXPECT_EQ(typing.counted().value(), 95000);
    // Nothing had been saved when the write was made, so the typed 95000 was not taken into it.
    EXPECT_EQ(opening.counted, std::nullopt);

    // An emptied field without a stored count falls back to 0 at the next report.
    CashCountModel cleared;
    cleared.setReport(drawerDay());
    cleared.setCountedText(QStringLiteral("5"));
    cleared.setCountedText(QString());
    cleared.setReport(drawerDay());
    EXPECT_FALSE(cleared.hasCounted());
}

// The button and the lock follow the stored row: none and opening-only rows are open, a count
// locks until an admin unlocks this panel, and a new save locks again.
TEST(CashCountModelTest, TheButtonAndTheLockFollowTheStoredCount) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> stored;
        bool isUnlocked;
        CashCountModel::Lock lock;
        QString label;
    };
    // A row that holds only an opening cash looks to the model like no row at all, since neither
    // has a count. Calling unlock on such a day leaves it open.
    const std::vector<Case> cases = {
        {"no row", std::nullopt, false, CashCountModel::Lock::open, CashCountModel::saveLabel},
        {"opening-only row", std::nullopt, true, CashCountModel::Lock::open, CashCountModel::saveLabel},
        {"counted row", 120000, false, CashCountModel::Lock::locked, CashCountModel::unlockLabel},
        {"counted row, unlocked", 120000, true, CashCountModel::Lock::unlocked, CashCountModel::updateLabel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CashCountModel model;
        model.setReport(drawerDay(c.stored));
        // Comes after setReport, because there is a lock to lift only once the stored count is
        // known.
        if (c.isUnlocked) model.unlock();
        EXPECT_EQ(model.lock(), c.lock);
        EXPECT_EQ(model.isReadOnly(), c.lock == CashCountModel::Lock::locked);
        EXPECT_EQ(model.buttonLabel(), c.label);
    }
    CashCountModel model;
    model.setReport(drawerDay(120000));
    model.unlock();
    model.setCountedText(QStringLiteral("1.190"));
    // Typed count, expected cash and opening cash, in that order: 1.190 lira is 119000, and the
    // expected 120000 is stored next to it.
    EXPECT_EQ(model.countWrite(), (CashCountModel::CountWrite{MoneyCents(119000), MoneyCents(kExpected), MoneyCents(20000)}));
    // The model hears of the save first and then gets the report with the new stored count; after
    // both, the earlier unlock no longer holds.
    model.countSaved();
    model.setReport(drawerDay(119000));
    EXPECT_EQ(model.lock(), CashCountModel::Lock::locked);
    // A locked day shows its button even with the field emptied under it.
    model.setCountedText(QString());
    EXPECT_TRUE(model.showsSaveButton());
}

// Changing the opening cash stores the day's saved count, never the typed one, and an
// expected cash raised to 0.
TEST(CashCountModelTest, TheOpeningWriteKeepsTheSavedCountOnly) {
    struct Case {
        const char* name;
        CashFlowSummary flow;
        const char* typed;
        std::int64_t opening;
        CashCountModel::CountWrite write;
    };
    CashFlowSummary overspent;
    overspent.expensesTotal = MoneyCents(50000);
    // Raising the opening from 20000 to 30000 lifts the expected cash by 10000, and dropping it to
    // 0 lowers it by 20000. The saved 118000 goes along unchanged and the typed 1.000 does not. In
    // the last case 10000 − 50000 = −40000 is written as 0, although expected() itself may be
    // negative.
    const std::vector<Case> cases = {
        {"typed, nothing saved", drawerDay(), "1.000", 30000,
         {std::nullopt, MoneyCents(kExpected + 10000), MoneyCents(30000)}},
        {"typed over a saved count", drawerDay(118000), "1.000", 0,
         {MoneyCents(118000), MoneyCents(kExpected - 20000), MoneyCents(0)}},
        {"expenses past the cash", overspent, "", 10000, {std::nullopt, MoneyCents(0), MoneyCents(10000)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CashCountModel model;
        model.setReport(c.flow);
        model.setCountedText(QString::fromUtf8(c.typed));
        EXPECT_EQ(model.openingWrite(MoneyCents(c.opening)), c.write);
        // Checked after the write, since openingWrite is also what changes the opening cash.
        EXPECT_EQ(model.openingCash().value(), c.opening);
    }
    // An opening of 0 shows as an empty field, and an empty text reads back as 0, so the two
    // directions agree.
    EXPECT_EQ(CashCountModel::openingFieldText(MoneyCents(0)), QString());
    EXPECT_EQ(CashCountModel::openingFieldText(MoneyCents(123450)), QStringLiteral("1.234,50"));
    EXPECT_EQ(CashCountModel::readAmount(QString()).value(), 0);
}

// Over ₺1.000 either side of the expected cash asks before the save; up to it asks nothing.
TEST(CashCountModelTest, OnlyAFarCountAsksBeforeItIsSaved) {
    struct Case {
        const char* typed;
        const char* question;  // empty: none
    };
    // The limit itself does not ask: 220000 − 120000 = 100000 passes, while 220001 is 100001 over
    // and asks. The short side mirrors this with 20000 and 19999. The question gives the
    // difference without a sign and says "fazla" or "eksik" instead.
    const Case cases[] = {
        {"1.200", ""},
        {"2.200", ""},  // exactly ₺1.000 over
        {"200", ""},    // exactly ₺1.000 short
        {"2.200,01", "Sayılan tutar (₺2.200,01) beklenen nakitten (₺1.200,00) ₺1.000,01 fazla. Fark büyük; sayım yine de kaydedilsin mi?"},
        {"0", "Sayılan tutar (₺0,00) beklenen nakitten (₺1.200,00) ₺1.200,00 eksik. Fark büyük; sayım yine de kaydedilsin mi?"},
        {"199,99", "Sayılan tutar (₺199,99) beklenen nakitten (₺1.200,00) ₺1.000,01 eksik. Fark büyük; sayım yine de kaydedilsin mi?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CashCountModel model;
        model.setReport(drawerDay());
        model.setCountedText(QString::fromUtf8(c.typed));
        // value_or turns "no question" into the empty text that the table uses for it.
        EXPECT_EQ(model.differenceQuestion().value_or(QString()), QString::fromUtf8(c.question));
    }
}

}  // namespace
}  // namespace korvala::testing
