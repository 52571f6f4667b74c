/*
 * Checks the rules behind the orders page without opening a window: how orders are grouped into
 * days, totalled, selected, named and laid out, and how payment keys become labels. Orders are
 * built in memory and the clock is passed in, so day titles do not depend on when the tests run.
 * Most tests walk a table of cases, with SCOPED_TRACE naming the failing one. The grouping
 * function feeds the total, selection and row model tests too, so a fault in it shows up in
 * several places at once.
 */
#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "domain/utils/payment_method_labels.h"
#include "presentation/pages/orders/orders_list_view.h"
#include "presentation/pages/orders_page_model.h"

namespace korvala::testing {
namespace {

using namespace orders_page;

// Wednesday 5 March 2025, 14:00 local.
ManualClock pinnedClock() { return ManualClock(Timestamp::fromLocal(2025, 3, 5, 14, 0, 0)); }

// The single line has quantity 2, so an order is worth twice its unitPrice: 20,00 by default. The
// totals expected further down rely on this doubling.
OrderEntity dayOrder(const QString& id, Timestamp at, const QString& status = QStringLiteral("created"),
                     double unitPrice = 10.0) {
    OrderEntity order;
    order.id = id;
    order.status = status;
    order.orderDate = at;
    order.items = {Json{{"product_id", "p"}, {"quantity", 2}, {"unit_price", unitPrice}}};
    return order;
}

// Keeps the order of the input, so comparing the result checks the sequence as well as the
// membership.
std::vector<QString> idsOf(const std::vector<OrderEntity>& orders) {
    std::vector<QString> ids;
    for (const OrderEntity& order : orders) ids.push_back(order.id);
    return ids;
}

TEST(OrdersPageModel, DaysAreGroupedNewestFirstUnderTheirTitles) {
    const ManualClock clock = pinnedClock();
    // List order as the controller gives it, with a future day and yesterday out of place.
    const std::vector<OrderEntity> orders{
        dayOrder(QStringLiteral("future"), Timestamp::fromLocal(2025, 3, 6, 9, 0, 0)),
        dayOrder(QStringLiteral("late"), Timestamp::fromLocal(2025, 3, 5, 23, 30, 0)),
        dayOrder(QStringLiteral("y1"), Timestamp::fromLocal(2025, 3, 4, 23, 59, 0)),
        dayOrder(QStringLiteral("early"), Timestamp::fromLocal(2025, 3, 5, 0, 5, 0)),
        dayOrder(QStringLiteral("back2"), Timestamp::fromLocal(2025, 3, 3, 10, 0, 0)),
        dayOrder(QStringLiteral("y2"), Timestamp::fromLocal(2025, 3, 4, 0, 0, 0)),
    };
    // The two orders of 4 March are separated in the input by one of 5 March, yet must end up in
    // one group. A future day comes first and has a plain date, since only today and yesterday get
    // a word in front.
    const std::vector<OrderDayGroup> groups = groupOrdersByDay(orders, clock);
    struct Expected {
        QString title;
        std::vector<QString> ids;
    };
    const std::vector<Expected> expected{
        {QStringLiteral("06.03 Per"), {QStringLiteral("future")}},
        {QStringLiteral("Bugün • 05.03 Çrş"), {QStringLiteral("late"), QStringLiteral("early")}},
        {QStringLiteral("Dün • 04.03 Sal"), {QStringLiteral("y1"), QStringLiteral("y2")}},
        {QStringLiteral("03.03 Pzt"), {QStringLiteral("back2")}},
    };
    // The loop reads both lists by the same index, so a differing size must end the test here.
    ASSERT_EQ(groups.size(), expected.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(expected[i].title.toStdString());
        EXPECT_EQ(groups[i].title, expected[i].title);
        EXPECT_EQ(idsOf(groups[i].orders), expected[i].ids);
        EXPECT_EQ(groups[i].count(), int(expected[i].ids.size()));
        // A group is dated by the local midnight that starts its day, not by the time of one of
        // its orders.
        EXPECT_EQ(groups[i].date, localMidnight(groups[i].orders.front().orderDate));
    }
}

TEST(OrdersPageModel, DaysOfTwentyThreeAndTwentyFiveHoursEndAtTheirOwnMidnight) {
    // Istanbul still changed its clocks in 2015: 29 March had 23 hours, 8 November 25.
    const ManualClock clock(Timestamp::fromLocal(2015, 12, 1, 12, 0, 0));
    // Adding 24 hours to midnight would go wrong on both days. From 8 November it stops at 23:00
    // and loses the 23:50 order; from 29 March it runs to 01:00 on the 30th and takes in the 00:30
    // order.
    const std::vector<OrderEntity> orders{
        dayOrder(QStringLiteral("nov8-early"), Timestamp::fromLocal(2015, 11, 8, 0, 10, 0)),
        dayOrder(QStringLiteral("nov8-late"), Timestamp::fromLocal(2015, 11, 8, 23, 50, 0)),
        dayOrder(QStringLiteral("nov9"), Timestamp::fromLocal(2015, 11, 9, 0, 0, 0)),
        dayOrder(QStringLiteral("mar29"), Timestamp::fromLocal(2015, 3, 29, 10, 0, 0)),
        dayOrder(QStringLiteral("mar30"), Timestamp::fromLocal(2015, 3, 30, 0, 30, 0)),
        dayOrder(QStringLiteral("mar29-late"), Timestamp::fromLocal(2015, 3, 29, 23, 59, 0)),
    };
    const std::vector<OrderDayGroup> groups = groupOrdersByDay(orders, clock);
    std::vector<std::pair<QString, std::vector<QString>>> seen;
    for (const OrderDayGroup& group : groups) seen.emplace_back(group.title, idsOf(group.orders));
    // Days are sorted newest first, but orders inside a day keep their input order: nov8-early
    // stays ahead of nov8-late although it is older.
    const std::vector<std::pair<QString, std::vector<QString>>> expected{
        {QStringLiteral("09.11 Pzt"), {QStringLiteral("nov9")}},
        {QStringLiteral("08.11 Paz"), {QStringLiteral("nov8-early"), QStringLiteral("nov8-late")}},
        {QStringLiteral("30.03 Pzt"), {QStringLiteral("mar30")}},
        {QStringLiteral("29.03 Paz"), {QStringLiteral("mar29"), QStringLiteral("mar29-late")}},
    };
    EXPECT_EQ(seen, expected);
}

TEST(OrdersPageModel, TitlesFollowTheClockAcrossMidnight) {
    // Not const, because the test moves it. The title is worked out from the clock at each call,
    // so the same day can change its wording.
    ManualClock clock(Timestamp::fromLocal(2025, 3, 5, 0, 5, 0));
    const Timestamp today = Timestamp::fromLocal(2025, 3, 5);
    EXPECT_EQ(formatGroupTitle(today, clock), QStringLiteral("Bugün • 05.03 Çrş"));
    clock.set(Timestamp::fromLocal(2025, 3, 5, 23, 59, 59));
    EXPECT_EQ(formatGroupTitle(today, clock), QStringLiteral("Bugün • 05.03 Çrş"));
    // Two seconds after the previous check the same date turns from Bugün into Dün, so the
    // calendar day decides and not the hours elapsed.
    clock.set(Timestamp::fromLocal(2025, 3, 6, 0, 0, 1));
    EXPECT_EQ(formatGroupTitle(today, clock), QStringLiteral("Dün • 05.03 Çrş"));
    // The previous day is found across a change of year. Three days back there is only the date,
    // and the title carries no year.
    clock.set(Timestamp::fromLocal(2025, 1, 1, 8, 0, 0));
    EXPECT_EQ(formatGroupTitle(Timestamp::fromLocal(2024, 12, 31), clock), QStringLiteral("Dün • 31.12 Sal"));
    EXPECT_EQ(formatGroupTitle(Timestamp::fromLocal(2024, 12, 29), clock), QStringLiteral("29.12 Paz"));
}

TEST(OrdersPageModel, TotalsLeaveOutCancelledAndRefundedButCountThem) {
    const ManualClock clock = pinnedClock();
    const Timestamp at = Timestamp::fromLocal(2025, 3, 5, 10, 0, 0);
    // Worth 2 × 10,05 = 20,10 before the discount and 20,00 after it.
    OrderEntity discounted = dayOrder(QStringLiteral("d"), at, QStringLiteral("ready"), 10.05);
    discounted.discountAmount = 0.1;
    const std::vector<OrderEntity> orders{
        dayOrder(QStringLiteral("a"), at, QStringLiteral("created"), 0.1),
        dayOrder(QStringLiteral("b"), at, QStringLiteral("Cancelled"), 500.0),
        dayOrder(QStringLiteral("c"), at, QStringLiteral("refunded"), 500.0),
        dayOrder(QStringLiteral("e"), at, QStringLiteral("delivered"), 0.2),
        discounted,
    };
    const std::vector<OrderDayGroup> groups = groupOrdersByDay(orders, clock);
    ASSERT_EQ(groups.size(), 1u);
    // The count includes the cancelled and the refunded order, whose 1000,00 each must stay out of
    // the total. One status is written Cancelled, so the match ignores case.
    EXPECT_EQ(groups[0].count(), 5);
    // 0,20 + 0,40 + (20,10 − 0,10): summed in kuruş, no half-kuruş drift.
    EXPECT_EQ(groups[0].total, MoneyCents(2060));
    // Only the delivered order e is missing. Cancelled and refunded orders add nothing to the
    // total but can still be selected.
    EXPECT_EQ(groups[0].selectableIds(),
              (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));

    const std::vector<OrderDayGroup> cancelledDay =
        groupOrdersByDay({dayOrder(QStringLiteral("x"), at, QStringLiteral("cancelled"))}, clock);
    // A day with nothing but cancelled orders still gets a group, with a total of zero.
    EXPECT_EQ(cancelledDay[0].total, MoneyCents::zero);
    EXPECT_EQ(cancelledDay[0].count(), 1);
}

TEST(OrdersPageModel, SelectionTable) {
    const Timestamp at = Timestamp::fromLocal(2025, 3, 5, 10, 0, 0);
    const std::vector<OrderEntity> loaded{dayOrder(QStringLiteral("a"), at), dayOrder(QStringLiteral("b"), at),
                                          dayOrder(QStringLiteral("done"), at, QStringLiteral("DELIVERED"))};
    const std::vector<OrderDayGroup> groups = groupOrdersByDay(loaded, pinnedClock());
    const OrderDayGroup& group = groups[0];
    // Copies the group out, since the vector returned by the call is gone at the end of the
    // statement. The line above can hold a reference because groups is a named variable that lives
    // on.
    const OrderDayGroup deliveredOnly = groupOrdersByDay({loaded[2]}, pinnedClock())[0];
    const std::set<QString> both{QStringLiteral("a"), QStringLiteral("b")};

    // The selections are named once: the cases refer to them rather than holding copies.
    const Selection none;
    const Selection bothTicked{true, both};
    const Selection onlyA{true, {QStringLiteral("a")}};
    const Selection onlyB{true, {QStringLiteral("b")}};
    const Selection modeOnly{true, {}};
    // The before and after members are references, so the selections they name must outlive the
    // table.
    struct Case {
        const char* name;
        const Selection& before;
        // Takes a selection by value and returns the next one, so the shared before values stay
        // unchanged between cases.
        std::function<Selection(Selection)> step;
        const Selection& after;
    };
    // Both box actions fill up first and clear only when nothing is left to add: with a ticked the
    // group box gives a and b, and with both ticked it empties the set and ends the mode.
    // Unticking the last card by hand also empties the set but keeps the mode on. Delivered orders
    // are never added on any path.
    const Case cases[]{
        {"group box selects its undelivered orders", none, [&](Selection s) { return toggleGroup(s, group); }, bothTicked},
        {"group box again clears and leaves", bothTicked, [&](Selection s) { return toggleGroup(s, group); }, none},
        {"group box on a partial group completes it", onlyA, [&](Selection s) { return toggleGroup(s, group); }, bothTicked},
        {"delivered-only group box does nothing", none, [&](Selection s) { return toggleGroup(s, deliveredOnly); }, none},
        {"select all takes the undelivered", none, [&](Selection s) { return selectAll(s, loaded); }, bothTicked},
        {"select all twice clears and leaves", bothTicked, [&](Selection s) { return selectAll(s, loaded); }, none},
        {"select all over nothing selectable enters the mode", none, [&](Selection s) { return selectAll(s, {loaded[2]}); },
         modeOnly},
        {"last card unticked keeps the mode", onlyA, [](Selection s) { return setCardSelected(s, QStringLiteral("a"), false); },
         modeOnly},
        {"long press enters with the card", none, [&](Selection s) { return longPress(s, loaded[1]); }, onlyB},
        {"long press on a delivered order is ignored", none, [&](Selection s) { return longPress(s, loaded[2]); }, none},
        {"Vazgeç", bothTicked, [](Selection) { return leaveSelection(); }, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Selection after = c.step(c.before);
        EXPECT_EQ(after.isSelectionMode, c.after.isSelectionMode);
        EXPECT_EQ(after.ids, c.after.ids);
    }
    // Being in selection mode is not enough for the quick bar when no id is selected. The extra
    // parentheses keep the macro from splitting its argument at the comma inside the braces.
    EXPECT_FALSE((Selection{true, {}}).showsQuickBar());
    EXPECT_TRUE(isGroupAllSelected({true, both}, group));
    // A group without selectable orders does not count as fully selected, even though no order in
    // it is left unticked.
    EXPECT_FALSE(isGroupAllSelected({true, both}, deliveredOnly));
}

TEST(OrdersPageModel, ScannedTexts) {
    struct Case {
        QString scanned;
        QString searched;
    };
    // Outer whitespace goes first. Text that starts with order| and has a non-empty second field
    // yields that field, whatever follows it; other text is searched for whole. So order||12 stays
    // as it is, because its id field is empty.
    for (const Case& c : std::vector<Case>{
             {QStringLiteral("  order|o-42|125.50 "), QStringLiteral("o-42")},
             {QStringLiteral("order|o-42"), QStringLiteral("o-42")},
             {QStringLiteral("order|o-42|1|extra"), QStringLiteral("o-42")},
             {QStringLiteral("order|"), QStringLiteral("order|")},
             {QStringLiteral("order||12"), QStringLiteral("order||12")},
             {QStringLiteral("sale|s-1|10"), QStringLiteral("sale|s-1|10")},
             {QStringLiteral(" SIP-1042\t"), QStringLiteral("SIP-1042")},
             {QStringLiteral("   "), QString()},
         }) {
        SCOPED_TRACE(c.scanned.toStdString());
        EXPECT_EQ(scannedSearchText(c.scanned), c.searched);
    }
    EXPECT_TRUE(isOrdersRoute(QStringLiteral("/orders/detail/o-1")));
    // No route at all counts as the orders route.
    EXPECT_TRUE(isOrdersRoute(std::nullopt));
    EXPECT_FALSE(isOrdersRoute(QStringLiteral("/sales")));
}

TEST(OrdersPageModel, CardAmountsAndLines) {
    const Timestamp at = Timestamp::fromLocal(2025, 3, 5, 9, 7, 0);
    // Starts from dayOrder but replaces its item line, so only the lines given in the case count
    // towards the amounts.
    auto make = [&](std::vector<Json> items, double discount, std::optional<QString> phone = std::nullopt) {
        OrderEntity order = dayOrder(QStringLiteral("o"), at);
        // Only the 1042 in front of the first hyphen reaches the card's number line.
        order.orderNumber = QStringLiteral("1042-ord-x");
        order.items = std::move(items);
        order.discountAmount = discount;
        order.customerPhone = std::move(phone);
        return order;
    };
    struct Case {
        const char* name;
        OrderEntity order;
        QString items;
        QString gross;  // empty: not struck through
        QString amount;
    };
    // The item text counts lines, not units: three units on one line are 1 kalem. A line without a
    // quantity counts as one, so 2 × 12,5 + 5 = 30,00, less 5 is 25,00. A discount of 45 on 30
    // stops at 0,00 instead of going negative. The price may sit under unit_price, unitPrice or
    // price.
    const std::vector<Case> cases{
        {"no items", make({}, 0.0), QStringLiteral("0 kalem"), QString(), QStringLiteral("₺0,00")},
        {"discount above the subtotal", make({Json{{"quantity", 1}, {"unit_price", 30.0}}}, 45.0),
         QStringLiteral("1 kalem"), QStringLiteral("₺30,00"), QStringLiteral("₺0,00")},
        {"price-only lines with a discount", make({Json{{"quantity", 2}, {"price", 12.5}}, Json{{"price", 5.0}}}, 5.0),
         QStringLiteral("2 kalem"), QStringLiteral("₺30,00"), QStringLiteral("₺25,00")},
        {"unitPrice lines", make({Json{{"quantity", 3}, {"unitPrice", 1000.0}}}, 0.0), QStringLiteral("1 kalem"),
         QString(), QStringLiteral("₺3.000,00")},
        {"plain", make({Json{{"quantity", 0.5}, {"unit_price", 300.0}}}, 0.0, QStringLiteral("5321234567")),
         QStringLiteral("1 kalem"), QString(), QStringLiteral("₺150,00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CardView card = cardOf(c.order, QStringLiteral("Ayşe"));
        EXPECT_EQ(card.itemsText, c.items);
        EXPECT_EQ(card.grossText, c.gross);
        EXPECT_EQ(card.amountText, c.amount);
        // Hours and minutes are padded to two digits, and two spaces separate the time from the
        // number.
        EXPECT_EQ(card.numberLine, QStringLiteral("#1042  09:07"));
    }
    // Cases are picked by position here: the first has no phone and the fifth is the one that has.
    // Reordering the table would break these two checks.
    EXPECT_TRUE(cardOf(cases[0].order, {}).phone.isEmpty());
    EXPECT_FALSE(cardOf(cases[4].order, {}).phone.isEmpty());
    EXPECT_FALSE(cardOf(dayOrder(QStringLiteral("d"), at, QStringLiteral("Delivered")), {}).isSelectable);
}

TEST(OrdersPageModel, DisplayNames) {
    // The second customer's name is only blanks, to show that a found but blank name is treated
    // like an unknown customer.
    const std::map<QString, QString> lookup{{QStringLiteral("c1"), QStringLiteral("Şükrü Öztürk")},
                                            {QStringLiteral("c2"), QStringLiteral("  ")}};
    auto make = [](std::optional<QString> name, QString customerId) {
        OrderEntity order;
        order.customerName = std::move(name);
        order.customerId = std::move(customerId);
        return order;
    };
    struct Case {
        const char* name;
        OrderEntity order;
        // A null pointer means the names are still loading, which differs from a loaded map that
        // lacks the id.
        const std::map<QString, QString>* lookup;
        QString shown;
    };
    // The order's own name wins unless it is blank. Without one, an empty customer id gives the
    // walk-in text even while the lookup is null, so the id is tested before the loading state.
    // Only then does the map decide between a name and the unknown text.
    for (const Case& c : std::vector<Case>{
             {"own name trimmed", make(QStringLiteral(" İpek "), QStringLiteral("c1")), &lookup, QStringLiteral("İpek")},
             {"looked up", make(QStringLiteral(" "), QStringLiteral("c1")), &lookup, QStringLiteral("Şükrü Öztürk")},
             {"lookup loading", make(std::nullopt, QStringLiteral("c1")), nullptr, QStringLiteral("...")},
             {"unknown id", make(std::nullopt, QStringLiteral("c9")), &lookup, QStringLiteral("Bilinmeyen Müşteri")},
             {"blank looked-up name", make(std::nullopt, QStringLiteral("c2")), &lookup, QStringLiteral("Bilinmeyen Müşteri")},
             {"walk-in", make(std::nullopt, QString()), nullptr, QStringLiteral("Genel Müşteri")},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(displayNameOf(c.order, c.lookup), c.shown);
    }
}

TEST(OrdersPageModel, StatusAndLayoutRules) {
    // The first argument wins unless it is missing or blank, then the second, and with neither the
    // status is all.
    EXPECT_EQ(initialStatus(QStringLiteral("ready"), QStringLiteral("cancelled")), QStringLiteral("ready"));
    EXPECT_EQ(initialStatus(QStringLiteral(" "), QStringLiteral("cancelled")), QStringLiteral("cancelled"));
    EXPECT_EQ(initialStatus(std::nullopt, std::nullopt), QStringLiteral("all"));
    EXPECT_EQ(emptyText(QStringLiteral("all")), QStringLiteral("Henüz sipariş oluşturulmamış."));
    EXPECT_EQ(emptyText(QStringLiteral("cancelled")), QStringLiteral("Bu kategoride sipariş yok."));
    EXPECT_EQ(countOf({{QStringLiteral("ready"), 4}}, QStringLiteral("ready")), 4);
    // A status absent from the map counts as zero.
    EXPECT_EQ(countOf({{QStringLiteral("ready"), 4}}, QStringLiteral("created")), 0);

    struct Case {
        int width;
        int columns;
    };
    // The widths sit on both sides of each change: 719 and 720 for the second column, 1052 and
    // 1053 for the third.
    for (const Case& c : std::vector<Case>{{719, 1}, {720, 2}, {1052, 2}, {1053, 3}, {1280, 3}}) {
        SCOPED_TRACE(c.width);
        const TileLayout layout = tileLayoutFor(c.width);
        EXPECT_EQ(layout.columns, c.columns);
        // A single column may be wider than the maximum, so the limit is checked only from two
        // columns up.
        if (c.columns > 1) {
            EXPECT_LE(layout.tileWidth, kTileMaxWidthPx);
        }
        // The tiles and the gaps between them must fit the width. Three columns have two gaps.
        EXPECT_LE(layout.columns * layout.tileWidth + (layout.columns - 1) * kTileGapPx, c.width);
    }
    // The height follows the scale only within limits. At 1.2 it is 128 × 1.2 = 153.6, rounded to
    // 154, but 0.8 does not go below 128 and 2.0 gives 173, not 256.
    EXPECT_EQ(tileHeight(0.8), 128);
    EXPECT_EQ(tileHeight(1.2), 154);
    EXPECT_EQ(tileHeight(2.0), 173);
}

TEST(OrdersPageModel, AFurtherPageAddsTheRowsAFullBuildWouldHave) {
    const ManualClock clock = pinnedClock();
    const std::vector<OrderEntity> orders{
        dayOrder(QStringLiteral("a"), Timestamp::fromLocal(2025, 3, 5, 12, 0, 0)),
        dayOrder(QStringLiteral("b"), Timestamp::fromLocal(2025, 3, 4, 15, 0, 0)),
        // The further page: one more on the last day shown, then an older day.
        dayOrder(QStringLiteral("c"), Timestamp::fromLocal(2025, 3, 4, 9, 0, 0), QStringLiteral("cancelled")),
        dayOrder(QStringLiteral("d"), Timestamp::fromLocal(2025, 3, 1, 9, 0, 0)),
    };
    OrderRowsModel grown;
    // Loads only a and b, so the last day shown is 4 March, the day that order c belongs to.
    grown.setContent(groupOrdersByDay({orders.begin(), orders.begin() + 2}, clock), std::map<QString, QString>{}, {}, false);
    int inserted = 0;
    // Connected after the first load, so only rows added by appendOrders are counted. Both ends of
    // the reported range are inclusive, hence the + 1.
    QObject::connect(&grown, &QAbstractItemModel::rowsInserted,
                     [&inserted](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
    ASSERT_TRUE(grown.appendOrders(orders.begin() + 2, orders.end(), clock, false));
    OrderRowsModel whole;
    whole.setContent(groupOrdersByDay(orders, clock), std::map<QString, QString>{}, {}, false);
    // Three rows for two orders: c joins the day already shown, while d brings a title row for 1
    // March along with its own.
    EXPECT_EQ(inserted, 3);
    ASSERT_EQ(grown.rowCount(), whole.rowCount());
    for (int row = 0; row < whole.rowCount(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(grown.data(grown.index(row), Qt::DisplayRole), whole.data(whole.index(row), Qt::DisplayRole));
        // orderAt gives null on a row that holds no order, such as a title. Those compare as empty
        // ids, so the two models must agree on which rows they are.
        EXPECT_EQ(grown.orderAt(row) ? grown.orderAt(row)->id : QString(), whole.orderAt(row) ? whole.orderAt(row)->id : QString());
    }
    // Group 1 is 4 March. The appended order c is cancelled, so the total must stay at the 20,00
    // of order b.
    EXPECT_EQ(grown.groups()[1].total, whole.groups()[1].total);
    // An order newer than the last day shown cannot be appended.
    EXPECT_FALSE(grown.appendOrders(orders.begin(), orders.begin() + 1, clock, false));
}

TEST(PaymentMethodLabels, KeysToLabels) {
    struct Case {
        QString method;
        QString label;
    };
    // Keys match after trimming and without regard to case, in English or Turkish and in snake or
    // camel case. NAKIT has a plain capital I, which Turkish casing rules would lower to a dotless
    // ı, and it must still match. An unknown key is shown as its own trimmed text, and a blank one
    // becomes Diğer.
    for (const Case& c : std::vector<Case>{
             {QStringLiteral("cash"), QStringLiteral("Nakit")},
             {QStringLiteral(" NAKIT "), QStringLiteral("Nakit")},
             {QStringLiteral("POS"), QStringLiteral("Kredi Kartı")},
             {QStringLiteral("kredi_karti"), QStringLiteral("Kredi Kartı")},
             {QStringLiteral("Veresiye"), QStringLiteral("Vadeli")},
             {QStringLiteral("open_account"), QStringLiteral("Vadeli")},
             {QStringLiteral("split"), QStringLiteral("Karma")},
             {QStringLiteral("EFT"), QStringLiteral("Havale / EFT")},
             {QStringLiteral("creditCard"), QStringLiteral("Kredi Kartı")},
             {QStringLiteral("onAccount"), QStringLiteral("Vadeli")},
             {QStringLiteral("bankTransfer"), QStringLiteral("Havale / EFT")},
             {QStringLiteral("refund"), QStringLiteral("İade")},
             {QStringLiteral("  Çek Senet "), QStringLiteral("Çek Senet")},
             {QStringLiteral("   "), QStringLiteral("Diğer")},
             {QString(), QStringLiteral("Diğer")},
         }) {
        SCOPED_TRACE(c.method.toStdString());
        EXPECT_EQ(formatPaymentMethodLabel(c.method), c.label);
    }
}

}  // namespace
}  // namespace korvala::testing
