#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "page_fixture.h"
#include "presentation/controllers/end_of_day_banner.h"
#include "presentation/pages/end_of_day_movements_panel.h"
#include "presentation/pages/end_of_day_orders_and_receivables.h"
#include "presentation/pages/end_of_day_panels.h"
#include "presentation/pages/end_of_day_whatsapp_dialog.h"
#include "support/dialog_picture.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

using PageTest = EndOfDayPageTest;

// `count` cash sales of 10,00 on the day, a minute apart from 08:00.
void seedSales(SqliteConnection& db, int count) {
    for (int i = 0; i < count; ++i) {
        const QString at = QStringLiteral("2025-03-10T%1:%2:00.000").arg(8 + i / 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
        db.execute(QStringLiteral("INSERT INTO sales (id, receipt_no, total_amount, paid_amount, payment_method, status, "
                                  "created_at, updated_at, is_deleted, discount_amount) VALUES ('bulk-%1', 'B-%1', 10, 10, "
                                  "'cash', 'completed', '%2', '%2', 0, 0)")
                       .arg(i)
                       .arg(at));
    }
}

// A hazelnut bought outright and credited to its producer, as the legacy ledger stores it.
void seedHazelnutCredit(SqliteConnection& db) {
    db.execute(QStringLiteral("INSERT INTO customers (id, name, phone, balance, created_at, updated_at) VALUES "
                              "('c-1', 'Şükrü Öğüt', '', 0, '2025-03-10T07:00:00.000', '2025-03-10T07:00:00.000')"));
    db.execute(QStringLiteral(
        "INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, debt_amount, payment_method, "
        "description, created_at) VALUES ('ft-1', 'payment', 'c-1', 500, 500, 0, 'other', "
        "'Fındık alımı 120 kg | META: {\"source\":\"hazelnut_direct_purchase\",\"kg\":120}', "
        "'2025-03-10T10:00:00.000')"));
}

TEST_P(PageTest, ADayWithoutActivityIsAnOpenDrawer) {
    EndOfDayPage& page = openPage();
    EXPECT_TRUE(page.body()->isVisible());
    EXPECT_TRUE(page.pill()->text().endsWith(QStringLiteral("Açık Kasa")));
    EXPECT_EQ(page.activity()->text(), QStringLiteral("Bugün işlem yok"));
    EXPECT_EQ(page.paymentBreakdown()->totalLabel()->text(), QStringLiteral("₺0,00"));
    EXPECT_EQ(page.operations()->movements()->notice()->text(), QStringLiteral("Kayıtlı hareket yok."));
    EXPECT_FALSE(page.operations()->movements()->chip(MovementFilter::Key::all)->isVisibleTo(&page));
}

TEST_P(PageTest, TheDayShowsItsFiguresAndASavedCount) {
    seedDay();
    actions().saveCount(MoneyCents(190000), at(10, 18), MoneyCents(200550), MoneyCents(25000));
    EndOfDayPage& page = openPage();
    EXPECT_TRUE(page.pill()->text().endsWith(QStringLiteral("Sayım Kaydedildi")));
    EXPECT_EQ(page.activity()->text(), QStringLiteral("2 satış"));
    QStringList values;
    for (const EndOfDayMetricTile* tile : page.tiles()->findChildren<EndOfDayMetricTile*>()) values << tile->valueText();
    EXPECT_EQ(values.join(u'|'), QStringLiteral("₺2.740,50|₺2.005,00|₺900,00|₺0,00"));
    EXPECT_EQ(page.paymentBreakdown()->totalLabel()->text(), QStringLiteral("₺2.740,50"));
    EXPECT_EQ(page.operations()->movements()->cards().size(), 3u);
}

// A failed read shows the error and "Tekrar dene"; the retry shows what the next read gives.
TEST_P(PageTest, AFailedReadOffersARetry) {
    EndOfDayPage& page = openPage();
    db().execute(QStringLiteral("ALTER TABLE sales RENAME TO sales_away"));
    page.refresh();
    settle();
    EXPECT_TRUE(page.errorView()->isVisible());
    EXPECT_FALSE(page.errorText()->text().isEmpty());
    db().execute(QStringLiteral("ALTER TABLE sales_away RENAME TO sales"));
    seedSales(db(), 1);
    QTest::mouseClick(page.retryButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(page.body()->isVisible());
    EXPECT_EQ(page.activity()->text(), QStringLiteral("1 satış"));
}

// A write of the drawer reads the day again: the new figures show, the typed count stays, and
// the page never falls back to the spinner.
TEST_P(PageTest, AReloadKeepsWhatIsTyped) {
    seedDay();
    EndOfDayPage& page = openPage();
    typeInto(page.cashPanel()->countedField(), QStringLiteral("1.950"));
    actions().addExpense(QStringLiteral("Kargo"), at(10, 15), {}, MoneyCents(12000));
    settle();
    EXPECT_TRUE(page.body()->isVisible());
    EXPECT_FALSE(page.loadingView()->isVisible());
    EXPECT_EQ(page.countedText(), QStringLiteral("1.950"));
    EXPECT_EQ(page.cashPanel()->countedField()->text(), QStringLiteral("1.950"));
    EXPECT_EQ(page.operations()->movements()->cards().size(), 4u);
    // Another day starts empty; choosing the same day again keeps the field.
    page.setSelectedDate(day());
    EXPECT_EQ(page.countedText(), QStringLiteral("1.950"));
    page.setSelectedDate(day(11));
    settle();
    EXPECT_EQ(page.countedText(), QString());
    EXPECT_EQ(page.cashPanel()->day(), day(11));
    EXPECT_EQ(page.activity()->text(), QStringLiteral("Bugün işlem yok"));
    // The new day's panel still comes right after the banner's buttons under Tab.
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.printButton()->setFocus();
    QTest::keyClick(page.printButton(), Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(page.cashPanel()->isAncestorOf(QApplication::focusWidget()))
        << QApplication::focusWidget()->objectName().toStdString();
}

// Two columns from a body of 960, the headline tiles by their width, the banner compact in a
// window below 720.
TEST_P(PageTest, TheLayoutFollowsTheWidth) {
    EndOfDayPage& page = openPage(QSize(1280, 900));
    const auto bodyFor = [&page](int bodyWidth) {
        // The page around the body: the scroll bar's width.
        const int frame = page.width() - page.body()->viewport()->width();
        page.resize(bodyWidth + frame, 900);
        settle();
        return page.body()->viewport()->width();
    };
    EXPECT_EQ(bodyFor(960), 960);
    EXPECT_TRUE(page.isTwoColumns());
    bodyFor(959);
    EXPECT_FALSE(page.isTwoColumns());
    // The tiles have the body less its margins of 20.
    for (const auto& [available, columns] : std::vector<std::pair<int, int>>{{860, 4}, {859, 2}, {500, 2}, {499, 1}}) {
        bodyFor(available + 40);
        EXPECT_EQ(page.tileColumns(), columns) << available;
    }
    page.resize(720, 900);
    settle();
    EXPECT_FALSE(page.isCompact());
    page.resize(719, 900);
    settle();
    EXPECT_TRUE(page.isCompact());
}

// 21 movements: 20 cards and the button for the last; a chip takes Space; a new report goes
// back to 20 and keeps the chip.
TEST_P(PageTest, TheMovementListShowsTwentyUntilAskedForAll) {
    seedSales(db(), 21);
    EndOfDayPage& page = openPage();
    EndOfDayMovementsPanel& list = *page.operations()->movements();
    EXPECT_EQ(list.cards().size(), 20u);
    ASSERT_TRUE(list.showAllButton()->isVisibleTo(&page));
    EXPECT_TRUE(list.showAllButton()->text().endsWith(QStringLiteral("Tümünü Göster (+1)")));
    EXPECT_EQ(list.chip(MovementFilter::Key::all)->text(), QStringLiteral("Tümü (21)"));
    list.showAllButton()->setFocus();
    QTest::keyClick(list.showAllButton(), Qt::Key_Space);
    EXPECT_EQ(list.cards().size(), 21u);
    EXPECT_FALSE(list.showAllButton()->isVisibleTo(&page));
    EXPECT_EQ(list.cards().front().timeText, QStringLiteral("08:20"));

    QPushButton* sales = list.chip(MovementFilter::Key::sale);
    sales->setFocus();
    QTest::keyClick(sales, Qt::Key_Space);
    EXPECT_EQ(list.filter(), MovementFilter::Key::sale);
    EXPECT_EQ(list.cards().size(), 20u);
    list.showAll();
    page.refresh();
    settle();
    EXPECT_EQ(list.filter(), MovementFilter::Key::sale);
    EXPECT_EQ(list.cards().size(), 20u);
    list.choose(MovementFilter::Key::outflow);
    EXPECT_EQ(list.notice()->text(), QStringLiteral("Bu filtrede hareket kaydı bulunmuyor."));
    EXPECT_TRUE(list.cards().empty());
    EXPECT_EQ(list.chip(MovementFilter::Key::all)->text(), QStringLiteral("Tümü (21)"));
}

// What the hazelnut desk and an order deposit store for the ledger is not what the card says.
TEST_P(PageTest, ALedgerMovementShowsItsWordsWithoutTheStoredTag) {
    seedHazelnutCredit(db());
    EndOfDayPage& page = openPage();
    const std::vector<EndOfDayMovementCard>& cards = page.operations()->movements()->cards();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards.front().titleText, QStringLiteral("Diğer Tahsilat"));
    EXPECT_EQ(cards.front().methodText, std::optional<QString>(QStringLiteral("Diğer")));
    EXPECT_EQ(cards.front().detailText, std::optional<QString>(QStringLiteral("Fındık alımı 120 kg")));
}

INSTANTIATE_TEST_SUITE_P(Files, PageTest, ::testing::Values(ListBackend::legacy), listBackendName);

DailyMovementLine movementWith(std::optional<QString> detail) {
    return {QStringLiteral("m"), QStringLiteral("sale"), QStringLiteral("Tezgah Satışı"), QStringLiteral("Genel Müşteri"),
            MoneyCents(1000), QStringLiteral("cash"), QStringLiteral("in"), std::move(detail), Timestamp::fromLocal(2025, 3, 10, 9)};
}

// A long detail takes a second line where the list is narrow and not where it is wide; the
// heights are measured again for new cards and for a larger font.
TEST(EndOfDayMovementListTest, HeightsFollowTheWidthTheCardsAndTheFont) {
    EndOfDayMovementList list;
    const QString longDetail = QStringLiteral("Nakit ₺120.00 • Kart ₺80.00 • Vadeli ₺15.50 • Şükrü Çağlayan Gıda");
    list.setCards({EndOfDayMovementCard(movementWith(std::nullopt))});
    const int plain = list.heightForWidth(400);
    list.setCards({EndOfDayMovementCard(movementWith(longDetail))});
    const int narrow = list.heightForWidth(320);
    const int wide = list.heightForWidth(1400);
    EXPECT_GT(narrow, wide);
    EXPECT_GT(wide, plain);
    EXPECT_EQ(list.heightForWidth(320), narrow);

    list.setCards({EndOfDayMovementCard(movementWith(std::nullopt)), EndOfDayMovementCard(movementWith(longDetail))});
    EXPECT_EQ(list.heightForWidth(1400), plain + EndOfDayMovementList::spacing + wide);

    QFont larger = list.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    list.setFont(larger);
    EXPECT_GT(list.heightForWidth(1400), plain + EndOfDayMovementList::spacing + wide);
}

// The page in each banner state, the movements with and without a filter and the WhatsApp
// dialog, light and dark at the two window sizes: pictures under build/screens/end_of_day_page,
// and no label cut anywhere.
class PagePictures : public EndOfDayPageTest {
protected:
    void SetUp() override {
        EndOfDayPageTest::SetUp();
        noticeHost_ = std::make_unique<AppNotificationHost>(std::make_unique<QtNoticeTimer>());
        root_ = std::make_unique<MyApp>(container(), nullptr, noticeHost_.get());
    }
    void TearDown() override {
        page_.reset();
        root_.reset();
        noticeHost_.reset();
        EndOfDayPageTest::TearDown();
    }
    void setDark(bool isDark) {
        container().read(themeModeProvider.notifier)->setThemeMode(isDark ? ThemeMode::dark : ThemeMode::light);
        QCoreApplication::processEvents();
    }
    static QString picturePath(const QString& name) {
        const QString folder = buildPath(QStringLiteral("screens/end_of_day_page"));
        QDir().mkpath(folder);
        return QDir(folder).filePath(name + QStringLiteral(".png"));
    }
    void picture(QWidget& widget, const QString& name) {
        settle();
        EXPECT_TRUE(widget.grab().save(picturePath(name))) << name.toStdString();
        EXPECT_EQ(clippedLabels(widget).join(u'|').toStdString(), "") << name.toStdString();
    }
    // The page scrolled to show `target` at the top.
    static void scrollTo(EndOfDayPage& page, QWidget* target) {
        const QPoint at = target->mapTo(page.body()->widget(), QPoint(0, 0));
        page.body()->verticalScrollBar()->setValue(at.y() - 8);
    }

    std::unique_ptr<AppNotificationHost> noticeHost_;
    std::unique_ptr<MyApp> root_;
};

TEST_P(PagePictures, EachStateLightAndDark) {
    const auto each = [this](const std::function<void(EndOfDayPage&, const QString&)>& shoot) {
        for (const bool isDark : {false, true}) {
            setDark(isDark);
            for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
                const QString tag = QStringLiteral("%1x%2_%3").arg(size.width()).arg(size.height())
                                        .arg(isDark ? QStringLiteral("dark") : QStringLiteral("light"));
                shoot(openPage(size), tag);
            }
        }
    };
    each([this](EndOfDayPage& page, const QString& tag) { picture(page, QStringLiteral("open_drawer_empty_") + tag); });
    db().execute(QStringLiteral("ALTER TABLE sales RENAME TO sales_away"));
    each([this](EndOfDayPage& page, const QString& tag) { picture(page, QStringLiteral("error_") + tag); });
    db().execute(QStringLiteral("ALTER TABLE sales_away RENAME TO sales"));
    seedDay();
    seedSales(db(), 24);
    seedHazelnutCredit(db());
    each([this](EndOfDayPage& page, const QString& tag) {
        picture(page, QStringLiteral("open_drawer_day_") + tag);
        scrollTo(page, page.operations());
        picture(page, QStringLiteral("movements_all_") + tag);
        page.operations()->movements()->choose(MovementFilter::Key::outflow);
        picture(page, QStringLiteral("movements_outflow_") + tag);
        EndOfDayWhatsAppDialog* dialog = page.openWhatsAppDialog();
        ASSERT_NE(dialog, nullptr);
        settle();
        saveOverWindow(page, *dialog, QStringLiteral("end_of_day_page/whatsapp_dialog_") + tag);
        EXPECT_EQ(clippedLabels(*dialog).join(u'|').toStdString(), "");
        dialog->reject();
    });
    actions().saveCount(MoneyCents(190000), at(10, 18), MoneyCents(200550), MoneyCents(25000));
    each([this](EndOfDayPage& page, const QString& tag) { picture(page, QStringLiteral("count_saved_") + tag); });
}

INSTANTIATE_TEST_SUITE_P(Files, PagePictures, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

// The block of orders and receivables is built again only when its figures change: a reload
// after an expense keeps it and shows the new movement; a changed receivable shows at once.
TEST(EndOfDayOrdersAndReceivablesTest, RebuildsTheUpperBlockOnlyForItsOwnFigures) {
    EndOfDayOrdersAndReceivables panel;
    EndOfDayReport report;
    report.receivables = {MoneyCents(1500), MoneyCents(500), MoneyCents(123400)};
    report.movements = {movementWith(std::nullopt)};
    panel.setReport(report);
    const QWidget* total = panel.totalBox();
    EXPECT_TRUE(panel.shownLines().contains(QStringLiteral("Yeni Alacak=₺15,00")));
    EXPECT_EQ(panel.movements()->cards().size(), 1u);

    report.movements.push_back(movementWith(QStringLiteral("çay")));
    panel.setReport(report);
    EXPECT_EQ(panel.totalBox(), total);
    EXPECT_EQ(panel.movements()->cards().size(), 2u);

    report.receivables.newDebt = MoneyCents(2750);
    panel.setReport(report);
    EXPECT_TRUE(panel.shownLines().contains(QStringLiteral("Yeni Alacak=₺27,50")));
    EXPECT_FALSE(panel.shownLines().contains(QStringLiteral("Yeni Alacak=₺15,00")));

    report.orderBreakdown.pendingCount = 3;
    panel.setReport(report);
    EXPECT_TRUE(panel.shownLines().contains(QStringLiteral("İptal Sipariş=0")));
    EXPECT_EQ(panel.shownLines().filter(QStringLiteral("=3")).size(), 1);
}

// A headline tile cuts its value to the room it is given and shows a new value whole again.
TEST(EndOfDayMetricTileTest, CutsItsValueToItsRoom) {
    EndOfDayMetricTile tile({QStringLiteral("Net Ciro"), MoneyCents(123456789), MoneyTone::paletteSuccess,
                             EndOfDayBanner::TileIcon::trendingUp, true});
    const QSize natural = tile.sizeHint();
    tile.resize(natural.width() + 400, natural.height());
    EXPECT_EQ(tile.valueText(), QStringLiteral("₺1.234.567,89"));
    tile.resize(tile.minimumSizeHint().width(), natural.height());
    EXPECT_TRUE(tile.valueText().endsWith(QChar(0x2026))) << tile.valueText().toStdString();
    EXPECT_TRUE(QStringLiteral("₺1.234.567,89").startsWith(tile.valueText().chopped(1)));
    tile.resize(natural.width() + 400, natural.height());
    tile.setValue(MoneyCents(500));
    EXPECT_EQ(tile.valueText(), QStringLiteral("₺5,00"));
    EXPECT_EQ(tile.labelText(), QStringLiteral("Net Ciro"));
}

}  // namespace
}  // namespace korvala::testing
