/*
 * Checks the quick actions of the products screens: a price typed in place and shelf labels
 * printed for a selection. Prices go from typed text through quick_price::parse to
 * quick_price::save, which calls an update function handed to it and answers with an outcome and a
 * notice. Labels go through queueShelfLabels, whose services are real except where a test swaps
 * one, so a LabelRun can record what would have been printed. The list controller has to be built
 * with pageList before a save or a label run, and again after the search changes.
 */
#include <gtest/gtest.h>

#include "app/products_screens/products_screens_fixture.h"
#include "infrastructure/services/audit_service.h"
#include "presentation/controllers/product_quick_actions.h"
#include "providers/audit_backup_repository_providers.h"
#include "providers/products_page_services.h"

namespace korvala::testing {
namespace {

TEST(QuickPriceParseTest, ReadsKurusAndRefusesWhatIsNoPrice) {
    struct Case {
        const char* typed;
        std::optional<std::int64_t> kurus;
    };
    // An empty optional marks text that must be refused. Comma and dot both serve as the decimal
    // separator, but just one may appear, so "1.234,50" is refused rather than read as grouped
    // thousands. A third decimal is rounded: "12,345" gives 1235 kurus and "0,004" gives 0. Signs
    // are refused even when the number would be valid, as "+5" shows.
    const std::vector<Case> cases{
        {"12,5", 1250},   {" 12.5 ", 1250}, {"0", 0},         {"0,004", 0},       {"12,345", 1235},
        {"1.234,50", {}}, {"1.234.50", {}}, {"on iki", {}},   {"12a", {}},        {"-5", {}},
        {"", {}},         {"  ", {}},       {",", {}},        {"+5", {}},         {"99999,99", 9999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<MoneyCents> parsed = quick_price::parse(QString::fromUtf8(c.typed));
        EXPECT_EQ(parsed ? std::optional<std::int64_t>(parsed->value()) : std::nullopt, c.kurus);
    }
    ProductEntity product;
    product.price = 12.5;
    // The text offered for editing has a comma, two decimals and no currency sign, a form the
    // parser above accepts. The notice in the next check is for reading only, so it groups
    // thousands and carries the sign.
    EXPECT_EQ(quick_price::initialText(product), "12,50");
    EXPECT_EQ(quick_price::savedNotice(QStringLiteral("Çay"), MoneyCents(123450)), "Çay fiyatı ₺1.234,50 olarak güncellendi.");
}

class QuickActionsTest : public ProductsScreensTest {};

TEST_P(QuickActionsTest, APriceSaveStoresTheKurusAndAuditsWhatChanged) {
    ProductEntity tea = product(QStringLiteral("8690001"), QStringLiteral("Çay 500 g"), 30.0, 4.0);
    products()->create(tea);
    std::vector<AuditEvent> audited;
    container().read(auditServiceProvider)->setListener([&](const AuditEvent& event) { audited.push_back(event); });
    // The product is taken by value so that the coroutine's own frame holds it while updateProduct
    // is awaited. A reference could outlive the caller's object.
    const auto update = [this](ProductEntity changed) -> QCoro::Task<> {
        const std::shared_ptr<ProductsController> list = container().read(productsControllerProvider.notifier);
        co_await list->updateProduct(std::move(changed));
    };
    pageList();

    // 32,455 lira is 3245.5 kurus and rounds to 3246, so the notice must say 32,46 and the stored
    // row must hold the same amount.
    const quick_price::Outcome changed = runTask(quick_price::save(update, tea, *quick_price::parse(QStringLiteral("32,455"))));
    EXPECT_TRUE(changed.isSaved);
    EXPECT_EQ(changed.notice, "Çay 500 g fiyatı ₺32,46 olarak güncellendi.");
    ASSERT_TRUE(stored(tea.id));
    EXPECT_EQ(stored(tea.id)->priceCents(), 3246);
    EXPECT_EQ(stored(tea.id)->quantity, 4.0) << "only the price changes";

    // The same price again still runs the update.
    ProductEntity now = *stored(tea.id);
    // The product read back already costs 3246 kurus. The update therefore still adds an audit
    // event, but as product_updated, because price_changed is kept for a real difference.
    const quick_price::Outcome same = runTask(quick_price::save(update, now, MoneyCents(3246)));
    EXPECT_TRUE(same.isSaved);
    ASSERT_EQ(audited.size(), 2u);
    EXPECT_EQ(audited[0].eventType, "price_changed");
    EXPECT_EQ(audited[1].eventType, "product_updated");

    // This step comes last because the triggers stay in place and would abort the earlier saves
    // too. The failed write has to come back as an outcome with the failure text, not as an
    // exception, and the row keeps 3246 rather than 100.
    refuseWrites(QStringLiteral("products"));
    const quick_price::Outcome refused = runTask(quick_price::save(update, now, MoneyCents(100)));
    EXPECT_FALSE(refused.isSaved);
    EXPECT_EQ(refused.notice, quick_price::kFailedText);
    EXPECT_EQ(stored(tea.id)->priceCents(), 3246);
}

// The label run's reads and queueing as they happen; the print route itself has its own test.
struct LabelRun {
    std::vector<int> batchSizes;
    std::vector<QString> queued;
};

// Starts from the container's real services and replaces just the queueing step, so selection,
// list reading and settings run as they do in the app. The run is captured by reference and must
// outlive the services.
ShelfLabelServices recordingServices(ProviderContainer& container, LabelRun& run) {
    ShelfLabelServices services = shelfLabelServices(container);
    services.queueLabels = [&run](std::vector<ProductEntity> products, Settings) -> QCoro::Task<> {
        run.batchSizes.push_back(int(products.size()));
        for (const ProductEntity& product : products) run.queued.push_back(product.id);
        co_return;
    };
    return services;
}

TEST_P(QuickActionsTest, LabelsGoForTheSelectionThatTheCurrentListHoldsFiveHundredAtATime) {
    seedNumbered(600);
    container().read(settingsNotifierProvider.notifier)->loadSettings();
    pageList();
    std::set<QString> all;
    // The ids repeat the zero-padded pattern of seedNumbered. With 600 of them the run has to
    // split once, into 500 and then 100.
    for (int i = 1; i <= 600; ++i) all.insert(QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')));

    LabelRun run;
    const ShelfLabelOutcome queued = runTask(queueShelfLabels(recordingServices(container(), run), all, [] { return true; }));
    EXPECT_EQ(queued.kind, ShelfLabelOutcome::Kind::queued);
    EXPECT_EQ(queued.notice, "600 etiket yazdırma kuyruğuna alındı.");
    EXPECT_TRUE(queued.closesSelection);
    EXPECT_EQ(run.batchSizes, (std::vector<int>{500, 100}));
    EXPECT_EQ(run.queued.front(), "P00001");
    EXPECT_EQ(run.queued.back(), "P00600");

    // Narrowed to "Ürün 0001…": marks outside it are neither printed nor counted.
    container().read(productSearchQueryProvider.notifier)->setState(QStringLiteral("Ürün 0001"));
    // The list has to be rebuilt after the search text changes, since the labels are taken from
    // what it currently holds. "Ürün 00010" and "Ürün 00012" contain the search text and "Ürün
    // 00500" does not, so two of the three marks remain.
    pageList();
    LabelRun narrowed;
    const std::set<QString> some{QStringLiteral("P00012"), QStringLiteral("P00500"), QStringLiteral("P00010")};
    const ShelfLabelOutcome part =
        runTask(queueShelfLabels(recordingServices(container(), narrowed), some, [] { return true; }));
    EXPECT_EQ(part.count, 2);
    EXPECT_EQ(narrowed.queued, (std::vector<QString>{"P00010", "P00012"})) << "in the list's order";

    LabelRun none;
    const ShelfLabelOutcome outside = runTask(
        queueShelfLabels(recordingServices(container(), none), {QStringLiteral("P00500")}, [] { return true; }));
    EXPECT_EQ(outside.notice, "Seçilen ürünler mevcut arama ve filtrelerle eşleşmiyor.");
    EXPECT_FALSE(outside.closesSelection);
    const ShelfLabelOutcome empty = runTask(queueShelfLabels(recordingServices(container(), none), {}, [] { return true; }));
    EXPECT_EQ(empty.notice, "Etiket basılacak ürünleri seçin.");
    // The callback answers false although two of the marked products match the list. The run must
    // then end without a notice and without queueing, which the shared record confirms for all
    // three calls.
    const ShelfLabelOutcome gone = runTask(queueShelfLabels(recordingServices(container(), none), some, [] { return false; }));
    EXPECT_FALSE(gone.notice);
    EXPECT_TRUE(none.queued.empty());
}

TEST_P(QuickActionsTest, LabelsWaitForSettingsAndStopQuietlyOnAFailure) {
    seedNumbered(3);
    pageList();
    LabelRun run;
    ShelfLabelServices unloaded = recordingServices(container(), run);
    // The state stays loading because the replaced load does nothing, so the run has to give up
    // with a notice instead of printing with absent settings.
    unloaded.settingsState = [] { return AsyncValue<Settings>::loading(); };
    unloaded.loadSettings = [] {};
    const ShelfLabelOutcome waiting = runTask(queueShelfLabels(unloaded, {QStringLiteral("P00001")}, [] { return true; }));
    EXPECT_EQ(waiting.notice, "Yazıcı ayarları henüz hazır değil.");

    // Settings not loaded yet are loaded on the way; a notifier holding an error ends the run.
    ShelfLabelServices lateLoad = recordingServices(container(), run);
    // Both lambdas share this flag: the load sets it and the state reads it. The real state
    // function is copied out first, because the replacement calls it and would otherwise call
    // itself.
    auto isAsked = std::make_shared<bool>(false);
    const std::function<AsyncValue<Settings>()> real = lateLoad.settingsState;
    lateLoad.settingsState = [isAsked, real] { return *isAsked ? real() : AsyncValue<Settings>::loading(); };
    lateLoad.loadSettings = [isAsked] { *isAsked = true; };
    const ShelfLabelOutcome loaded = runTask(queueShelfLabels(lateLoad, {QStringLiteral("P00001")}, [] { return true; }));
    EXPECT_EQ(loaded.count, 1);
    ShelfLabelServices broken = recordingServices(container(), run);
    broken.settingsState = [] { return AsyncValue<Settings>::error(QStringLiteral("unreadable")); };
    const ShelfLabelOutcome ended = runTask(queueShelfLabels(broken, {QStringLiteral("P00001")}, [] { return true; }));
    EXPECT_FALSE(ended.notice);
    // The three runs so far share one record, so a single id proves that only the late-loading run
    // reached the queue.
    EXPECT_EQ(run.queued, (std::vector<QString>{"P00001"}));

    ShelfLabelServices failing = recordingServices(container(), run);
    failing.queueLabels = [](std::vector<ProductEntity>, Settings) -> QCoro::Task<> {
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // error then arrives when the task is awaited, not at the call itself.
        throw StateError(QStringLiteral("printer_route_missing"));
        co_return;
    };
    const ShelfLabelOutcome stopped = runTask(queueShelfLabels(failing, {QStringLiteral("P00002")}, [] { return true; }));
    EXPECT_EQ(stopped.kind, ShelfLabelOutcome::Kind::stopped);
    EXPECT_FALSE(stopped.notice);
    EXPECT_FALSE(stopped.closesSelection);
}

// Each parameterised test above runs twice, once over a legacy file and once over a core file.
INSTANTIATE_TEST_SUITE_P(Engines, QuickActionsTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
