/*
 * Checks the rules that turn ledger rows and a balance into what the account screen shows: open
 * amounts, labels, titles, notes, months, balance wording, header, deletion texts and the starting
 * tab. Rows are built in memory by small helpers and handed straight to the view functions, with
 * no database or widget. Balances are negative when the customer owes. Open amounts are worked out
 * in two ways, row by row and in one pass over the list, and the tests hold both to the same
 * results.
 */
#include <gtest/gtest.h>

#include <QVariant>
#include <algorithm>

#include "domain/repositories/hazelnut_entities.h"
#include "presentation/controllers/customer_ledger_view.h"
#include "providers/customer_providers.h"

namespace korvala::testing {
namespace {

namespace ledger = customer_ledger;
using ledger::Tone;

// No payment method is set, so a sale made here reads as cash or on account by its amounts alone.
// The customer is the same for each row, as the rules take one customer's list.
FinancialTransactionEntity posting(const char* id, const char* type, double amount, double paid, double debt,
                                   Timestamp at, std::optional<Json> metadata = std::nullopt) {
    FinancialTransactionEntity row;
    row.id = QString::fromUtf8(id);
    row.type = QString::fromUtf8(type);
    row.customerId = QStringLiteral("C1");
    row.amount = amount;
    row.paidAmount = paid;
    row.debtAmount = debt;
    row.createdAt = at;
    row.metadata = std::move(metadata);
    return row;
}

// Local time in 2026, at 10:00 unless told otherwise; the expected time texts further down rely on
// that default.
Timestamp day(int month, int dayOfMonth, int hour = 10, int minute = 0) {
    return Timestamp::fromLocal(2026, month, dayOfMonth, hour, minute, 0);
}

// Given in no order: the rule sorts by time itself.
std::vector<FinancialTransactionEntity> mixedLedger() {
    // The debts are 100, 30 and 50, and 60 + 10 pays them down to 110. The manual debt has no
    // debtAmount, so its amount has to stand for it, and the overpayment neither owes nor pays.
    return {
        posting("manual", "manual_debt", 50.0, 0.0, 0.0, day(1, 15)),
        posting("sale100", "sale", 100.0, 0.0, 100.0, day(1, 1)),
        posting("cash", "sale", 20.0, 20.0, 0.0, day(1, 16)),
        posting("coll60", "collection", 60.0, 60.0, 0.0, day(1, 5)),
        posting("sale30", "sale", 30.0, 0.0, 30.0, day(1, 10)),
        // Back to the balance: it pays like a collection.
        posting("refund10", "refund", 10.0, 0.0, 0.0, day(1, 12)),
        posting("over", "overpayment", 5.0, 0.0, 0.0, day(1, 17)),
    };
}

// The id must be in the list, since the search result is used without a check. The reference
// points into the list and lasts only as long as it does; with twin ids the first row is returned.
const FinancialTransactionEntity& rowNamed(const std::vector<FinancialTransactionEntity>& rows, const char* id) {
    return *std::find_if(rows.begin(), rows.end(), [id](const auto& row) { return row.id == QLatin1String(id); });
}

// Payments go to the oldest debts first; what is left open is capped by today's debt.
TEST(CustomerLedgerOpenAmounts, PaymentsCoverTheOldestDebtsFirstCappedByTodaysDebt) {
    // Balance is in lira and below zero for a debt, while the open parts are in cents. A case
    // lists only the rows it wants to check.
    struct Case {
        const char* name;
        std::vector<FinancialTransactionEntity> rows;
        double balance;
        std::vector<std::pair<const char*, std::int64_t>> open;
    };
    // Today's debt caps each row by itself and is not shared out among them: with 40 owed, the
    // rows open at 30, 30 and 50 read 30, 30 and 40. With 0.0095 owed the cap rounds to one cent,
    // so both listed debts read 1.
    const std::vector<Case> cases{
        {"one sale, a part collected",
         {posting("sale100", "sale", 100.0, 0.0, 100.0, day(1, 1)), posting("coll60", "collection", 60.0, 60.0, 0.0, day(1, 5))},
         -40.0,
         {{"sale100", 4000}, {"coll60", 0}}},
        {"a second sale after the collection",
         {posting("sale100", "sale", 100.0, 0.0, 100.0, day(1, 1)), posting("coll60", "collection", 60.0, 60.0, 0.0, day(1, 5)),
          posting("sale30", "sale", 30.0, 0.0, 30.0, day(1, 10))},
         -70.0,
         {{"sale100", 4000}, {"sale30", 3000}}},
        {"a collection without paidAmount pays its amount",
         {posting("sale100", "sale", 100.0, 0.0, 100.0, day(1, 1)), posting("coll50", "collection", 50.0, 0.0, 0.0, day(1, 5))},
         -50.0,
         {{"sale100", 5000}}},
        // Pool 70 (collection and balance refund): the first sale keeps 30, the rest stay open.
        {"sales, a manual debt, a refund, a cash sale", mixedLedger(), -110.0,
         {{"sale100", 3000}, {"sale30", 3000}, {"manual", 5000}, {"cash", 0}, {"coll60", 0}, {"refund10", 0}, {"over", 0}}},
        {"today's debt is smaller than what the rows say", mixedLedger(), -40.0,
         {{"sale100", 3000}, {"sale30", 3000}, {"manual", 4000}}},
        {"a debt just past the tolerance", mixedLedger(), -0.0095, {{"sale100", 1}, {"manual", 1}}},
        {"no debt today", mixedLedger(), 0.005, {{"sale100", 0}, {"sale30", 0}, {"manual", 0}}},
        {"in credit", mixedLedger(), 25.0, {{"sale100", 0}, {"manual", 0}}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Built once per case and asked for each row, while openAmountOf() is given the whole list
        // at each call; both must give the listed cents.
        const ledger::OpenAmounts all(item.rows, item.balance);
        for (const auto& [id, cents] : item.open) {
            SCOPED_TRACE(id);
            EXPECT_EQ(ledger::openAmountOf(rowNamed(item.rows, id), item.rows, item.balance), MoneyCents(cents));
            EXPECT_EQ(all.of(rowNamed(item.rows, id)), MoneyCents(cents));
        }
    }
}

// With an empty list there are no payments to take off, so only the cap is left: a debt of 80
// reads 50 when 50 is owed today and stays 80 when 120 is.
TEST(CustomerLedgerOpenAmounts, ARowOutsideAnEmptyListOwesItsDebtUpToTodaysDebt) {
    const FinancialTransactionEntity sale = posting("s", "sale", 80.0, 0.0, 80.0, day(2, 1));
    EXPECT_EQ(ledger::openAmountOf(sale, {}, -50.0), MoneyCents(5000));
    EXPECT_EQ(ledger::openAmountOf(sale, {}, -120.0), MoneyCents(8000));
}

// The one-pass figures are the per-row rule's, on lists with ties in time, twin ids and every
// kind of row.
TEST(CustomerLedgerOpenAmounts, TheOnePassFiguresEqualThePerRowRule) {
    // Types that owe, types that pay and types that do neither are mixed, so that a row wrongly
    // taken into the pool or the debts shifts the open parts of others.
    const std::vector<const char*> types{"sale", "collection", "manual_debt", "refund", "payment", "cancellation", "overpayment"};
    for (int seed = 1; seed <= 40; ++seed) {
        std::vector<FinancialTransactionEntity> rows;
        // The seed alone decides the numbers, so a failing seed can be run again with the same
        // build. Unsigned arithmetic wraps, which the generator relies on.
        unsigned state = unsigned(seed) * 2654435761u;
        const auto next = [&state](unsigned range) {
            state = state * 1103515245u + 12345u;
            // The lowest bits of such a generator repeat after a few draws, so they are shifted
            // out before the remainder is taken. The range must not be zero.
            return (state >> 8) % range;
        };
        // Between 3 and 20 rows.
        const int count = 3 + int(next(18));
        for (int index = 0; index < count; ++index) {
            const char* type = types[next(unsigned(types.size()))];
            // Whole cents from 0 to 399.99, so zero amounts can turn up too.
            const double amount = double(next(40000)) / 100.0;
            // A credit row carries its whole amount as debt. Any other row has no debt and has
            // either its whole amount or nothing as paid, which also brings in collections whose
            // amount must stand in for a missing paidAmount.
            const bool isCredit = next(2) == 0;
            // Ids are drawn from as many values as there are rows, so twins are common; a one-pass
            // result looked up by id alone could give one twin the figure of the other.
            const QByteArray id = "r" + QByteArray::number(next(unsigned(count)));
            // Five days with two hours each make ten moments, so a list of more than ten rows is
            // bound to have ties in time, where both ways must settle on the same order.
            rows.push_back(posting(id.constData(), type, amount, isCredit ? 0.0 : amount * double(next(2)),
                                   isCredit ? amount : 0.0, day(3, 1 + int(next(5)), 9 + int(next(2)))));
        }
        // From 0 down to -599.99, so the cap cuts in on some lists and leaves others alone.
        const double balance = -double(next(60000)) / 100.0;
        SCOPED_TRACE(seed);
        const ledger::OpenAmounts all(rows, balance);
        for (const FinancialTransactionEntity& row : rows) {
            EXPECT_EQ(all.of(row), ledger::openAmountOf(row, rows, balance))
                << row.id.toStdString() << " " << row.type.toStdString();
        }
    }
}

Json source(const char* name) { return Json{{"source", name}}; }

// The source in the metadata comes before the type: a "payment" and a "collection" both read
// "Fındık Fiyat Kesimi" when their source says so. A type with no rule of its own shows its raw
// name.
TEST(CustomerLedgerRows, EachTypeHasItsLabelIconColourFigureAndStatus) {
    using ledger::Icon;
    // An empty status means that the row shows none at all, as for collections, which differs from
    // a status with an empty text.
    struct Case {
        const char* name;
        FinancialTransactionEntity row;
        QString label;
        Icon icon;
        Tone tone;
        QString figure;
        Tone figureTone;
        std::optional<QString> status;
    };
    const Timestamp at = day(4, 2);
    // The figure's sign tells which way the account moves, and a cash sale or cash refund has none
    // as it leaves the account alone. A cancellation shows its debt part when it has one, 20 of
    // 30, and its amount of 12,50 otherwise. The manual debt of 12 stays at 12 because the cap of
    // 40 is above it.
    const std::vector<Case> cases{
        {"cash sale", posting("a", "sale", 45.0, 45.0, 0.0, at), "Peşin Satış", Icon::cart, Tone::primary, "₺45,00",
         Tone::primary, "Peşin Ödendi"},
        {"credit sale", posting("b", "sale", 100.0, 0.0, 100.0, at), "Vadeli Satış", Icon::cart, Tone::danger, "-₺100,00",
         Tone::danger, "Kalan Borç: ₺40,00"},
        {"hazelnut advance", posting("c", "manual_debt", 500.0, 0.0, 500.0, at, source("hazelnut_advance")),
         "Fındık Hasat Avansı", Icon::handshake, Tone::warning, "-₺500,00", Tone::danger, "Kalan Borç: ₺40,00"},
        {"manual debt", posting("d", "manual_debt", 12.0, 0.0, 12.0, at), "Elle Eklenen Borç", Icon::addCard, Tone::danger,
         "-₺12,00", Tone::danger, "Kalan Borç: ₺12,00"},
        {"direct purchase", posting("e", "collection", 300.0, 300.0, 0.0, at, source("hazelnut_direct_purchase")),
         "Doğrudan Fındık Alımı", Icon::shoppingBag, Tone::success, "+₺300,00", Tone::success, std::nullopt},
        {"price cut", posting("f", "payment", 20.0, 20.0, 0.0, at, source("hazelnut_price_cut")), "Fındık Fiyat Kesimi",
         Icon::scale, Tone::warning, "+₺20,00", Tone::success, std::nullopt},
        {"advance settlement", posting("g", "collection", 80.0, 80.0, 0.0, at, source("hazelnut_advance_settlement")),
         "Fındık Fiyat Kesimi", Icon::scale, Tone::warning, "+₺80,00", Tone::success, std::nullopt},
        {"collection", posting("h", "collection", 60.0, 60.0, 0.0, at), "Tahsilat", Icon::priceCheck, Tone::success,
         "+₺60,00", Tone::success, std::nullopt},
        {"balance refund", posting("i", "refund", 7.5, 0.0, 0.0, at), "İade", Icon::undo, Tone::warning, "+7,50",
         Tone::success, "Bakiyeye İade"},
        {"cash refund", posting("j", "refund", 7.5, 7.5, 0.0, at), "İade", Icon::undo, Tone::warning, "₺7,50",
         Tone::warning, "Nakit İade"},
        {"cancellation without debt", posting("k", "cancellation", 12.5, 0.0, 0.0, at), "Satış İptali", Icon::cancel,
         Tone::neutral, "+12,50", Tone::success, "Borç İptal Edildi"},
        {"cancellation of a debt", posting("l", "cancellation", 30.0, 0.0, 20.0, at), "Satış İptali", Icon::cancel,
         Tone::neutral, "+20,00", Tone::success, "Borç İptal Edildi"},
        {"another type", posting("m", "overpayment", 5.0, 0.0, 0.0, at), "overpayment", Icon::receipt, Tone::neutral,
         "-₺5,00", Tone::danger, "Ödendi"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // The style is checked by itself first, then through the finished row, whose title has to
        // be the same label as these rows carry no description.
        const ledger::TxnStyle style = ledger::txnStyle(item.row);
        EXPECT_EQ(style.label, item.label);
        EXPECT_EQ(style.icon, item.icon);
        EXPECT_EQ(style.tone, item.tone);
        // Every debt row here stands for 40 still open.
        const ledger::LedgerRow view = ledger::ledgerRowOf(item.row, ledger::openAmountOf(item.row, {}, -40.0));
        EXPECT_EQ(view.title, item.label);
        EXPECT_EQ(view.amount.text, item.figure);
        EXPECT_EQ(view.amount.tone, item.figureTone);
        // Only the status text is compared here; its tone and fading are checked once, after the
        // loop.
        EXPECT_EQ(view.status ? std::optional<QString>(view.status->text) : std::nullopt, item.status);
        EXPECT_EQ(view.timeText, QStringLiteral("02.04.2026 10:00"));
    }
    // An open amount given directly, with no list or balance, shows that the status depends on the
    // row and that amount alone.
    const auto open = ledger::statusOf(posting("x", "sale", 5.0, 0.0, 5.0, at), MoneyCents(500));
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->isFaded);
    EXPECT_EQ(open->tone, Tone::danger);
}

// Tags go wherever they stand and the spaces they leave close up to one, but a tab stays. A tag
// with nothing after its colon is ordinary text, and so is a META part with a line break in it. A
// text made of tags alone ends up empty, which the title rule depends on.
TEST(CustomerLedgerRows, DisplayTextsAreCleanedOfTagsAndMetaSuffix) {
    const std::vector<std::pair<QString, QString>> cases{
        {"Satış [pm:cash]  [ft:abc] | META: {\"x\":1}", "Satış"},
        {"Avans ödemesi [adv:9f2]  kalan", "Avans ödemesi kalan"},
        {"  iki   boşluk\tve sekme  ", "iki boşluk\tve sekme"},
        {"[pm:card][ft:z]", ""},
        {"Not | META: ilk satır\nikinci satır", "Not | META: ilk satır\nikinci satır"},
        {"Köşeli [adv:] kalır", "Köşeli [adv:] kalır"},
        {"", ""},
    };
    for (const auto& [raw, cleaned] : cases) {
        SCOPED_TRACE(raw.toStdString());
        EXPECT_EQ(ledger::cleanLedgerDisplayText(raw), cleaned);
    }
}

// The title is the cleaned description, then the name for the source, then the label of the type.
// The note is dropped when it would only repeat the title.
TEST(CustomerLedgerRows, TitleFallsBackToTheSourceThenTheLabelAndTheNoteHidesWhatTheTitleSays) {
    struct Case {
        const char* name;
        FinancialTransactionEntity row;
        QString title;
        QString note;
    };
    const Timestamp at = day(4, 3);
    // Emptiness and equality are judged after cleaning: "[pm:cash] [ft:x]" counts as no
    // description, and " Çay " equals the title "Çay". "notes" wins over "note" when both are
    // there, and a description stored as a number is read as its text.
    const std::vector<Case> cases{
        {"no metadata", posting("a", "collection", 5.0, 5.0, 0.0, at), "Tahsilat", ""},
        {"a description of tags only", posting("b", "sale", 9.0, 9.0, 0.0, at, Json{{"description", "[pm:cash] [ft:x]"}}),
         "Peşin Satış", ""},
        {"direct purchase without description",
         posting("c", "collection", 9.0, 9.0, 0.0, at, Json{{"description", ""}, {"source", "hazelnut_direct_purchase"}}),
         "Doğrudan Fındık Alımı", ""},
        {"price cut on a manual debt",
         posting("d", "manual_debt", 9.0, 0.0, 9.0, at, Json{{"source", "hazelnut_price_cut"}}), "Fındık Fiyat Kesimi", ""},
        {"notes over note",
         posting("e", "manual_debt", 9.0, 0.0, 9.0, at,
                 Json{{"description", "Avans"}, {"notes", "Kasım teslim [pm:cash]"}, {"note", "eski"}}),
         "Avans", "Kasım teslim"},
        {"note when notes is missing", posting("f", "sale", 9.0, 0.0, 9.0, at, Json{{"note", "eski"}}), "Vadeli Satış", "eski"},
        {"a note equal to the title", posting("g", "sale", 9.0, 0.0, 9.0, at, Json{{"description", "Çay"}, {"notes", " Çay "}}),
         "Çay", ""},
        {"a description that is a number", posting("h", "sale", 9.0, 0.0, 9.0, at, Json{{"description", 42}}), "42", ""},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Title and note do not depend on what is open, so a zero amount serves each case.
        const ledger::LedgerRow view = ledger::ledgerRowOf(item.row, MoneyCents());
        EXPECT_EQ(view.title, item.title);
        EXPECT_EQ(view.note, item.note);
    }
    // Metadata that was no JSON object reads as none.
    const FinancialTransactionEntity unreadable = FinancialTransactionEntity::fromMap(
        Json{{"id", "u"}, {"type", "manual_debt"}, {"amount", 3.0}, {"metadata", "{not json"}});
    // Text that does not parse must not stop the row from showing; the title falls through to the
    // label of its type.
    EXPECT_EQ(ledger::rowTitle(unreadable), QStringLiteral("Elle Eklenen Borç"));
}

// A month list cleans each distinct text once for all its rows: every row still reads as it
// reads alone, whichever of its texts another row shares as title or note.
TEST(CustomerLedgerMonths, RowsSharingTextsReadAsTheyReadAlone) {
    // One moment for all rows keeps them in a single month group, so they share whatever the group
    // works out once.
    const Timestamp at = day(5, 2);
    // The same cleaned "Çay" is a title in "a", a note in "b" and "c", and a note that "a" must
    // hide. What is shared between rows can therefore be the cleaned text only, not the decision
    // to show it.
    const std::vector<FinancialTransactionEntity> rows{
        posting("a", "sale", 9.0, 0.0, 9.0, at, Json{{"description", "Çay [pm:cash]"}, {"notes", "Çay"}}),
        posting("b", "sale", 9.0, 0.0, 9.0, at, Json{{"description", "Şeker"}, {"notes", "Çay [pm:cash]"}}),
        posting("c", "manual_debt", 9.0, 0.0, 9.0, at, Json{{"notes", "Çay"}}),
        posting("d", "manual_debt", 9.0, 0.0, 9.0, at, Json{{"description", "Çay"}, {"note", "Şeker  [adv:1]"}}),
        posting("e", "collection", 5.0, 5.0, 0.0, at, Json{{"description", "Şeker [adv:1]"}, {"notes", ""}}),
        posting("f", "sale", 9.0, 9.0, 0.0, at),
    };
    const std::vector<ledger::MonthGroup> groups = ledger::groupByMonth(rows, -27.0);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups.front().rows.size(), rows.size());
    for (const ledger::LedgerRow& shown : groups.front().rows) {
        SCOPED_TRACE(shown.transaction.id.toStdString());
        // Matched by id and not by position, so the loop does not depend on how rows of one moment
        // are ordered; the ids in the list have to differ.
        const auto alone = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.id == shown.transaction.id; });
        ASSERT_NE(alone, rows.end());
        EXPECT_EQ(shown.title, ledger::rowTitle(*alone));
        // The note is worked out against the title the row shows, since that title decides whether
        // the note is hidden.
        EXPECT_EQ(shown.note, ledger::rowNote(*alone, shown.title));
    }
    // The loop compares one function's result with another's; a fixed text here keeps it from
    // passing with both of them empty.
    EXPECT_EQ(groups.front().rows.front().title, QStringLiteral("Çay"));
}

