/*
 * Feeds codes to a barcode entry and checks what comes out of it: the cart of an OrderWizardState,
 * the coloured notices and the questions put to the weight prompt. The fixture stores a few
 * products with chosen stock; a test builds its own state, gets an entry over it from entryFor and
 * runs the returned coroutine. State and entry are local to a test or case, while prompt_ and
 * notices_ are shared through the fixture and are cleared between cases. The later tests halt the
 * coroutine at its waits, on the product list and on the weight, to see what has changed by then.
 */
#include <gtest/gtest.h>

#include "domain/services/scale_barcode_parser.h"
#include "order_wizard_fixture.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// A weight label of a shop scale: "2P", five digits of product code, five of grams, check digit.
QString scaleCode(const QString& productPart, int grams) {
    // Zero padding keeps the weight at five digits, so 1250 g after "2001234" gives the twelve
    // digits "200123401250" that the check digit is computed from. A weight above 99999 g would
    // widen the field and break the layout.
    const QString twelve = productPart + QStringLiteral("%1").arg(grams, 5, 10, QLatin1Char('0'));
    return twelve + QString::number(ScaleBarcodeParser::calculateEan13CheckDigit(twelve));
}

class OrderBarcodeEntryTest : public OrderWizardTest {
protected:
    // The base SetUp comes first because the products are added to what it prepares. Waiting on
    // whenBuilt at the end means that the product list is ready before a test body scans anything.
    void SetUp() override {
        OrderWizardTest::SetUp();
        ProductEntity honey = product(QStringLiteral("777"), QStringLiteral("Süzme Bal"), 180.0, 3.0);
        addProduct(honey);
        addProduct(product(QStringLiteral("8690001"), QStringLiteral("Şeker Küp"), 30.0, 0.0));
        addProduct(product(QStringLiteral("8690002"), QStringLiteral("Tuz İyotlu"), 12.0, 1.0));
        ProductEntity service = product(QStringLiteral("8690003"), QStringLiteral("Kargo Ücreti"), 50.0, 0.0);
        // With stock at 0 and tracking off, this product can be sold without limit; the "untracked
        // stock" case takes it from 40 to 41.
        service.trackStock = false;
        addProduct(service);
        runTask(products()->whenBuilt());
    }
};

