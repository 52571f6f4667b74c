/*
 * Checks the arithmetic behind hazelnut advances and purchases on in-memory values. Cases sit in
 * tables of inputs and expected results, which loops run through. The advance tests follow money
 * through the ledger helper: tags are built for a payment, read back from its text and applied in
 * a replay of debits and payments, and the open rest is capped by the debt. Later tests cover
 * descriptions, rounding to two decimals, the split of a purchase by settlement type and its
 * refusals. Amounts in cents are whole kuruş while doubles of money are lira, so 100000 and 1000.0
 * are the same sum.
 */
#include <gtest/gtest.h>

#include "domain/services/hazelnut_advance_ledger_helper.h"
#include "domain/services/hazelnut_calculator.h"
#include "domain/services/hazelnut_settlement.h"
#include "platform/errors.h"

#include <cmath>
#include <limits>

namespace korvala::testing {
namespace {

using Helper = HazelnutAdvanceLedgerHelper;

// With advance = false the entry is a plain sale, which takes its share of a payment but does not
// appear among the results.
LedgerDebitEntry debit(const char* id, std::int64_t ms, std::int64_t cents, bool advance = true) {
    return {QString::fromLatin1(id), ms, cents, advance};
}

// The text is where [adv:id=kuruş] tags are read from; allocations is the structured list that
// goes before them, and nullopt means the payment carries none.
LedgerPaymentEntry payment(const char* id, std::int64_t ms, std::int64_t cents, const QString& text = {},
                           std::optional<Json> allocations = std::nullopt) {
    return {QString::fromLatin1(id), ms, cents, text, std::move(allocations)};
}

// The remaining amount is in lira here, unlike the kuruş of the two builders above.
HazelnutAdvanceSummary open(const char* id, double lira, HazelnutAdvanceType type = HazelnutAdvanceType::freeTl) {
    HazelnutAdvanceSummary summary;
    summary.id = QString::fromLatin1(id);
    summary.remainingAmount = lira;
    summary.type = type;
    return summary;
}

struct ReplayCase {
    const char* name;
    std::vector<LedgerDebitEntry> debits;
    // Kuruş recorded as settled per advance. Just the part above what tags already took lowers the
    // advance further: 8000 settled with 3000 tagged takes another 5000 off, so 20000 ends at
    // 12000.
    std::map<QString, std::int64_t> settled;
    std::vector<LedgerPaymentEntry> payments;
    // Holds advances alone, in kuruş still open; a sale such as S has no entry even when it took
    // money first.
    std::map<QString, std::int64_t> expected;
};

// Tagged kuruş have to reach their advance before older debts absorb them. Take the tag of 30000
// on A with a payment of 50000: A needs just 20000, so 30000 stay free, 10000 of them clear the
// older sale S and 20000 lower B from 50000 to 30000.
TEST(HazelnutAdvanceReplayTest, TagsThenSettledThenOldestDebitFirst) {
    // Untagged money reaches debits that exist at the payment's time, the same millisecond
    // included. In the early-payment case 20000 clear the sale of 5000, and the 15000 over are not
    // held for the advance made later; the tagged 3000 still reach it. In the case of a list
    // beside tags, the list gives A 9000, the tag A=1000 is dropped as a repeat, B=2000 counts,
    // and the last 4000 of the 15000 go to A, leaving 20000 - 9000 - 4000 = 7000.
    const std::vector<ReplayCase> cases = {
        {"no payments leave the advance whole", {debit("A", 100, 100000)}, {}, {}, {{"A", 100000}}},
        {"an untagged payment pays the oldest debit first, a sale before the advance",
         {debit("S", 50, 30000, false), debit("A", 100, 100000)}, {}, {payment("p", 200, 60000)}, {{"A", 70000}}},
        {"a tag takes its kuruş before the rest goes oldest first",
         {debit("S", 50, 10000, false), debit("A", 100, 20000), debit("B", 120, 50000)}, {},
         {payment("p", 200, 50000, QStringLiteral("x [adv:A=30000]"))}, {{"A", 0}, {"B", 30000}}},
        {"a tag without kuruş takes what the advance needs",
         {debit("A", 100, 20000), debit("B", 110, 50000)}, {},
         {payment("p", 200, 30000, QStringLiteral("[adv:B]"))}, {{"A", 20000}, {"B", 20000}}},
        {"a payment before an advance pays it only through a tag",
         {debit("S", 10, 5000, false), debit("A", 100, 20000)}, {},
         {payment("early", 50, 20000), payment("tagged", 60, 3000, QStringLiteral("[adv:A=3000]"))}, {{"A", 17000}}},
        {"allocations go before the description's tags and name each advance once",
         {debit("A", 100, 20000), debit("B", 110, 20000)}, {},
         {payment("p", 200, 15000, QStringLiteral("[adv:A=1000] [adv:B=2000]"),
                  Json::parse(R"([{"id":"A","amount_cents":9000}])"))},
         {{"A", 7000}, {"B", 18000}}},
        {"a tag of an unknown advance pays nothing and the rest goes oldest first",
         {debit("A", 100, 20000)}, {}, {payment("p", 200, 5000, QStringLiteral("[adv:ghost=5000]"))}, {{"A", 15000}}},
        {"settled kuruş beyond the tags lower the advance",
         {debit("A", 100, 20000)}, {{QStringLiteral("A"), 8000}},
         {payment("p", 200, 3000, QStringLiteral("[adv:A=3000]"))}, {{"A", 12000}}},
        {"settled kurus already covered by tags lower nothing more",
         {debit("A", 100, 20000)}, {{QStringLiteral("A"), 3000}},
         {payment("p", 200, 3000, QStringLiteral("[adv:A=3000]"))}, {{"A", 17000}}},
        {"a debit of the same millisecond as the payment takes its share",
         {debit("A", 200, 20000)}, {}, {payment("p", 200, 5000)}, {{"A", 15000}}},
        {"each later payment goes on from the first debit still open",
         {debit("S", 10, 3000, false), debit("A", 20, 5000), debit("B", 30, 5000)}, {},
         {payment("p1", 40, 4000), payment("p2", 50, 6000), payment("p3", 60, 1000)}, {{"A", 0}, {"B", 2000}}},
        {"a debit made after a payment waits for a later one, the older rest first",
         {debit("A", 10, 5000), debit("B", 30, 5000)}, {},
         {payment("p1", 20, 2000), payment("p2", 40, 4000)}, {{"A", 0}, {"B", 5000 - 1000}}},
        {"entries given out of time order replay in time order",
         {debit("B", 300, 10000), debit("A", 100, 10000)}, {}, {payment("p", 400, 12000)}, {{"A", 0}, {"B", 8000}}},
    };
    for (const ReplayCase& c : cases) {
        std::map<QString, std::int64_t> expected;
        for (const auto& [id, cents] : c.expected) expected[id] = cents;
        // Comparing whole maps also catches a missing advance or a sale that slipped into the
        // result. A fully paid advance must be present with 0.
        EXPECT_EQ(Helper::computeRemainingByAdvanceFromChronoLedger(c.debits, c.settled, c.payments), expected) << c.name;
    }
}

// A tag without an amount gives nullopt rather than 0, so the replay can tell "take what the
// advance needs" from a stated sum.
TEST(HazelnutAdvanceReplayTest, TagsAreReadAsWrittenAndMalformedOnesAreIgnored) {
    struct Case {
        QString description;
        std::optional<Json> allocations;
        std::vector<TaggedAdvance> expected;
    };
    // The second row yields nothing for four reasons: a blank id, an amount that is no number, an
    // upper-case ADV and a missing closing bracket. Of two tags for one id the first counts. In
    // the last row the list is read before the text, so a gets 7 and not 1; its id is trimmed, and
    // the entry with an empty id is dropped.
    const std::vector<Case> cases = {
        {QStringLiteral("Fındık [adv:a-1=15000] [adv:b-2]"), std::nullopt,
         {{QStringLiteral("a-1"), 15000}, {QStringLiteral("b-2"), std::nullopt}}},
        {QStringLiteral("[adv: =5] [adv:x=y] [ADV:c=1] [adv:d=12"), std::nullopt, {}},
        {QStringLiteral("[adv:a=1] [adv:a=2]"), std::nullopt, {{QStringLiteral("a"), 1}}},
        {QStringLiteral("[adv:a=1]"), Json::parse(R"([{"id":" a ","amount_cents":7},{"id":""},{"id":"b"}])"),
         {{QStringLiteral("a"), 7}, {QStringLiteral("b"), std::nullopt}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Helper::extractTaggedAdvances(c.description, c.allocations), c.expected) << c.description.toStdString();
}

// The kuruş are handed out along the list as given, and an advance takes at most what it has open:
// 15000 against two advances of 100 lira gives A 10000 and B the last 5000.
TEST(HazelnutAdvanceReplayTest, TagsAreBuiltOldestFirstUpToTheAmount) {
    struct Case {
        std::vector<HazelnutAdvanceSummary> advances;
        std::int64_t cents;
        const char* suffix;
        const char* list;
    };
    // An open amount of 0.004 lira comes to 0 kuruş, so A gets no tag. Money beyond the open sums
    // is left out: B is tagged with its 1235 although 100000 were offered. A non-empty suffix
    // begins with a space, so appending it does not join it to the last word of a payment's text.
    const std::vector<Case> cases = {
        {{open("A", 100), open("B", 100)}, 15000, " [adv:A=10000] [adv:B=5000]",
         R"([{"id":"A","amount_cents":10000},{"id":"B","amount_cents":5000}])"},
        {{open("A", 0.004), open("B", 12.35)}, 100000, " [adv:B=1235]", R"([{"id":"B","amount_cents":1235}])"},
        {{open("A", 100)}, 0, "", "[]"},
        {{}, 5000, "", "[]"},
    };
    for (const Case& c : cases) {
        const AdvanceAllocationTags tags = Helper::buildAdvanceAllocationTags(c.advances, c.cents);
        EXPECT_EQ(tags.tagSuffix, QString::fromUtf8(c.suffix));
        EXPECT_EQ(dumpJson(tags.settledList), QString::fromUtf8(c.list));
        // What was built is what the replay reads back.
        if (!c.advances.empty() && c.cents > 0) {
            // A different count would mean that a built tag is not accepted by the parser.
            EXPECT_EQ(Helper::extractTaggedAdvances(tags.tagSuffix, std::nullopt).size(), tags.settledList.size());
        }
    }
}

// The debt is a budget spent down the list in order. A fixed-price advance keeps its full open sum
// even at no debt, yet it still uses the budget: with 50000 of debt, F takes 30000 and the free A
// is cut from 50000 to 20000, or 200 lira.
TEST(HazelnutAdvanceReplayTest, TheDebtCapBindsOnlyAdvancesOtherThanFixedPrice) {
    struct Case {
        const char* name;
        std::vector<Helper::OpenAdvance> advances;
        std::int64_t debt;
        std::vector<std::pair<QString, double>> expected;
    };
    // The summary's own lira stay 0, so the expected amounts can come just from the kuruş passed
    // beside it.
    const auto fixed = [](const char* id, std::int64_t cents) {
        return Helper::OpenAdvance{open(id, 0, HazelnutAdvanceType::fixedKg), cents};
    };
    const auto free = [](const char* id, std::int64_t cents) { return Helper::OpenAdvance{open(id, 0), cents}; };
    // Listing needs more than one kuruş, for a fixed-price advance as well. With a debt of 101, A
    // uses 100 and the single kuruş left is too little to list B.
    const std::vector<Case> cases = {
        {"a free advance within the debt", {free("A", 100000)}, 100000, {{QStringLiteral("A"), 1000.0}}},
        {"a free advance capped by a smaller debt", {free("A", 100000)}, 40000, {{QStringLiteral("A"), 400.0}}},
        {"no debt: the fixed one stays, the free one goes", {fixed("F", 100000), free("A", 100000)}, 0,
         {{QStringLiteral("F"), 1000.0}}},
        {"a fixed advance uses the cap up before a later free one", {fixed("F", 30000), free("A", 50000)}, 50000,
         {{QStringLiteral("F"), 300.0}, {QStringLiteral("A"), 200.0}}},
        {"one kuruş open is not listed", {free("A", 1), fixed("F", 1)}, 100000, {}},
        {"a cap of one kuruş left lists no free advance", {free("A", 100), free("B", 100)}, 101,
         {{QStringLiteral("A"), 1.0}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<QString, double>> got;
        for (const HazelnutAdvanceSummary& s : Helper::capByDebt(c.advances, c.debt)) got.emplace_back(s.id, s.remainingAmount);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(HazelnutAdvanceTextsTest, DescriptionsByKindInTurkishNumbers) {
    const auto request = [](HazelnutAdvanceType type, std::int64_t cents, std::optional<double> commitment,
                            std::optional<double> fixed, std::optional<double> discount) {
        HazelnutAdvanceRequest r;
        r.advanceType = type;
        r.amount = MoneyCents(cents);
        r.commitmentKg = commitment;
        r.fixedPricePerKg = fixed;
        r.discountPerKg = discount;
        return r;
    };
    using T = HazelnutAdvanceType;
    const double nan = std::nan("");
    // When no commitment is given, the fixed-price text works the weight out from the money: 1000
    // lira at 130 lira per kg is 7,692 kg, with a decimal comma. Without a price there is nothing
    // to divide by and the text shows 0 kg. A discount of 0 drops its bracket.
    const std::vector<std::pair<HazelnutAdvanceRequest, QString>> cases = {
        {request(T::discounted, 100000, {}, {}, 2.5), QStringLiteral("İndirimli Hasat Avansı (2,5 ₺/kg indirim)")},
        {request(T::discounted, 100000, {}, {}, 0), QStringLiteral("İndirimli Hasat Avansı")},
        {request(T::freeTl, 100000, 1250, {}, {}), QStringLiteral("Hasat Avansı (1.250 kg taahhüt)")},
        {request(T::freeTl, 100000, {}, {}, {}), QStringLiteral("Hasat Avansı (Serbest TL)")},
        {request(T::fixedKg, 100000, 400, 130, {}), QStringLiteral("Sabit Fiyatlı Fındık Avansı (400 kg @ 130 ₺/kg)")},
        {request(T::fixedKg, 100000, {}, 130, {}), QStringLiteral("Sabit Fiyatlı Fındık Avansı (7,692 kg @ 130 ₺/kg)")},
        {request(T::fixedKg, 100000, {}, {}, {}), QStringLiteral("Sabit Fiyatlı Fındık Avansı (0 kg)")},
        // Terms that are no number are not given.
        {request(T::fixedKg, 100000, nan, nan, {}), QStringLiteral("Sabit Fiyatlı Fındık Avansı (0 kg)")},
    };
    for (const auto& [r, text] : cases) EXPECT_EQ(Helper::advanceDescription(r), text);

    HazelnutAdvanceRequest r = request(T::fixedKg, 100000, {}, 130, {});
    r.season = QStringLiteral("2025");
    // The dumped text is compared, so the key order is pinned along with the values. commitment_kg
    // stays 0.0 although the description of the same request derives a weight: the terms do not
    // take over derived figures.
    EXPECT_EQ(dumpJson(Helper::advanceMetadata(r)),
              QStringLiteral(R"({"source":"hazelnut_advance","advance_type":"fixed_kg","fixed_price_per_kg":130.0,)"
                             R"("discount_per_kg":0.0,"commitment_kg":0.0,"season":"2025","payment_method":"cash","notes":""})"));
}

TEST(HazelnutAdvanceTextsTest, CashMethodsAndTheTradesPayments) {
    // Case and surrounding blanks do not matter, and the Turkish capital İ of NAKİT must match as
    // well. The whole word has to match, so cash-ish is not cash.
    for (const char* cash : {"cash", " CASH ", "nakit", "Nakit", "NAKİT"}) EXPECT_TRUE(Helper::isCashMethod(QString::fromUtf8(cash))) << cash;
    for (const char* other : {"bank", "", "kart", "cash-ish"}) EXPECT_FALSE(Helper::isCashMethod(QString::fromUtf8(other))) << other;
    EXPECT_TRUE(Helper::isTradePaymentText(QStringLiteral("Doğrudan Fındık Alımı (Cariye Alacak) - 10.0 kg (50.0 R)")));
    EXPECT_TRUE(Helper::isTradePaymentText(QStringLiteral("Fındık Fiyat Kesimi (Borçtan Düşüm) - 1.0 kg")));
    // The phrase counts at the start of a text, not inside it; otherwise a collection note that
    // quotes it, with a tag behind, would pass as a payment of the trade.
    EXPECT_FALSE(Helper::isTradePaymentText(QStringLiteral("Tahsilat Doğrudan Fındık Alımı ( [adv:A=1]")));
    EXPECT_TRUE(Helper::isTradePaymentSource(QStringLiteral("hazelnut_direct_purchase")));
    EXPECT_FALSE(Helper::isTradePaymentSource(QStringLiteral("hazelnut_advance")));

    HazelnutAdvanceRequest nothing;
    nothing.amount = MoneyCents(0);
    EXPECT_THROW(Helper::checkAdvance(nothing), ArgumentError);
}

// Rounding looks at the value the double really holds, not at the decimal as written. 0.125 is
// exact in binary and a true half, so it goes to 0.13, while 2.675 is stored slightly below and
// must go to 2.67. Multiplying by 100 first would lose this, because the product rounds to exactly
// 267.5.
TEST(HazelnutRoundingTest, TwoDecimalsOfTheExactBinaryValueHalvesAwayFromZero) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, double>> cases = {
        {0.125, 0.13},  {-0.125, -0.13}, {1.005, 1.0},      {2.675, 2.67},  {100.005, 100.0},
        {56.665, 56.66}, {49.135, 49.13}, {52.345, 52.34},  {0.0, 0.0},     {-0.004, -0.0},
        {123456.789, 123456.79}, {1e21, 1e21}, {9007199254740993.0, 9007199254740993.0},
        // Near the largest values whose hundredths a double's product with 100 still holds exactly.
        {45035996273.705, 45035996273.71}, {45035996273.715, 45035996273.71}, {1234567890.125, 1234567890.13},
        {0.285, 0.28}, {2.0049999999999999, 2.0}, {98765432109876.545, 98765432109876.55},
    };
    for (const auto& [value, rounded] : cases) EXPECT_DOUBLE_EQ(HazelnutCalculator::dec2(value), rounded) << value;
    // NaN equals nothing, itself included, so it needs its own check outside the table.
    EXPECT_TRUE(std::isnan(HazelnutCalculator::dec2(std::nan(""))));
    EXPECT_EQ(HazelnutCalculator::dec2(inf), inf);
    // What the trade stores follows it: 1 kg at 2.675 lira is 2.67, where SafeMoney::round2 gives 2.68.
    EXPECT_DOUBLE_EQ(HazelnutCalculator::calculateTotalAmount(1, 2.675), 2.67);
}

TEST(HazelnutSettlementTest, SplitByTypeInKurus) {
    struct Case {
        const char* type;
        std::int64_t payable, debt;
        HazelnutSettlementSplit expected;
    };
    // For a positive payable the first two figures add up to it. The third is filled under
    // OFFSET_DEBT alone and is the smaller of payable and debt, with a debt below zero taken as
    // none. An unknown type is treated like ACCOUNT_CREDIT, and a negative payable splits into
    // zeros.
    const std::vector<Case> cases = {
        {"OFFSET_DEBT", 100000, 30000, {30000, 70000, 30000}},
        {"OFFSET_DEBT", 100000, 250000, {100000, 0, 100000}},
        {"OFFSET_DEBT", 100000, 0, {0, 100000, 0}},
        {"OFFSET_DEBT", 100000, -500, {0, 100000, 0}},
        {"CASH_PAID", 100000, 30000, {0, 100000, 0}},
        {"ACCOUNT_CREDIT", 100000, 30000, {100000, 0, 0}},
        {"something else", 100000, 30000, {100000, 0, 0}},
        {"OFFSET_DEBT", -5, 30000, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hazelnut_settlement::split(QString::fromLatin1(c.type), c.payable, c.debt), c.expected)
            << c.type << " " << c.payable << " " << c.debt;
    }
    // A negative balance is what the customer owes; this one is in lira, while coreDebtCents takes
    // kuruş. The cut for tiny debts is not at half a kuruş: 0.9 kuruş counts as no debt, 0.95
    // becomes 1.
    EXPECT_EQ(hazelnut_settlement::legacyDebtCents(-300.0), 30000);
    EXPECT_EQ(hazelnut_settlement::legacyDebtCents(-0.009), 0);
    EXPECT_EQ(hazelnut_settlement::legacyDebtCents(-0.0095), 1);
    EXPECT_EQ(hazelnut_settlement::legacyDebtCents(std::nan("")), 0);
    EXPECT_EQ(hazelnut_settlement::coreDebtCents(-30000), 30000);
    EXPECT_EQ(hazelnut_settlement::coreDebtCents(500), 0);
}

TEST(HazelnutSettlementTest, NumberTextsOfThePaymentLines) {
    const std::vector<std::pair<double, const char*>> rendiments = {
        {50, "50.0"}, {52.35, "52.35"}, {52.5, "52.5"}, {0.1, "0.1"}, {100, "100.0"}};
    for (const auto& [value, text] : rendiments) EXPECT_EQ(hazelnut_settlement::rendimentText(value), QString::fromLatin1(text));
    // Weights get one decimal with halves rounded up, so 12.25 gives 12.3, whereas a rendiment
    // keeps its second decimal when it has one.
    const std::vector<std::pair<double, const char*>> kgs = {{1000, "1000.0"}, {12.25, "12.3"}, {0.04, "0.0"}};
    for (const auto& [value, text] : kgs) EXPECT_EQ(hazelnut_settlement::kgText(value), QString::fromLatin1(text));
    EXPECT_EQ(hazelnut_settlement::directPurchasePaymentText(QStringLiteral("OFFSET_DEBT"), 970, 52.35),
              QStringLiteral("Doğrudan Fındık Alımı (Borçtan Düşüm) - 970.0 kg (52.35 R)"));
    // The %1 in the name must come out untouched. With chained QString::arg calls a later argument
    // would land in it.
    EXPECT_EQ(hazelnut_settlement::directPurchaseCashText(QStringLiteral("CASH_PAID"), QStringLiteral("Ayşe %1"), 970, 50),
              QStringLiteral("Doğrudan Fındık Alımı Nakit Ödeme - Ayşe %1 (970.0 kg, 50.0 R)"));
}

TEST(HazelnutSettlementTest, PurchaseFiguresRefuseNoNetKgAndNoPrice) {
    DirectPurchaseRequest r;
    r.grossKg = 1000;
    r.sackCount = 10;
    r.tarePerSackKg = 2;
    r.manualTotalTareKg = 30;
    r.rendiment = 50;
    r.basePrice50 = 100;
    r.stopajRate = 2;
    r.borsaRate = 0.2;
    // The manual total tare replaces the tare per sack: 30 kg count instead of 10 x 2 = 20,
    // leaving 970 kg. At 100 lira that is 97 000 lira, and 2134 lira of deductions bring it to 94
    // 866.
    const auto figures = hazelnut_settlement::directPurchaseFigures(r);
    EXPECT_DOUBLE_EQ(figures.tareKg, 30);
    EXPECT_DOUBLE_EQ(figures.netKg, 970);
    EXPECT_EQ(figures.netPayableCents, 9486600);  // 97 000 less 2 % and 0.2 %

    struct Refusal {
        double gross, manualTare, basePrice;
        const char* message;
    };
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // 30 kg gross less 30 kg tare is a net of zero, which is refused too. NaN and infinity need
    // cases of their own, because a plain "not above zero" comparison is false for both and would
    // let them through.
    const std::vector<Refusal> refusals = {
        {30, 30, 100, "Net fındık kilosu sıfırdan büyük olmalıdır."},
        {nan, 30, 100, "Net fındık kilosu sıfırdan büyük olmalıdır."},
        {inf, 30, 100, "Net fındık kilosu sıfırdan büyük olmalıdır."},
        {1000, 30, 0, "50 Randıman baz fiyatı sıfırdan büyük olmalıdır."},
        {1000, 30, nan, "50 Randıman baz fiyatı sıfırdan büyük olmalıdır."},
        {1000, 30, inf, "50 Randıman baz fiyatı sıfırdan büyük olmalıdır."},
    };
    for (const Refusal& c : refusals) {
        // Starting from the request accepted above makes the replaced fields the sole cause of a
        // refusal.
        DirectPurchaseRequest bad = r;
        bad.grossKg = c.gross;
        bad.manualTotalTareKg = c.manualTare;
        bad.basePrice50 = c.basePrice;
        try {
            hazelnut_settlement::directPurchaseFigures(bad);
            ADD_FAILURE() << "accepted " << c.gross << " " << c.basePrice;
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        }
    }
}

}  // namespace
}  // namespace korvala::testing
