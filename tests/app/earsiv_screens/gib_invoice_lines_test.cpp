/*
 * Checks how a sale's rows, priced in lira with VAT included, become e-Arşiv invoice lines counted
 * in whole kuruş. Tables of raw rows go through gibInvoiceLinesOf, and the resulting lines and
 * totals are compared with expected amounts. In the main test the items also pass through the
 * portal's payload helpers and a map round trip, because the rounded amounts must survive both.
 * Further tests cover gaps filled from the product, the exemption type, and the texts and codes
 * for quantities, amounts, buyers and units.
 */
#include <gtest/gtest.h>

#include "domain/repositories/product_entity.h"
#include "infrastructure/network/gib_earsiv_payloads.h"
#include "presentation/controllers/gib_invoice_lines.h"

namespace korvala::testing {
namespace {

// What one invoice line must hold. Gross and net are in kuruş, after refunds and the line's share
// of the discount; the VAT is their difference.
struct LineExpectation {
    const char* name;
    double quantity;
    const char* unit;
    double vatRate;
    std::int64_t gross;
    std::int64_t net;
};

struct LinesCase {
    const char* title;
    std::vector<Json> rows;
    // In lira, like the prices in the rows, whereas the expected amounts are in kuruş: 0.10 here
    // takes 10 off the total.
    double discount;
    std::vector<LineExpectation> lines;
    // What the customer paid, in kuruş.
    std::int64_t paid;
    // The credentials' rate, for rows without one.
    double defaultRate = 20;
};

SaleEntity saleOf(const LinesCase& c) {
    SaleEntity sale;
    sale.id = QStringLiteral("S-1");
    sale.items = c.rows;
    sale.discountAmount = c.discount;
    return sale;
}

// For each line the gross is settled first, then the net is gross / (1 + rate) rounded once, and
// the VAT is the rest. Rounding net and VAT separately could leave their sum a kuruş away from
// what was paid.
TEST(GibInvoiceLinesTest, SaleRowsBecomeInvoiceLinesThatAddUpToTheSale) {
    // Some rows worked through: 27 lira at 10% is 2700 / 1.1 = 2454.5, so net 2455 and VAT 245. A
    // discount of 10 kuruş over three equal lines is shared as 3, 3 and 4, giving 997, 997 and
    // 996. With goods for 400 sold and 200 kept, a discount of 40 shrinks to 20, so the two
    // remaining lines lose 10 each and come to 9000. A row without a name becomes "Ürün", and one
    // without a total uses quantity × price.
    const LinesCase cases[] = {
        {"a weighed line stored in grams against a kilogram price",
         {{{"product_name", "Fındık"}, {"quantity", 250}, {"unit_price", 100}, {"total", 25}, {"sale_type", "weighed"}}},
         0,
         {{"Fındık", 0.25, "KGM", 20, 2500, 2083}},
         2500},
        {"the charged line total sets the price, not the list price",
         {{{"product_name", "Çay"}, {"quantity", 3}, {"unit_price", 10}, {"subtotal", 27}, {"vat", 10}}},
         0,
         {{"Çay", 3, "C62", 10, 2700, 2455}},
         2700},
        {"a sale discount spread by the lines' amounts",
         {{{"product_name", "A"}, {"quantity", 1}, {"unit_price", 60}, {"total", 60}, {"vat_rate", 0}},
          {{"product_name", "B"}, {"quantity", 2}, {"unit_price", 20}, {"total", 40}, {"vat_rate", 0}}},
         10,
         {{"A", 1, "C62", 0, 5400, 5400}, {"B", 2, "C62", 0, 3600, 3600}},
         9000},
        {"a discount that does not divide evenly leaves no kuruş behind",
         {{{"product_name", "X"}, {"quantity", 1}, {"unit_price", 10}, {"total", 10}},
          {{"product_name", "Y"}, {"quantity", 1}, {"unit_price", 10}, {"total", 10}},
          {{"product_name", "Z"}, {"quantity", 1}, {"unit_price", 10}, {"total", 10}}},
         0.10,
         {{"X", 1, "C62", 20, 997, 831}, {"Y", 1, "C62", 20, 997, 831}, {"Z", 1, "C62", 20, 996, 830}},
         2990},
        {"a discount above the lines clamps every line to zero",
         {{{"product_name", "A"}, {"quantity", 1}, {"unit_price", 5}, {"total", 5}}},
         50,
         {{"A", 1, "C62", 20, 0, 0}},
         0},
        {"VAT from each key, else the credentials' default, and the unit words",
         {{{"product_name", "Süt"}, {"quantity", 2}, {"unit_price", 1}, {"total", 2}, {"unit", " LTR "}, {"kdv", 1}},
          {{"product_name", "Un"}, {"quantity", 1}, {"unit_price", 4}, {"total", 4}, {"unit", "paket"}},
          {{"product_name", "Tuz"}, {"quantity", 500}, {"unit_price", 0.01}, {"total", 5}, {"unit", "gram"}},
          {{"quantity", 1}, {"unit_price", 3}}},
         0,
         {{"Süt", 2, "LTR", 1, 200, 198},
          {"Un", 1, "PK", 10, 400, 364},
          {"Tuz", 500, "GRM", 10, 500, 455},
          {"Ürün", 1, "C62", 10, 300, 273}},
         1400,
         10},
        {"a price that does not divide evenly: the net is rounded once, the VAT is the rest",
         {{{"product_name", "Sakız"}, {"quantity", 1}, {"unit_price", 1.05}, {"total", 1.05}},
          {{"product_name", "Kalem"}, {"quantity", 7}, {"unit_price", 1.43}, {"total", 10.01}}},
         0,
         {{"Sakız", 1, "C62", 20, 105, 88}, {"Kalem", 7, "C62", 20, 1001, 834}},
         1106},
        {"2 sold, 1 brought back: the invoice holds what the customer kept",
         {{{"product_name", "Antep Fıstığı 200 g"}, {"quantity", 2}, {"unit_price", 149.9}, {"total", 299.8},
           {"refunded_quantity", 1}}},
         0,
         {{"Antep Fıstığı 200 g", 1, "C62", 20, 14990, 12492}},
         14990},
        {"a line brought back whole is left out; the discount shrinks with the refund",
         {{{"product_name", "A"}, {"quantity", 1}, {"unit_price", 100}, {"total", 100}},
          {{"product_name", "B"}, {"quantity", 2}, {"unit_price", 100}, {"total", 200}, {"refunded_quantity", 1}},
          {{"product_name", "C"}, {"quantity", 1}, {"unit_price", 100}, {"total", 100}, {"refunded_quantity", 1}}},
         40,
         {{"A", 1, "C62", 20, 9000, 7500}, {"B", 1, "C62", 20, 9000, 7500}},
         18000},
        {"a line whose net × rate is a kuruş below the rest of its gross (8,46 against 9)",
         {{{"product_name", "Simit"}, {"quantity", 1}, {"unit_price", 0.56}, {"total", 0.56}, {"vat", 18}}},
         0,
         {{"Simit", 1, "C62", 18, 56, 47}},
         56},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.title);
        const GibInvoiceLines built = gibInvoiceLinesOf(saleOf(c), c.defaultRate);
        // Fatal on purpose, since the loop below indexes both lists by the same position.
        ASSERT_EQ(built.lines.size(), c.lines.size());
        std::int64_t gross = 0, net = 0, vat = 0;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const LineExpectation& want = c.lines[i];
            const GibInvoiceLine& line = built.lines[i];
            EXPECT_EQ(line.item.name, QString::fromUtf8(want.name));
            EXPECT_NEAR(line.item.quantity, want.quantity, 1e-9);
            EXPECT_EQ(line.item.unit, QString::fromUtf8(want.unit));
            EXPECT_EQ(line.item.vatRate, want.vatRate);
            EXPECT_EQ(line.gross.value(), want.gross) << i;
            EXPECT_EQ(line.net.value(), want.net) << i;
            EXPECT_EQ(line.vat.value(), want.gross - want.net) << i;
            // The portal's line amount is quantity × price: it must give back the net.
            EXPECT_EQ(gib_earsiv::twoDecimals(line.item.lineTotalWithoutVat()),
                      gib_earsiv::twoDecimals(static_cast<double>(want.net) / 100.0));
            // The line's VAT and total as the portal, the PDF and the receipt print them.
            const QString lineVat = gib_earsiv::twoDecimals(static_cast<double>(want.gross - want.net) / 100.0);
            // Simit shows why the VAT cannot be recomputed from the rate: 47 × 18% is 8.46 kuruş
            // and would round to 8, but 56 - 47 leaves 9, and 9 must be printed.
            EXPECT_EQ(gib_earsiv::twoDecimals(line.item.vatAmount()), lineVat) << i;
            EXPECT_EQ(gib_earsiv::draftLineObject(line.item)["kdvTutari"], lineVat.toStdString()) << i;
            // The gross must also survive storage as a map, or a reloaded invoice would show
            // another total.
            EXPECT_EQ(gib_earsiv::twoDecimals(GibInvoiceItem::fromMap(line.item.toMap()).lineTotalWithVat()),
                      gib_earsiv::twoDecimals(static_cast<double>(want.gross) / 100.0)) << i;
            // The sale's discount is already inside the unit price; repeating it on the item would
            // take it off twice.
            EXPECT_EQ(line.item.discountAmount, 0.0);
            EXPECT_FALSE(line.item.exemptionCode.has_value());
            gross += line.gross.value();
            net += line.net.value();
            vat += line.vat.value();
        }
        // The total is checked twice: against what the customer paid and against the sum of the
        // lines, so no kuruş is lost between them.
        EXPECT_EQ(built.totalAmount.value(), c.paid);
        EXPECT_EQ(built.totalAmount.value(), gross);
        EXPECT_EQ(built.totalWithoutVat.value(), net);
        EXPECT_EQ(built.totalVat.value(), vat);
    }
}

