/*
 * Drives the warehouse details page over a seeded shop file and checks what it shows, stores and
 * asks to navigate to. Rows are stored before open(), which builds the page, lets queued work run
 * and returns a reference for the assertions. The page never navigates by itself here: its push
 * and leave callbacks write into pushed_ and leaves_, which the tests read back.
 */
#include <gtest/gtest.h>

#include <QListView>
#include <QToolButton>

#include "config/router.h"
#include "presentation/pages/warehouse_details_page.h"
#include "presentation/widgets/hazelnut/warehouse_fill_bar.h"
#include "providers/app_pages.h"
#include "warehouse_screens_fixture.h"

namespace korvala::testing {
namespace {

// Holds one page at a time through page_. open() overwrites that pointer, so a test that opens
// another page deletes the current one first; the reference open() returned dies with it.
class WarehouseDetailsPageTest : public WarehouseScreensTest {
protected:
    void SetUp() override {
        WarehouseScreensTest::SetUp();
        producer(QStringLiteral("c1"), QStringLiteral("İsmail Işıkoğlu"));
        // The braces hold stock, average and capacity, as the card checks below show: 400 kg, 52,5
        // R and 1.000 kg.
        place(QStringLiteral("w1"), QStringLiteral("Ana Depo"), {400, 52.5, 1000});
        // Capacity 0 means no limit: the card prints Sınırsız and hides the fill area.
        place(QStringLiteral("w2"), QStringLiteral("Çarşamba Silosu"), {100, 50, 0});
    }
    void TearDown() override {
        // Goes before the base teardown, because the page was built on container(). Deleting null
        // does nothing, which covers tests that have already dropped their page or never opened
        // one.
        delete page_.data();
        WarehouseScreensTest::TearDown();
    }
    WarehouseDetailsPage& open(const QString& id, QSize size = QSize(1280, 720)) {
        QWidget& at = window(size);
        WarehouseDetailsPageOptions options;
        options.push = [this](const QString& location) { pushed_ << location; };
        options.leave = [this] { ++leaves_; };
        // page_ is a QPointer, so it turns null by itself once the page is destroyed.
        page_ = new WarehouseDetailsPage(container(), id, options, &at);
        page_->resize(size);
        page_->show();
        settle();
        return *page_;
    }
    int shownMovements() const { return page_->movementModel()->rowCount(); }

