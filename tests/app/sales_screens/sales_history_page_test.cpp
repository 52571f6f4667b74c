/*
 * Follows the sales history from the texts of a row up to the painted list. The main fixture puts
 * a counting repository under the provider, seeds rows by SQL and opens pages on a shared
 * container, so a test can compare what the user does with the queries that follow. Filters live
 * in the controller and outlast a page, and rows changed by SQL show after a refresh. settlePage()
 * runs posted work but does not wait for the search delay, so tests poll for that. The list view
 * is also driven alone on a string model, with its repaints logged.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QToolButton>

#include "app/domain/services/legacy_service_fixture.h"
#include "app/sales_flow/sales_flow_fixture.h"
#include "infrastructure/repositories/sqlite_sale_repository.h"
#include "presentation/controllers/sales_history_controller.h"
#include "presentation/controllers/sales_history_view.h"
#include "presentation/pages/sales_history_page.h"
#include "providers/sale_repository_providers.h"
#include "providers/sales_providers.h"
#include "screen_picture.h"
#include "support/missing_glyphs.h"

namespace korvala::testing {
namespace {

TEST(SalesHistoryViewTest, PillsStatusesNamesAndTimes) {
    using G = HistoryMethodGroup;
    // Stored names in different spellings and cases share one label. Havale has a label of its own
    // but sits in the card group, and an unknown name is shown as stored, under other.
    const std::vector<std::tuple<const char*, const char*, G>> methods = {
        {"cash", "Nakit", G::cash},        {"Nakit", "Nakit", G::cash},        {"KART", "Kart", G::card},
        {"credit_card", "Kart", G::card},  {"bank_transfer", "Havale", G::card}, {"debt", "Vadeli", G::onAccount},
        {"on_account", "Vadeli", G::onAccount}, {"MIXED", "Karma", G::mixed},  {"voucher", "voucher", G::other},
    };
    for (const auto& [method, label, group] : methods) {
        EXPECT_EQ(historyMethodPill(QString::fromUtf8(method)), (HistoryMethodPill{QString::fromUtf8(label), group}))
            << method;
    }
    SaleEntity sale;
    const auto statusOf = [&](const char* status, const char* method) {
        sale.status = QString::fromLatin1(status);
        sale.paymentMethod = QString::fromLatin1(method);
        return historyRowStatus(sale);
    };
    // A cancelled sale reads as cancelled even when it was on account, so the status goes before
    // the payment method.
    EXPECT_EQ(statusOf("cancelled", "debt"), HistoryRowStatus::cancelled);
    EXPECT_EQ(statusOf("Cancelled", "cash"), HistoryRowStatus::normal);  // exact case
    EXPECT_EQ(statusOf("refunded", "debt"), HistoryRowStatus::refunded);
    EXPECT_EQ(statusOf("refund", "cash"), HistoryRowStatus::refunded);
    EXPECT_EQ(statusOf("completed", "vadeli"), HistoryRowStatus::onAccount);
    EXPECT_EQ(statusOf("completed", "karma"), HistoryRowStatus::normal);

    // Goods that went back: the state the sale's page shows, and what was paid back.
    struct RefundCase {
        const char* status;
        const char* state;
        double refunded;
        std::optional<QString> tag;
        std::optional<QString> text;
        HistoryRowStatus row;
    };
    // The tag appears when the refund state tells more than the status: a completed sale with
    // goods returned gets one, while a sale already marked refunded does not, though its amount is
    // still shown. Cancelling hides both tag and amount, even with 5 paid back.
    for (const RefundCase& c : std::vector<RefundCase>{
             {"completed", "partially_refunded", 45.5, QStringLiteral("Kısmi İade"), QStringLiteral("İade Edilen: ₺45,50"),
              HistoryRowStatus::refunded},
             {"completed", "refunded", 1234.0, QStringLiteral("İade Edildi"), QStringLiteral("İade Edilen: ₺1.234,00"),
              HistoryRowStatus::refunded},
             {"completed", "completed", 0.0, std::nullopt, std::nullopt, HistoryRowStatus::normal},
             {"refunded", "refunded", 10.0, std::nullopt, QStringLiteral("İade Edilen: ₺10,00"), HistoryRowStatus::refunded},
             {"cancelled", "partially_refunded", 5.0, std::nullopt, std::nullopt, HistoryRowStatus::cancelled},
         }) {
        SCOPED_TRACE(c.state);
        sale.status = QString::fromLatin1(c.status);
        sale.paymentMethod = QStringLiteral("cash");
        sale.refundState = QString::fromLatin1(c.state);
        sale.refundedAmount = c.refunded;
        EXPECT_EQ(historyRefundTag(sale), c.tag);
        EXPECT_EQ(historyRefundText(sale), c.text);
        EXPECT_EQ(historyRowStatus(sale), c.row);
    }
    sale = SaleEntity{};

    const std::map<QString, QString> lookup = {{QStringLiteral("C1"), QStringLiteral("ŞULE ÇELİK")}};
    // No customer id, a known id and an id missing from the lookup give three different texts, so
    // an unresolved id is not shown as a sale without a customer.
    EXPECT_EQ(historyCustomerText(sale, lookup), QStringLiteral("Genel Müşteri"));
    sale.customerId = QStringLiteral("C1");
    EXPECT_EQ(historyCustomerText(sale, lookup), QStringLiteral("ŞULE ÇELİK"));
    sale.customerId = QStringLiteral("C-GONE");
    EXPECT_EQ(historyCustomerText(sale, lookup), QStringLiteral("Bilinmeyen Müşteri"));

    // Istanbul is UTC+3 all year.
    sale.createdAt = Timestamp::fromUtc(2026, 1, 1, 20, 30, 0);
    EXPECT_EQ(historyTimeText(sale), QStringLiteral("01.01.2026 23:30"));
    // An hour later on the same UTC day is past midnight in the shop: 21:30 plus 3 hours is 00:30
    // on the second.
    sale.createdAt = Timestamp::fromUtc(2026, 1, 1, 21, 30, 0);
    EXPECT_EQ(historyTimeText(sale), QStringLiteral("02.01.2026 00:30"));
}

// Counts the history's queries on the real repository.
class CountingSaleRepository final : public ForwardingSaleRepository {
public:
    using ForwardingSaleRepository::ForwardingSaleRepository;
    // The filter is copied before the call is passed on, so queries holds the requests in the
    // order they were made, with the newest at the back.
    std::vector<SaleEntity> findFiltered(const SaleListFilter& filter) override {
        queries.push_back(filter);
        return ForwardingSaleRepository::findFiltered(filter);
    }
    std::vector<SaleListFilter> queries;
};

class SalesHistoryPageTest : public SalesFlowTest {
protected:
    void SetUp() override {
        SalesFlowTest::SetUp();
        addCustomer(QStringLiteral("C1"), QStringLiteral("Şule Çelik"));
        real_ = std::make_unique<SqliteSaleRepository>(gateway());
        repository_ = std::make_shared<CountingSaleRepository>(*real_);
        extraOverrides_.push_back(saleRepositoryProvider.overrideWithValue(repository_));
    }
    // Values follow from the index, so a test can work out a row: 42 becomes sale-000042 of C1 (42
    // % 3 = 0), paid in cash (42 % 6 = 0), cancelled (42 % 7 = 0), dated 15 March (1 + 42 % 28)
    // with a total of 420. The day stays between 1 and 28, so the date is valid however many sales
    // are added.
    void addSales(int count) {
        const char* methods[] = {"cash", "card", "debt", "karma", "MIXED", "voucher"};
        for (int index = 1; index <= count; ++index) {
            const QString id = QStringLiteral("sale-%1").arg(index, 6, 10, QLatin1Char('0'));
            const QString customer = index % 3 == 0 ? QStringLiteral("C1") : QString();
            db().execute(QStringLiteral("INSERT INTO sales (id, customer_id, total_amount, paid_amount, payment_method, "
                                        "status, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                         {id, customer.isEmpty() ? SqliteValue() : SqliteValue(customer), 10.0 * index, 10.0 * index,
                          QString::fromLatin1(methods[index % 6]),
                          index % 7 == 0 ? QStringLiteral("cancelled") : QStringLiteral("completed"),
                          QStringLiteral("2026-03-%1T12:00:00.000").arg(1 + index % 28, 2, 10, QLatin1Char('0')),
                          QStringLiteral("2026-03-01T12:00:00.000")});
        }
    }
    // The page is shown before a test looks at it, because isVisible() is false for the children
    // of a window that is not shown.
    std::unique_ptr<SalesHistoryPage> openPage(QSize size = {900, 700}) {
        auto page = std::make_unique<SalesHistoryPage>(container());
        page->resize(size);
        page->show();
        settlePage();
        return page;
    }
    // Handling one event can post others, so the queue is run three times. This returns without
    // waiting for timers that are not yet due, such as the search delay.
    static void settlePage() {
        for (int spin = 0; spin < 3; ++spin) QCoreApplication::processEvents();
    }
    static QString messageOf(SalesHistoryPage& page) {
        auto* label = page.findChild<QLabel*>(QStringLiteral("listMessage"));
        return label && label->isVisible() ? label->text() : QString();
    }
    static QStringList checkedChips(SalesHistoryPage& page) {
        QStringList checked;
        for (const char* label : {"Tümü", "Nakit", "Kart", "Vadeli", "Karma", "İptal"}) {
            if (page.chip(QString::fromUtf8(label))->isChecked()) checked.append(QString::fromUtf8(label));
        }
        return checked;
    }
    std::size_t queryCount() const { return repository_->queries.size(); }
    // Needs at least one query made before. The reference holds only until the next query, when
    // the vector may move its elements.
    const SaleListFilter& lastQuery() const { return repository_->queries.back(); }

    std::unique_ptr<SqliteSaleRepository> real_;
    std::shared_ptr<CountingSaleRepository> repository_;
};

TEST_F(SalesHistoryPageTest, TheSearchWaitsForTypingToSettle) {
    addSales(60);
    auto page = openPage();
    const std::size_t before = queryCount();
    QTest::keyClicks(page->searchField(), QStringLiteral("12"));
    settlePage();
    EXPECT_EQ(queryCount(), before);
    // The long limit is for slow machines; the wait ends as soon as a query is made. The two typed
    // keys lead to one query that carries both.
    EXPECT_TRUE(QTest::qWaitFor([&] { return queryCount() > before; }, 60'000));
    ASSERT_EQ(queryCount(), before + 1);
    EXPECT_EQ(lastQuery().search, QStringLiteral("12"));

    // Cleared within the delay: only the clearing reaches the list.
    QTest::keyClicks(page->searchField(), QStringLiteral("4"));
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("clearSearch")), Qt::LeftButton);
    // Checked without a wait: clearing asks at once, and it removes the search as nullopt, not as
    // an empty text.
    ASSERT_EQ(queryCount(), before + 2);
    EXPECT_EQ(lastQuery().search, std::nullopt);
    // Waits past the delay, so a timer still running from the typed 4 would have made its query by
    // now.
    QTest::qWait(SalesHistoryPage::searchDelayMs + 100);
    EXPECT_EQ(queryCount(), before + 2);
    EXPECT_TRUE(page->searchField()->text().isEmpty());
}

TEST_F(SalesHistoryPageTest, ChipsReplaceEachOtherAndKeepTheSearch) {
    addSales(60);
    auto page = openPage();
    saveScreenPicture(*page, QStringLiteral("sales_history"));
    EXPECT_EQ(checkedChips(*page), QStringList{QStringLiteral("Tümü")});
    QTest::mouseClick(page->chip(QStringLiteral("Nakit")), Qt::LeftButton);
    EXPECT_EQ(lastQuery().paymentMethod, QStringLiteral("cash"));
    // İptal filters by status and not by payment method, so switching to it must also drop the
    // cash filter set by the chip before.
    QTest::mouseClick(page->chip(QStringLiteral("İptal")), Qt::LeftButton);
    EXPECT_EQ(checkedChips(*page), QStringList{QStringLiteral("İptal")});
    EXPECT_EQ(lastQuery().paymentMethod, std::nullopt);
    EXPECT_EQ(lastQuery().status, QStringLiteral("cancelled"));
    settlePage();
    saveScreenPicture(*page, QStringLiteral("sales_history_cancelled"));

    QTest::keyClicks(page->searchField(), QStringLiteral("sale"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return lastQuery().search == QStringLiteral("sale"); }, 60'000));
    // Tümü removes the status filter but leaves the typed search, both in the field and in the
    // query.
    QTest::mouseClick(page->chip(QStringLiteral("Tümü")), Qt::LeftButton);
    EXPECT_EQ(checkedChips(*page), QStringList{QStringLiteral("Tümü")});
    EXPECT_EQ(page->searchField()->text(), QStringLiteral("sale"));
    EXPECT_EQ(lastQuery().search, QStringLiteral("sale"));
    EXPECT_EQ(lastQuery().status, std::nullopt);
}

// A completed sale's icon holds a drawing inside its outline: an empty outline is what a
// missing sign looks like on the shop's screen.
TEST_F(SalesHistoryPageTest, ARowsIconIsDrawnNotAnEmptyBox) {
    addSales(6);
    auto page = openPage();
    // Cancelled rows are passed over, as the check is for the icon of a sale that stands. addSales
    // cancels multiples of 7, so with six sales the first row already serves.
    int row = 0;
    while (row < page->model()->rowCount() && historyRowStatus(*page->model()->saleAt(row)) == HistoryRowStatus::cancelled) ++row;
    ASSERT_LT(row, page->model()->rowCount());
    // On the page as shown: the list itself is transparent between its cards.
    QWidget* viewport = page->listView()->viewport();
    // visualRect() is in viewport coordinates; mapping its corner to the page gives the place of
    // the row in the picture grabbed from the page.
    const QRect rect(viewport->mapTo(page.get(), page->listView()->visualRect(page->model()->index(row)).topLeft()),
                     page->listView()->visualRect(page->model()->index(row)).size());
    const QImage shown = page->grab().toImage();
    // Between the status bar and the texts only the icon's strokes are dark: their outline's box,
    // less its border, must still hold ink.
    const auto isInk = [&shown](int x, int y) { return QColor(shown.pixel(x, y)).lightness() < 170; };
    QRect strokes;
    // The scan is kept within the picture, since the row may reach past its edge. United with each
    // dark pixel, the empty rectangle grows into the box around the strokes.
    for (int y = std::max(rect.top(), 0); y <= std::min(rect.bottom(), shown.height() - 1); ++y) {
        for (int x = rect.left() + 12; x <= std::min(rect.left() + 64, shown.width() - 1); ++x) {
            if (isInk(x, y)) strokes |= QRect(x, y, 1, 1);
        }
    }
    ASSERT_GE(strokes.width(), 10) << "no icon drawn";
    // Cutting 3 pixels from each side removes the outline: a box of 24 by 24 leaves 18 by 18, in
    // which an empty frame has no ink.
    const QRect inside = strokes.adjusted(3, 3, -3, -3);
    int inked = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) inked += isInk(x, y) ? 1 : 0;
    }
    EXPECT_GT(inked, 6) << "nothing drawn inside the icon's outline";
    EXPECT_EQ(signsWithoutPictures(*page), QStringList());
    saveScreenPicture(*page, QStringLiteral("sales_history_icons"));
}

TEST_F(SalesHistoryPageTest, EmptyListsSayWhy) {
    {
        auto page = openPage();
        // With no filter set there is nothing to clear, so an empty history gets another text than
        // an empty search, and no button.
        EXPECT_EQ(messageOf(*page), QStringLiteral("Kayıtlı satış bulunamadı."));
        EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("clearFilters"))->isVisible());
    }
    addSales(5);
    // The controller outlives the first page, so it is made anew to read the five sales inserted
    // by SQL.
    container().invalidate(salesHistoryControllerProvider.notifier);
    auto page = openPage();
    QTest::keyClicks(page->searchField(), QStringLiteral("zzzz"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return lastQuery().search == QStringLiteral("zzzz"); }, 60'000));
    settlePage();
    EXPECT_EQ(messageOf(*page), QStringLiteral("Seçili filtrelere uygun satış bulunamadı."));
    saveScreenPicture(*page, QStringLiteral("sales_history_filtered_empty"));
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("clearFilters")), Qt::LeftButton);
    settlePage();
    EXPECT_TRUE(page->searchField()->text().isEmpty());
    EXPECT_EQ(checkedChips(*page), QStringList{QStringLiteral("Tümü")});
    EXPECT_EQ(page->model()->rowCount(), 5);
}

TEST_F(SalesHistoryPageTest, OneNextPagePerCrossingOfTheThreshold) {
    addSales(60);
    auto page = openPage();
    // Pages hold 25 sales, so 60 come as 25, 25 and 10.
    ASSERT_EQ(page->model()->rowCount(), 25);
    QScrollBar* bar = page->listView()->verticalScrollBar();
    const std::size_t before = queryCount();
    bar->setValue(bar->maximum() - SalesHistoryPage::nextPageDistance - 10);
    EXPECT_EQ(queryCount(), before);
    const int threshold = bar->maximum() - SalesHistoryPage::nextPageDistance;
    bar->setValue(threshold);
    // Reaching the threshold asks for the next page; moving 5 further while already past it must
    // not ask again.
    bar->setValue(threshold + 5);
    settlePage();
    ASSERT_EQ(queryCount(), before + 1);
    EXPECT_EQ(lastQuery().offset, 25);
    EXPECT_EQ(page->model()->rowCount(), 50);
    // The maximum has grown with the added rows, so it is read again. This brings the last ten
    // sales, and the list then counts as complete: the two moves that follow ask for nothing.
    bar->setValue(bar->maximum());
    settlePage();
    ASSERT_EQ(queryCount(), before + 2);
    EXPECT_EQ(lastQuery().offset, 50);
    EXPECT_EQ(page->model()->rowCount(), 60);
    bar->setValue(bar->maximum() - 1);
    bar->setValue(bar->maximum());
    settlePage();
    EXPECT_EQ(queryCount(), before + 2);  // no more pages
}

TEST_F(SalesHistoryPageTest, ASecondVisitShowsTheKeptSearchAndChip) {
    addSales(60);
    {
        auto page = openPage();
        QTest::mouseClick(page->chip(QStringLiteral("Kart")), Qt::LeftButton);
        QTest::keyClicks(page->searchField(), QStringLiteral("42"));
        // The search must have reached the list before the page closes, since what the next page
        // shows comes from the controller they share.
        EXPECT_TRUE(QTest::qWaitFor([&] { return lastQuery().search == QStringLiteral("42"); }, 60'000));
    }
    auto page = openPage();
    EXPECT_EQ(page->searchField()->text(), QStringLiteral("42"));
    EXPECT_EQ(checkedChips(*page), QStringList{QStringLiteral("Kart")});
    EXPECT_TRUE(page->findChild<QToolButton*>(QStringLiteral("clearSearch"))->isVisible());
}

// The rows are drawn from what their sales say now: rows drawn once, then cancelled or given
// another total and customer, are drawn as a page opened afresh draws them, at every window size.
TEST_F(SalesHistoryPageTest, RowsRepaintWhatTheirSalesNowSayAtEverySize) {
    addSales(60);
    addCustomer(QStringLiteral("C2"), QStringLiteral("Kâğıtçılık ve Kırtasiye Ürünleri Sanayi Ticaret Limited Şirketi"));
    // Puts the long name on sales dated the 28th and the 27th, the two latest days addSales gives
    // (1 + 55 % 28 and 1 + 26 % 28).
    db().execute(QStringLiteral("UPDATE sales SET customer_id = 'C2' WHERE id IN ('sale-000055', 'sale-000026')"));
    auto page = openPage();
    const std::vector<QSize> sizes = {{390, 844}, {900, 700}, {1280, 800}, {1280, 720}, {1024, 600}};
    for (const QSize& size : sizes) {
        page->resize(size);
        settlePage();
        saveScreenPicture(*page, QStringLiteral("sales_history_%1x%2").arg(size.width()).arg(size.height()));
    }
    // One row cancelled, the next one only given another total and customer.
    db().execute(QStringLiteral("UPDATE sales SET status = 'cancelled' WHERE id = ?"), {page->model()->saleAt(1)->id});
    db().execute(QStringLiteral("UPDATE sales SET total_amount = 1234567.5, customer_id = 'C1' WHERE id = ?"),
                 {page->model()->saleAt(2)->id});
    container().read(salesHistoryControllerProvider.notifier)->refresh();
    // At the size last drawn first, where the rows' drawings could be kept; then narrower, where
    // the rows must shrink with the list.
    for (const QSize& size : {sizes[2], sizes[0], sizes[1]}) {
        SCOPED_TRACE(size.width());
        page->resize(size);
        settlePage();
        // Opened on the same container, so both pages show the same sales and a difference in the
        // pictures comes from how the older page draws them.
        auto fresh = openPage(size);
        // Without this check, two pages that both missed the change would count as equal.
        ASSERT_EQ(historyRowStatus(*page->model()->saleAt(1)), HistoryRowStatus::cancelled);
        // The first rows, the changed one among them; the chips above may wrap differently.
        const auto rows = [](SalesHistoryPage& shown) {
            QWidget* viewport = shown.listView()->viewport();
            return viewport->grab(QRect(0, 0, viewport->width(), 300)).toImage();
        };
        EXPECT_EQ(rows(*page), rows(*fresh));
    }
    saveScreenPicture(*page, QStringLiteral("sales_history_changed_row"));
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

// Stored local text and stored UTC text both read as the shop's local time around midnight.
TEST_F(SalesHistoryPageTest, TimesAroundMidnightAreLocal) {
    // The text without a Z is taken as local time and stays 23:30; the one with a Z is UTC, so
    // 21:30 becomes 00:30 of the next day.
    db().execute(QStringLiteral("INSERT INTO sales (id, total_amount, paid_amount, payment_method, status, created_at, "
                                "updated_at) VALUES ('sale-late', 5, 5, 'cash', 'completed', '2026-01-01T23:30:00.000', "
                                "'2026-01-01T23:30:00.000'), ('sale-utc', 5, 5, 'cash', 'completed', "
                                "'2026-01-01T21:30:00.000Z', '2026-01-01T21:30:00.000Z')"));
    auto page = openPage();
    QStringList times;
    for (int row = 0; row < page->model()->rowCount(); ++row) times.append(historyTimeText(*page->model()->saleAt(row)));
    times.sort();
    EXPECT_EQ(times, (QStringList{QStringLiteral("01.01.2026 23:30"), QStringLiteral("02.01.2026 00:30")}));
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

// Does not build on SalesHistoryPageTest, whose override ties the history to a
// SqliteSaleRepository; here the provider must come up with the repository for the core engine.
class CoreSalesHistoryPageTest : public SalesFlowTest {};

TEST_F(CoreSalesHistoryPageTest, TimesAroundMidnightAreLocalOnTheCoreFileToo) {
    useCoreEngine();
    // 20:30 and 21:30 UTC on the first of January: 23:30 and 00:30 in the shop.
    for (const auto& [id, millis] : {std::pair{"core-late", std::int64_t{1767299400000}},
                                     std::pair{"core-after", std::int64_t{1767303000000}}}) {
        coreDb().execute(QStringLiteral("INSERT INTO sales (id, receipt_no, subtotal_cents, total_cents, paid_cents, "
                                        "status, created_at) VALUES (?, ?, 500, 500, 500, 'COMPLETED', ?)"),
                         {QString::fromLatin1(id), QString::fromLatin1(id), millis});
    }
    auto page = std::make_unique<SalesHistoryPage>(container());
    page->resize(900, 700);
    page->show();
    for (int spin = 0; spin < 3; ++spin) QCoreApplication::processEvents();
    QStringList times;
    for (int row = 0; row < page->model()->rowCount(); ++row) times.append(historyTimeText(*page->model()->saleAt(row)));
    times.sort();
    EXPECT_EQ(times, (QStringList{QStringLiteral("01.01.2026 23:30"), QStringLiteral("02.01.2026 00:30")}));
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

TEST_F(SalesHistoryPageTest, PullingDownFromTheTopRefreshes) {
    addSales(30);
    auto page = openPage();
    QWidget* viewport = page->listView()->viewport();
    const std::size_t before = queryCount();
    // Drags of 20 and 140 pixels lie on either side of the distance that counts as a pull. The
    // query is made during the release, so its count is read without settling.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(200, 20));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(200, 40));  // too short
    EXPECT_EQ(queryCount(), before);
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(200, 20));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(200, 160));
    ASSERT_EQ(queryCount(), before + 1);
    EXPECT_EQ(lastQuery().offset, 0);
}

// A next page only adds rows, so the view keeps the ones it has laid out; a refresh repaints the
// rows whose drawing changed and no others.
TEST_F(SalesHistoryPageTest, NextPagesAddRowsAndRefreshesRepaintOnlyChangedRows) {
    addSales(60);
    auto page = openPage();
    ASSERT_EQ(page->model()->rowCount(), 25);
    // The spies are attached after the first page has loaded, so its rows do not count as resets
    // or insertions.
    QSignalSpy resets(page->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(page->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(page->model(), &QAbstractItemModel::dataChanged);

    SalesHistoryController& history = *container().read(salesHistoryControllerProvider.notifier);
    // The id is copied out, as refresh() may replace the sale that saleAt() points to.
    const QString cancelled = page->model()->saleAt(3)->id;
    db().execute(QStringLiteral("UPDATE sales SET status = 'cancelled' WHERE id = ?"), {cancelled});
    history.refresh();
    settlePage();
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    // The first two arguments of dataChanged are the top left and bottom right index; both on row
    // 3 means that no neighbour is repainted.
    EXPECT_EQ(changed.front().at(0).toModelIndex().row(), 3);
    EXPECT_EQ(changed.front().at(1).toModelIndex().row(), 3);
    EXPECT_EQ(historyRowStatus(*page->model()->saleAt(3)), HistoryRowStatus::cancelled);

    changed.clear();
    QScrollBar* bar = page->listView()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settlePage();
    ASSERT_EQ(page->model()->rowCount(), 50);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    ASSERT_FALSE(inserted.isEmpty());
    // rowsInserted carries the parent, the first and the last new row: 25 to 49 is the second
    // page, added behind the 25 rows already there.
    EXPECT_EQ(inserted.back().at(1).toInt(), 25);
    EXPECT_EQ(inserted.back().at(2).toInt(), 49);
    EXPECT_EQ(page->model()->saleAt(49)->id, history.state().value()->at(49).id);

    // A new filter is a different list: it starts again.
    history.applyFilters(QStringLiteral("cash"), std::nullopt);
    settlePage();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(page->model()->saleCount(), history.state().value()->size());
}

// A partly returned sale's row carries its refund: drawn otherwise than before the return.
TEST_F(SalesHistoryPageTest, APartlyReturnedSaleShowsItsRefundOnItsRow) {
    db().execute(QStringLiteral("INSERT INTO sales (id, customer_id, total_amount, paid_amount, payment_method, status, "
                                "created_at, updated_at) VALUES ('sale-iade', 'C1', 592.40, 592.40, 'cash', 'completed', "
                                "'2026-03-05T12:00:00.000', '2026-03-05T12:00:00.000')"));
    for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
        SCOPED_TRACE(size.width());
        // The first pass leaves the sale partly returned, so each size starts by undoing it. The
        // controller still holds that state too, hence the refresh before the page opens.
        db().execute(QStringLiteral("UPDATE sales SET refunded_amount = 0, fsm_state = 'completed' WHERE id = 'sale-iade'"));
        container().read(salesHistoryControllerProvider.notifier)->refresh();
        auto before = openPage(size);
        ASSERT_NE(before->model()->saleAt(0), nullptr);
        const auto row = [](SalesHistoryPage& shown) {
            QWidget* viewport = shown.listView()->viewport();
            return viewport->grab(QRect(0, 0, viewport->width(), 100)).toImage();
        };
        const QImage plain = row(*before);
        // The status column stays completed; the refund is told by fsm_state and refunded_amount,
        // which is the case where the row gets a tag.
        db().execute(
            QStringLiteral("UPDATE sales SET refunded_amount = 87.40, fsm_state = 'partially_refunded' WHERE id = 'sale-iade'"));
        container().read(salesHistoryControllerProvider.notifier)->refresh();
        settlePage();
        const SaleEntity* shown = before->model()->saleAt(0);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(historyRefundTag(*shown), QStringLiteral("Kısmi İade"));
        EXPECT_EQ(historyRefundText(*shown), QStringLiteral("İade Edilen: ₺87,40"));
        EXPECT_NE(row(*before), plain) << "the row still reads as before the return";
        saveScreenPicture(*before, QStringLiteral("sales_history_refund_%1x%2").arg(size.width()).arg(size.height()));
    }
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

// Collects what the viewport repaints; a marker repaint tells when the requests before it are done.
class RepaintLog final : public QObject {
public:
    explicit RepaintLog(QWidget& viewport) : viewport_(viewport) { viewport.installEventFilter(this); }
    // Everything asked for so far, repainted: the log then holds it.
    bool flush() {
        const QRect marker(viewport_.width() - 1, viewport_.height() - 1, 1, 1);
        // Reset before the update is asked for, so an earlier repaint of the corner cannot end
        // this wait. The marker is the single pixel at the bottom right, which the test leaves out
        // of the areas it compares.
        markerSeen_ = false;
        viewport_.update(marker);
        return QTest::qWaitFor([&] { return markerSeen_; }, 60'000);
    }
    QRegion painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &viewport_ && event->type() == QEvent::Paint) {
            const QRegion region = static_cast<QPaintEvent*>(event)->region();
            painted += region;
            // A larger repaint that covers the corner also counts, since pending updates can be
            // joined into one paint event.
            if (region.contains(QPoint(viewport_.width() - 1, viewport_.height() - 1))) markerSeen_ = true;
        }
        // False lets the viewport go on and paint as usual; the filter just listens.
        return false;
    }

private:
    QWidget& viewport_;
    bool markerSeen_ = false;
};

QStringList numberedRows(int from, int count) {
    QStringList rows;
    for (int row = from; row < from + count; ++row) rows.append(QStringLiteral("Satır %1").arg(row));
    return rows;
}

// Rows added repaint the rows that moved or came into view, never those that stayed where they were.
TEST(SalesHistoryListViewTest, InsertedRowsRepaintOnlyWhatMovedIntoView) {
    struct Case {
        const char* name;
        int listed;
        int insertAt;
    };
    // The places differ in what is in view: an end far below the window, where no visible row
    // should change, an end near the top with room for new rows under it, and a start that pushes
    // the visible rows down.
    const Case cases[] = {
        {"a page after a long list", 200, 200},
        {"a page after a short list", 3, 3},
        {"rows ahead of the list", 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringListModel model(numberedRows(0, c.listed));
        SalesHistoryListView view;
        view.setModel(&model);
        view.resize(300, 400);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        RepaintLog log(*view.viewport());
        ASSERT_TRUE(log.flush());
        const QRect firstRow = view.visualRect(model.index(0));
        ASSERT_GT(firstRow.height(), 0);

        log.painted = QRegion();
        model.insertRows(c.insertAt, 25);
        ASSERT_TRUE(log.flush());
        // The second round catches repaints that were asked for while the first was being handled.
        ASSERT_TRUE(log.flush());
        const QRect insertedTop = view.visualRect(model.index(c.insertAt));
        // What lies above the inserted rows must not be repainted. The right edge stops at width -
        // 2, one column short, because the marker pixel sits in the last one. Inserting at row 0
        // leaves nothing above, so the area is empty.
        const QRect kept(QPoint(0, 0), QPoint(view.viewport()->width() - 2, insertedTop.top() - 1));
        EXPECT_TRUE((log.painted & kept.intersected(view.viewport()->rect())).isEmpty());
        // From the first new row to the end of the viewport, again without the marker's column and
        // row. If the insertion lies below the window the area is empty and there is nothing to
        // check.
        const QRect moved = QRect(insertedTop.topLeft(), view.viewport()->rect().bottomRight())
                                .intersected(view.viewport()->rect())
                                .adjusted(0, 0, -1, -1);
        if (!moved.isEmpty()) {
            EXPECT_TRUE(log.painted.contains(moved));
        }
        // The scroll range must follow the new row count: with rows of 20 pixels and a viewport of
        // 400, 225 rows would give 225 × 20 - 400 = 4100, and a list that fits gives 0.
        EXPECT_EQ(view.verticalScrollBar()->maximum(),
                  std::max(0, (c.listed + 25) * firstRow.height() - view.viewport()->height()));
    }
}

// The keys move the current row and bring it into view; a click deep in the list takes the row under it.
TEST(SalesHistoryListViewTest, KeysAndClicksReachTheRowsWhereverTheListIsScrolled) {
    QStringListModel model(numberedRows(0, 500));
    SalesHistoryListView view;
    view.setModel(&model);
    view.resize(300, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setFocus();
    // Focus alone makes the first row current.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.currentIndex().row() == 0; }, 60'000));
    const int rowHeight = view.visualRect(model.index(0)).height();
    // Counts the whole rows that fit; the division drops a row cut off at the bottom, and a page
    // key moves by this count.
    const int perPage = view.viewport()->height() / rowHeight;
    struct Step {
        Qt::Key key;
        int current;
    };
    // Each step starts where the one before ended, so the order matters. With 20 rows to a page,
    // PageUp goes from 498 to 478, and after Home, PageDown goes to 20 and Up to 19.
    const Step steps[] = {
        {Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_End, 499}, {Qt::Key_Up, 498},
        {Qt::Key_PageUp, 498 - perPage}, {Qt::Key_Home, 0}, {Qt::Key_PageDown, perPage}, {Qt::Key_Up, perPage - 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        QTest::keyClick(&view, step.key);
        ASSERT_EQ(view.currentIndex().row(), step.current);
        const QRect shown = view.visualRect(view.currentIndex());
        EXPECT_TRUE(view.viewport()->rect().contains(shown)) << shown.top() << " " << shown.bottom();
        // Row to place and place to row must agree, or a click would take another row than the one
        // drawn there.
        EXPECT_EQ(view.indexAt(shown.center()), view.currentIndex());
    }

    // Scrolled to the middle of row 300, a point two row heights down lies at 302,5 rows and thus
    // in row 302. The half row shows whether a position between two rows is handled.
    view.verticalScrollBar()->setValue(300 * rowHeight + rowHeight / 2);
    QSignalSpy clicked(&view, &QAbstractItemView::clicked);
    const QModelIndex target = view.indexAt(QPoint(10, 2 * rowHeight));
    ASSERT_EQ(target.row(), 302);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(target).center());
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.front().at(0).toModelIndex(), target);
    EXPECT_TRUE(view.selectionModel()->isSelected(target));
    // Below the last row there is none.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    // Done while scrolled to the end: ten rows are left, too few to fill the viewport, so the view
    // must give up its old position and end with no scroll range.
    model.removeRows(10, 490);
    EXPECT_FALSE(view.indexAt(QPoint(10, view.viewport()->height() - 2)).isValid());
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
}

}  // namespace
}  // namespace korvala::testing