// The legacy engine's rows keep no unit, sale type or VAT rate: the sold product gives them,
// and what the row states wins over the product.
TEST(GibInvoiceLinesTest, WhatARowLeavesOutComesFromItsProduct) {
    // The hazelnut states unit, sale type and rate. The tea leaves its rate unset, so its rows
    // must take the default.
    ProductEntity hazelnut;
    hazelnut.id = QStringLiteral("P-1");
    hazelnut.unit = QStringLiteral("kg");
    hazelnut.saleType = QStringLiteral("weighed");
    hazelnut.vat = 1;
    ProductEntity tea;
    tea.id = QStringLiteral("P-2");
    tea.unit = QStringLiteral("adet");
    tea.saleType = QStringLiteral("piece");
    // An unknown id gives an empty optional, which must not stop the sale from being invoiced. The
    // products are captured by reference and have to outlive the lookup.
    const GibProductLookup productOf = [&](const QString& id) -> std::optional<ProductEntity> {
        if (id == hazelnut.id) return hazelnut;
        if (id == tea.id) return tea;
        return std::nullopt;
    };
    struct Case {
        const char* title;
        Json row;
        double quantity;
        const char* unit;
        double vatRate;
        std::int64_t net;
    };
    // All rows charge 180 lira, so the net depends on the rate alone: 18000 / 1.01 = 17822, / 1.1
    // = 16364 and / 1.2 = 15000. The first two rows differ only in 0.75 against 750 and must both
    // give 0.75 kg, since 0.75 × 240 = 180.
    const Case cases[] = {
        {"a weighed row with nothing but its product",
         {{"product_id", "P-1"}, {"product_name", "Fındık"}, {"quantity", 0.75}, {"unit_price", 240}, {"subtotal", 180}},
         0.75, "KGM", 1, 17822},
        {"the same in grams", {{"product_id", "P-1"}, {"product_name", "Fındık"}, {"quantity", 750}, {"unit_price", 240}, {"subtotal", 180}},
         0.75, "KGM", 1, 17822},
        {"the row's own unit and rate win",
         {{"product_id", "P-1"}, {"product_name", "Fındık"}, {"quantity", 2}, {"unit_price", 90}, {"subtotal", 180}, {"unit", "paket"},
          {"vat_rate", 10}},
         2, "PK", 10, 16364},
        {"a product without a rate takes the default", {{"product_id", "P-2"}, {"product_name", "Çay"}, {"quantity", 2}, {"unit_price", 90}, {"subtotal", 180}},
         2, "C62", 20, 15000},
        {"a product no longer there", {{"product_id", "P-9"}, {"product_name", "Eski"}, {"quantity", 1}, {"unit_price", 180}, {"subtotal", 180}},
         1, "C62", 20, 15000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        SaleEntity sale;
        sale.items = {c.row};
        const GibInvoiceLines built = gibInvoiceLinesOf(sale, 20, productOf);
        ASSERT_EQ(built.lines.size(), 1u);
        EXPECT_NEAR(built.lines[0].item.quantity, c.quantity, 1e-9);
        EXPECT_EQ(built.lines[0].item.unit, QString::fromUtf8(c.unit));
        EXPECT_EQ(built.lines[0].item.vatRate, c.vatRate);
        EXPECT_EQ(built.totalWithoutVat.value(), c.net);
        EXPECT_EQ(built.totalAmount.value(), 18000);
    }
    // Without a lookup the weighed row still reads as pieces at the default rate.
    SaleEntity sale;
    sale.items = {cases[0].row};
    EXPECT_EQ(gibInvoiceLinesOf(sale, 20).lines[0].item.unit, QStringLiteral("C62"));
}

// A single zero-rate line turns the whole invoice from satis into istisna. Once the bread is
// erased, only the tea at the default 20% is left and the type stays satis. At rate 0 the net
// price equals the charged one, 10 / 2 = 5.
TEST(GibInvoiceLinesTest, AZeroRateLineMakesAnExemptionInvoice) {
    SaleEntity sale;
    sale.items = {{{"product_name", "Ekmek"}, {"quantity", 2}, {"unit_price", 5}, {"total", 10}, {"vat", 0}},
                  {{"product_name", "Çay"}, {"quantity", 1}, {"unit_price", 12}, {"total", 12}}};
    const std::vector<GibInvoiceItem> items = gibInvoiceLinesOf(sale, 20).items();
    EXPECT_TRUE(items[0].isVatExempt());
    EXPECT_NEAR(items[0].unitPrice, 5.0, 1e-9);
    EXPECT_EQ(gib_earsiv::sentInvoiceType(GibInvoiceType::satis, items), GibInvoiceType::istisna);
    sale.items.erase(sale.items.begin());
    EXPECT_EQ(gib_earsiv::sentInvoiceType(GibInvoiceType::satis, gibInvoiceLinesOf(sale, 20).items()),
              GibInvoiceType::satis);
}

TEST(GibInvoiceLinesTest, QuantityAmountAndBuyerKindTexts) {
    // Quantities keep at most three decimals with a comma and lose trailing zeros, so 2.0004 is
    // "2". Whole numbers keep their zeros and get no thousands point, unlike the amounts below.
    const std::pair<double, const char*> quantities[] = {
        {3, "3"}, {1.5, "1,5"}, {0.25, "0,25"}, {2.0004, "2"}, {0.1234, "0,123"}, {1000, "1000"}};
    for (const auto& [value, text] : quantities) EXPECT_EQ(gibQuantityText(value), QString::fromUtf8(text)) << value;
    EXPECT_EQ(gibAmountText(MoneyCents(123450)), QStringLiteral("₺1.234,50"));
    EXPECT_EQ(gibAmountText(MoneyCents(7)), QStringLiteral("₺0,07"));
    // Blanks are ignored before the digits are counted: ten mean a company, and the number made of
    // eleven ones means a consumer. Other inputs here, even short or empty ones, count as an
    // individual.
    const std::pair<const char*, GibRecipientType> kinds[] = {
        {"11111111111", GibRecipientType::consumer}, {"1234567890", GibRecipientType::corporate},
        {"12345678901", GibRecipientType::individual}, {"123", GibRecipientType::individual},
        {"", GibRecipientType::individual},           {"123 456 7890", GibRecipientType::corporate}};
    for (const auto& [identifier, kind] : kinds) {
        EXPECT_EQ(gibRecipientTypeOf(QString::fromUtf8(identifier)), kind) << identifier;
    }
    // Goes from word to code and back, so different spellings end in one display word. An unknown
    // unit such as "koli" falls back to pieces, "adet".
    EXPECT_EQ(gibUnitWordOf(gibUnitCodeOf(QStringLiteral("Kilogram"))), QStringLiteral("kg"));
    EXPECT_EQ(gibUnitWordOf(gibUnitCodeOf(QStringLiteral("grm"))), QStringLiteral("gr"));
    EXPECT_EQ(gibUnitWordOf(gibUnitCodeOf(QStringLiteral("koli"))), QStringLiteral("adet"));
}

}  // namespace
}  // namespace korvala::testing
