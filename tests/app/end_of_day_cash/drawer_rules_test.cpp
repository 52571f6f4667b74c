/*
 * Checks the two input helpers of the drawer, the count of notes and coins and the expense form,
 * without a database or widgets. Text goes in as a user would type it, and the tests compare the
 * amounts, the cleaned text and the Turkish questions that come out. Amounts are typed in lira
 * with a comma for decimals and come back in kuruş, so a typed 12,50 is expected as 1250.
 */
#include <gtest/gtest.h>

#include "presentation/controllers/denomination_count.h"
#include "presentation/controllers/expense_form.h"

namespace korvala::testing {
namespace {

// Finds a row by its face value, so the tests don't depend on the order of the list. The value has
// to be in the list: for another one the result is the list's length, which is no row.
int indexOf(int denomination) {
    const auto& all = DenominationCount::denominations;
    return static_cast<int>(std::find(all.begin(), all.end(), denomination) - all.begin());
}

TEST(DenominationCountTest, TotalsPiecesAndOtherCoins) {
    DenominationCount count;
    // 3 x 200 lira is 60000, 2 x 5 lira is 1000 despite the spaces around the digit, and 12,50 of
    // other coins is 1250: 62250 together.
    count.setCountText(indexOf(200), QStringLiteral("3"));
    count.setCountText(indexOf(5), QStringLiteral(" 2 "));
    count.setOtherCoinsText(QStringLiteral("12,50"));
    EXPECT_EQ(count.rowValue(indexOf(200)).value(), 60000);
    EXPECT_EQ(count.total().value(), 62250);
    // Cleared and unreadable fields count 0.
    count.setCountText(indexOf(5), QString());
    // The unreadable text replaces the earlier 12,50 with 0 and doesn't leave the old amount
    // standing, so only the 60000 of the 200 row remains.
    count.setOtherCoinsText(QStringLiteral("1,2,3"));
    EXPECT_EQ(count.total().value(), 60000);
    DenominationCount fresh;
    EXPECT_EQ(fresh.total().value(), 0);
}

TEST(DenominationCountTest, CountFieldsKeepFiveDigitsAndTheButtonsStayInRange) {
    struct Typed {
        const char* typed;
        const char* kept;
        int count;
    };
    // Characters that aren't digits are dropped and the first five digits kept. The minus sign
    // goes the same way, so "-5" counts as 5 and a count can't turn negative through typing.
    for (const Typed& c : std::vector<Typed>{{"123456", "12345", 12345},
                                            {"7a8", "78", 78},
                                            {"-5", "5", 5},
                                            {"", "", 0},
                                            {"99999", "99999", 99999}}) {
        SCOPED_TRACE(c.typed);
        DenominationCount count;
        const QString kept = DenominationCount::countTypeable(QString::fromUtf8(c.typed));
        EXPECT_EQ(kept, QString::fromUtf8(c.kept));
        count.setCountText(0, kept);
        EXPECT_EQ(count.count(0), c.count);
    }
    DenominationCount count;
    // Stepping down from 0 stays at 0, and the field shows 0 as empty text.
    count.decrement(0);
    EXPECT_EQ(count.count(0), 0);
    EXPECT_EQ(DenominationCount::countFieldText(count.count(0)), QString());
    count.setCountText(1, QStringLiteral("7"));
    count.increment(1);
    EXPECT_EQ(DenominationCount::countFieldText(count.count(1)), QStringLiteral("8"));
    // 99999 is the largest count that fits in five digits, so one step up leaves it as it is.
    count.setCountText(2, QStringLiteral("99999"));
    count.increment(2);
    EXPECT_EQ(DenominationCount::countFieldText(count.count(2)), QStringLiteral("99999"));
}

TEST(ExpenseFormTest, TheAmountReadsAsTypedAndNothingAboveZeroIsRefused) {
    struct Case {
        const char* typed;
        std::optional<std::int64_t> amount;
    };
    // The dot groups thousands and the comma starts the decimals: "1.250" is 1250 lira, or 125000
    // kuruş, and "12,5" is 12 lira 50. Empty, zero and unreadable text give no amount at all, not
    // an amount of 0. The minus sign is dropped, so "-40" reads as 40 lira.
    for (const Case& c : std::vector<Case>{{"1.250", 125000},
                                           {"12,5", 1250},
                                           {"0,01", 1},
                                           {"", std::nullopt},
                                           {"0", std::nullopt},
                                           {"0,00", std::nullopt},
                                           {"abc", std::nullopt},
                                           {"1.2,3.4", std::nullopt},
                                           {"-40", 4000}}) {
        SCOPED_TRACE(c.typed);
        ExpenseForm form(QStringLiteral("exp_1"));
        form.setAmountText(QString::fromUtf8(c.typed));
        EXPECT_EQ(form.amount(), c.amount ? std::optional(MoneyCents(*c.amount)) : std::nullopt);
    }
}

// A payout the drawer holds asks nothing; one past the expected cash (even below zero) asks.
TEST(ExpenseFormTest, APayoutPastTheExpectedCashAsksFirst) {
    // Taking out exactly what is expected leaves 0 and raises no question; one kuruş more does.
    EXPECT_EQ(ExpenseForm::drawerQuestion(MoneyCents(50000), MoneyCents(50000)), std::nullopt);
    EXPECT_EQ(ExpenseForm::drawerQuestion(MoneyCents(50001), MoneyCents(50000)).value_or(QString()),
              QStringLiteral("Kasada beklenen nakit ₺500,00; bu çıkış (₺500,01) kasayı eksiye düşürür. Yine de kasadan düşülsün mü?"));
    EXPECT_EQ(ExpenseForm::drawerQuestion(MoneyCents(13377050), MoneyCents(0)).value_or(QString()),
              QStringLiteral("Kasada beklenen nakit ₺0,00; bu çıkış (₺133.770,50) kasayı eksiye düşürür. Yine de kasadan düşülsün mü?"));
}

TEST(ExpenseFormTest, CategoriesDescriptionsAndTheDeleteQuestion) {
    ExpenseForm form(QStringLiteral("exp_1"));
    EXPECT_EQ(form.category(), QStringLiteral("Kargo"));
    EXPECT_EQ(ExpenseForm::categories().size(), 6);
    // The second call names a category outside the list and is ignored, so the earlier choice
    // stays.
    form.setCategory(QStringLiteral("Personel Avansı"));
    form.setCategory(QStringLiteral("Başka"));
    EXPECT_EQ(form.category(), QStringLiteral("Personel Avansı"));
    // Each line break character becomes one space, so "\r\n" leaves two at the end. They stay in
    // the field's text and are trimmed only from the text to send.
    EXPECT_EQ(form.setDescription(QStringLiteral("Aras\nfiş 12\r\n")), QStringLiteral("Aras fiş 12  "));
    EXPECT_EQ(form.descriptionToSend(), QStringLiteral("Aras fiş 12"));

    struct Row {
        const char* description;
        const char* shown;
        const char* question;
    };
    // A description that is empty or only spaces is replaced in two ways: the row shows a general
    // label, while the delete question names the category.
    for (const Row& c : std::vector<Row>{
             {"Aras Kargo", "Aras Kargo", "Aras Kargo (₺1.250,00) masraf kaydını silmek istediğinize emin misiniz?"},
             {"", "Masraf / Kasa Çıkışı", "Kargo (₺1.250,00) masraf kaydını silmek istediğinize emin misiniz?"},
             {"   ", "Masraf / Kasa Çıkışı", "Kargo (₺1.250,00) masraf kaydını silmek istediğinize emin misiniz?"},
         }) {
        SCOPED_TRACE(c.description);
        const CashExpenseItem item{QStringLiteral("exp_1"), MoneyCents(125000), QStringLiteral("Kargo"),
                                   QString::fromUtf8(c.description), {}};
        EXPECT_EQ(ExpenseForm::rowText(item), QString::fromUtf8(c.shown));
        EXPECT_EQ(ExpenseForm::deleteQuestion(item), QString::fromUtf8(c.question));
    }
    // The number of expenses appears only while the list is closed.
    EXPECT_EQ(ExpenseForm::toggleText(3, false), QStringLiteral("Harcamaları İncele (3)"));
    EXPECT_EQ(ExpenseForm::toggleText(3, true), QStringLiteral("Harcamaları Gizle"));
}

}  // namespace
}  // namespace korvala::testing
