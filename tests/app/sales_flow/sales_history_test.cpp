/*
 * Exercises the paged sales history, newest sale first and 25 to a page, over rows inserted
 * straight into the sales table. The first history() call creates the controller and loads page
 * one, so rows added before it are in the list and rows added after it wait for a later page or
 * reload. The tests follow list, offset and hasMore through full, short, empty and failed pages,
 * and end with the cached detail of a single sale.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <stdexcept>

#include "support/lira.h"
#include "sales_flow_fixture.h"

namespace korvala::testing {
namespace {

class SalesHistoryTest : public SalesFlowTest {
protected:
    // Sale "S-<n>"; a larger n is newer.
    void addStoredSale(int n, const QString& status = QStringLiteral("completed"),
                       const QString& method = QStringLiteral("cash")) {
        // Each n adds one minute to 08:00, so sale 25 is dated 08:25. Distinct times keep the
        // newest-first order unambiguous.
        const QString at = Timestamp::fromLocal(2026, 3, 1, 8, 0, 0).plusMilliseconds(std::int64_t{n} * 60000).toLocalIso();
        db().execute(QStringLiteral("INSERT INTO sales (id, total_amount, paid_amount, payment_method, status, "
                                    "created_at, updated_at) VALUES (?, 10, 10, ?, ?, ?, ?)"),
                     {QStringLiteral("S-%1").arg(n, 3, 10, QLatin1Char('0')), method, status, at, at});
    }
    // Gives an empty list when the state carries no value, so a size check fails instead of the
    // test crashing.
    std::vector<QString> ids() {
        std::vector<QString> list;
        for (const SaleEntity& sale : history().state().value().value_or(std::vector<SaleEntity>{})) list.push_back(sale.id);
        return list;
    }
};

TEST_F(SalesHistoryTest, ExactlyOnePageLeavesMoreUntilAnEmptyPageSaysNo) {
    for (int n = 1; n <= 25; ++n) addStoredSale(n);
    EXPECT_EQ(ids().size(), 25u);
    EXPECT_EQ(ids().front(), QStringLiteral("S-025"));
    // A full page cannot tell whether more rows follow. The next fetch finds none, which clears
    // hasMore and leaves the offset at 25.
    EXPECT_TRUE(history().hasMore());
    history().loadNextPage();
    EXPECT_FALSE(history().hasMore());
    EXPECT_EQ(ids().size(), 25u);
    EXPECT_EQ(history().offset(), 25);
}

TEST_F(SalesHistoryTest, SalesRecordedBetweenPagesAreNotListedTwice) {
    for (int n = 1; n <= 30; ++n) addStoredSale(n);
    EXPECT_EQ(ids().size(), 25u);
    for (int n = 31; n <= 33; ++n) addStoredSale(n);
    // With 33 rows, offset 25 now starts at S-008, and three of the eight rows fetched (S-008 to
    // S-006) are already listed. They are dropped from the list but still counted in the offset:
    // 25 + 8 = 33, while the list grows from 25 to 30.
    history().loadNextPage();
    const std::vector<QString> list = ids();
    EXPECT_EQ(QSet<QString>(list.begin(), list.end()).size(), static_cast<qsizetype>(list.size()));
    EXPECT_EQ(list.size(), 30u);  // S-030 … S-001, the new ones wait for the next reload
    EXPECT_EQ(list.back(), QStringLiteral("S-001"));
    EXPECT_EQ(history().offset(), 33);
    EXPECT_FALSE(history().hasMore());
}

// What a listener was given stays as it was while later pages and a refresh come; the pages it
// holds are shared with the longer list, not copied into it.
TEST_F(SalesHistoryTest, AHeldListStaysAsItWasAndSharesItsSalesWithTheNextOne) {
    for (int n = 1; n <= 60; ++n) addStoredSale(n);
    std::vector<SaleList> heard;
    // Page one was loaded by the history() call in this very line, so the listener hears two
    // further pages and the refresh: 50, 60 and 25 sales.
    auto listening = history().addListener(
        [&](const SalesListValue& value) {
            if (value.value()) heard.push_back(*value.value());
        },
        false);
    history().loadNextPage();
    history().loadNextPage();
    history().refresh();
    listening.cancel();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].size(), 50u);
    EXPECT_EQ(heard[1].size(), 60u);
    EXPECT_EQ(heard[2].size(), 25u);
    // The same address, not merely an equal sale: the longer list refers to the earlier page's
    // storage.
    EXPECT_EQ(&heard[0][49], &heard[1][49]);
    EXPECT_EQ(heard[1].sharedPrefix(heard[0]), 50u);
    EXPECT_EQ(heard[1][59].id, QStringLiteral("S-001"));
    EXPECT_THROW(static_cast<void>(heard[2].at(25)), std::out_of_range);

    // Equal by the sales, wherever the pages end.
    std::vector<SaleEntity> copied(heard[1].begin(), heard[1].end());
    const SaleList whole(copied);
    // Built from a separate copy, this list equals the paged one sale by sale yet shares no
    // storage with it, hence a shared prefix of 0.
    EXPECT_EQ(whole, heard[1]);
    EXPECT_EQ(whole.sharedPrefix(heard[1]), 0u);
    copied.back().status = QStringLiteral("cancelled");
    EXPECT_FALSE(SaleList(copied) == heard[1]);
}

TEST_F(SalesHistoryTest, FiltersOutliveARebuildUntilReset) {
    for (int n = 1; n <= 4; ++n) addStoredSale(n, n % 2 ? QStringLiteral("cancelled") : QStringLiteral("completed"));
    history().applySearch(QStringLiteral("S-00"));
    history().applyFilters(std::nullopt, QStringLiteral("cancelled"));
    // Odd numbers were stored as cancelled, and the newer of the two comes first.
    EXPECT_EQ(ids(), (std::vector<QString>{QStringLiteral("S-003"), QStringLiteral("S-001")}));
    // A sale elsewhere rebuilds the list with the same search and filters.
    addProduct(QStringLiteral("TEA"), QStringLiteral("Çay"), 12.5, 10);
    TestSale sale;
    sale.idempotencyKey = QStringLiteral("k");
    sale.items = {cartLine(QStringLiteral("TEA"), 1, 12.5)};
    sale.paymentMethod = QStringLiteral("cash");
    sale.paidAmount = tl(12.5);
    sell(sale);
    EXPECT_EQ(history().filters().searchQuery, QStringLiteral("S-00"));
    EXPECT_EQ(ids().size(), 2u);
    history().applySearch(QString());
    EXPECT_EQ(history().filters().searchQuery, std::nullopt);
    history().resetFilters();
    // The four stored sales and the one sold above.
    EXPECT_EQ(ids().size(), 5u);
}

TEST_F(SalesHistoryTest, ASecondNextPageWhileOneRunsFetchesNothing) {
    for (int n = 1; n <= 60; ++n) addStoredSale(n);
    // Loads the first page before the flag is watched, so what is recorded belongs to
    // loadNextPage() alone.
    history();
    auto flag = container().read(salesHistoryLoadingMoreProvider.notifier);
    std::vector<bool> seen;
    auto subscription = flag->addListener(
        [&](bool isLoading) {
            seen.push_back(isLoading);
            // Runs inside the outer loadNextPage(), at the moment the flag turns true. If this
            // inner call fetched, the list would pass 50 and the flag would change more than
            // twice.
            if (isLoading) history().loadNextPage();  // an impatient scroll
        },
        false);
    history().loadNextPage();
    EXPECT_EQ(ids().size(), 50u);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(SalesHistoryTest, AFailedPageKeepsTheListAndIsTriedAgain) {
    for (int n = 1; n <= 30; ++n) addStoredSale(n);
    EXPECT_EQ(ids().size(), 25u);
    // With the table gone under its name, the history query fails with a real database error;
    // renaming it back brings all rows back.
    db().execute(QStringLiteral("ALTER TABLE sales RENAME TO sales_away"));
    history().loadNextPage();
    EXPECT_EQ(ids().size(), 25u);
    EXPECT_EQ(history().offset(), 25);
    // A failed reload stops paging until the next good one, and keeps what was shown.
    history().refresh();
    EXPECT_TRUE(history().state().hasError());
    EXPECT_EQ(history().state().latest()->size(), 25u);
    EXPECT_FALSE(history().hasMore());
    EXPECT_EQ(history().offset(), 0);
    db().execute(QStringLiteral("ALTER TABLE sales_away RENAME TO sales"));
    // The table is readable again, but paging stays off after a failed reload, so this call
    // changes nothing and the error remains. The refresh below loads 25 sales and the page after
    // it the other 5.
    history().loadNextPage();
    EXPECT_TRUE(history().state().hasError());
    history().refresh();
    history().loadNextPage();
    EXPECT_EQ(ids().size(), 30u);
}

TEST_F(SalesHistoryTest, SaleDetailKeepsItsAnswerUntilInvalidated) {
    addStoredSale(1);
    const auto first = container().read(saleDetailProvider.of(QStringLiteral("S-001")));
    // The outer value says that an answer arrived, the inner one whether a sale was found.
    ASSERT_TRUE(first->value() && first->value()->has_value());
    EXPECT_EQ((*first->value())->id, QStringLiteral("S-001"));
    db().execute(QStringLiteral("UPDATE sales SET is_deleted = 1 WHERE id = 'S-001'"));
    // The row is already marked deleted, yet the provider still gives its earlier answer;
    // invalidating this id makes the next read query again and find no sale.
    EXPECT_TRUE(container().read(saleDetailProvider.of(QStringLiteral("S-001")))->value()->has_value());
    saleDetailProvider.invalidate(container(), QStringLiteral("S-001"));
    EXPECT_FALSE(container().read(saleDetailProvider.of(QStringLiteral("S-001")))->value()->has_value());
    // An unknown id is answered with no sale rather than with an error.
    EXPECT_FALSE(container().read(saleDetailProvider.of(QStringLiteral("missing")))->value()->has_value());
}

}  // namespace
}  // namespace korvala::testing