// A case gives the code, the cart before it and the weight the prompt will answer, then the cart,
// notices and questions expected after it. An empty weight stands both for a cancelled prompt and
// for a case in which no question is expected.
TEST_P(OrderBarcodeEntryTest, EachScanEndsInTheCartOrInANotice) {
    struct Case {
        const char* name;
        QString code;
        std::vector<std::pair<QString, double>> cartBefore;
        std::optional<double> weight;
        QStringList cart;
        QStringList notices;
        std::vector<std::pair<QString, double>> asked;
    };
    const QString a = productA().id;
    const QString label = scaleCode("2001234", 1250);
    // Adding one modulo 10 gives a digit that differs from the right one and is still a single
    // digit: 9 becomes 0 and the code keeps its thirteen characters.
    const QString wrongCheck = label.left(12) + QString::number((label.back().digitValue() + 1) % 10);
    for (const Case& c : std::vector<Case>{
             // The code is a product's own barcode first; read as a label it would add 500 g of B.
             {"own barcode before the label", a, {}, {}, {a + "=1"}, {"green Paket Çay A siparişe eklendi."}, {}},
             {"a label of a weighed product", scaleCode("2001234", 1250), {}, {}, {"01234=1.25"},
              {"green Fındık B (1250 gr) siparişe eklendi."}, {}},
             {"a label adds to what is there", scaleCode("2001234", 250), {{"01234", 1.5}}, {}, {"01234=1.75"},
              {"green Fındık B (250 gr) siparişe eklendi."}, {}},
             // "00777" is unknown; its next reading "777" is the counted honey, which takes kilograms as pieces.
             {"a label of a counted product", scaleCode("2000777", 1250), {}, {}, {"777=1.25"},
              {"green Süzme Bal (1250 gr) siparişe eklendi."}, {}},
             {"a label beyond stock", scaleCode("2000777", 5000), {}, {}, {}, {"red \"Süzme Bal\" için stok yetersiz (Stok: 3)."}, {}},
             {"a wrong check digit", wrongCheck, {}, {}, {}, {"red Barkod ile eşleşen ürün bulunamadı: " + wrongCheck}, {}},
             {"a label no reading knows", scaleCode("2099999", 400), {}, {}, {},
              {"red Barkod ile eşleşen ürün bulunamadı: " + scaleCode("2099999", 400)}, {}},
             {"the code as received", QStringLiteral(" 123 "), {}, {}, {}, {"red Barkod ile eşleşen ürün bulunamadı:  123 "}, {}},
             {"blanks", QStringLiteral("   "), {}, {}, {}, {}, {}},
             {"a weighed product asks its weight", QStringLiteral("01234"), {{"01234", 0.5}}, 2.5, {"01234=2.5"},
              {"green Fındık B (2,5 kg) siparişe eklendi."}, {{"01234", 0.5}}},
             {"a weight beyond stock", QStringLiteral("01234"), {}, 25.5, {}, {"red \"Fındık B\" için stok yetersiz (Stok: 25)."},
              {{"01234", 0.0}}},
             {"a cancelled weight", QStringLiteral("01234"), {{"01234", 0.5}}, std::nullopt, {"01234=0.5"}, {}, {{"01234", 0.5}}},
             {"a weight of nothing", QStringLiteral("01234"), {}, 0.0, {}, {}, {{"01234", 0.0}}},
             {"out of stock", QStringLiteral("8690001"), {}, {}, {}, {"red \"Şeker Küp\" stokta bulunmamaktadır."}, {}},
             {"at the stock limit", QStringLiteral("8690002"), {{"8690002", 1.0}}, {}, {"8690002=1"},
              {"red \"Tuz İyotlu\" için stok sınırına ulaşıldı (Stok: 1)."}, {}},
             {"untracked stock", QStringLiteral("8690003"), {{"8690003", 40.0}}, {}, {"8690003=41"},
              {"green Kargo Ücreti siparişe eklendi."}, {}},
         }) {
        SCOPED_TRACE(c.name);
        OrderWizardState state;
        // The starting lines are set directly on the state, so no stock rule applies to them and
        // no notice is raised before the scan.
        for (const auto& [id, quantity] : c.cartBefore) state.setQuantity(*stored(id), quantity);
        const std::unique_ptr<OrderBarcodeEntry> entry = entryFor(state);
        prompt_->answer = c.weight;
        prompt_->asked.clear();
        notices_.clear();
        runTask(entry->handleBarcodeSubmit(c.code));
        EXPECT_EQ(cartText(state), c.cart);
        EXPECT_EQ(notices_, c.notices);
        // The prompt records the product id with the quantity already in the cart, so a line of
        // 0.5 kg is asked with 0.5 and a missing line with 0.0. An empty list proves that the
        // question was not put.
        EXPECT_EQ(prompt_->asked, c.asked);
    }
}

// Both coroutines are started before either is waited for, so the second scan begins without the
// first having been run to its end. Neither piece may be lost, and the state must tell its
// listeners once per added piece.
TEST_P(OrderBarcodeEntryTest, TwoQuickScansOfOneProductAddTwoPieces) {
    OrderWizardState state;
    int changes = 0;
    const ListenerSubscription watching = state.addListener([&changes] { ++changes; });
    const std::unique_ptr<OrderBarcodeEntry> entry = entryFor(state);
    QCoro::Task<> first = entry->handleBarcodeSubmit(productA().id);
    QCoro::Task<> second = entry->handleBarcodeSubmit(productA().id);
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(cartText(state), QStringList{productA().id + "=2"});
    EXPECT_EQ(changes, 2);
}

