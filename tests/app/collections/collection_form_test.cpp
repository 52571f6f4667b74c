/*
 * Checks the rules of `CollectionForm` with no window, database or container. A test builds a form
 * from a customer made by `owing`, puts text in through the setters and reads back the labels,
 * preview, messages and flags. Every form is built where it is used, so no case inherits state
 * from the one before. Expected texts are compared whole, so a change of wording, rounding or
 * number format in the form shows up here.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "presentation/controllers/collection_form.h"

namespace korvala {
namespace {

CustomerEntity owing(double balance) {
    // The sign carries the meaning: a negative balance is debt and a positive one is credit, so
    // `owing(-250.0)` owes ₺250,00 while `owing(50.0)` owes nothing.
    CustomerEntity customer;
    customer.id = QStringLiteral("C1");
    customer.name = QStringLiteral("İlknur Şahin");
    customer.balance = balance;
    return customer;
}

QStringList fillLabels(const CollectionForm& form) {
    // Labels keep the form's order, so comparing the lists checks the order and number of the
    // fills as well as their texts.
    QStringList labels;
    for (const CollectionForm::QuickFill& fill : form.quickFills()) labels << fill.label;
    return labels;
}

// What the form makes of a typed amount against a balance: the footer, the preview, the
// field's message. Amounts are rounded to the kuruş first, so what is shown is what is charged.
TEST(CollectionFormRules, TypedAmountsAgainstTheDebt) {
    struct Case {
        double balance;
        const char* typed;
        const char* method;
        const char* label;
        // `std::nullopt` means no preview is shown, or no message for the field; an empty string
        // would not compare equal to it.
        std::optional<QString> preview;
        std::optional<QString> message;
    };
    const std::optional<QString> none;
    // Half a kuruş rounds up: 0,125 becomes 0,13 and leaves 10,00 − 0,13 = 9,87. The thousands dot
    // that labels show is refused in typed text, while a stray letter is dropped, so "1O0" counts
    // as 10. A debt below one kuruş, such as 0.009, is treated as no debt.
    const Case cases[] = {
        {-250.0, "150,5", "cash", "₺150,50 Nakit Al", QStringLiteral("Kalan borç: ₺99,50"), none},
        {-250.0, "250", "card", "₺250,00 Kartla Al", QStringLiteral("Borç tamamen kapanır (₺0,00)"), none},
        // Rounded up to 250,01, past the debt: a collection never makes a credit.
        {-250.0, "250,005", "cash", "Tutar Girin", QStringLiteral("Mevcut borçtan fazla tutar girilemez"),
         QStringLiteral("Tahsilat tutarı mevcut borcu (₺250,00) aşamaz.")},
        {-250.0, "250,004", "cash", "₺250,00 Nakit Al", QStringLiteral("Borç tamamen kapanır (₺0,00)"), none},
        {-10.0, "0,125", "cash", "₺0,13 Nakit Al", QStringLiteral("Kalan borç: ₺9,87"), none},
        {-1234.5, "1.234,50", "cash", "Tutar Girin", none, QStringLiteral("Geçerli bir pozitif tutar giriniz")},
        {-250.0, "1,2,3", "cash", "Tutar Girin", none, QStringLiteral("Geçerli bir pozitif tutar giriniz")},
        {-250.0, "0", "cash", "Tutar Girin", none, QStringLiteral("Geçerli bir pozitif tutar giriniz")},
        {-250.0, "", "cash", "Tutar Girin", none, QStringLiteral("Tutar giriniz")},
        {-250.0, "1O0", "cash", "₺10,00 Nakit Al", QStringLiteral("Kalan borç: ₺240,00"), none},
        {0.0, "10", "cash", "Borç Yok", QStringLiteral("Mevcut borçtan fazla tutar girilemez"),
         QStringLiteral("Müşterinin açık borcu bulunmamaktadır.")},
        {-0.009, "0,01", "cash", "Borç Yok", QStringLiteral("Mevcut borçtan fazla tutar girilemez"),
         QStringLiteral("Müşterinin açık borcu bulunmamaktadır.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " against " + std::to_string(c.balance));
        CollectionForm form(owing(c.balance));
        form.setMethod(QString::fromLatin1(c.method));
        form.setAmountText(QString::fromUtf8(c.typed));
        EXPECT_EQ(form.submitLabel(), QString::fromUtf8(c.label));
        const auto preview = form.preview();
        // Only the text of the preview is compared, yet its absence still has to match.
        EXPECT_EQ(preview ? std::optional<QString>(preview->text) : std::nullopt, c.preview);
        EXPECT_EQ(form.validationMessage(), c.message);
        // The button and the message must agree in each row: an amount can be submitted exactly
        // when the field has nothing to say.
        EXPECT_EQ(form.canSubmit(), !c.message.has_value());
    }
}

TEST(CollectionFormRules, QuickFillsFollowTheDebt) {
    struct Case {
        double balance;
        QStringList labels;
    };
    // The fills grow with the debt: 15 offers only the full amount, 80 adds the half, 600 adds
    // +100 and +500, and 1234.5 adds +1000. A credit or a zero balance offers none.
    const Case cases[] = {
        {-80.0, {QStringLiteral("Tamamını Kapat (₺80,00)"), QStringLiteral("Yarısı (₺40,00)")}},
        {-15.0, {QStringLiteral("Tamamını Kapat (₺15,00)")}},
        {-600.0,
         {QStringLiteral("Tamamını Kapat (₺600,00)"), QStringLiteral("Yarısı (₺300,00)"), QStringLiteral("+100 ₺"),
          QStringLiteral("+500 ₺")}},
        {-1234.5,
         {QStringLiteral("Tamamını Kapat (₺1.234,50)"), QStringLiteral("Yarısı (₺617,25)"), QStringLiteral("+100 ₺"),
          QStringLiteral("+500 ₺"), QStringLiteral("+1000 ₺")}},
        {50.0, {}},
        {0.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balance);
        EXPECT_EQ(fillLabels(CollectionForm(owing(c.balance))), c.labels);
    }

    // +500 on 300 of a 600 debt stops at the debt; "Tamamını Kapat" writes two decimals.
    CollectionForm form(owing(-600.0));
    form.setAmountText(QStringLiteral("300"));
    // Index 3 is "+500 ₺" in the order full, half, +100, +500 that the 600 row above fixes. 300 +
    // 500 would be 800, so the result is cut to 600.
    form.apply(form.quickFills().at(3));
    EXPECT_EQ(form.amountText(), QStringLiteral("600,00"));
    CollectionForm whole(owing(-1234.5));
    whole.apply(whole.quickFills().front());
    // Written without the thousands dot of the label, because the field refuses "1.234,50" as
    // input.
    EXPECT_EQ(whole.amountText(), QStringLiteral("1234,50"));
    EXPECT_EQ(whole.preview()->text, QStringLiteral("Borç tamamen kapanır (₺0,00)"));
}

TEST(CollectionFormRules, SummaryDirtinessAndTheNote) {
    EXPECT_EQ(CollectionForm(owing(-5.0)).summaryLabel(), QStringLiteral("Mevcut Borç"));
    EXPECT_EQ(CollectionForm(owing(5.0)).summaryLabel(), QStringLiteral("Alacak"));
    EXPECT_EQ(CollectionForm(owing(-0.009)).summaryLabel(), QStringLiteral("Borç Yok"));

    CollectionForm form(owing(-50.0));
    EXPECT_FALSE(form.isDirty());
    form.setNote(QStringLiteral("  "));
    // A note of blanks counts as no note, both here and in what is sent.
    EXPECT_FALSE(form.isDirty());
    EXPECT_EQ(form.noteToSend(), std::nullopt);
    form.setNote(QStringLiteral(" ekim taksiti "));
    EXPECT_TRUE(form.isDirty());
    EXPECT_EQ(form.noteToSend(), QStringLiteral("ekim taksiti"));
    form.setSubmitting(true);
    // The note is still in the form, but a form being submitted does not count as dirty.
    EXPECT_FALSE(form.isDirty());

    // No customer (an unknown id in the route): nothing can be submitted.
    CollectionForm unknown;
    // A well-formed amount, so the refusal can only come from the missing customer.
    unknown.setAmountText(QStringLiteral("10"));
    EXPECT_FALSE(unknown.canSubmit());
    EXPECT_EQ(CollectionForm::notFoundText, QStringLiteral("Müşteri bulunamadı."));
}

}  // namespace
}  // namespace korvala