// Local months: 23:30 on 31 January and 00:30 on 1 February fall apart even though both are
// 31 January in UTC.
TEST(CustomerLedgerMonths, RowsGroupByLocalMonthNewestFirst) {
    // Given out of order, with gaps between the months: a month without rows gets no group of its
    // own, so April is followed directly by February.
    const std::vector<FinancialTransactionEntity> rows{
        posting("jan-late", "sale", 10.0, 10.0, 0.0, day(1, 31, 23, 30)),
        posting("feb-early", "sale", 11.0, 11.0, 0.0, day(2, 1, 0, 30)),
        posting("jan-early", "sale", 12.0, 12.0, 0.0, day(1, 3, 8, 0)),
        posting("apr", "collection", 5.0, 5.0, 0.0, day(4, 20)),
        posting("aug", "collection", 5.0, 5.0, 0.0, day(8, 20)),
    };
    const std::vector<ledger::MonthGroup> groups = ledger::groupByMonth(rows, 0.0);
    std::vector<std::pair<QString, QStringList>> shown;
    for (const ledger::MonthGroup& group : groups) {
        QStringList ids;
        for (const ledger::LedgerRow& row : group.rows) ids << row.transaction.id;
        shown.push_back({group.title, ids});
    }
    // The capital of "i" is the plain I, whatever the locale says.
    const std::vector<std::pair<QString, QStringList>> expected{
        {"AĞUSTOS 2026", {"aug"}},
        {"NISAN 2026", {"apr"}},
        {"ŞUBAT 2026", {"feb-early"}},
        {"OCAK 2026", {"jan-late", "jan-early"}},
    };
    // Comparing the nested lists checks the order of the groups and of the rows inside them
    // together.
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(groups.back().rows.front().timeText, QStringLiteral("31.01.2026 23:30"));
}

