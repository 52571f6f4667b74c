/*
 * Posts one day of customer account rows and checks how fetchDailyTransactions splits them into
 * collections, order deposits, order collections and listed movements. The core ledger holds whole
 * kuruş and names the payment method in its description, while the legacy table holds lira as
 * doubles with a method column and JSON metadata, so each ledger test skips on the other schema.
 * Both index the movements by id to look at single rows. The last test needs no database and
 * checks the word and tag readers directly.
 */
#include "end_of_day_fixture.h"
#include "infrastructure/repositories/end_of_day_words.h"

namespace korvala::testing {
namespace {

using Form = EndOfDayTest::Form;

class EndOfDayLedgerTest : public EndOfDayTest {};

// One ledger row to insert. The amount is signed, and the reference word is turned into the id of
// a real order or sale below.
struct CoreLedgerCase {
    const char* id;
    const char* type;
    std::int64_t cents;
    const char* description;
    const char* reference;  // "" none, "order", "sale"
};

// The core ledger of one day: collections with and without tags, transfers and offsets listed
// apart, deposits, order payments, manual debts, adjustments; and the drawer's cash rows, of
// which one repeats a ledger collection.
TEST_P(EndOfDayLedgerTest, CoreLedgerRowsFallIntoTheirSumsAndMovements) {
    if (!core()) GTEST_SKIP() << "core ledger";
    // reference_sale_id can hold the id of an order or of a sale, and the reader treats the two
    // differently. The order and the sale therefore go in before the rows that point at them.
    shop().execute(QStringLiteral("INSERT INTO orders (id, order_number, status, total_amount_cents, order_date, created_at, "
                                  "updated_at) VALUES ('ord', 'S-1', 'pending', 9000, 0, 0, 0)"));
    addSale(sale(QStringLiteral("sal"), 1000, 1000).withDebt(0).at(at(local(10, 8), Form::millis)));
    // A tag outranks the words around it: c-tagfirst mentions "kart" but is tagged cash, so its
    // 400 is cash. Without a tag the words decide, so "pos" makes c-words a card collection. The
    // row "tagged" has an amount of 0 and counts with the 1200 of its paid tag.
    const std::vector<CoreLedgerCase> rows = {
        {"c-cash", "COLLECTION", 1000, "Tahsilat [pm:cash]", ""},
        {"c-card", "PAYMENT", 2000, "Tahsilat [pm:creditCard]", ""},
        {"c-words", "TAHSILAT", 300, "pos ile tahsilat", ""},
        {"c-tagfirst", "COLLECTION", 400, "kart değil [pm:cash]", ""},
        {"c-bank", "COLLECTION", 5000, "Havale [pm:bank_transfer]", ""},
        {"c-hazelnut", "CREDIT", 6000, "Fındık fiyat kesimi", ""},
        {"d-order", "SALE_PAID", 7000, "kart", "order"},
        {"p-order", "PAYMENT", 800, "Sipariş tahsilatı", "order"},
        {"p-sale", "SALE_PAID", 1000, "Satış [pm:cash]", "sale"},
        {"debt", "MANUAL_DEBT", -900, "Borç eklendi", ""},
        {"adj", "CREDIT_ADJUSTMENT", 250, "Bakiye düzeltmesi borç", ""},
        {"tagged", "COLLECTION", 0, "Satış [ft:total=5000,paid=1200,debt=3800] [pm:cash]", ""},
    };
    // Raised before each use, so the rows lie one minute apart from 09:01 to 09:12.
    int minute = 0;
    for (const CoreLedgerCase& row : rows) {
        // An empty reference becomes a bound NULL in the insert, not an empty string.
        const QString reference = QLatin1String(row.reference) == QLatin1String("order") ? QStringLiteral("ord")
                                  : QLatin1String(row.reference) == QLatin1String("sale") ? QStringLiteral("sal")
                                                                                            : QString();
        shop().execute(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, reference_sale_id, entry_type, amount_cents, "
                                      "balance_after_cents, description, created_at) VALUES (?, 'cus-1', ?, ?, ?, 0, ?, ?)"),
                       {QString::fromLatin1(row.id), reference.isEmpty() ? SqliteValue() : SqliteValue(reference),
                        QString::fromLatin1(row.type), row.cents, QString::fromUtf8(row.description),
                        local(10, 9, ++minute).epochMilliseconds()});
    }
    // The first drawer row shares its id with the ledger row c-cash and must not count again; the
    // second is an instalment known only to the drawer.
    for (const char* id : {"c-cash", "inst-1"}) {
        shop().execute(QStringLiteral("INSERT INTO cash_transactions (id, type, amount_cents, category, description, created_at) "
                                      "VALUES (?, 'IN', 1500, ?, 'Taksit', ?)"),
                       {QString::fromLatin1(id), QString::fromLatin1(QLatin1String(id) == QLatin1String("c-cash") ? "COLLECTION" : "INSTALLMENT"),
                        local(10, 11).epochMilliseconds()});
    }