// What the order already holds counts as available: 1 in stock and 2 held allow 3. The first scan
// goes from 2 to 3 and the second is refused, with a notice that names the shelf stock of 1 and
// not the limit of 3.
TEST_P(OrderBarcodeEntryTest, ARevisionMaySellBackWhatTheOrderHolds) {
    OrderEntity order;
    order.id = QStringLiteral("o-9");
    OrderWizardState state(order);
    // Salt has 1 in stock; the order under revision holds 2 more.
    state.orderedQuantities[QStringLiteral("8690002")] = 2.0;
    state.setQuantity(*stored(QStringLiteral("8690002")), 2.0);
    const std::unique_ptr<OrderBarcodeEntry> entry = entryFor(state);
    runTask(entry->handleBarcodeSubmit(QStringLiteral("8690002")));
    runTask(entry->handleBarcodeSubmit(QStringLiteral("8690002")));
    EXPECT_EQ(cartText(state), QStringList{"8690002=3"});
    EXPECT_EQ(notices_, (QStringList{"green Tuz İyotlu siparişe eklendi.",
                                     "red \"Tuz İyotlu\" için stok sınırına ulaşıldı (Stok: 1)."}));
}

TEST_P(OrderBarcodeEntryTest, AScanClearsTheSearchAndWaitsForTheProductList) {
    // Invalidating the controller makes the list load again, and the gate must be held before the
    // scan so that this load cannot finish early.
    container().invalidate(productsControllerProvider.notifier);
    gate_->hold(QString());
    OrderWizardState state;
    state.searchText = QStringLiteral("fın");
    const std::unique_ptr<OrderBarcodeEntry> entry = entryFor(state);
    QCoro::Task<> scanning = entry->onBarcodeScanned(productA().id);
    // The search text is cleared before the first wait, so it is checked without running the event
    // loop. The cart, in contrast, stays empty until the gate is released.
    EXPECT_TRUE(state.searchText.isEmpty());
    settle();
    EXPECT_TRUE(state.isCartEmpty());
    gate_->release(QString());
    runTask(std::move(scanning));
    EXPECT_EQ(cartText(state), QStringList{productA().id + "=1"});
}

TEST_P(OrderBarcodeEntryTest, AScanDroppedForAFailedProductListIsToldInRed) {
    container().invalidate(productsControllerProvider.notifier);
    // The next load fails instead of being held, so the scan must end with a notice that carries
    // the cause of the failure and leave the cart alone.
    gate_->failNext(QString());
    OrderWizardState state;
    const std::unique_ptr<OrderBarcodeEntry> entry = entryFor(state);
    runTask(entry->onBarcodeScanned(productA().id));
    EXPECT_TRUE(state.isCartEmpty());
    ASSERT_EQ(notices_.size(), 1);
    EXPECT_TRUE(notices_[0].startsWith("red Ürün listesi yüklenemediği için barkod eklenmedi: ")) << notices_[0].toStdString();
    EXPECT_TRUE(notices_[0].contains("disk okunamadı")) << notices_[0].toStdString();
}

TEST_P(OrderBarcodeEntryTest, AnEntryEndedWhileTheWeightIsAskedChangesNothing) {
    class HeldPrompt final : public WeightPrompt {
    public:
        CompletionLatch answered;
        QCoro::Task<std::optional<double>> askWeight(ProductEntity, double) override {
            // The coroutine stays here until the test completes the latch. The answer of 1.0 is a
            // weight that a live entry would put in the cart, so an empty cart afterwards means
            // that the answer was ignored.
            co_await answered;
            co_return 1.0;
        }
    };
    const auto held = std::make_shared<HeldPrompt>();
    OrderWizardState state;
    auto entry = entryFor(state);
    entry->setWeightPrompt(held);
    bool isFailed = false;
    GuardedTaskRunner::start(entry->context(), entry->handleBarcodeSubmit(QStringLiteral("01234")), "test",
                             [&isFailed](std::exception_ptr) { isFailed = true; });
    // The entry must be gone before the latch completes; in the other order the answer would reach
    // a live entry and the test would prove nothing.
    entry.reset();
    held->answered.complete();
    settle();
    EXPECT_TRUE(state.isCartEmpty());
    EXPECT_TRUE(notices_.isEmpty());
    EXPECT_FALSE(isFailed);
}

INSTANTIATE_TEST_SUITE_P(Backends, OrderBarcodeEntryTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