// A missing value counts as 0. Whole numbers show no decimals and others show two, so 0.5 becomes
// "0,50"; a value that is text passes through unchanged. An item without a name gets a general
// word in its place.
TEST(CustomerLedgerRows, QuantitiesAndItemLines) {
    const std::vector<std::pair<QVariant, QString>> cases{
        {QVariant(), "0"}, {QVariant(2.0), "2"}, {QVariant(1.25), "1,25"}, {QVariant(0.5), "0,50"},
        {QVariant(3), "3"}, {QVariant(QStringLiteral("yarım")), "yarım"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(ledger::formatQuantity(value), text);
    }
    EXPECT_EQ(ledger::itemFigureText({QStringLiteral("Fındık"), 1.25, 300.0}), QStringLiteral("1,25 adet x ₺300,00"));
    EXPECT_EQ(ledger::itemNameText({QString(), 1.0, 1.0}), QStringLiteral("• Ürün"));
}

// No balance is asked first for the chip and the card, debt first for the header's colour.
TEST(CustomerLedgerBalance, WordingOnBothSidesOfTheTolerance) {
    // The chip, the header, the card and the reminder are kept apart because they do not switch at
    // the same balance.
    struct Case {
        double balance;
        QString chip;
        ledger::HeaderTone header;
        QString cardSubtitle;
        Tone cardTone;
        QString cardValue;
        QString reminder;
    };
    using ledger::HeaderTone;
    // At -0.0095 the header and the reminder already speak of debt while the chip and the card
    // still say there is no balance; at -0.011 all four agree. The card's value is rounded without
    // its sign, so even 0.005 shows as "₺0,01" under "Bakiye Yok".
    const std::vector<Case> cases{
        {-0.0095, "₺0,00 (Net)", HeaderTone::debt, "Bakiye Yok", Tone::neutral, "₺0,01", "Borç Hatırlatması Gönder"},
        {-0.011, "Borç: ₺0,01", HeaderTone::debt, "Borçlu", Tone::danger, "₺0,01", "Borç Hatırlatması Gönder"},
        {-0.009, "₺0,00 (Net)", HeaderTone::clear, "Bakiye Yok", Tone::neutral, "₺0,01", "Bakiye Bildirimi Gönder"},
        {0.005, "₺0,00 (Net)", HeaderTone::clear, "Bakiye Yok", Tone::neutral, "₺0,01", "Bakiye Bildirimi Gönder"},
        {0.011, "Alacak: ₺0,01", HeaderTone::credit, "Alacaklı", Tone::success, "₺0,01", "Bakiye Bildirimi Gönder"},
        {-1234.5, "Borç: ₺1.234,50", HeaderTone::debt, "Borçlu", Tone::danger, "₺1.234,50", "Borç Hatırlatması Gönder"},
        {20.0, "Alacak: ₺20,00", HeaderTone::credit, "Alacaklı", Tone::success, "₺20,00", "Bakiye Bildirimi Gönder"},
    };
    CustomerEntity customer;
    // Far from each balance in the cases, so a card that read the stored figure in place of the
    // map would show at once.
    customer.balance = -999.0;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.balance);
        EXPECT_EQ(ledger::headerChipText(item.balance), item.chip);
        EXPECT_EQ(ledger::headerToneOf(item.balance), item.header);
        EXPECT_EQ(ledger::reminderTooltip(item.balance), item.reminder);
        // The first card takes "balance", the second "totalDebt" and the third "totalPaid".
        const std::map<QString, double> details{{"balance", item.balance}, {"totalDebt", 150.0}, {"totalPaid", 40.25}};
        const auto cards = ledger::balanceCardsOf(customer, details);
        EXPECT_EQ(cards[0].subtitle, item.cardSubtitle);
        EXPECT_EQ(cards[0].tone, item.cardTone);
        EXPECT_EQ(cards[0].value, item.cardValue);
        EXPECT_EQ(cards[1].value, QStringLiteral("₺150,00"));
        EXPECT_EQ(cards[2].value, QStringLiteral("₺40,25"));
    }
    // The map decides B once it is there; without its entry the stored balance does.
    const std::map<QString, double> empty;
    // An empty map and a null one both fall back to the stored -999, and a missing total reads as
    // zero.
    EXPECT_EQ(ledger::balanceCardsOf(customer, empty)[0].subtitle, QStringLiteral("Borçlu"));
    EXPECT_EQ(ledger::balanceCardsOf(customer, empty)[1].value, QStringLiteral("₺0,00"));
    EXPECT_EQ(ledger::effectiveBalance(customer, nullptr), -999.0);
}

