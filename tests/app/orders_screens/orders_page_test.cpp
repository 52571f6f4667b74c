/*
 * Drives the orders page through its widgets, keys and row calls, then compares listed cards, chip
 * counts, selection and provider state with what was seeded. The fixture holds the container,
 * clock, gate and recorded notices, and open() hands out a page that a test only borrows. Work on
 * the page finishes asynchronously, so settle() stands between an action and a check that depends
 * on it. Seeded ids follow the position in the status list, from "o-0" on, and the list shows the
 * highest number first. Each test runs once for each list backend named at the end.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "orders_screens_fixture.h"
#include "presentation/pages/orders/components/orders_quick_action_bar.h"
#include "presentation/pages/orders/components/orders_state_views.h"
#include "presentation/pages/orders/orders_list_view.h"
#include "presentation/widgets/pos_page_layout.h"
#include "providers/order_repository_providers.h"
#include "support/run_task.h"
#include "support/typed_text.h"

namespace korvala::testing {
namespace {

using OrdersPageTest = OrdersScreenTest;

// Matches the accessible name exactly, Turkish letters included, and the first match wins. An
// unknown label gives null, and the callers use the result without a check, so the label must be
// one the bar really carries.
QPushButton* barButton(OrdersPage& page, const QString& label) {
    for (QPushButton* button : page.quickBar()->buttons()) {
        if (button->accessibleName() == label) return button;
    }
    return nullptr;
}

TEST_P(OrdersPageTest, TheStatusQueryChoosesTheChipOnFirstOpening) {
    // The position gives the id: o-0 is created, o-1 ready, o-2 preparing and o-3 ready. The ready
    // chip therefore lists o-3 and then o-1.
    seedStatuses({QStringLiteral("created"), QStringLiteral("ready"), QStringLiteral("preparing"), QStringLiteral("ready")});
    struct Case {
        std::optional<QString> query;
        QString chip;
        std::vector<QString> listed;
    };
    // The order of the cases matters. The second one passes no query and finds "ready" only
    // because the first one left it behind. An unknown status such as "bogus" chooses no chip and
    // lists nothing, yet the counts stay at 4 and 2.
    for (const Case& c : std::vector<Case>{
             {QStringLiteral("ready"), QStringLiteral("ready"), {QStringLiteral("o-3"), QStringLiteral("o-1")}},
             // The route's chip is remembered: a bare "/orders" opens it again.
             {std::nullopt, QStringLiteral("ready"), {QStringLiteral("o-3"), QStringLiteral("o-1")}},
             {QStringLiteral("bogus"), QString(), {}},
             {QStringLiteral("all"), QStringLiteral("all"),
              {QStringLiteral("o-3"), QStringLiteral("o-2"), QStringLiteral("o-1"), QStringLiteral("o-0")}},
         }) {
        SCOPED_TRACE(c.query.value_or(QStringLiteral("<none>")).toStdString());
        OrdersPage& page = open(c.query);
        EXPECT_EQ(chosenChip(), c.chip);
        EXPECT_EQ(listedIds(), c.listed);
        // The counts ignore the chip: every chip shows what it would list.
        EXPECT_EQ(count(QStringLiteral("all")), 4);
        EXPECT_EQ(count(QStringLiteral("ready")), 2);
        const std::vector<QPushButton*> chips = page.chips()->chipButtons();
        // An assertion that stops the test, since chips[3] is read right after it.
        ASSERT_EQ(chips.size(), 6u);
        EXPECT_TRUE(chips[3]->text().contains(QStringLiteral("Hazır")));
        EXPECT_TRUE(chips[3]->text().contains(QStringLiteral("2")));
    }
}

TEST_P(OrdersPageTest, TheChipsCarryTheirCountsBeforeTheEventLoopTurns) {
    // The first frame is painted before the loop turns again: a chip reading zero there would
    // show the shop a wrong count until the next one.
    seedStatuses({QStringLiteral("created"), QStringLiteral("ready"), QStringLiteral("ready")});
    // The page is built here by hand and no settle() follows, so the labels have to be right as
    // soon as the constructor returns.
    OrdersPage::Options options;
    options.clock = &clock_;
    options.notify = [](AppNotice) {};
    OrdersPage page(container(), std::move(options));
    const std::vector<QPushButton*> chips = page.chips()->chipButtons();
    ASSERT_EQ(chips.size(), 6u);
    // One created and two ready orders make 3 for "Tümü", which is the sum and not a status of its
    // own.
    EXPECT_EQ(chips[0]->text(), QStringLiteral("Tümü (3)"));
    EXPECT_EQ(chips[1]->text(), QStringLiteral("Yeni (1)"));
    EXPECT_EQ(chips[3]->text(), QStringLiteral("Hazır (2)"));
}

TEST_P(OrdersPageTest, TheSearchIsWrittenOnceAfterThePauseAndNarrowsTheCounts) {
    seedStatuses({QStringLiteral("created"), QStringLiteral("ready")});
    // Only this order carries the text searched for below. It is also ready, like the seeded o-1,
    // so the ready count must fall from 2 to 1 under the search.
    container().read(orderRepositoryProvider)->create(order(QStringLiteral("o-x"), 9, QStringLiteral("ready"), QStringLiteral("kapıda ödeme")));
    OrdersPage& page = open();
    QStringList writes;
    const ListenerSubscription watching = container().read(ordersSearchQueryProvider.notifier)->addListener(
        [&writes](const std::optional<QString>& text) { writes << text.value_or(QStringLiteral("<none>")); }, false);
    EXPECT_EQ(page.searchTimer().interval(), 300);
    page.layoutFrame()->setSearchOpen(true);
    // The word is typed in two parts to show that the pause holds back the first one: after "kapı"
    // the timer runs and nothing has been written.
    typeText(page.layoutFrame()->searchField(), QStringLiteral("kapı"));
    EXPECT_TRUE(page.searchTimer().isActive());
    EXPECT_TRUE(writes.isEmpty());
    typeText(page.layoutFrame()->searchField(), QStringLiteral("da"));
    // A zero interval and a fresh start make the timer fire in the next settle(), so the test
    // doesn't wait out the 300 ms.
    page.searchTimer().setInterval(0);
    page.searchTimer().start();
    settle();
    // A single entry with the whole word shows that "kapı" alone was never written.
    EXPECT_EQ(writes, QStringList{QStringLiteral("kapıda")});
    EXPECT_EQ(listedIds(), std::vector<QString>{QStringLiteral("o-x")});
    // Unlike the chip, the search does narrow the counts: one of three orders matches, so both
    // "all" and "ready" show 1.
    EXPECT_EQ(count(QStringLiteral("all")), 1);
    EXPECT_EQ(count(QStringLiteral("ready")), 1);

    // Closing empties the search and brings the counts back.
    page.layoutFrame()->searchToggle()->click();
    settle();
    EXPECT_FALSE(page.searchTimer().isActive());
    EXPECT_EQ(writes.back(), QStringLiteral("<none>"));
    EXPECT_EQ(count(QStringLiteral("all")), 3);
    EXPECT_EQ(listedIds().size(), 3u);
}

TEST_P(OrdersPageTest, AReceiptQrScanSearchesItsOrderId) {
    seedStatuses({QStringLiteral("created"), QStringLiteral("ready"), QStringLiteral("delivered")});
    OrdersPage& page = open();
    // The focus is on the list and not in the search field, so the text found in the field later
    // was put there by the scan handling and not by keys landing in it.
    page.list()->setFocus();
    settle();
    // The payload has three parts split by "|". Only the middle one, the order id, becomes the
    // search text.
    scan(QStringLiteral("order|o-1|100.00"));
    settle();
    EXPECT_TRUE(page.layoutFrame()->isSearchOpen());
    EXPECT_EQ(page.layoutFrame()->searchField()->text(), QStringLiteral("o-1"));
    EXPECT_EQ(container().read(ordersSearchQueryProvider.notifier)->state(), std::optional<QString>(QStringLiteral("o-1")));
    EXPECT_EQ(listedIds(), std::vector<QString>{QStringLiteral("o-1")});
    EXPECT_EQ(count(QStringLiteral("all")), 1);
    // The scan is no typing: no search of the raw payload comes after it.
    EXPECT_FALSE(page.searchTimer().isActive());
}

TEST_P(OrdersPageTest, LongPressSelectAllAndTheQuickBar) {
    // o-0 is created, o-1 delivered and o-2 preparing, so two of the three cards can be selected.
    seedStatuses({QStringLiteral("created"), QStringLiteral("delivered"), QStringLiteral("preparing")});
    OrdersPage& page = open();
    const int delivered = page.rows()->rowOf(QStringLiteral("o-1"));
    // A long press on a delivered card must not start the selection mode; the one on o-2 below
    // does.
    page.longPressRow(delivered);
    EXPECT_FALSE(page.selection().isSelectionMode);
    page.longPressRow(page.rows()->rowOf(QStringLiteral("o-2")));
    settle();
    EXPECT_TRUE(page.selection().isSelectionMode);
    EXPECT_TRUE(page.quickBar()->isVisible());
    EXPECT_EQ(page.quickBar()->countLabel()->text(), QStringLiteral("1 Seçildi"));

    // In the mode a tap on a delivered card only tells why, for a second.
    page.tapRow(delivered);
    // The list holds exactly one notice, which also shows that the long press on the same card
    // before gave none.
    EXPECT_EQ(notices_, QStringList{QStringLiteral("Teslim edilmiş siparişler toplu işlemden etkilenmez.")});
    EXPECT_EQ(noticeDurations_.back(), std::chrono::milliseconds(1000));
    EXPECT_EQ(page.selection().ids.size(), 1u);

    // Select-all works as a switch. The first click adds o-0 to o-2 and passes over the delivered
    // o-1. With every selectable card already in, the second click empties the selection and
    // leaves the mode.
    barButton(page, QStringLiteral("Tümünü Seç"))->click();
    EXPECT_EQ(page.selection().ids, (std::set<QString>{QStringLiteral("o-0"), QStringLiteral("o-2")}));
    EXPECT_EQ(page.quickBar()->countLabel()->text(), QStringLiteral("2 Seçildi"));
    barButton(page, QStringLiteral("Tümünü Seç"))->click();
    EXPECT_FALSE(page.selection().isSelectionMode);
    EXPECT_FALSE(page.quickBar()->isVisible());

    // Unticking the last card by hand keeps the mode with the bar hidden.
    page.longPressRow(page.rows()->rowOf(QStringLiteral("o-0")));
    // This differs from the second select-all click: the mode stays on with no ids. The bar's
    // visibility therefore follows the number of selected cards and not the mode.
    page.tapRow(page.rows()->rowOf(QStringLiteral("o-0")));
    EXPECT_TRUE(page.selection().isSelectionMode);
    EXPECT_TRUE(page.selection().ids.empty());
    EXPECT_FALSE(page.quickBar()->isVisible());
}

TEST_P(OrdersPageTest, ABulkStatusChangeClearsTheSelectionAndRecounts) {
    seedStatuses({QStringLiteral("created"), QStringLiteral("created"), QStringLiteral("preparing")});
    OrdersPage& page = open();
    EXPECT_EQ(count(QStringLiteral("ready")), 0);
    // o-0 (created) and o-2 (preparing) are selected, while o-1 stays out and must keep its
    // status.
    page.longPressRow(page.rows()->rowOf(QStringLiteral("o-0")));
    page.tapRow(page.rows()->rowOf(QStringLiteral("o-2")));
    barButton(page, QStringLiteral("Hazır"))->click();
    // The change runs asynchronously and may need several turns of the loop. The end of the
    // selection mode is the sign that it is done. The limit of 50 rounds keeps a change that never
    // ends from hanging the run; the check below then fails instead.
    for (int round = 0; round < 50 && page.selection().isSelectionMode; ++round) settle();
    EXPECT_FALSE(page.selection().isSelectionMode);
    // Ready goes from 0 to 2. Created goes from 2 to 1, as only o-1 is left there.
    EXPECT_EQ(count(QStringLiteral("ready")), 2);
    EXPECT_EQ(count(QStringLiteral("created")), 1);
    // Read from the repository and not from the rows, so this shows the new status was stored and
    // not just drawn.
    EXPECT_EQ(container().read(orderRepositoryProvider)->findById(QStringLiteral("o-2"))->status, QStringLiteral("ready"));
}

TEST_P(OrdersPageTest, ThePageIsBuiltUnderTheApplicationsStyleSheet) {
    // The running application has a style sheet: each child the page places while it is built
    // is restyled, and its events reach the page's filter before the list exists.
    const QString before = qApp->styleSheet();
    // Set before open(), because the page's construction has to run under the sheet. The sheet
    // belongs to the whole application, so the former one is put back as soon as the page stands.
    qApp->setStyleSheet(QStringLiteral("QLabel { color: #111827; }"));
    seedStatuses({QStringLiteral("created")});
    OrdersPage& page = open();
    qApp->setStyleSheet(before);
    EXPECT_EQ(listedIds(), std::vector<QString>{QStringLiteral("o-0")});
    EXPECT_EQ(page.body()->currentWidget(), page.list());
}

TEST_P(OrdersPageTest, TheAddButtonsDrawWithTheirOwnFont) {
    // A sign the font lacks is drawn as an empty box on the shop's screen.
    OrdersPage& page = open();
    // Both add buttons are checked with the font each one really uses, which need not be the
    // application's.
    for (QPushButton* button : {page.addButton(), page.emptyCreateButton()}) {
        const QFontMetrics metrics(button->font());
        // toUcs4() yields whole code points, so a sign outside the basic plane is looked up once
        // and not as two surrogate halves.
        for (const char32_t sign : button->text().toUcs4()) {
            EXPECT_TRUE(metrics.inFontUcs4(sign)) << button->objectName().toStdString() << " U+" << std::hex << std::uint32_t(sign);
        }
    }
}

TEST_P(OrdersPageTest, TheEmptyViewSpeaksOfTheChip) {
    // The slot is overridden with an empty pointer, so no wizard can be opened. The checks on the
    // two add buttons at the end rest on this.
    reopen({orderCreationOpenerProvider.overrideWithValue(std::shared_ptr<OrderCreationOpener>())});
    OrdersPage& page = open();
    ASSERT_EQ(page.body()->currentWidget()->objectName(), QStringLiteral("ordersEmptyArea"));
    EXPECT_EQ(page.emptyView()->messageLabel()->text(), QStringLiteral("Henüz sipariş oluşturulmamış."));
    // With one created order the shop is no longer empty, but the cancelled chip still lists
    // nothing. The message must therefore change from "no orders yet" to "none in this category".
    seedStatuses({QStringLiteral("created")});
    page.selectStatus(QStringLiteral("cancelled"));
    settle();
    EXPECT_EQ(page.emptyView()->messageLabel()->text(), QStringLiteral("Bu kategoride sipariş yok."));
    // An empty wizard slot: neither add button is offered.
    EXPECT_FALSE(page.emptyCreateButton()->isVisibleTo(&page));
    // isVisibleTo() asks whether the button would show if the page did, so the answer doesn't
    // depend on the page's own window state.
    EXPECT_FALSE(page.addButton()->isVisibleTo(&page));
}

TEST_P(OrdersPageTest, AFailedFirstLoadShowsTheErrorViewUntilTekrarDene) {
    seedStatuses({QStringLiteral("created")});
    // Set before open(), so that the page's very first load is the one to fail. The failure is
    // used up by it, and the retry below succeeds without any further change to the gate.
    gate_->failNext(QString());
    OrdersPage& page = open();
    ASSERT_EQ(page.body()->currentWidget(), page.errorView());
    EXPECT_EQ(page.errorView()->findChild<QLabel*>(QStringLiteral("ordersErrorMessage"))->text(),
              QStringLiteral("Sipariş kayıtları yüklenemedi. Lütfen tekrar deneyin."));
    page.errorView()->retryButton()->click();
    settle();
    EXPECT_EQ(page.body()->currentWidget(), page.list());
    EXPECT_EQ(listedIds(), std::vector<QString>{QStringLiteral("o-0")});
}

TEST_P(OrdersPageTest, TheGridAndTheQuickBarFollowTheWidth) {
    seedStatuses({QStringLiteral("created"), QStringLiteral("created"), QStringLiteral("created")});
    OrdersPage& page = open();
    // A selected card brings up the quick bar, whose place is compared with the chips below.
    page.longPressRow(page.rows()->rowOf(QStringLiteral("o-0")));
    // The list stands inside the body's margins: the breakpoint is the list's own width. Tall
    // enough for no scroll bar to narrow it.
    page.resize(1280, 1000);
    settle();
    // Page width minus viewport width, taken while no scroll bar is shown. Adding it to 719 or 720
    // gives a page whose list is exactly that wide.
    const int margins = page.width() - page.list()->viewport()->width();
    struct Case {
        int width;
        bool isGrid;
        bool isBarBeside;
    };
    // Two breakpoints are tried, each one pixel below and right on it. The grid starts when the
    // list is 720 px wide; the bar moves up beside the chips when the page is 960 px wide. At 959
    // the two differ: already a grid, but the bar still has its own line.
    for (const Case& c : std::vector<Case>{{719 + margins, false, false}, {720 + margins, true, false}, {959, true, false},
                                           {960, true, true}, {1280, true, true}}) {
        SCOPED_TRACE(c.width);
        page.resize(c.width, 1000);
        settle();
        const int listWidth = page.list()->viewport()->width();
        // o-2 and o-1 are the first two cards. In a grid they share a top edge; in a single column
        // the second stands below the first.
        const QRect first = page.list()->visualRect(page.rows()->index(page.rows()->rowOf(QStringLiteral("o-2"))));
        const QRect second = page.list()->visualRect(page.rows()->index(page.rows()->rowOf(QStringLiteral("o-1"))));
        EXPECT_EQ(first.top() == second.top(), c.isGrid) << listWidth;
        EXPECT_EQ(listWidth >= 720, c.isGrid) << listWidth;
        if (c.isGrid) {
            // The item's rectangle includes the gap to the next tile, so the gap is taken off
            // before comparing with the widest tile allowed.
            EXPECT_LE(first.width() - orders_page::kTileGapPx, orders_page::kTileMaxWidthPx);
        } else {
            EXPECT_GE(first.width(), listWidth - 2);
        }
        const QRect bar = page.quickBar()->geometry();
        const QRect chips = page.chips()->geometry();
        EXPECT_EQ(bar.top() == chips.top(), c.isBarBeside);
    }
}

TEST_P(OrdersPageTest, KeyboardRoadFilterSearchSelectAndBulk) {
    seedStatuses({QStringLiteral("created"), QStringLiteral("preparing"), QStringLiteral("created")});
    OrdersPage& page = open();
    page.list()->setFocus();
    page.list()->setCurrentIndex(page.rows()->index(page.rows()->rowOf(QStringLiteral("o-2"))));
    // Space starts the selection with the current card; an arrow moves to the next tile; Space adds it.
    pressKey(Qt::Key_Space);
    pressKey(Qt::Key_Right);
    // The next row must hold an order. The assertion stops the test otherwise, as the id is read
    // from it. That id is copied, so later checks don't lean on a pointer into the rows.
    const OrderEntity* next = page.rows()->orderAt(page.list()->currentIndex().row());
    ASSERT_NE(next, nullptr);
    const QString nextId = next->id;
    EXPECT_NE(nextId, QStringLiteral("o-2"));
    pressKey(Qt::Key_Space);
    EXPECT_EQ(page.selection().ids, (std::set<QString>{QStringLiteral("o-2"), nextId}));
    // Esc leaves the selection.
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(page.selection().isSelectionMode);

    // Ctrl+F opens the search with the focus in it; Esc closes it again.
    pressKey(Qt::Key_F, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(page.layoutFrame()->isSearchOpen());
    EXPECT_EQ(QApplication::focusWidget(), page.layoutFrame()->searchField());
    pressKey(Qt::Key_Escape);
    settle();
    EXPECT_FALSE(page.layoutFrame()->isSearchOpen());

    // Enter on a chip filters; Space selects on the list; the bar's "Hazır" by keys.
    page.chips()->chipButtons()[1]->setFocus();
    pressKey(Qt::Key_Space);
    settle();
    EXPECT_EQ(chosenChip(), QStringLiteral("created"));
    // Of o-0 (created), o-1 (preparing) and o-2 (created), the chip leaves o-2 and o-0.
    EXPECT_EQ(listedIds(), (std::vector<QString>{QStringLiteral("o-2"), QStringLiteral("o-0")}));
    page.list()->setFocus();
    page.list()->setCurrentIndex(page.rows()->index(page.rows()->rowOf(QStringLiteral("o-0"))));
    pressKey(Qt::Key_Space);
    // The bar is shown by the selection just made, so its button can take the focus only after the
    // Space above.
    QPushButton* ready = barButton(page, QStringLiteral("Hazır"));
    ready->setFocus();
    pressKey(Qt::Key_Space);
    for (int round = 0; round < 50 && page.selection().isSelectionMode; ++round) settle();
    EXPECT_EQ(container().read(orderRepositoryProvider)->findById(QStringLiteral("o-0"))->status, QStringLiteral("ready"));
    // o-0 is ready now and drops out of the created chip's list, which shows that the list is
    // filtered again after the change.
    EXPECT_EQ(listedIds(), std::vector<QString>{QStringLiteral("o-2")});
}

TEST_P(OrdersPageTest, CardsAndTheAddButtonOpenThroughTheirSlots) {
    seedStatuses({QStringLiteral("created")});
    OrdersPage& first = open();
    first.tapRow(first.rows()->rowOf(QStringLiteral("o-0")));  // no details screen yet: nothing happens
    settle();
    QStringList opened;
    auto details = std::make_shared<OrderDetailsOpener>();
    // The co_return makes this a coroutine even though it never waits. It reaches `opened` through
    // the closure, so the closure has to live as long as the task; the shared opener keeps it.
    // `opened` is held by reference and must outlive the clicks.
    details->open = [&opened](QWidget*, QString id) -> QCoro::Task<> {
        opened << id;
        co_return;
    };
    auto creation = std::make_shared<OrderCreationOpener>();
    creation->open = [&opened](QWidget*) -> QCoro::Task<> {
        opened << QStringLiteral("new");
        co_return;
    };
    // The seeded order outlasts the reopening: o-0 is tapped below without being seeded again. The
    // page opened before is not touched after this point.
    reopen({orderDetailsOpenerProvider.overrideWithValue(details), orderCreationOpenerProvider.overrideWithValue(creation)});
    OrdersPage& page = open();
    EXPECT_TRUE(page.addButton()->isVisible());
    EXPECT_EQ(page.addButton()->toolTip(), QStringLiteral("Yeni sipariş"));
    page.tapRow(page.rows()->rowOf(QStringLiteral("o-0")));
    page.addButton()->click();
    settle();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("o-0"), QStringLiteral("new")}));
}

TEST_P(OrdersPageTest, OneOrdersNewStatusRedrawsItsCardAndHeaderOnly) {
    // The rows are the day's header at 0, then o-2, o-1 and o-0, so o-1 stands at row 2.
    seedStatuses({QStringLiteral("created"), QStringLiteral("created"), QStringLiteral("cancelled")});
    OrdersPage& page = open();
    const int row = page.rows()->rowOf(QStringLiteral("o-1"));
    page.list()->setCurrentIndex(page.rows()->index(row));
    std::vector<std::pair<int, int>> changed;
    int resets = 0;
    const QMetaObject::Connection watching = QObject::connect(
        page.rows(), &QAbstractItemModel::dataChanged,
        [&changed](const QModelIndex& top, const QModelIndex& bottom) { changed.emplace_back(top.row(), bottom.row()); });
    const QMetaObject::Connection resetting = QObject::connect(page.rows(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    runTask(controller()->updateStatus(QStringLiteral("o-1"), QStringLiteral("cancelled")));
    settle();
    // Both lambdas write to locals of this test while the page belongs to the fixture. Without
    // disconnecting, a later signal would write to variables that are gone.
    QObject::disconnect(watching);
    QObject::disconnect(resetting);
    // The card and its day's header (its total lost the order); the focus stays on the card.
    EXPECT_EQ(resets, 0);
    // The ranges are spread into a set of rows, so it doesn't matter whether the model reports
    // them in one signal or several, or reports a row twice.
    std::set<int> rows;
    for (const auto& [top, bottom] : changed) {
        for (int r = top; r <= bottom; ++r) rows.insert(r);
    }
    EXPECT_EQ(rows, (std::set<int>{0, row}));
    EXPECT_EQ(page.list()->currentIndex().row(), row);
    EXPECT_EQ(page.rows()->orderAt(row)->status, QStringLiteral("cancelled"));
    // Cancelled orders don't count in the total. With o-1 and o-2 cancelled, only the 100.00 of
    // o-0 remains, in cents.
    EXPECT_EQ(page.rows()->groupAt(0)->total, MoneyCents(10000));
    EXPECT_EQ(count(QStringLiteral("cancelled")), 2);
}

TEST_P(OrdersPageTest, AFurtherPageAddsRowsAndKeepsTheCurrentCard) {
    seedOrders(30);
    OrdersPage& page = open();
    // A page holds 25 orders, so 5 of the 30 are left for the next load.
    ASSERT_EQ(listedIds().size(), 25u);
    const int row = page.rows()->rowOf(QStringLiteral("o-0010"));
    page.list()->setCurrentIndex(page.rows()->index(row));
    int resets = 0;
    const QMetaObject::Connection resetting = QObject::connect(page.rows(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    // Called on the controller directly, so no scrolling disturbs the current card.
    runTask(controller()->loadNextPage());
    settle();
    QObject::disconnect(resetting);
    EXPECT_EQ(listedIds().size(), 30u);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(page.list()->currentIndex().row(), row);
    EXPECT_EQ(page.rows()->orderAt(row)->id, QStringLiteral("o-0010"));
    // The new cards join the group already on screen, whose header now counts 30 instead of
    // opening a second group for the same day.
    EXPECT_EQ(page.rows()->groupAt(row)->count(), 30);

    // The further-page flag alone redraws the spinner row under the last card, nothing else.
    std::set<int> changed;
    const QMetaObject::Connection watching = QObject::connect(
        page.rows(), &QAbstractItemModel::dataChanged, [&changed](const QModelIndex& top, const QModelIndex& bottom) {
            for (int r = top.row(); r <= bottom.row(); ++r) changed.insert(r);
        });
    // Only the flag is set and no load runs, so a changed row can come from nothing but the flag.
    container().read(ordersLoadingMoreProvider.notifier)->setState(true);
    settle();
    QObject::disconnect(watching);
    EXPECT_EQ(changed, std::set<int>{page.rows()->rowCount() - 1});
    EXPECT_TRUE(page.rows()->isLoadingMore());
    container().read(ordersLoadingMoreProvider.notifier)->setState(false);
}

TEST_P(OrdersPageTest, NearingTheEndLoadsTheNextPageAndADownwardDragRefreshes) {
    seedOrders(60);
    // A low window, so that 25 cards overflow it and the scroll bar has a range to work with.
    OrdersPage& page = open(std::nullopt, {1024, 600});
    ASSERT_EQ(listedIds().size(), 25u);
    // Forgets the fetches made while opening, so what is recorded next comes from the scrolling.
    gate_->clear();
    QScrollBar* bar = page.list()->verticalScrollBar();
    // Stops 40 px short of the margin, where nothing may load. The next step lands exactly on the
    // margin and must load once, from offset 25. The list then holds 50 of the 60 orders.
    bar->setValue(bar->maximum() - orders_page::kNextPageMarginPx - 40);
    settle();
    EXPECT_TRUE(gate_->fetches().empty());
    bar->setValue(bar->maximum() - orders_page::kNextPageMarginPx);
    settle();
    ASSERT_EQ(gate_->offsets(), std::vector<int>{25});
    EXPECT_EQ(listedIds().size(), 50u);

    // A drag of 80 px down from the top reads the list again, as long as it is now.
    bar->setValue(0);
    settle();
    gate_->clear();
    QWidget* viewport = page.list()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(200, 20));
    // A move has no button that caused it, but it must report the left one as held to count as a
    // drag. From y 20 to y 110 it covers 90 px, past the 80 needed.
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 110), viewport->mapToGlobal(QPointF(200, 110)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(200, 110));
    settle();
    ASSERT_FALSE(gate_->fetches().empty());
    // Only the first offset is checked, so the reading may take one fetch or several. The 50 cards
    // below show that the refresh doesn't fall back to a first page of 25.
    EXPECT_EQ(gate_->offsets().front(), 0);
    EXPECT_EQ(listedIds().size(), 50u);
    // A drag is no tap: no card was opened or selected.
    EXPECT_FALSE(page.selection().isSelectionMode);
}

// The backend is the test parameter, and listBackendName puts it into the test's name, so a
// failure tells which of the two it belongs to.
INSTANTIATE_TEST_SUITE_P(Backends, OrdersPageTest, ::testing::Values(ListBackend::legacy, ListBackend::core), listBackendName);

}  // namespace
}  // namespace korvala::testing
