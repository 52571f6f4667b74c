/*
 * Pins the texts that SmsTemplateVars puts into notices, with no database or handler involved. Two
 * tests check the single formatters at their edges: money, weights, dates, payment status and item
 * lines. The last one feeds each builder a shop, its input and a fixed clock, and compares the
 * complete list of variables by position. The expected values there rest on the same formatters,
 * so a changed format fails in both places.
 */
#include <gtest/gtest.h>

#include "domain/notifications/sms_template_vars.h"

namespace korvala::testing {
namespace {

// 5 March 2025, 23:30 local time: the date is the local day, not the UTC one.
ManualClock lateEveningClock() { return ManualClock(Timestamp::fromLocal(2025, 3, 5, 23, 30)); }

// The name fills the business variable, and the sign is put after every amount of money in the
// maps below.
const NoticeShop kShop{QStringLiteral("Şirin Kuruyemiş"), QStringLiteral("₺")};
// Item lines arrive ready-made, with the price after a spaced long dash. That dash is where the
// SMS form is cut off.
const QStringList kItems{QStringLiteral("2 x Elma — 25,00 ₺"), QStringLiteral("1 x Armut — 10,00 ₺")};

using Pairs = std::vector<std::pair<QString, QString>>;

// Copies the entries into a vector so that the comparison goes by position: a missing, extra or
// moved variable fails, not just a wrong value.
Pairs pairsOf(const TemplateVariables& variables) { return {variables.entries().begin(), variables.entries().end()}; }

TEST(NoticeFormats, MoneyKilogramsRendimentAndDateAtTheirEdges) {
    // Two decimals after a comma and no thousands separator, even for a million. The 0.005 row
    // shows rounding up to 0,01, and a negative amount keeps its sign.
    const std::vector<std::pair<double, QString>> money{{1234.5, QStringLiteral("1234,50 ₺")},
                                                        {-3, QStringLiteral("-3,00 ₺")},
                                                        {0.005, QStringLiteral("0,01 ₺")},
                                                        {1e6, QStringLiteral("1000000,00 ₺")},
                                                        {0, QStringLiteral("0,00 ₺")}};
    for (const auto& [amount, text] : money)
        EXPECT_EQ(SmsTemplateVars::money(amount, QStringLiteral("₺")), text) << amount;
    // Unlike money, weights group thousands with dots and drop the decimals when the value is
    // whole: 1234 gives 1.234, but 1234.5 gives 1.234,50. More digits are rounded to two, so
    // 1234567.891 ends in ,89.
    const std::vector<std::pair<double, QString>> kilograms{{1234.0, QStringLiteral("1.234")},
                                                            {1234.5, QStringLiteral("1.234,50")},
                                                            {12.25, QStringLiteral("12,25")},
                                                            {0, QStringLiteral("0")},
                                                            {999, QStringLiteral("999")},
                                                            {1000, QStringLiteral("1.000")},
                                                            {1234567.891, QStringLiteral("1.234.567,89")},
                                                            {-1234.5, QStringLiteral("-1.234,50")},
                                                            {0.5, QStringLiteral("0,50")}};
    for (const auto& [kg, text] : kilograms) EXPECT_EQ(SmsTemplateVars::kilograms(kg), text) << kg;
    EXPECT_EQ(SmsTemplateVars::rendiment(52), QStringLiteral("52,0"));
    // One decimal is kept, and rounding carries into the whole part: 49.96 becomes 50,0.
    EXPECT_EQ(SmsTemplateVars::rendiment(49.96), QStringLiteral("50,0"));
    EXPECT_EQ(SmsTemplateVars::date(lateEveningClock()), QStringLiteral("05.03.2025"));
    // Half past midnight complements the 23:30 case. East of Greenwich the UTC day is still the
    // 19th here, while west of it the late evening is the one that would slip to the next day.
    EXPECT_EQ(SmsTemplateVars::date(ManualClock(Timestamp::fromLocal(2025, 11, 20, 0, 30))),
              QStringLiteral("20.11.2025"));
}

TEST(NoticeFormats, PaymentStatusSettlementAndItemLines) {
    // A row's given status is what the caller passes in; debt and paid matter only when it is
    // absent or blank.
    struct StatusCase {
        std::optional<QString> given;
        double debt;
        double paid;
        QString status;
    };
    // A debt of 0.005 or below zero counts as settled, and a payment of 0.005 counts as none. So a
    // debt of 10 with 0.005 paid is Vadeli, and with 5 paid it is Kısmi Ödeme. A given status is
    // trimmed and wins even over a debt of 0, while one made of blanks is ignored.
    for (const StatusCase& row : std::vector<StatusCase>{{std::nullopt, 0.005, 0, QStringLiteral("Ödendi")},
                                                         {std::nullopt, -5, 0, QStringLiteral("Ödendi")},
                                                         {std::nullopt, 10, 0.005, QStringLiteral("Vadeli")},
                                                         {std::nullopt, 10, 5, QStringLiteral("Kısmi Ödeme")},
                                                         {QStringLiteral("  Vadeli "), 0, 0, QStringLiteral("Vadeli")},
                                                         {QStringLiteral("   "), 10, 0, QStringLiteral("Vadeli")}}) {
        EXPECT_EQ(SmsTemplateVars::paymentStatus(row.given, row.debt, row.paid), row.status);
    }
    EXPECT_EQ(SmsTemplateVars::settlementLabel(QStringLiteral("CASH_PAID")), QStringLiteral("Kasadan Nakit Ödendi"));
    EXPECT_EQ(SmsTemplateVars::settlementLabel(QStringLiteral("OFFSET_DEBT")), QStringLiteral("Borca Mahsup Edildi"));
    EXPECT_EQ(SmsTemplateVars::settlementLabel(QStringLiteral("ACCOUNT_CREDIT")),
              QStringLiteral("Cari Hesaba Alacak Kaydedildi"));
    // Codes are matched by exact case, and one that is not known comes back unchanged instead of
    // failing.
    EXPECT_EQ(SmsTemplateVars::settlementLabel(QStringLiteral("cash_paid")), QStringLiteral("cash_paid"));

    EXPECT_EQ(SmsTemplateVars::smsItems(kItems), QStringLiteral("2 x Elma, 1 x Armut"));
    // The cut is made at the first spaced long dash, so "1 x A-B — C — 2 ₺" keeps only "1 x A-B".
    // The plain hyphen inside the name does not count, and the blanks around a line are trimmed.
    EXPECT_EQ(SmsTemplateVars::smsItems({QStringLiteral(" 3 x Çay "), QStringLiteral("1 x A-B — C — 2 ₺")}),
              QStringLiteral("3 x Çay, 1 x A-B"));
    // WhatsApp keeps the price, puts a mark before each line and separates the lines with a break,
    // with none after the last.
    EXPECT_EQ(SmsTemplateVars::whatsAppItems(kItems),
              QStringLiteral("▫️ 2 x Elma — 25,00 ₺\n▫️ 1 x Armut — 10,00 ₺"));
    // An empty list gives empty text on both channels, with no lone mark or comma.
    EXPECT_EQ(SmsTemplateVars::smsItems({}), QString());
    EXPECT_EQ(SmsTemplateVars::whatsAppItems({}), QString());
}

// The inputs are brace lists filled by position, and many fields are plain numbers, so two swapped
// values would still compile. Distinct numbers make such a swap visible in the expected map.
TEST(NoticeVariables, EachBuilderGivesItsMapInOrder) {
    const ManualClock clock = lateEveningClock();
    const QString day = QStringLiteral("05.03.2025");
    // Discount 5, paid 60, total 100. The subtotal adds the discount back, 100 + 5 = 105, and the
    // debt is 100 - 60 = 40. The id keeps the last six characters of sale-abc123456 behind an S.
    // No note is given, yet its variables are present with empty text.
    EXPECT_EQ(pairsOf(SmsTemplateVars::forSale(
                  kShop, {QStringLiteral("Ayşe"), kItems, QStringLiteral("sale-abc123456"), 5, 60, 100}, clock)),
              (Pairs{{"customer", "Ayşe"},
                     {"amount", "100,00 ₺"},
                     {"subtotal", "105,00 ₺"},
                     {"discount", "5,00 ₺"},
                     {"discount_amount", "5,00 ₺"},
                     {"has_discount", "true"},
                     {"discount_line", "\n▫️ *İndirim:* -5,00 ₺"},
                     {"sms_discount_line", " (İndirim: -5,00 ₺)"},
                     {"note", ""},
                     {"order_note", ""},
                     {"note_line", ""},
                     {"sms_note_line", ""},
                     {"paid", "60,00 ₺"},
                     {"debt", "40,00 ₺"},
                     {"id", "S-123456"},
                     {"business", "Şirin Kuruyemiş"},
                     {"date", day},
                     {"items", "2 x Elma, 1 x Armut"},
                     {"sms_items", "2 x Elma, 1 x Armut"},
                     {"whatsapp_items", "▫️ 2 x Elma — 25,00 ₺\n▫️ 1 x Armut — 10,00 ₺"}}));
    // The balance of -250 is shown without its sign, while the amount and the debt are the 80 of
    // this entry alone. The note is trimmed once and then serves three plain variables and two
    // ready-made lines.
    EXPECT_EQ(
        pairsOf(SmsTemplateVars::forDebt(
            kShop, {QStringLiteral("Ayşe"), QStringLiteral(" ödünç "), QStringLiteral("trans-debt-9"), -250, 0, 80},
            clock)),
        (Pairs{{"customer", "Ayşe"},
               {"amount", "80,00 ₺"},
               {"subtotal", "80,00 ₺"},
               {"discount", "0,00 ₺"},
               {"discount_amount", "0,00 ₺"},
               {"note", "ödünç"},
               {"order_note", "ödünç"},
               {"description", "ödünç"},
               {"note_line", "\n▫️ *Açıklama:* ödünç"},
               {"sms_note_line", " (Açıklama: ödünç)"},
               {"paid", "0,00 ₺"},
               {"debt", "80,00 ₺"},
               {"balance", "250,00 ₺"},
               {"id", "T-DEBT-9"},
               {"business", "Şirin Kuruyemiş"},
               {"date", day},
               {"items", ""}}));
    // Here a negative remainder is not turned positive: -3 becomes 0,00 for both debt and balance.
    // In the debt notice above, a negative balance loses its sign instead.
    EXPECT_EQ(pairsOf(SmsTemplateVars::forCollection(
                  kShop, {QStringLiteral("Ayşe"), QStringLiteral("trans-coll-1"), 50, -3}, clock)),
              (Pairs{{"customer", "Ayşe"},
                     {"amount", "50,00 ₺"},
                     {"paid", "50,00 ₺"},
                     {"debt", "0,00 ₺"},
                     {"balance", "0,00 ₺"},
                     {"id", "T-COLL-1"},
                     {"business", "Şirin Kuruyemiş"},
                     {"date", day},
                     {"items", ""},
                     {"discount", "0,00 ₺"}}));
    // A discount of 0.001 counts as none: has_discount is false and both discount lines stay
    // empty. No payment status is passed, so it is derived from debt 10 and paid 5 as Kısmi Ödeme.
    // The WhatsApp note line is a block of its own here, unlike the single line of a debt notice.
    EXPECT_EQ(pairsOf(SmsTemplateVars::forOrder(
                  kShop,
                  {QStringLiteral("Ayşe"), kItems, QStringLiteral("  kapıya bırakın "), QStringLiteral("order-77"), 10,
                   0.001, 5, 15, QStringLiteral(" nakit "), std::nullopt},
                  clock)),
              (Pairs{{"customer", "Ayşe"},
                     {"amount", "15,00 ₺"},
                     {"subtotal", "15,00 ₺"},
                     {"discount", "0,00 ₺"},
                     {"discount_amount", "0,00 ₺"},
                     {"has_discount", "false"},
                     {"discount_line", ""},
                     {"sms_discount_line", ""},
                     {"note", "kapıya bırakın"},
                     {"order_note", "kapıya bırakın"},
                     {"note_line", "\n\n📝 *Sipariş Notu:*\n_kapıya bırakın_"},
                     {"sms_note_line", " (Not: kapıya bırakın)"},
                     {"paid", "5,00 ₺"},
                     {"debt", "10,00 ₺"},
                     {"remaining", "10,00 ₺"},
                     {"payment_status", "Kısmi Ödeme"},
                     {"payment_method", "nakit"},
                     {"payment_status_line", "\n▫️ *Ödeme Durumu:* Kısmi Ödeme"},
                     {"id", "O-77"},
                     {"business", "Şirin Kuruyemiş"},
                     {"date", day},
                     {"items", "2 x Elma, 1 x Armut"},
                     {"sms_items", "2 x Elma, 1 x Armut"},
                     {"whatsapp_items", "▫️ 2 x Elma — 25,00 ₺\n▫️ 1 x Armut — 10,00 ₺"}}));
    // The receipt number is used as it is for id, without the shortening that sale and order ids
    // get. A note of blanks counts as no note, and the total of 2000 fills both total_escrow_kg
    // and remaining_kg.
    EXPECT_EQ(pairsOf(SmsTemplateVars::forHazelnutEscrow(
                  kShop,
                  {QStringLiteral("Ali"), QStringLiteral("   "), QStringLiteral("F-12"), 4, QStringLiteral("Ana Depo"),
                   1250, 1234.5, 52, 15.5, 2000},
                  clock)),
              (Pairs{{"customer", "Ali"},
                     {"receipt_no", "F-12"},
                     {"id", "F-12"},
                     {"sacks", "4"},
                     {"sack_count", "4"},
                     {"gross_kg", "1.250"},
                     {"tare_kg", "15,50"},
                     {"net_kg", "1.234,50"},
                     {"rendiment", "52,0"},
                     {"total_escrow_kg", "2.000"},
                     {"remaining_kg", "2.000"},
                     {"warehouse", "Ana Depo"},
                     {"business", "Şirin Kuruyemiş"},
                     {"date", day},
                     {"note", ""},
                     {"note_line", ""},
                     {"sms_note_line", ""}}));
    // Several values appear under two names, such as cut_kg and amount_kg, so templates may use
    // either. Renaming or dropping one would leave its placeholder unfilled in texts that use it.
    // The settlement code is replaced by its label.
    EXPECT_EQ(
        pairsOf(SmsTemplateVars::forHazelnutPriceCut(kShop,
                                                     {QStringLiteral("Ali"), QStringLiteral("peşin"),
                                                      QStringLiteral("OFFSET_DEBT"), 200, 100, 208, 1900, 52, 20800},
                                                     clock)),
        (Pairs{{"customer", "Ali"},
               {"cut_kg", "100"},
               {"amount_kg", "100"},
               {"rendiment", "52,0"},
               {"base_price", "200,00 ₺"},
               {"effective_price", "208,00 ₺"},
               {"total_amount", "20800,00 ₺"},
               {"amount", "20800,00 ₺"},
               {"settlement_type", "Borca Mahsup Edildi"},
               {"remaining_escrow_kg", "1.900"},
               {"remaining_kg", "1.900"},
               {"business", "Şirin Kuruyemiş"},
               {"date", day},
               {"note", "peşin"},
               {"note_line", "\n\n📝 *Not:*\n_peşin_"},
               {"sms_note_line", " (Not: peşin)"}}));
    // One balance fills three variables, again without its sign. The discount and note names are
    // present although a reminder has neither: a name with an empty value clears its placeholder,
    // while an unknown name would stay in the text.
    EXPECT_EQ(pairsOf(SmsTemplateVars::forBalanceReminder(kShop, QStringLiteral("Ayşe"), -250, clock)),
              (Pairs{{"customer", "Ayşe"},
                     {"balance", "250,00 ₺"},
                     {"debt", "250,00 ₺"},
                     {"amount", "250,00 ₺"},
                     {"business", "Şirin Kuruyemiş"},
                     {"date", day},
                     {"items", ""},
                     {"discount", "0,00 ₺"},
                     {"discount_amount", "0,00 ₺"},
                     {"discount_line", ""},
                     {"note", ""},
                     {"order_note", ""},
                     {"note_line", ""}}));
    // An empty order id gives 0 instead of an empty text. The map has no amounts, so a step
    // template that asks for one keeps the bare placeholder.
    EXPECT_EQ(
        pairsOf(SmsTemplateVars::forOrderStep(kShop, QStringLiteral("Ayşe"), QString(), QStringLiteral("acil"), clock)),
        (Pairs{{"customer", "Ayşe"},
               {"id", "0"},
               {"business", "Şirin Kuruyemiş"},
               {"date", day},
               {"note", "acil"},
               {"order_note", "acil"},
               {"note_line", "\n\n📝 *Sipariş Notu:*\n_acil_"},
               {"sms_note_line", " (Not: acil)"}}));
}

}  // namespace
}  // namespace korvala::testing