TEST(CustomerLedgerHeader, HeightLinesAvatarAndEscrowChip) {
    // The tax office is set for each customer, yet it adds no line without a tax number, as the
    // first height shows.
    const auto withLines = [](std::optional<QString> tax, std::optional<QString> address) {
        CustomerEntity customer;
        customer.name = QStringLiteral("ılgaz");
        customer.taxNumber = std::move(tax);
        customer.taxOffice = QStringLiteral(" Giresun ");
        customer.address = std::move(address);
        return customer;
    };
    // The header is 168 high and grows by 22 for each line it has, tax or address: 190 with one
    // and 212 with both. A blank text counts as absent, or the header would keep room for an empty
    // line.
    EXPECT_EQ(ledger::heroHeightFor(withLines(std::nullopt, std::nullopt)), 168);
    EXPECT_EQ(ledger::heroHeightFor(withLines(QStringLiteral("  "), QStringLiteral(""))), 168);
    EXPECT_EQ(ledger::heroHeightFor(withLines(QStringLiteral("1234567890"), std::nullopt)), 190);
    EXPECT_EQ(ledger::heroHeightFor(withLines(std::nullopt, QStringLiteral("Bulancak"))), 190);
    EXPECT_EQ(ledger::heroHeightFor(withLines(QStringLiteral("1234567890"), QStringLiteral("Bulancak"))), 212);

    // The spaces around the tax number and the office must not reach the tax line.
    CustomerEntity customer = withLines(QStringLiteral(" 1234567890 "), QStringLiteral("Bulancak"));
    customer.createdAt = Timestamp::fromLocal(2025, 3, 1, 9, 0, 0);
    const ledger::HeaderView view = ledger::headerOf(customer, 12.5);
    // The name begins with a dotless "ı", whose capital is "I", in the avatar as in the title.
    EXPECT_EQ(view.avatar, QStringLiteral("I"));
    EXPECT_EQ(view.title, QStringLiteral("ILGAZ"));
    EXPECT_EQ(view.subtitle, QStringLiteral("Kayıt: 01.03.2025"));
    EXPECT_EQ(view.taxLine, QStringLiteral("TCKN/VKN: 1234567890 • Giresun"));
    EXPECT_EQ(view.escrowChip, QStringLiteral("🌰 12,5 kg Emanet"));
    // A hundredth of a kilo counts as nothing left, so no chip is shown; the total below follows
    // the same limit.
    EXPECT_TRUE(ledger::headerOf(customer, 0.01).escrowChip.isEmpty());
    customer.name.clear();
    // An empty name has no first letter to take, so a question mark fills the avatar.
    EXPECT_EQ(ledger::headerOf(customer, 0).avatar, QStringLiteral("?"));

    std::vector<CustomerHazelnutEscrowEntity> lots(3);
    lots[0].remainingKg = 40.25;
    lots[1].remainingKg = 0.01;
    lots[2].remainingKg = 2.0;
    // 40.25 + 2 = 42.25: the lot with 0.01 left is passed over, otherwise the total would be
    // 42.26.
    EXPECT_DOUBLE_EQ(ledger::escrowTotalOf(lots), 42.25);
}