    QPointer<WarehouseDetailsPage> page_;
    QStringList pushed_;
    int leaves_ = 0;
};

TEST_P(WarehouseDetailsPageTest, TheCardShowsWhatEscrowsOweAndWhatIsFree) {
    // e1 and e2 make w1 owe 100 + 50.5 = 150.5 kg. e3 has nothing left and counts as closed, and
    // e4 belongs to the other warehouse.
    escrowIn(QStringLiteral("e1"), QStringLiteral("c1"), QStringLiteral("w1"), 100);
    escrowIn(QStringLiteral("e2"), QStringLiteral("c1"), QStringLiteral("w1"), 50.5);
    escrowIn(QStringLiteral("e3"), QStringLiteral("c1"), QStringLiteral("w1"), 0);
    escrowIn(QStringLiteral("e4"), QStringLiteral("c1"), QStringLiteral("w2"), 150);
    WarehouseDetailsPage& page = open(QStringLiteral("w1"));
    ASSERT_EQ(page.view(), WarehouseDetailsPage::View::loaded);
    EXPECT_EQ(page.title()->text(), QStringLiteral("Ana Depo"));
    EXPECT_EQ(page.statistic(QStringLiteral("stock")).first, QStringLiteral("400 kg"));
    EXPECT_EQ(page.statistic(QStringLiteral("obligation")).first, QStringLiteral("150,5 kg"));
    // Free is stock minus obligation: 400 - 150.5 = 249.5 kg. The label is compared too, because
    // it changes once the result is negative.
    EXPECT_EQ(page.statistic(QStringLiteral("free")),
              std::make_pair(QStringLiteral("249,5 kg"), QStringLiteral("Serbest / Öz Stok")));
    EXPECT_EQ(page.statistic(QStringLiteral("average")).first, QStringLiteral("52,5 R"));
    EXPECT_EQ(page.statistic(QStringLiteral("capacity")).first, QStringLiteral("1.000 kg"));
    EXPECT_TRUE(page.fillArea()->isVisibleTo(&page));
    // 400 of 1000 kg is 40 percent, printed with a decimal comma.
    EXPECT_EQ(page.fillText()->text(), QStringLiteral("Doluluk Oranı: %40,0"));
    EXPECT_EQ(page.fillBar()->colour(), QColor(0x11, 0x87, 0x5D));
    EXPECT_EQ(page.badge()->text(), QStringLiteral("Aktif"));
    // The closed escrow is neither counted nor listed.
    EXPECT_EQ(page.tabBadge(1)->text(), QStringLiteral("2"));
    EXPECT_EQ(page.escrowsTab()->model()->rowCount(), 2);
    EXPECT_EQ(page.escrowsTab()->summaryChip()->text(), QStringLiteral("2 Emanet Kaydı • Toplam 150,5 kg"));

    // The silo sent out more than it holds of its own: the escrows are owed from elsewhere.
    delete page_.data();
    WarehouseDetailsPage& silo = open(QStringLiteral("w2"));
    // 100 kg in stock against 150 kg owed gives -50. The amount is shown without its sign, and the
    // label carries the meaning.
    EXPECT_EQ(silo.statistic(QStringLiteral("free")),
              std::make_pair(QStringLiteral("50 kg"), QStringLiteral("Emanetten Sevk (Açık)")));
    EXPECT_EQ(silo.statistic(QStringLiteral("capacity")).first, QStringLiteral("Sınırsız"));
    EXPECT_FALSE(silo.fillArea()->isVisibleTo(&silo));
}

TEST_P(WarehouseDetailsPageTest, TheKindChipsAndTheSearchNarrowTheLedgerButNotItsCount) {
    // The kinds overlap under the chips: the two transfers count under TRANSFER and also under IN
    // or OUT. LOSS_FIX appears only under ALL.
    movement(QStringLiteral("m1"), QStringLiteral("w1"), QStringLiteral("ESCROW_IN"), 1500, QStringLiteral("IŞIK ailesi teslimi"), 1);
    movement(QStringLiteral("m2"), QStringLiteral("w1"), QStringLiteral("TRANSFER_IN"), 300, QStringLiteral("Çarşamba deposundan"), 2);
    movement(QStringLiteral("m3"), QStringLiteral("w1"), QStringLiteral("TRANSFER_OUT"), 120, QStringLiteral("Silo deposuna"), 3);
    movement(QStringLiteral("m4"), QStringLiteral("w1"), QStringLiteral("SALE_OUT"), 800, QStringLiteral("İrsaliye 44"), 4);
    movement(QStringLiteral("m5"), QStringLiteral("w1"), QStringLiteral("LOSS_FIX"), 5, {}, 5);
    WarehouseDetailsPage& page = open(QStringLiteral("w1"));
    EXPECT_EQ(page.tabBadge(0)->text(), QStringLiteral("5"));
    struct Case {
        const char* chip;
        const char* query;
        int rows;
    };
    // The search ignores case for Turkish letters too, so ışık finds IŞIK. It also looks beyond
    // the description: 1500.0 finds m1 by its quantity, and loss_fix finds m5, whose description
    // is empty, by its kind. Chip and query combine: irsaliye matches the outgoing m4, so OUT
    // gives 1 row and IN gives 0.
    const std::vector<Case> cases{{"ALL", "", 5},       {"IN", "", 2},          {"OUT", "", 2},      {"TRANSFER", "", 2},
                                  {"ALL", "ışık", 1},   {"ALL", "ÇARŞAMBA", 1}, {"ALL", "1500.0", 1}, {"OUT", "irsaliye", 1},
                                  {"IN", "irsaliye", 0}, {"ALL", "loss_fix", 1}};
    for (const Case& c : cases) {
        // One page serves the whole list, so each case sets both chip and query; otherwise the
        // filter of the case before would still apply.
        page.filterChip(QString::fromLatin1(c.chip))->click();
        page.movementSearch()->setText(QString::fromUtf8(c.query));
        settle();
        EXPECT_EQ(shownMovements(), c.rows) << c.chip << " " << c.query;
        EXPECT_EQ(page.tabBadge(0)->text(), QStringLiteral("5"));
        EXPECT_EQ(page.movementMessage()->isVisibleTo(&page), c.rows == 0);
    }
    // Choosing the selected chip again keeps it: one chip is always chosen.
    page.filterChip(QStringLiteral("IN"))->click();
    page.filterChip(QStringLiteral("IN"))->click();
    EXPECT_TRUE(page.filterChip(QStringLiteral("IN"))->isChecked());
    EXPECT_EQ(page.filter(), QStringLiteral("IN"));
    // The query loss_fix is still in the field from the last case and no incoming movement matches
    // it, so the message speaks of the search and not of an empty ledger.
    EXPECT_EQ(page.movementMessage()->text(), QStringLiteral("Arama kriterlerine uygun hareket bulunamadı."));
}

TEST_P(WarehouseDetailsPageTest, TheEscrowsSearchSeesTagsTheCardsHideAndARowOpensTheProducersEscrowTab) {
    // Below, ADV:A-9 must hit the bracketed part of this text and em-7 the value after it,
    // whatever their case.
    escrowIn(QStringLiteral("e1"), QStringLiteral("c1"), QStringLiteral("w1"), 100, QStringLiteral("Kuru [adv:a-9=5000]"),
             QStringLiteral("EM-7"));
    // No customer is stored for c-nameless, yet the escrow must still be listed and added to the
    // total.
    escrowIn(QStringLiteral("e2"), QStringLiteral("c-nameless"), QStringLiteral("w1"), 40, {}, {}, 40);
    WarehouseDetailsPage& page = open(QStringLiteral("w1"));
    page.setCurrentTab(1);
    WarehouseEscrowsTabView* escrows = page.escrowsTab();
    for (const auto& [query, count] : std::vector<std::pair<const char*, int>>{
             {"", 2}, {"ISMAIL", 1}, {"ışıkoğlu", 1}, {"ADV:A-9", 1}, {"em-7", 1}, {"0532", 1}, {"yok", 0}}) {
        escrows->searchField()->setText(QString::fromUtf8(query));
        settle();
        EXPECT_EQ(escrows->model()->rowCount(), count) << query;
    }
    EXPECT_EQ(escrows->message()->text(), QStringLiteral("Arama kriterlerine uygun emanet kaydı bulunamadı."));
    // The chip sums the whole list and not the matches: 100 + 40 = 140 kg, although the last
    // query, yok, shows no row.
    EXPECT_EQ(escrows->summaryChip()->text(), QStringLiteral("2 Emanet Kaydı • Toplam 140 kg"));
    // A dotted i still finds Işıkoğlu. That leaves e1 as row 0, so the pushed route carries c1.
    escrows->searchField()->setText(QStringLiteral("işık"));
    settle();
    QListView* list = escrows->list();
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(pushed_, QStringList{QStringLiteral("/customers/detail/c1?tab=1")});
}

TEST_P(WarehouseDetailsPageTest, AMissingOrOddIdShowsNotFoundAndTouchesNothingWhileARemovedWarehouseStillOpens) {
    const std::int64_t warehouses = rows(QStringLiteral("warehouses"));
    // An unknown, a quoted, a path-like and an empty id are all not found. The quoted one would
    // match every row if it became part of the SQL text, so this also shows that it is compared as
    // a plain value.
    for (const QString& id : {QStringLiteral("yok"), QStringLiteral("w1' OR '1'='1"), QStringLiteral("../w1"), QString()}) {
        WarehouseDetailsPage& page = open(id);
        EXPECT_EQ(page.view(), WarehouseDetailsPage::View::notFound) << id.toStdString();
        EXPECT_EQ(page.title()->text(), QStringLiteral("Depo Detayı"));
        EXPECT_EQ(page.message()->text(), QStringLiteral("Depo bulunamadı veya silinmiş."));
        EXPECT_FALSE(page.refreshButton()->isVisibleTo(&page));
        EXPECT_FALSE(page.menuButton()->isVisibleTo(&page));
        delete page_.data();
    }
    EXPECT_EQ(rows(QStringLiteral("warehouses")), warehouses);
    EXPECT_EQ(stored(QStringLiteral("w1")).name, QStringLiteral("Ana Depo"));
    // Inactive is not missing: the row still exists, so the page loads and says Pasif.
    shopFile().execute(QStringLiteral("UPDATE warehouses SET is_active = 0 WHERE id = 'w2'"));
    WarehouseDetailsPage& removed = open(QStringLiteral("w2"));
    EXPECT_EQ(removed.view(), WarehouseDetailsPage::View::loaded);
    EXPECT_EQ(removed.badge()->text(), QStringLiteral("Pasif"));
}

TEST_P(WarehouseDetailsPageTest, TheCardButtonsStoreAndThePageFollowsThenADeleteLeavesIt) {
    WarehouseDetailsPage& page = open(QStringLiteral("w1"));
    EXPECT_EQ(page.movementMessage()->text(), QStringLiteral("Bu depoda henüz bir hareket kaydedilmemiş."));
    EXPECT_EQ(page.tabBadge(0)->text(), QStringLiteral("0"));
    EXPECT_FALSE(page.tabBadge(1)->isVisibleTo(&page));
    page.cardButton(QStringLiteral("dispatch"))->click();
    settle();
    QDialog* dialog = shown(QStringLiteral("warehouseDispatchDialog"));
    ASSERT_NE(dialog, nullptr);
    // Sends out the entire 400 kg. The open page must then follow by itself, to 0 kg and one
    // ledger row.
    type(dialog, "warehouseQuantity", QStringLiteral("400"));
    confirm(dialog);
    settle();
    EXPECT_EQ(page.statistic(QStringLiteral("stock")).first, QStringLiteral("0 kg"));
    EXPECT_EQ(shownMovements(), 1);
    EXPECT_EQ(page.tabBadge(0)->text(), QStringLiteral("1"));
    // Drops the dispatch notice, so the last check sees the delete notice alone.
    takeNotices();
    page.runMenuEntry(QStringLiteral("delete"));
    settle();
    QDialog* question = shown(QStringLiteral("warehouseDeleteDialog"));
    ASSERT_NE(question, nullptr);
    confirm(question);
    settle();
    EXPECT_EQ(leaves_, 1);
    // A delete archives the warehouse: its row can still be read, with isActive false.
    EXPECT_FALSE(stored(QStringLiteral("w1")).isActive);
    EXPECT_EQ(noticeTexts(), QStringList{QStringLiteral("Ana Depo deposu başarıyla silindi.")});
}

// Renaming a table makes its read fail while its rows are kept for later. Without the escrows or
// the ledger the page still loads; without the warehouse it fails as a whole.
TEST_P(WarehouseDetailsPageTest, EachReadFailsOnItsOwn) {
    escrowIn(QStringLiteral("e1"), QStringLiteral("c1"), QStringLiteral("w1"), 100);
    // The escrows cannot be read: they owe nothing on the card and their tab says so.
    shopFile().execute(QStringLiteral("ALTER TABLE customer_hazelnut_escrow RENAME TO escrow_gone"));
    WarehouseDetailsPage& page = open(QStringLiteral("w1"));
    ASSERT_EQ(page.view(), WarehouseDetailsPage::View::loaded);
    EXPECT_EQ(page.statistic(QStringLiteral("obligation")).first, QStringLiteral("0 kg"));
    EXPECT_EQ(page.statistic(QStringLiteral("free")).first, QStringLiteral("400 kg"));
    EXPECT_EQ(page.escrowsTab()->message()->text(), QStringLiteral("Emanet listesi yüklenemedi. Lütfen tekrar deneyin."));
    EXPECT_EQ(page.movementMessage()->text(), QStringLiteral("Bu depoda henüz bir hareket kaydedilmemiş."));
    delete page_.data();
    // The escrows come back before the ledger goes away, so the 100 kg obligation below shows one
    // read working while the other fails.
    shopFile().execute(QStringLiteral("ALTER TABLE escrow_gone RENAME TO customer_hazelnut_escrow"));
    shopFile().execute(QStringLiteral("ALTER TABLE warehouse_hazelnut_movements RENAME TO movements_gone"));
    WarehouseDetailsPage& ledgerless = open(QStringLiteral("w1"));
    EXPECT_TRUE(ledgerless.movementMessage()->text().startsWith(QStringLiteral("Hareketler yüklenemedi: ")));
    // An empty ledger has a badge of 0, an unreadable one has none, which keeps the two apart.
    EXPECT_FALSE(ledgerless.tabBadge(0)->isVisibleTo(&ledgerless));
    EXPECT_EQ(ledgerless.statistic(QStringLiteral("obligation")).first, QStringLiteral("100 kg"));
    delete page_.data();
    shopFile().execute(QStringLiteral("ALTER TABLE warehouses RENAME TO warehouses_gone"));
    WarehouseDetailsPage& failed = open(QStringLiteral("w1"));
    EXPECT_EQ(failed.view(), WarehouseDetailsPage::View::failed);
    EXPECT_EQ(failed.message()->text(), QStringLiteral("Depo bilgileri yüklenemedi. Lütfen tekrar deneyin."));
    EXPECT_EQ(failed.title()->text(), QStringLiteral("Depo Detayı"));
    EXPECT_FALSE(failed.menuButton()->isVisibleTo(&failed));
    delete page_.data();
    shopFile().execute(QStringLiteral("ALTER TABLE warehouses_gone RENAME TO warehouses"));
    shopFile().execute(QStringLiteral("ALTER TABLE movements_gone RENAME TO warehouse_hazelnut_movements"));
}

TEST_P(WarehouseDetailsPageTest, TheRouteIsNamedGuardedAndBuildsThePage) {
    Router router([](const QString&, const RouteGuard*) { return std::optional<QString>(); });
    registerAppPages(container(), router);
    // The %20 must arrive decoded, as "w 1". Matching looks at the route pattern alone, so no such
    // warehouse has to exist.
    const std::optional<RouteState> state = matchRoute(QStringLiteral("/products/warehouses/w%201"));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->route->name, QStringLiteral("warehouseDetail"));
    EXPECT_EQ(state->route->guard.permission, QStringLiteral("inventory:view"));
    EXPECT_EQ(state->route->parent, QStringLiteral("/products"));
    EXPECT_EQ(state->pathParameters.value(QStringLiteral("id")), QStringLiteral("w 1"));
    // Factories are looked up by the pattern with its :id placeholder, not by a concrete location.
    const Router::PageFactory* factory = router.pageFactory(QStringLiteral("/products/warehouses/:id"));
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<QWidget> built((*factory)(*matchRoute(QStringLiteral("/products/warehouses/w1"))));
    auto* page = qobject_cast<WarehouseDetailsPage*>(built.get());
    ASSERT_NE(page, nullptr);
    // No settle() runs before this, so the warehouse must already be read when the factory
    // returns.
    EXPECT_EQ(page->title()->text(), QStringLiteral("Ana Depo"));
}

// Runs every test above once per backend, so both must give the same texts and numbers.
INSTANTIATE_TEST_SUITE_P(Backends, WarehouseDetailsPageTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
