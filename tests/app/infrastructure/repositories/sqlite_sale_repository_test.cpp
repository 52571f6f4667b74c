/*
 * Exercises the sale repository against a SQLite database, with a clock the test sets by hand. The
 * tests store sales through the repository, use plain SQL for states they want directly in the
 * tables (a deleted flag, a note, refund rows, oddly typed values), and read the result back
 * through the repository, the tables or the sync outbox. The two broadest tests work out their
 * expected lists by a second route: one filters an in-memory copy of what it stored, the other
 * builds sales from whole rows. Both compare order as well as content, so creation times matter
 * throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "infrastructure/repositories/sql_text.h"
#include "infrastructure/repositories/sqlite_sale_repository.h"
#include "repository_fixture.h"

namespace korvala {
namespace {

// Each test gets a fresh repository over the base fixture's gateway. The clock is declared before
// the repository built from it, so it is destroyed after it.
class SqliteSaleRepositoryTest : public testing::RepositoryTest {
protected:
    void SetUp() override {
        RepositoryTest::SetUp();
        // Early afternoon leaves room on both sides: adding a few milliseconds stays on March 1,
        // and a sale at 23:59:59.5 is later the same day.
        clock_.set(Timestamp::fromLocal(2025, 3, 1, 14, 5, 9, 123000));
        repository_ = std::make_unique<SqliteSaleRepository>(gateway(), clock_);
        addProduct("8690000000011", "ÇAY SÜZGECİ");
        addProduct("8690000000028", "Şeker");
        addCustomer("cust-1", "İstanbul Kırtasiye", "+90 500 000 00 01");
    }

    // Builds a sale without storing it. The amounts agree with the lines, 2 x 10 + 1 x 10 = 30,
    // and both lines carry the same product on purpose: an id made from sale and product alone
    // would collide. An empty customerId stands for a sale without a customer.
    SaleEntity sale(const QString& id, Timestamp at, QString customerId = {}) {
        SaleEntity sale;
        sale.id = id;
        sale.customerId = std::move(customerId);
        sale.totalAmount = 30;
        sale.paidAmount = 30;
        sale.createdAt = at;
        sale.items = {Json{{"product_id", "8690000000011"}, {"product_name", "ÇAY SÜZGECİ"}, {"quantity", 2},
                           {"unit_price", 10.0}},
                      Json{{"product_id", "8690000000011"}, {"product_name", "ÇAY SÜZGECİ"}, {"quantity", 1},
                           {"unit_price", 10.0}}};
        return sale;
    }

    ManualClock clock_;
    std::unique_ptr<SqliteSaleRepository> repository_;
};

// Both writes share one transaction and concern one sale, so the outbox must end with a single row
// that carries the later state, not one row for each call.
TEST_F(SqliteSaleRepositoryTest, CreateStoresLinesAndOnePendingMutationWithTheUpdatePayload) {
    const SaleEntity created = sale("sale-1", clock_.now());
    gateway().transaction([&] {
        repository_->create(created);
        repository_->update(created.copyWith(12.5, QStringLiteral("partial")));
    });

    const auto found = repository_->findById("sale-1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->paidAmount, 12.5);
    EXPECT_EQ(found->status, "partial");
    ASSERT_EQ(found->items.size(), 2u);
    // The ids are sorted before comparing because the test fixes which ids exist, not the order in
    // which the lines come back. The last part of the id counts the lines, which keeps two lines
    // of one product apart.
    QStringList ids;
    for (const Json& item : found->items) ids.append(QString::fromStdString(item.at("id").get<std::string>()));
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"item-sale-1-8690000000011-1", "item-sale-1-8690000000011-2"}));

    const auto rows = outbox("sale", "sale-1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].payload.at("status"), "partial");
    // The payload holds money in hundredths as an integer: 12.5 becomes 1250, while the entity
    // read back above still has 12.5.
    EXPECT_EQ(rows[0].payload.at("paid_amount_minor"), 1250);
    EXPECT_EQ(rows[0].payload.at("items").size(), 2u);
}

// An update that matches no sale must report 0 rows and stop there. Lines or an outbox row written
// anyway would belong to a sale that does not exist.
TEST_F(SqliteSaleRepositoryTest, UpdateOfAnUnknownSaleWritesNothing) {
    EXPECT_EQ(repository_->update(sale("sale-missing", clock_.now())), 0);
    EXPECT_EQ(outboxCount(), 0);
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sale_items")), 0);
}

// Pins a difference between the two writers: for a line that only has unitPrice, create stores a
// price of 0.0, while update picks up the 4.5 and stores a subtotal of 3 x 4.5 = 13.5. Making both
// read the same key would change what is stored and fails here.
TEST_F(SqliteSaleRepositoryTest, UpdateReadsTheCamelCasePriceButCreateDoesNot) {
    SaleEntity camel = sale("sale-camel", clock_.now());
    camel.items = {Json{{"product_id", "8690000000028"}, {"quantity", 3}, {"unitPrice", 4.5}}};
    repository_->create(camel);
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT unit_price FROM sale_items")), "0.0");
    repository_->update(camel);
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT subtotal FROM sale_items")), "13.5");

    SaleEntity bad = sale("sale-bad", clock_.now());
    // A product_id that is a number instead of text is refused with ArgumentError, and the sale's
    // own row must not remain either.
    bad.items = {Json{{"product_id", 42}, {"quantity", 1}}};
    EXPECT_THROW(repository_->create(bad), ArgumentError);
    EXPECT_FALSE(repository_->exists("sale-bad"));
}

// A sale is deleted by its flag while the row stays. The lookups that return sales skip it, but
// exists and count still see it, so an id found by exists may give nothing from findById.
TEST_F(SqliteSaleRepositoryTest, DeletedSalesAreHiddenFromReadsButCounted) {
    repository_->create(sale("sale-1", clock_.now()));
    db().execute(QStringLiteral("UPDATE sales SET is_deleted = 1"));
    EXPECT_FALSE(repository_->findById("sale-1"));
    EXPECT_TRUE(repository_->exists("sale-1"));
    EXPECT_EQ(repository_->count(), 1);
    EXPECT_TRUE(repository_->findAll().empty());
}

TEST_F(SqliteSaleRepositoryTest, SearchFoldsTurkishTextAndTreatsLikeCharactersLiterally) {
    // The times are one millisecond apart, so newest first is a definite order: sale-cust comes
    // before sale-tea below.
    repository_->create(sale("sale-tea", clock_.now().plusMilliseconds(1)));
    repository_->create(sale("sale-cust", clock_.now().plusMilliseconds(2), "cust-1"));
    SaleEntity noted = sale("sale-percent", clock_.now().plusMilliseconds(3));
    // Without lines this sale cannot match the tea search, which leaves its note as the text that
    // matches the percent sign.
    noted.items.clear();
    repository_->create(noted);
    db().execute(QStringLiteral("UPDATE sales SET notes = '%50 indirim' WHERE id = 'sale-percent'"));

    const auto idsFor = [&](const QString& search) {
        SaleListFilter filter;
        filter.search = search;
        QStringList ids;
        for (const SaleEntity& found : repository_->findFiltered(filter)) ids.append(found.id);
        return ids;
    };
    EXPECT_EQ(idsFor("çay süzgeci"), (QStringList{"sale-cust", "sale-tea"}));
    EXPECT_EQ(idsFor("ISTANBUL"), QStringList{"sale-cust"});
    EXPECT_EQ(idsFor("500 000"), QStringList{"sale-cust"});
    // Used as LIKE wildcards, % would match every sale and _ any text with a character in it.
    // Taken literally, % is found in one note and _ nowhere.
    EXPECT_EQ(idsFor("%"), QStringList{"sale-percent"});
    EXPECT_TRUE(idsFor("_").isEmpty());
    // A search of blanks counts as no search: no stored text has three spaces in a row, yet all
    // three sales come back.
    EXPECT_EQ(idsFor("   ").size(), 3);
}

// Every page of a search is the page, newest first, of the sales not deleted whose number, note,
// customer name or phone, or any line's name holds the text once both are folded.
TEST_F(SqliteSaleRepositoryTest, SearchPagesHoldExactlyTheSalesWhoseTextMatches) {
    addCustomer("cust-2", "Kalender Şahin", "+90 532 111 22 33");
    const char* const lineNames[] = {"ÇAY SÜZGECİ", "Şeker", "Kalem", "ılık süt", "İnci Küpe", "Kağıt Havlu"};
    struct Stored {
        QString id;
        QString customerName;
        QString phone;
        QString note;
        QStringList lines;
        bool isDeleted = false;
    };
    std::vector<Stored> stored;
    for (int n = 0; n < 30; ++n) {
        // The remainder of n by 3 picks both customer and line count: 0 gives cust-1 and no lines,
        // 1 gives cust-2 and one line, 2 gives no customer and two lines. For n = 5 the two lines
        // are names 5 and (5 + 4) % 6 = 3.
        Stored row;
        row.id = QStringLiteral("sale-%1").arg(n, 3, 10, QLatin1Char('0'));
        const QString customer = n % 3 == 0 ? QStringLiteral("cust-1") : n % 3 == 1 ? QStringLiteral("cust-2") : QString();
        row.customerName = n % 3 == 0 ? QStringLiteral("İstanbul Kırtasiye") : n % 3 == 1 ? QStringLiteral("Kalender Şahin") : QString();
        row.phone = n % 3 == 0 ? QStringLiteral("+90 500 000 00 01") : n % 3 == 1 ? QStringLiteral("+90 532 111 22 33") : QString();
        SaleEntity entry = sale(row.id, clock_.now().plusMilliseconds(n), customer);
        entry.items.clear();
        // Sales with none, one or two lines, a line name repeated in some.
        for (int line = 0; line < n % 3; ++line) {
            const QString name = QString::fromUtf8(lineNames[(n + line * 4) % 6]);
            entry.items.push_back(Json{{"product_id", "8690000000028"}, {"product_name", toStd(name)}, {"quantity", 1},
                                       {"unit_price", 10.0}});
            row.lines.append(name);
        }
        repository_->create(entry);
        // Notes go to sales 3, 10, 17 and 24, and the deleted flag to 4, 9, 14, 19, 24 and 29.
        // Sale 24 has both, so a search for the note must find three sales and not four.
        if (n % 7 == 3) {
            row.note = QStringLiteral("Çiğdem için ayrıldı");
            db().execute(QStringLiteral("UPDATE sales SET notes = ? WHERE id = ?"), {row.note, row.id});
        }
        row.isDeleted = n % 5 == 4;
        if (row.isDeleted) db().execute(QStringLiteral("UPDATE sales SET is_deleted = 1 WHERE id = ?"), {row.id});
        stored.push_back(row);
    }
    // The second implementation of the search, kept plain so it can be checked by eye. Notes,
    // names and lines are compared folded; the id only ignores case and the phone is compared as
    // it is. A change to the repository's matching rules has to be repeated here.
    const auto expected = [&](const QString& search, int limit, int offset) {
        const QString folded = sql_text::foldForSearch(search);
        const auto holds = [&](const QString& text) { return sql_text::foldForSearch(text).contains(folded); };
        QStringList ids;
        // Sales were stored with growing times, so walking backwards gives newest first. Paging
        // comes after filtering: deleted and unmatched sales must not use up places in a page.
        for (auto row = stored.rbegin(); row != stored.rend(); ++row) {
            if (row->isDeleted) continue;
            const bool isMatch = row->id.contains(search, Qt::CaseInsensitive) || (!row->note.isEmpty() && holds(row->note)) ||
                                 (!row->customerName.isEmpty() && holds(row->customerName)) ||
                                 (!row->phone.isEmpty() && row->phone.contains(search)) ||
                                 std::any_of(row->lines.begin(), row->lines.end(), holds);
            if (isMatch) ids.append(row->id);
        }
        return ids.mid(offset, limit);
    };
    const char* const searches[] = {"çay", "CAY", "ŞEK", "kal", "ILIK", "ılı", "inci", "İNCİ", "KAĞIT", "cigdem",
                                    "532", "sale-01", "süt"};
    for (const char* text : searches) {
        // For "kal" twelve sales match, eight of Kalender Şahin and four with a Kalem line. Limit
        // 4 then gives three full pages at offsets 0, 4 and 8, and offset 14 lies past the end,
        // where an empty list is expected.
        for (const auto& [limit, offset] : {std::pair{100, 0}, {4, 0}, {4, 4}, {4, 8}, {3, 14}}) {
            const QString search = QString::fromUtf8(text);
            SCOPED_TRACE(toStd(QStringLiteral("%1 limit %2 offset %3").arg(search).arg(limit).arg(offset)));
            SaleListFilter filter;
            filter.search = search;
            filter.limit = limit;
            filter.offset = offset;
            QStringList ids;
            for (const SaleEntity& found : repository_->findFiltered(filter)) ids.append(found.id);
            EXPECT_EQ(ids, expected(search, limit, offset));
            // Guards against two empty lists agreeing with each other. Only the large page is
            // checked, since later pages may rightly be empty.
            if (limit == 100) {
                EXPECT_FALSE(ids.isEmpty());
            }
        }
    }
}

TEST_F(SqliteSaleRepositoryTest, ListsCarryRefundedQuantitiesAndTodayRevenueCountsCompletedSalesOnly) {
    repository_->create(sale("sale-1", clock_.now()));
    SaleEntity partial = sale("sale-2", clock_.now());
    partial.status = QStringLiteral("partial");
    repository_->create(partial);
    SaleEntity late = sale("sale-3", Timestamp::fromLocal(2025, 3, 1, 23, 59, 59, 500000));
    repository_->create(late);
    SaleEntity bare = sale("sale-4", clock_.now());
    bare.items.clear();
    repository_->create(bare);
    // The refund names one line by its id. The other line of sale-1 has the same product, so
    // matching refunds by product would wrongly give it a refunded quantity too. The refund of 10
    // also leaves today's revenue at 30 + 30 = 60.
    db().exec(QStringLiteral(
        "INSERT INTO refunds (id, sale_id, amount, refund_method, reason, created_at) VALUES ('r1', 'sale-1', 10, "
        "'cash', 'x', 'now');"
        "INSERT INTO refund_items (id, refund_id, sale_item_id, product_id, quantity, unit_refund_amount, subtotal) "
        "VALUES ('ri1', 'r1', 'item-sale-1-8690000000011-1', '8690000000011', 1, 10, 10);"));

    EXPECT_EQ(repository_->getTodayRevenue(), 60.0);  // sale-1 and sale-4; not partial, not after 23:59:59.000
    for (const SaleEntity& found : repository_->findAll()) {
        SCOPED_TRACE(found.id.toStdString());
        if (found.id == "sale-4") {
            EXPECT_TRUE(found.items.empty());
        }
        for (const Json& item : found.items) {
            const bool refunded = item.at("id") == "item-sale-1-8690000000011-1";
            EXPECT_EQ(item.at("refunded_quantity").get<double>(), refunded ? 1.0 : 0.0);
        }
    }
}

// Every field, so a reader that drops or reshapes one shows here.
std::string saleFields(const SaleEntity& sale) {
    // The creation time is added in microseconds, and the refunded amount and state are set from
    // the entity itself, so the comparison does not depend on how toMap writes them. Dumping to
    // text lets a failed comparison print the differing sale.
    Json fields = sale.toMap();
    fields["created_at_micros"] = sale.createdAt.microseconds();
    fields["refunded_amount"] = sale.refundedAmount;
    fields["fsm_state"] = toStd(sale.refundState);
    return fields.dump();
}

TEST_F(SqliteSaleRepositoryTest, ARangesSalesReadStraightFromTheColumnsAsTheMapFormReadsThem) {
    // Values as sync and older versions leave them: numbers as text, a comma decimal, a blob,
    // an epoch, NULLs where the columns allow them, text in a number column.
    const char* const rows[] = {
        "'s1', 'cust-1', 30.5, 30.5, 'card', 'completed', '2025-03-01T09:30:00.000', 'k1', 1, 'ayse', 0, 'completed', 0",
        "'s2', NULL, '12,5', '3.25', NULL, 'partial', '2025-03-01T10:00:00.250', NULL, '7', NULL, '1.5', 'partially_refunded', '0.5'",
        "7, 'cust-1', 12, x'00ff', 'karma', 'x', '2025-03-01T11:00:00', 'k3', 2.9, 5, 1e3, 'refunded', 'abc'",
        "'s4', '', 0, 0, 'cash', 'cancelled', '2025-03-01T12:15:00Z', NULL, 0, '', 0, '', -0.25",
    };
    // Plain SQL is needed because the values must reach the columns in these types; a SaleEntity
    // could not carry them. The four creation times differ, so sorting by them leaves no ties.
    for (const char* row : rows) {
        db().exec(QStringLiteral("INSERT INTO sales (id, customer_id, total_amount, paid_amount, payment_method, status, "
                                 "created_at, idempotency_key, is_synced, created_by, refunded_amount, fsm_state, "
                                 "discount_amount, updated_at) VALUES (%1, 'x')")
                      .arg(QString::fromUtf8(row)));
    }
    // Outside the range on either side.
    repository_->create(sale("before", Timestamp::fromLocal(2025, 2, 28, 23, 59, 59)));
    // Midnight of March 2 is just past the end, as 23:59:59 on February 28 is just before the
    // start.
    repository_->create(sale("after", Timestamp::fromLocal(2025, 3, 2)));
    const Timestamp start = Timestamp::fromLocal(2025, 3, 1);
    const Timestamp end = Timestamp::fromLocal(2025, 3, 1, 23, 59, 59);
    std::vector<std::string> expected;
    // The reference reading: whole rows turned into maps and then into sales. The range compares
    // ISO texts, which sort like the times they stand for. Both readings must treat each odd value
    // alike, whatever number or text it turns into.
    for (const SqliteRow& row : db().query(QStringLiteral("SELECT * FROM sales WHERE created_at BETWEEN ? AND ? "
                                                          "ORDER BY created_at DESC"),
                                           {start.toLocalIso(), end.toLocalIso()})) {
        expected.push_back(saleFields(SaleEntity::fromMap(sql_text::rowToJson(row), clock_)));
    }
    std::vector<std::string> read;
    for (const SaleEntity& found : repository_->getSalesByDateRange(start, end)) read.push_back(saleFields(found));
    // Four rows must be found first, or two empty lists would pass as equal.
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(read, expected);
}

}  // namespace
}  // namespace korvala
