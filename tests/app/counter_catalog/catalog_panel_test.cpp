/*
 * Drives the whole catalogue panel against a real product repository, once per list backend. The
 * fixture puts a fetch gate and a private documents folder into the container; a test seeds
 * products, opens the panel and waits for its cards before it clicks, types or scrolls. What comes
 * out is gathered in the fixture: chosen products, close requests and search writes, while the
 * gate records page fetches. Two further tests exercise the picture cache directly, and a separate
 * suite saves screenshots for viewing. Seeding and gate settings have to come before the panel is
 * opened, since opening starts the first load.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <cmath>

#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "domain/repositories/i_product_repository.h"
#include "presentation/widgets/product_image.h"
#include "presentation/widgets/sales/catalog_panel.h"
#include "presentation/widgets/sales/catalog_product_grid.h"
#include "providers/product_image_providers.h"
#include "providers/product_providers.h"
#include "providers/product_repository_providers.h"
#include "support/holding_fetch_gate.h"
#include "support/list_container_fixture.h"
#include "support/list_container_products.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// Owns the panel and everything it reports to. The callbacks given to the panel capture this
// fixture, so the panel must not outlive it.
class CatalogPanelTest : public ListContainerTest {
protected:
    void SetUp() override {
        ListContainerTest::SetUp();
        // The gate lets a test hold, fail and count page fetches, and the folder override makes
        // the panel look for pictures under this test's own path(). Both have to be in place when
        // the container is made, before anything reads these providers.
        container_ = makeContainer({listFetchGateProvider.overrideWithValue(gate_),
                                    appDocumentsDirectoryProvider.overrideWithValue(std::make_shared<QString>(path()))});
        root_ = std::make_unique<MyApp>(container());
        // Which barcodes have a picture is kept for the whole process; each test has its own folder.
        ProductImage::clearCache();
    }
    void TearDown() override {
        // Teardown runs opposite to creation: the panel was built on the container and goes first,
        // then the app object, then the base fixture.
        panel_.reset();
        root_.reset();
        ListContainerTest::TearDown();
    }

    // Writes through the repository provider, so the products land in whichever backend the test
    // parameter selects. One transaction around the loop spares a commit per product, which
    // matters when more than a full page is seeded.
    void seed(const std::vector<ProductEntity>& products) {
        const std::shared_ptr<IProductRepository> repository = container().read(productRepositoryProvider);
        inOneTransaction([&] {
            for (const ProductEntity& item : products) repository->create(item);
        });
    }
    // Zero padding keeps text order equal to numeric order: index 7 becomes barcode 8690000000007,
    // name "Ürün 0007" and price 17. Without it, "Ürün 10" would sort before "Ürün 2".
    void seedMany(int count) {
        std::vector<ProductEntity> products;
        for (int index = 1; index <= count; ++index) {
            products.push_back(product(QStringLiteral("869%1").arg(index, 10, 10, QLatin1Char('0')),
                                       QStringLiteral("Ürün %1").arg(index, 4, 10, QLatin1Char('0')), 10.0 + index, 50));
        }
        seed(products);
    }

    // Replaces the panel of an earlier call, so a reference returned before is dangling
    // afterwards. The new panel is fully built before the old one is destroyed. Events are
    // processed once so that showing and the first layout are done on return; the products may
    // still be loading, hence waitForCards.
    CatalogPanel& open(QSize size, bool showSearch = false) {
        CatalogPanel::Inputs inputs;
        inputs.showSearch = showSearch;
        inputs.onCloseSearch = [this] { ++closes_; };
        inputs.onProductSelected = [this](const ProductEntity& chosen) { selected_.push_back(chosen.id); };
        panel_ = std::make_unique<CatalogPanel>(container(), std::move(inputs));
        panel_->resize(size);
        panel_->show();
        QCoreApplication::processEvents();
        return *panel_;
    }
    // Waits for the products first and the visible grid second, because the model can be filled
    // before the view is shown. It has to return void for the ASSERT macros, and a failure leaves
    // this helper, not the calling test.
    void waitForCards(std::size_t count) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel_->model()->productCount() == count; }, 60'000));
        ASSERT_EQ(panel_->model()->productCount(), (count));
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel_->gridView()->isVisible(); }, 60'000));
    }
    // Records the texts written from this call on. The tests expect writes_ to be empty right
    // afterwards, so the value the provider already holds must not be reported.
    void watchSearchWrites() {
        searchWrites_ = container().read(salesProductSearchQueryProvider.notifier)->addListener(
            [this](const QString& text) { writes_.push_back(text); }, false);
    }
    // Pages are told apart by their offset: 0 is the first page and kPageSize the second.
    int fetchesAt(int offset) const {
        const std::vector<int> offsets = gate_->offsets();
        return static_cast<int>(std::count(offsets.begin(), offsets.end(), offset));
    }
    // The rectangle is in viewport coordinates, which is what a click on the viewport needs;
    // comparing with panel positions takes a mapTo first. It is meaningful only after the grid has
    // been laid out.
    QRect cardRect(int row) const {
        return panel_->gridView()->visualRect(panel_->model()->index(row));
    }
    // Types as a keyboard does, Turkish letters included (QTest knows only ASCII keys).
    static void type(QWidget* widget, const QString& text) {
        // One press and release per character, with the letter carried as the event's text,
        // because that is what a line edit inserts. sendEvent delivers before it returns, so the
        // events can live on the stack.
        for (const QChar letter : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(letter));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(letter));
            QCoreApplication::sendEvent(widget, &press);
            QCoreApplication::sendEvent(widget, &release);
        }
    }
    void save(const QString& name) {
        const QString folder = korvala::testing::buildDir() + QStringLiteral("/screens");
        QDir().mkpath(folder);
        // A short run of the event loop lets pending layout and painting finish before the panel
        // is grabbed. The images are for viewing; no test compares them.
        QTest::qWait(30);
        panel_->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // Shared with the container through the override, so what a test sets here acts on the panel's
    // own fetches.
    const std::shared_ptr<HoldingFetchGate> gate_ = std::make_shared<HoldingFetchGate>();
    std::unique_ptr<MyApp> root_;
    std::unique_ptr<CatalogPanel> panel_;
    std::vector<QString> writes_;
    // Held as a member so that the listener stays registered after watchSearchWrites returns.
    ListenerSubscription searchWrites_;
    std::vector<QString> selected_;
    int closes_ = 0;
};

TEST_P(CatalogPanelTest, QuickKeystrokesWriteTheSearchOnceAfterTheDelayAndClosingDropsIt) {
    seedMany(3);
    CatalogPanel& panel = open({560, 700}, true);
    waitForCards(3);
    watchSearchWrites();
    // Four keys follow each other without a pause, well inside one delay, so a single write of
    // "elma" is expected and not "e", "el", "elm" as well.
    QTest::keyClicks(panel.searchField(), QStringLiteral("elma"));
    EXPECT_TRUE(writes_.empty());
    EXPECT_TRUE(panel.clearButton()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !writes_.empty(); }, 60'000));
    EXPECT_EQ(writes_, std::vector<QString>{"elma"});

    // Closed within the delay: nothing is written and the typed text stays.
    writes_.clear();
    QTest::keyClicks(panel.searchField(), QStringLiteral(" su"));
    panel.setShowSearch(false);
    // Waits longer than the delay, so a write still pending at closing would have shown up by now.
    // Checking at once would prove nothing.
    QTest::qWait(CatalogPanel::searchDelayMs + 100);
    EXPECT_TRUE(writes_.empty());
    EXPECT_EQ(panel.searchField()->text(), QStringLiteral("elma su"));
    EXPECT_FALSE(panel.searchField()->isVisible());

    // The clear button writes the empty text at once, and nothing follows it.
    panel.setShowSearch(true);
    QTest::keyClicks(panel.searchField(), QStringLiteral("x"));
    // The click comes while the write for the "x" is still pending. The clear has to cancel that
    // write as well, or the old text would come back as the search after the field was emptied.
    QTest::mouseClick(panel.clearButton(), Qt::LeftButton);
    EXPECT_EQ(writes_, std::vector<QString>{""});
    EXPECT_TRUE(panel.searchField()->text().isEmpty());
    EXPECT_FALSE(panel.clearButton()->isVisible());
    QTest::qWait(CatalogPanel::searchDelayMs + 100);
    EXPECT_EQ(writes_, std::vector<QString>{""});
}

TEST_P(CatalogPanelTest, TheNextPageIsAskedOnce400PixelsBeforeTheEndWhileItLoads) {
    // Ten products more than a page make a second page that is short, which the last check of this
    // test relies on.
    seedMany(ProductsController::kPageSize + 10);
    CatalogPanel& panel = open({560, 700});
    waitForCards(ProductsController::kPageSize);
    QScrollBar* bar = panel.gridView()->verticalScrollBar();
    // Without a scroll range longer than the distance, the panel would be near the end from the
    // start and the first check below could not hold.
    ASSERT_GT(bar->maximum(), CatalogPanel::nextPageDistance);
    // The second page's fetch is counted when asked for but does not finish until the release,
    // which gives the test time to look at the loading state.
    gate_->hold(QString(), ProductsController::kPageSize);

    // One pixel outside the range: maximum - value is nextPageDistance + 1, so no fetch yet. The
    // next step lands on the limit itself, which belongs to the range.
    bar->setValue(bar->maximum() - CatalogPanel::nextPageDistance - 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(fetchesAt(ProductsController::kPageSize), 0);

    bar->setValue(bar->maximum() - CatalogPanel::nextPageDistance);
    QCoreApplication::processEvents();
    EXPECT_EQ(fetchesAt(ProductsController::kPageSize), 1);
    // One spinner cell after the cards while the page loads.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.model()->rowCount() == ProductsController::kPageSize + 1; }, 60'000));
    ASSERT_EQ(panel.model()->rowCount(), (ProductsController::kPageSize + 1));
    EXPECT_TRUE(panel.model()->index(ProductsController::kPageSize).data(CatalogProductsModel::isSpinnerRole).toBool());
    save(QStringLiteral("catalog_panel_loading_more"));

    // Scrolling again during the load starts no second one.
    bar->setValue(bar->maximum());
    // Setting a scroll bar to the value it already has sends no signal. Moving away and back makes
    // the panel see the end of the range a second time.
    bar->setValue(bar->maximum() - 50);
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(fetchesAt(ProductsController::kPageSize), 1);

    // The old end of the range. The new cards make the range longer, so a kept value now lies
    // above the new end, while a rebuilt list would have jumped.
    const int scrolled = bar->value();
    gate_->release(QString(), ProductsController::kPageSize);
    waitForCards(ProductsController::kPageSize + 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.model()->rowCount() == ProductsController::kPageSize + 10; }, 60'000));
    ASSERT_EQ(panel.model()->rowCount(), (ProductsController::kPageSize + 10));
    // Appended, not rebuilt: the grid stays where the cashier was.
    EXPECT_EQ(bar->value(), scrolled);

    // The short last page was the end.
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    // Two fetches in total: the full first page and the ten rows of the second. Scrolling to the
    // new end must not ask for a third.
    EXPECT_EQ(gate_->fetches().size(), 2u);
}

TEST_P(CatalogPanelTest, ClickingAnyCardHandsItsProductOverAnOutOfStockOneToo) {
    ProductEntity out = product(QStringLiteral("8690000000002"), QStringLiteral("Biten Ürün"), 20, 0);
    seed({product(QStringLiteral("8690000000001"), QStringLiteral("Ayran"), 12.5, 30), out});
    CatalogPanel& panel = open({560, 700});
    waitForCards(2);
    std::vector<QString> signalled;
    // The panel reports a choice in two ways, through the callback in its inputs and through this
    // signal. Both are recorded and must agree in content and order.
    QObject::connect(&panel, &CatalogPanel::productSelected,
                     [&signalled](const ProductEntity& chosen) { signalled.push_back(chosen.id); });
    for (int row = 0; row < 2; ++row) {
        // Item views take mouse input on their viewport, so the click goes there and not to the
        // view itself.
        QTest::mouseClick(panel.gridView()->viewport(), Qt::LeftButton, {}, cardRect(row).center());
    }
    EXPECT_EQ(selected_, (std::vector<QString>{"8690000000001", "8690000000002"}));
    EXPECT_EQ(signalled, selected_);
    EXPECT_TRUE(panel.model()->viewAt(1).isOutOfStock);
}

TEST_P(CatalogPanelTest, ColumnsFollowTheWidthAndTilesGrowWithTheTextSize) {
    seedMany(12);
    CatalogPanel& panel = open({560, 700});
    waitForCards(12);
    QListView* grid = panel.gridView();
    const int extent = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid->verticalScrollBar());
    for (const int width : {390, 560, 691, 1152}) {
        SCOPED_TRACE(width);
        panel.resize(width, 700);
        QCoreApplication::processEvents();
        // What is left for cards: the margin of 14 on both sides and the scroll bar's width are
        // taken off, whether or not the bar is needed. The bar's width comes from the style, so it
        // is asked for and not assumed.
        const int usable = width - 2 * 14 - extent;
        // Integer division rounded up. With a bar of 12, a panel of 560 leaves 520, and (520 +
        // 209) / 210 gives 3 columns.
        const int columns = (usable + 209) / 210;
        ASSERT_EQ(panel.columnCount(), columns);
        // The grid as laid out: `columns` cards on the first row, 14 in from the edge, 10 apart.
        const QRect first = cardRect(0);
        EXPECT_EQ(grid->viewport()->mapTo(&panel, first.topLeft()), QPoint(14, 14));
        EXPECT_EQ(cardRect(columns - 1).top(), first.top());
        // The card after the last column has to start a new row. Twelve products are enough for
        // this, as the widest case has at most six columns.
        EXPECT_GT(cardRect(columns).top(), first.bottom());
        // QRect::right() is the last pixel inside the rectangle, so one more is taken off to get
        // the gap itself.
        EXPECT_EQ(cardRect(1).left() - first.right() - 1, 10);
        EXPECT_LE(grid->viewport()->mapTo(&panel, cardRect(columns - 1).topRight()).x(), width - extent - 14);
        EXPECT_NEAR(first.height(), first.width() / 0.78, 1.0);
    }
    container().read(fontScaleProvider.notifier)->setScale(AppFontScale::extraLarge);
    QCoreApplication::processEvents();
    const QRect first = cardRect(0);
    // The largest text size makes the tile 1.3 times as high for the same width. One pixel of
    // tolerance covers rounding to whole pixels.
    EXPECT_NEAR(first.height(), first.width() * 1.3 / 0.78, 1.0);
}

TEST_P(CatalogPanelTest, AnEmptyCatalogueOffersToAddProducts) {
    CatalogPanel& panel = open({560, 700});
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.emptyTitle()->isVisible(); }, 60'000));
    EXPECT_EQ(panel.emptyTitle()->text(), QStringLiteral("Henüz ürün eklenmemiş"));
    EXPECT_EQ(panel.emptyText()->text(), QStringLiteral("Ürünler sekmesinden yeni ürün ekleyebilirsiniz"));
    EXPECT_EQ(panel.emptyAction()->text(), QStringLiteral("Ürün Ekle"));
    // The suite runs once per backend, so the backend is put into the name to keep the second run
    // from overwriting the first picture.
    save(QStringLiteral("catalog_panel_empty_%1").arg(isCore() ? "core" : "legacy"));
}

TEST_P(CatalogPanelTest, AFilteredEmptyCatalogueClearsSearchAndFiltersAndClosesTheSearch) {
    seedMany(3);
    // The filters are set before the panel exists, so its first load is already filtered and must
    // show the "no results" texts although three products are stored.
    container().read(salesProductCategoryFilterProvider.notifier)->setState(QStringLiteral("Yok"));
    container().read(salesProductStockFilterProvider.notifier)->setState(QStringLiteral("in_stock"));
    container().read(salesProductSortProvider.notifier)->setState(QStringLiteral("price_desc"));
    CatalogPanel& panel = open({560, 700}, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.emptyTitle()->isVisible(); }, 60'000));
    EXPECT_EQ(panel.emptyTitle()->text(), QStringLiteral("Sonuç bulunamadı"));
    EXPECT_EQ(panel.emptyText()->text(), QStringLiteral("Arama veya filtre kriterlerini değiştirin"));
    EXPECT_EQ(panel.emptyAction()->text(), QStringLiteral("Arama ve filtreleri temizle"));
    watchSearchWrites();
    // Uses type() because of the "ü", which QTest::keyClicks cannot send.
    type(panel.searchField(), QStringLiteral("ürün"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return writes_ == std::vector<QString>{"ürün"}; }, 60'000));
    ASSERT_EQ(writes_, (std::vector<QString>{"ürün"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.emptyTitle()->isVisible(); }, 60'000));
    EXPECT_EQ(panel.emptyTitle()->text(), QStringLiteral("Sonuç bulunamadı"));
    save(QStringLiteral("catalog_panel_no_results"));

    // More typing, then the clear-all before its delay is over.
    type(panel.searchField(), QStringLiteral(" x"));
    // Clicked within the delay after " x". A write left pending would put "ürün x" back after the
    // clear, so the list of writes is checked here and again once the delay has passed.
    QTest::mouseClick(panel.emptyAction(), Qt::LeftButton);
    EXPECT_EQ(writes_, (std::vector<QString>{"ürün", ""}));
    EXPECT_TRUE(panel.searchField()->text().isEmpty());
    EXPECT_EQ(*container().read(salesProductCategoryFilterProvider.state), std::nullopt);
    EXPECT_EQ(*container().read(salesProductStockFilterProvider.state), std::nullopt);
    EXPECT_EQ(*container().read(salesProductSortProvider.state), std::nullopt);
    // The panel only asks for the search to be closed; hiding it is up to the owner of the
    // callback.
    EXPECT_EQ(closes_, 1);
    waitForCards(3);
    QTest::qWait(CatalogPanel::searchDelayMs + 100);
    EXPECT_EQ(writes_, (std::vector<QString>{"ürün", ""}));

    // A search alone makes the catalogue filtered too.
    container().read(salesProductSearchQueryProvider.notifier)->setState(QStringLiteral("kahve"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.emptyTitle()->isVisible(); }, 60'000));
    EXPECT_EQ(panel.emptyTitle()->text(), QStringLiteral("Sonuç bulunamadı"));
}

TEST_P(CatalogPanelTest, AFailedLoadShowsTheErrorUntilAReloadSucceeds) {
    seedMany(2);
    // Armed before the panel is opened, so it hits the panel's first load, which asks with an
    // empty search text. It is used up by that load, and the reload after the invalidate gets
    // through.
    gate_->failNext(QString());
    CatalogPanel& panel = open({560, 700});
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.errorTitle()->isVisible(); }, 60'000));
    EXPECT_EQ(panel.errorTitle()->text(), QStringLiteral("Ürünler yüklenemedi"));
    save(QStringLiteral("catalog_panel_failed"));
    container().invalidate(salesProductsControllerProvider.notifier);
    waitForCards(2);
    EXPECT_FALSE(panel.errorTitle()->isVisible());
}

TEST_P(CatalogPanelTest, PicturesAreReadOnceAtTheCardsSizeAndAMissingOneIsRemembered) {
    QDir(path()).mkpath(QStringLiteral("product_images"));
    QImage stored(400, 300, QImage::Format_RGB32);
    stored.fill(QColor(0x11, 0x87, 0x5D));
    ASSERT_TRUE(stored.save(path() + QStringLiteral("/product_images/8690000000001.jpg")));
    CatalogPictureCache pictures(path(), nullptr);
    const ProductEntity withPicture = product(QStringLiteral("8690000000001"), QStringLiteral("Ayran"));
    // 72 is the size in logical pixels and 2.0 the device pixel ratio, so the pixmap holds 144 by
    // 144 pixels while still measuring 72 by 72 on screen. The stored 400 by 300 image has to
    // become square for that.
    const QPixmap picture = pictures.picture(withPicture, 72, 2.0);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(144, 144));
    EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(72, 72));
    // Rounded corners, a full middle.
    const QImage shown = picture.toImage();
    // The corner pixel must be fully transparent, even though the stored JPEG has no alpha
    // channel; (72, 72) is the middle of the 144 pixel picture.
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(shown.pixel(72, 72)), 255);

    const ProductEntity without = product(QStringLiteral("8690000000002"), QStringLiteral("Poşet"));
    EXPECT_TRUE(pictures.picture(without, 72, 1.0).isNull());
    // Found missing once, it is not looked for again even when a file appears later.
    ASSERT_TRUE(stored.save(path() + QStringLiteral("/product_images/8690000000002.jpg")));
    // The file exists now, so a null result here can only come from the remembered miss.
    EXPECT_TRUE(pictures.picture(without, 72, 1.0).isNull());
}

// A picture shared by another computer of the shop lies in the folder under its content id.
TEST_P(CatalogPanelTest, ASharedPictureShowsFromThePictureFolder) {
    QDir(path()).mkpath(QStringLiteral("product_images"));
    QImage stored(200, 200, QImage::Format_RGB32);
    stored.fill(QColor(0xC0, 0x39, 0x2B));
    const QString id = QString(64, u'e') + QStringLiteral(".png");
    ASSERT_TRUE(stored.save(path() + QStringLiteral("/product_images/") + id, "PNG"));
    ProductEntity shared = product(QStringLiteral("8690000000003"), QStringLiteral("Fındık"));
    // The file is named after the id and not after the barcode, so the picture can be found only
    // through this address.
    shared.imageUrl = QStringLiteral("device-image://") + id;

    CatalogPictureCache pictures(path(), container().read(productImagePeerLookupProvider));
    const QPixmap picture = pictures.picture(shared, 72, 1.0);
    ASSERT_FALSE(picture.isNull());
    // An exact colour can be compared because PNG is lossless and scaling a single colour does not
    // change it; JPEG could shift it slightly.
    EXPECT_EQ(picture.toImage().pixelColor(36, 36), QColor(0xC0, 0x39, 0x2B));
}

INSTANTIATE_TEST_SUITE_P(Backends, CatalogPanelTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

// The looks side by side, for a look by eye, at the counter's three widths.
class CatalogPanelPictures : public CatalogPanelTest {};

TEST_P(CatalogPanelPictures, CardsAtTheCountersWidths) {
    // Fills the fields that the product() helper does not take. Names and categories go through
    // fromUtf8 for their Turkish letters; barcodes and sale types are plain ASCII.
    const auto make = [](const char* id, const char* name, const char* category, double price, double quantity,
                         double minStock, const char* saleType = "piece", bool trackStock = true) {
        ProductEntity item = product(QString::fromLatin1(id), QString::fromUtf8(name), price, quantity);
        item.category = QString::fromUtf8(category);
        item.minStock = minStock;
        item.saleType = QString::fromLatin1(saleType);
        item.unit = item.saleType == u"weighed" ? QStringLiteral("kg") : QStringLiteral("adet");
        item.trackStock = trackStock;
        return item;
    };
    QDir(path()).mkpath(QStringLiteral("product_images"));
    QImage stored(300, 200, QImage::Format_RGB32);
    stored.fill(QColor(0xD9, 0x77, 0x06));
    QPainter stripes(&stored);
    stripes.fillRect(0, 80, 300, 40, QColor(0x25, 0x63, 0xEB));
    // The painter has to let go of the image before it is saved or destroyed.
    stripes.end();
    ASSERT_TRUE(stored.save(path() + QStringLiteral("/product_images/8690000000007.jpg")));
    // One product per look: plenty in stock, low against the default threshold, sold out with a
    // name too long for the card, weighed, untracked, weighed and untracked, and one with a
    // picture and a quantity that needs grouping.
    seed({
        make("8690000000001", "Çaykur Rize Turist Çayı 1000 g", "içecek", 189.9, 40, 5),
        make("8690000000002", "Şırınga İğne Ucu", "İlaç", 12.5, 3, 0),
        make("8690000000003", "Ğ Harfi İle Başlayan Çok Uzun Bir Ürün Adı Kesilmeli Mi Görelim", "ığdır işi", 20, 0, 5),
        make("8690000000004", "Fındık İç", "kuruyemiş", 300, 25, 5, "weighed"),
        make("8690000000005", "Poşet", "genel", 0.5, 0, 5, "piece", false),
        make("8690000000006", "Zeytin Gemlik", "şarküteri", 245.75, 8, 10, "weighed", false),
        make("8690000000007", "Ayran", "süt ürünleri", 15, 12000, 5),
    });
    for (const QSize size : {QSize(560, 700), QSize(691, 800), QSize(390, 800), QSize(1152, 800)}) {
        // Each round replaces the panel, so the reference is taken anew inside the loop. The
        // narrowest size alone opens with the search field.
        CatalogPanel& panel = open(size, size.width() == 390);
        waitForCards(7);
        if (size.width() == 390) type(panel.searchField(), QStringLiteral("İğne"));
        save(QStringLiteral("catalog_panel_%1x%2").arg(size.width()).arg(size.height()));
    }
    // The text size stays set in the container, so this comes after the loop; earlier it would
    // have enlarged the tiles in the other pictures too.
    container().read(fontScaleProvider.notifier)->setScale(AppFontScale::extraLarge);
    open({560, 700});
    waitForCards(7);
    save(QStringLiteral("catalog_panel_560x700_large_text"));
}

// One backend is enough for pictures. The class of its own keeps this test out of the two-backend
// suite above.
INSTANTIATE_TEST_SUITE_P(Legacy, CatalogPanelPictures, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
