/*
 * Drives a CustomersPage over a real repository and checks both the widgets and the provider state
 * behind them. The fixture builds the page with callbacks that record, so a navigation or a notice
 * ends up in a string list. Tests change something through a widget or a provider notifier, run
 * the event loop, and only then read the widgets. Provider state lives in the container and not in
 * the page, so it outlasts one page and is seen by the next page opened on the same container.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "customers_fixture.h"
#include "presentation/pages/customers_page.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_filter_bar.h"
#include "presentation/widgets/pos_page_layout.h"
#include "providers/installment_providers.h"
#include "support/missing_glyphs.h"
#include "support/test_paths.h"
#include "support/typed_text.h"

namespace korvala::testing {
namespace {

using DueCounts = std::map<QString, std::int64_t>;

// The customers tab shown offscreen over a real file; pushes and notices are recorded.
class CustomersPageTest : public CustomersTest {
protected:
    // The callbacks capture the fixture, so the page must not outlive it; tests keep the page in a
    // local. The size is set before show(), so the first layout already has the requested width,
    // and the window is made active so that its widgets can take keyboard focus.
    std::unique_ptr<CustomersPage> open(QSize size = {1024, 600}) {
        CustomersPage::Options options;
        options.push = [this](const QString& location) { pushed_ << location; };
        options.notify = [this](AppNotice notice) { notices_ << notice.text; };
        auto page = std::make_unique<CustomersPage>(container(), std::move(options));
        page->resize(size);
        page->show();
        QApplication::setActiveWindow(page.get());
        settle();
        return page;
    }
    // Replaces the container with one that keeps the signed-in overrides and adds the given ones.
    // Call it before open(): a page built earlier still refers to the previous container.
    void reopenWith(std::vector<ProviderOverride> extra) {
        std::vector<ProviderOverride> overrides = signedIn();
        for (ProviderOverride& item : extra) overrides.push_back(std::move(item));
        container_ = makeContainer(std::move(overrides));
    }
    // Several passes, because handling one event may post another. It does not wait for a running
    // timer to expire.
    static void settle() {
        for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
    }
    // Reads the query from the provider, which may differ from the field's text while a keystroke
    // is pending.
    QString searchText() { return container().read(customerSearchQueryProvider.notifier)->state(); }

    // Both lists collect over the whole test, across several pages or sheets, so comparing the
    // full list also proves that nothing extra was recorded.
    QStringList pushed_;
    QStringList notices_;
};

TEST_P(CustomersPageTest, KeysWithinTheDelayWriteTheTrimmedTextOnce) {
    const auto page = open();
    QStringList writes;
    // The last argument must keep the listener silent at registration: writes has to stay empty
    // until the timer fires.
    const ListenerSubscription watching = container().read(customerSearchQueryProvider.notifier)->addListener(
        [&writes](const QString& text) { writes << text; }, false);
    page->layoutFrame()->setSearchOpen(true);
    QLineEdit* field = page->layoutFrame()->searchField();
    // Two bursts within one delay make the field " ayş ". The provider must get a single write,
    // "ayş", and not one write per burst.
    typeText(field, QStringLiteral(" ay"));
    typeText(field, QStringLiteral("ş "));
    EXPECT_TRUE(page->searchTimer().isActive());
    EXPECT_TRUE(writes.isEmpty());
    // A restart with interval 0 ends the delay on a coming pass of the event loop, so the test
    // does not wait in real time. The loop below is bounded, so a write that never comes fails the
    // comparison and does not hang.
    page->searchTimer().setInterval(0);
    page->searchTimer().start();
    for (int round = 0; round < 50 && writes.isEmpty(); ++round) QCoreApplication::processEvents();
    EXPECT_EQ(writes, QStringList{"ayş"});
    // Only the written query is trimmed; the field keeps its blanks, so the user's typing is not
    // changed under the cursor.
    EXPECT_EQ(field->text(), QStringLiteral(" ayş "));

    // Closing with a keystroke pending: empty at once, the pending text never applied.
    typeText(field, QStringLiteral("e"));
    // click() runs its handlers before it returns. The checks follow without settle(), so the
    // stopped timer and the empty query must come from the click itself.
    page->layoutFrame()->searchToggle()->click();
    EXPECT_FALSE(page->searchTimer().isActive());
    EXPECT_EQ(searchText(), QString());
    EXPECT_TRUE(field->text().isEmpty());
}

TEST_P(CustomersPageTest, ChipsRemoveOneSettingAndTemizleBoth) {
    repository()->create(customer(QStringLiteral("c1"), QStringLiteral("ALİ")));
    const auto page = open();
    EXPECT_FALSE(page->activeFilters()->isVisible());
    EXPECT_FALSE(page->filterBadge()->isVisible());
    EXPECT_EQ(page->filterButton()->toolTip(), QStringLiteral("Filtre ve sıralama"));
    const auto filter = container().read(customerBalanceFilterProvider.notifier);
    const auto order = container().read(customerSortOptionProvider.notifier);
    filter->setState(CustomerBalanceFilter::debt);
    order->setState(CustomerSortOption::highestDebt);
    settle();
    EXPECT_TRUE(page->activeFilters()->isVisible());
    // The badge counts settings that differ from their defaults: the debt filter and the
    // highest-debt order make 2.
    EXPECT_EQ(page->filterBadge()->text(), QStringLiteral("2"));
    EXPECT_EQ(page->filterButton()->toolTip(), QStringLiteral("2 filtre / sıralama aktif"));
    ASSERT_EQ(page->activeFilters()->removeButtons().size(), 2u);
    // The first chip belongs to the balance filter. Removing it must put only that filter back to
    // all and leave the order alone.
    page->activeFilters()->removeButtons().front()->click();
    settle();
    EXPECT_EQ(filter->state(), CustomerBalanceFilter::all);
    EXPECT_EQ(order->state(), CustomerSortOption::highestDebt);
    // Moves the filter off its default again, so that the clear-all click has two settings to
    // reset.
    filter->setState(CustomerBalanceFilter::clear);
    settle();
    page->activeFilters()->clearAllButton()->click();
    settle();
    EXPECT_EQ(filter->state(), CustomerBalanceFilter::all);
    EXPECT_EQ(order->state(), CustomerSortOption::nameAsc);
    EXPECT_FALSE(page->activeFilters()->isVisible());
    EXPECT_EQ(page->list()->model()->rowCount(), 1);
}

TEST_P(CustomersPageTest, TheEmptyStateOffersToClearOnlyWhatNarrows) {
    repository()->create(customer(QStringLiteral("c1"), QStringLiteral("ALİ")));
    const auto page = open();
    // The only customer has no debt, so this filter leaves no row and the stacked area switches to
    // its empty panel.
    container().read(customerBalanceFilterProvider.notifier)->setState(CustomerBalanceFilter::debt);
    settle();
    // The panel is recognised as the clear button's parent. click() works on a hidden button too,
    // so the panel and the button's visibility are checked before it.
    ASSERT_EQ(page->listArea()->currentWidget(), page->clearFiltersButton()->parentWidget());
    EXPECT_TRUE(page->clearFiltersButton()->isVisible());
    page->clearFiltersButton()->click();
    settle();
    EXPECT_EQ(page->listArea()->currentWidget(), page->list());
    EXPECT_EQ(container().read(customerBalanceFilterProvider.notifier)->state(), CustomerBalanceFilter::all);
}

// What the tab shows, full and empty, draws every sign it uses: the empty list's picture is drawn,
// not two dots of the text font.
TEST_P(CustomersPageTest, EverySignOfTheTabIsDrawn) {
    repository()->create(customer(QStringLiteral("c1"), QStringLiteral("ALİ")));
    for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
        SCOPED_TRACE(size.width());
        // Both sizes share one container, and the first round leaves it on debt. Without this
        // reset the second page would open empty and its full list would go unchecked.
        container().read(customerBalanceFilterProvider.notifier)->setState(CustomerBalanceFilter::all);
        const auto page = open(size);
        EXPECT_EQ(signsWithoutPictures(*page), QStringList());
        container().read(customerBalanceFilterProvider.notifier)->setState(CustomerBalanceFilter::debt);
        settle();
        ASSERT_EQ(page->listArea()->currentWidget(), page->clearFiltersButton()->parentWidget());
        EXPECT_EQ(signsWithoutPictures(*page), QStringList());
        auto* icon = page->findChild<QLabel*>(QStringLiteral("customersEmptyIcon"));
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(icon->pixmap().isNull());
        const QString folder = buildPath(QStringLiteral("screens/customers"));
        // Saving a picture does not create folders; mkpath() does, and it also succeeds when the
        // folder exists.
        QDir().mkpath(folder);
        EXPECT_TRUE(page->grab().save(folder + QStringLiteral("/empty_%1x%2.png").arg(size.width()).arg(size.height())));
    }
}

TEST_P(CustomersPageTest, TheSummaryChipsFollowTheWidth) {
    const auto page = open();
    struct Case {
        int width;
        bool escrowShown;
        bool escrowOnOwnRow;
    };
    // 519 and 520 are the two sides of the breakpoint. With no escrow the third chip is hidden at
    // 519 and stands in the same row as the first from 520 on.
    for (const Case& c : {Case{519, false, true}, Case{520, true, false}, Case{720, true, false}}) {
        SCOPED_TRACE(c.width);
        page->resize(c.width, 700);
        settle();
        const QList<QWidget*> chips = page->summaryBar()->findChildren<QWidget*>(QStringLiteral("customersSummaryChip"));
        // findChildren() returns hidden chips too, so the count stays 3 at 519 and index 2 can be
        // used below.
        ASSERT_EQ(chips.size(), 3);
        EXPECT_EQ(chips[2]->isVisible(), c.escrowShown);
        if (c.escrowShown) {
            EXPECT_EQ(chips[2]->y() > chips[0]->y(), c.escrowOnOwnRow);
        }
        EXPECT_LE(page->summaryBar()->width(), c.width >= 720 ? 780 : c.width);
    }
    // A customer with escrow brings the chip back on a narrow screen.
    repository()->create(customer(QStringLiteral("c1"), QStringLiteral("EMANETÇİ")));
    escrowLot(QStringLiteral("l1"), QStringLiteral("c1"), 40.0);
    // Drops the summary computed while there was no escrow, so the next read includes the new lot
    // of 40.
    container().invalidate(customerBalanceSummaryProvider);
    page->resize(519, 700);
    settle();
    const QList<QWidget*> chips = page->summaryBar()->findChildren<QWidget*>(QStringLiteral("customersSummaryChip"));
    EXPECT_TRUE(chips[2]->isVisible());
    EXPECT_GT(chips[2]->y(), chips[0]->y());
}

TEST_P(CustomersPageTest, TheBannerIsRedForOverdueAndAmberForToday) {
    struct Case {
        DueCounts counts;
        bool isShown;
        QString tone;
    };
    // Overdue outranks today: one overdue beside two due today gives danger. Upcoming installments
    // alone show no banner, so the last case's tone is not compared.
    for (const Case& c : {Case{{{"overdue", 1}, {"today", 2}}, true, "danger"}, Case{{{"today", 3}}, true, "warning"},
                          Case{{{"upcoming", 4}}, false, ""}}) {
        // Each round gets its own container. The page is local to the round, so it is gone before
        // the next round replaces the container.
        reopenWith({dueInstallmentsSummaryProvider.overrideWithValue(std::make_shared<DueCounts>(c.counts))});
        const auto page = open();
        EXPECT_EQ(page->dueBanner()->isVisible(), c.isShown);
        if (c.isShown) {
            EXPECT_EQ(page->dueBanner()->property("tone").toString(), c.tone);
        }
    }
}

TEST_P(CustomersPageTest, ASheetRowWithoutACustomerGivesItsNotice) {
    CustomerInstallmentEntity orphan;
    orphan.installmentNo = 1;
    orphan.dueDate = QStringLiteral("2020-01-01");
    orphan.amount = 100.0;
    CustomerInstallmentEntity owned = orphan;
    owned.installmentNo = 2;
    owned.customerId = QStringLiteral("c7");
    // The two overrides belong together: the counts make the banner appear, and the list fills the
    // sheet it opens, in the order orphan, owned.
    reopenWith({dueInstallmentsSummaryProvider.overrideWithValue(std::make_shared<DueCounts>(DueCounts{{"overdue", 2}})),
                upcomingInstallmentsProvider.overrideWithValue(
                    std::make_shared<std::vector<CustomerInstallmentEntity>>(std::vector{orphan, owned}))});
    const auto page = open();
    page->dueBanner()->click();
    settle();
    auto* sheet = qobject_cast<DueInstallmentsSheet*>(page->dueSheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isModal());
    ASSERT_EQ(sheet->rowButtons().size(), 2u);
    sheet->rowButtons()[0]->click();
    settle();
    EXPECT_EQ(notices_, QStringList{"Bu taksite bağlı müşteri kaydı bulunamadı."});
    EXPECT_TRUE(pushed_.isEmpty());

    page->dueBanner()->click();
    settle();
    // The sheet is asked for again, since the earlier pointer belongs to the first opening. Row 1
    // has customer c7 and therefore navigates.
    qobject_cast<DueInstallmentsSheet*>(page->dueSheet())->rowButtons()[1]->click();
    settle();
    EXPECT_EQ(pushed_, QStringList{"/customers/detail/c7"});
}

TEST_P(CustomersPageTest, ArrowKeysAndEnterOpenACardAndTheNextPageComesNearTheEnd) {
    const auto repository = this->repository();
    // One transaction spares a commit for each of the 120 inserts. The zero-padded names sort as
    // text in number order, so row 1 is c001.
    inOneTransaction([&] {
        for (int i = 0; i < 120; ++i) {
            repository->create(customer(QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0')),
                                        QStringLiteral("Müşteri %1").arg(i, 3, 10, QLatin1Char('0'))));
        }
    });
    const auto page = open({600, 700});
    ASSERT_EQ(page->list()->model()->rowCount(), 50);
    page->list()->setFocus();
    page->list()->setCurrentIndex(page->list()->model()->index(0, 0));
    QTest::keyClick(page->list(), Qt::Key_Down);
    QTest::keyClick(page->list(), Qt::Key_Return);
    EXPECT_EQ(pushed_, QStringList{"/customers/detail/c001"});

    QScrollBar* bar = page->list()->verticalScrollBar();
    // The next page is requested near the end of the scroll range: 401 from the maximum loads
    // nothing, 399 does.
    bar->setValue(bar->maximum() - 401);
    settle();
    EXPECT_EQ(page->list()->model()->rowCount(), 50);
    bar->setValue(bar->maximum() - 399);
    // customerAt() gives null for a row that has not arrived, so row 50 marks the second page's
    // arrival and row 99 its completeness.
    for (int round = 0; round < 50 && page->cards()->customerAt(50) == nullptr; ++round) QCoreApplication::processEvents();
    EXPECT_EQ(page->cards()->customerAt(99) != nullptr, true);
}

// Runs each parameterised test once per backend, so an expectation here has to hold for legacy and
// core alike.
INSTANTIATE_TEST_SUITE_P(Backends, CustomersPageTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