    const TransactionsDataResult result = repository().fetchDailyTransactions(QString::fromLatin1(kDay));
    // c-cash, c-tagfirst, tagged and inst-1 make 4100. Counting the repeated drawer row too would
    // add another 1500.
    EXPECT_EQ(result.accountCollectionCash.value(), 1000 + 400 + 1200 + 1500);
    // The bank transfer of 5000 is not in this sum; it shows up only as a movement with its own
    // title.
    EXPECT_EQ(result.accountCollectionCard.value(), 2000 + 300);
    EXPECT_EQ(result.orderDepositCard.value(), 7000);
    // The description of p-order names no method, and its 800 counts as cash.
    EXPECT_EQ(result.orderCollectionCash.value(), 800);
    QMap<QString, DailyMovementLine> byId;
    for (const DailyMovementLine& line : result.movements) {
        // Checked before the insert, because QMap::insert replaces an existing key and would hide
        // a row listed twice.
        EXPECT_FALSE(byId.contains(line.id)) << line.id.toStdString();
        byId.insert(line.id, line);
    }
    // QMap::value gives a default line for an unknown id, so a movement that is not there fails
    // the comparison instead of crashing.
    EXPECT_EQ(byId.value(QStringLiteral("c-bank")).title, QStringLiteral("Havale/EFT Tahsilat"));
    EXPECT_EQ(byId.value(QStringLiteral("c-hazelnut")).title, QStringLiteral("Mahsup / Kesim"));
    EXPECT_EQ(byId.value(QStringLiteral("c-hazelnut")).paymentMethod, QStringLiteral("offset"));
    EXPECT_EQ(byId.value(QStringLiteral("d-order")).kind, QStringLiteral("order_deposit"));
    // p-order is summed above but not listed. p-sale is neither listed nor summed as a collection,
    // or the cash would be 5100.
    EXPECT_FALSE(byId.contains(QStringLiteral("p-order")));
    EXPECT_FALSE(byId.contains(QStringLiteral("p-sale")));
    // Stored as −900 and shown as 900; the direction carries the meaning that the sign had.
    EXPECT_EQ(byId.value(QStringLiteral("debt")).amount.value(), 900);
    EXPECT_EQ(byId.value(QStringLiteral("debt")).direction, QStringLiteral("debt"));
    // This amount is stored positive, so the sign alone does not make a row a debt.
    EXPECT_EQ(byId.value(QStringLiteral("adj")).direction, QStringLiteral("debt"));
    EXPECT_EQ(byId.value(QStringLiteral("tagged")).detail, QStringLiteral("Satış"));
    EXPECT_EQ(byId.value(QStringLiteral("inst-1")).title, QStringLiteral("Taksit Tahsilatı"));
    EXPECT_EQ(result.collectionEntries.size(), 6u);  // five ledger collections (one paid by its posting tag), one instalment
}

// The legacy ledger: a manual debt stored negative, an adjustment of −25, a mixed collection by
// its breakdown, an order deposit by card and a transfer listed apart.
TEST_P(EndOfDayLedgerTest, LegacyLedgerRowsFallIntoTheirSumsAndMovements) {
    if (core()) GTEST_SKIP() << "legacy ledger";
    shop().execute(QStringLiteral("INSERT INTO orders (id, order_number, status, total_amount, created_at, updated_at) "
                                  "VALUES ('ord', 'S-1', 'created', 90, '2025-03-10T08:00:00.000', '2025-03-10T08:00:00.000')"));
    // Amounts are lira. A nullptr in reference or metadata is inserted as NULL.
    struct Row {
        const char* id;
        const char* type;
        double amount;
        double paid;
        const char* method;
        const char* reference;
        const char* metadata;
    };
    // "plain" has nothing in paid, so its amount counts, and 12.345 lira becomes 1235 kuruş. "mix"
    // gives its cash as cash_tendered, "broken" as cash_applied, and both keys are read.
    const std::vector<Row> rows = {
        {"debt", "manual_debt", -40, 0, "veresiye", nullptr, nullptr},
        {"adj", "adjustment", -25, 0, "cash", nullptr, nullptr},
        {"mix", "collection", 100, 100, "karma", nullptr, R"({"payment_breakdown":{"cash_tendered":60,"card":40}})"},
        {"dep", "sale", 70, 70, "kredi_karti", "ord", nullptr},
        {"bank", "payment", 30, 30, "bank_transfer", nullptr, nullptr},
        {"plain", "payment", 12.345, 0, "nakit", nullptr, nullptr},
        {"broken", "payment", 20, 20, "mixed", nullptr, R"({"payment_breakdown":{"cash_applied":5,"card":"x"}})"},
        {"garbled", "payment", 8, 8, "karma", nullptr, "{not json"},
    };
    int minute = 0;
    for (const Row& row : rows) {
        shop().execute(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, reference_id, "
                                      "payment_method, metadata, created_at) VALUES (?, ?, 'cus-1', ?, ?, ?, ?, ?, ?)"),
                       {QString::fromLatin1(row.id), QString::fromLatin1(row.type), row.amount, row.paid,
                        row.reference ? SqliteValue(QString::fromLatin1(row.reference)) : SqliteValue(),
                        QString::fromLatin1(row.method), row.metadata ? SqliteValue(QString::fromLatin1(row.metadata)) : SqliteValue(),
                        local(10, 9, ++minute).toLocalIso()});
    }
    const TransactionsDataResult result = repository().fetchDailyTransactions(QString::fromLatin1(kDay));
    // The broken breakdown keeps its cash read (5), the garbled one takes the whole amount as cash.
    EXPECT_EQ(result.accountCollectionCash.value(), 6000 + 1235 + 500 + 800);
    // Only the card part of "mix". The transfer of 30 lira is left out, and the unreadable card
    // part of "broken" adds nothing.
    EXPECT_EQ(result.accountCollectionCard.value(), 4000);
    EXPECT_EQ(result.orderDepositCard.value(), 7000);
    QMap<QString, DailyMovementLine> byId;
    for (const DailyMovementLine& line : result.movements) byId.insert(line.id, line);
    EXPECT_EQ(byId.value(QStringLiteral("debt")).amount.value(), 4000);
    // The adjustment of −25 lira also loses its sign, but its direction is "out" and not "debt".
    EXPECT_EQ(byId.value(QStringLiteral("adj")).amount.value(), 2500);
    EXPECT_EQ(byId.value(QStringLiteral("adj")).direction, QStringLiteral("out"));
    EXPECT_EQ(byId.value(QStringLiteral("bank")).title, QStringLiteral("Havale/EFT Tahsilat"));
    EXPECT_EQ(byId.value(QStringLiteral("dep")).title, QStringLiteral("Sipariş Kaporası"));
    // The inserted row holds only the customer id, so the name has to be looked up.
    EXPECT_EQ(byId.value(QStringLiteral("debt")).partyName, QStringLiteral("Ayşe Yılmaz"));
    // mix, plain, broken and garbled. The debt, the adjustment, the deposit and the transfer are
    // not collection entries.
    EXPECT_EQ(result.collectionEntries.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(BothFiles, EndOfDayLedgerTest, ::testing::Values(ShopFile::legacy, ShopFile::core),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

TEST(EndOfDayWordsTest, WordsAndTagsReadAsStored) {
    using namespace end_of_day;
    // A transfer word counts as card, as it does for sales. "karma" and the empty word give no
    // single method, so both read as other.
    const std::vector<std::pair<const char*, PaymentWord>> words = {
        {"nakit", PaymentWord::cash}, {"peşin", PaymentWord::cash},   {"havale", PaymentWord::card},
        {"eft", PaymentWord::card},   {"mastercard", PaymentWord::card}, {"açık_hesap", PaymentWord::debt},
        {"borç", PaymentWord::debt},  {"karma", PaymentWord::other},  {"", PaymentWord::other},
    };
    // fromUtf8 is needed for words such as "peşin"; fromLatin1 would turn each non-ASCII letter
    // into two characters.
    for (const auto& [word, meaning] : words) EXPECT_EQ(classifyPaymentWord(QString::fromUtf8(word)), meaning) << word;

    // For method and paid, nullopt means that no such value was read, which differs from a paid
    // amount of 0.
    struct TagCase {
        const char* description;
        std::optional<QString> method;
        std::optional<std::int64_t> paid;
        const char* shown;
    };
    // The method is lowercased and the last closed pm tag wins. The shown text ends at the first
    // tag, so "ek" between two tags is dropped, and an unclosed tag gives no method but still cuts
    // the text. A paid number too large for 64 bits reads as 0, not as absent.
    const std::vector<TagCase> tags = {
        {"Tahsilat [pm:Cash]", QStringLiteral("cash"), std::nullopt, "Tahsilat"},
        {"Satış [ft:total=100,paid=40,debt=60] [pm:card]", QStringLiteral("card"), 40, "Satış"},
        {"Satış [pm:cash] ek [pm:card]", QStringLiteral("card"), std::nullopt, "Satış"},
        {"Bozuk [pm:cash", std::nullopt, std::nullopt, "Bozuk"},
        {"Dev [ft:total=1,paid=99999999999999999999,debt=0]", std::nullopt, 0, "Dev"},
        {"Düz metin", std::nullopt, std::nullopt, "Düz metin"},
    };
    for (const TagCase& c : tags) {
        const LedgerTags read = readLedgerTags(QString::fromUtf8(c.description));
        EXPECT_EQ(read.method, c.method) << c.description;
        EXPECT_EQ(read.paidCents, c.paid) << c.description;
        EXPECT_EQ(read.shown, QString::fromUtf8(c.shown)) << c.description;
    }
}

}  // namespace
}  // namespace korvala::testing