// A balance of exactly 0.01 either way still counts as settled and gives no notice. Beyond that
// the sign picks the wording for credit or debt, and the amount is shown without its sign.
TEST(CustomerLedgerDelete, StoredBalanceNoticeAndRefusalText) {
    EXPECT_EQ(ledger::deleteBalanceNotice(0.01), std::nullopt);
    EXPECT_EQ(ledger::deleteBalanceNotice(-0.01), std::nullopt);
    EXPECT_EQ(ledger::deleteBalanceNotice(0.011),
              QStringLiteral("Bu müşterinin alacağı bulunmaktadır (0,01 ₺). Bakiyesi sıfırlanmadan müşteri silinemez."));
    EXPECT_EQ(ledger::deleteBalanceNotice(-1250.5),
              QStringLiteral("Bu müşterinin borcu bulunmaktadır (1.250,50 ₺). Bakiyesi sıfırlanmadan müşteri silinemez."));
    // The prefix is taken off the front once, so a second "Bad state: " further in stays. When
    // nothing is left after it, or the text was empty to begin with, a general refusal is shown so
    // that the user does not get a blank message.
    EXPECT_EQ(ledger::deleteRefusalText(QStringLiteral("Bad state: Açık plan var")), QStringLiteral("Açık plan var"));
    EXPECT_EQ(ledger::deleteRefusalText(QStringLiteral("Bad state: ")), QStringLiteral("Müşteri silinemedi."));
    EXPECT_EQ(ledger::deleteRefusalText(QString()), QStringLiteral("Müşteri silinemedi."));
    EXPECT_EQ(ledger::deleteRefusalText(QStringLiteral("Bad state: a Bad state: b")), QStringLiteral("a Bad state: b"));
    // The name goes in as it is, with its own quotation marks neither escaped nor removed.
    EXPECT_EQ(ledger::deleteQuestion(QStringLiteral("Ali \"Usta\"")),
              QStringLiteral("\"Ali \"Usta\"\" müşterisini sistemden silmek istediğinize emin misiniz?"));
}

// There are two tabs, 0 and 1. A number beyond them goes to the nearest one, so "7" opens 1 and
// "-2" opens 0, while text that is no number opens the first.
TEST(CustomerLedgerRoute, TheTabQueryIsClamped) {
    const std::vector<std::pair<QString, int>> cases{{"1", 1}, {"0", 0}, {"7", 1}, {"-2", 0}, {"", 0}, {"emanet", 0}};
    for (const auto& [query, tab] : cases) {
        SCOPED_TRACE(query.toStdString());
        EXPECT_EQ(ledger::initialTabOf(query), tab);
    }
}

}  // namespace
}  // namespace korvala::testing
