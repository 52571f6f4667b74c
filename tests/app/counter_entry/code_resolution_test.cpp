/*
 * Feeds scanned codes to the sales page and checks the banners, beeps, cart and customer each one
 * leaves behind. The stored codes overlap with scale labels, so the outcome depends on the order
 * of lookup: a product's own code wins over a label reading, and a label that gives nothing to
 * sell falls back to the whole code, which may be a customer's id. Scans enter through
 * onBarcodeScanned and change the flow; takeLog lets pending work finish and empties the shared
 * log, and cartText then shows what the flow holds. Each test runs once per backend.
 */
#include <gtest/gtest.h>

#include "app/counter_entry/counter_entry_fixture.h"
#include "providers/product_providers.h"
#include "providers/settings_repository_providers.h"

namespace korvala::testing {
namespace {

// Joins a log into one text, so that order and count are compared together. An empty log becomes
// an empty text.
QString lines(const QStringList& list) { return list.join(QLatin1Char('\n')); }

// A: a packed tea whose own barcode starts with "2" and reads as a valid scale label of B.
// B: weighed hazelnuts. W: cheese with 1.2 kg left. P: a bottle with 3 left. S: out of stock.
class CodeResolutionTest : public CounterEntryTest {
protected:
    void SetUp() override {
        CounterEntryTest::SetUp();
        // Read as a label this is prefix 20, product 01234, 500 g and check digit 5: the weighted
        // sum of the first twelve digits is 8 + 3 * 9 = 35, which needs 5 more to reach 40.
        // Product B has that code, so only the order of lookup keeps the scan from selling
        // hazelnuts.
        addStockProduct(stocked(QStringLiteral("2001234005005"), QStringLiteral("Paket Çay A"), 42.5, 10.0, false));
        addStockProduct(stocked(QStringLiteral("01234"), QStringLiteral("Fındık B"), 300.0, 25.0, true));
        // The stock of 1.2 kg is 1200 g, the limit the label cases below approach from both sides;
        // 50 is the smallest weight in grams that may be sold.
        addStockProduct(stocked(QStringLiteral("04567"), QStringLiteral("Kaşar"), 250.0, 1.2, true, 50));
        addStockProduct(stocked(QStringLiteral("08888"), QStringLiteral("Gazoz"), 15.0, 3.0, false));
        addStockProduct(stocked(QStringLiteral("09999"), QStringLiteral("Simit"), 10.0, 0.0, false));
        addStockCustomer(QStringLiteral("C-1001"), QStringLiteral("Şule Çelik"));
        // A loyalty card numbered like a scale label whose weight is zero or whose product is unknown.
        addStockCustomer(label(QStringLiteral("21"), QStringLiteral("00042"), 0), QStringLiteral("Kart Zero"));
        addStockCustomer(label(QStringLiteral("22"), QStringLiteral("77777"), 350), QStringLiteral("Kart Yabancı"));
        // Sound is on for all tests here, so a log without "beep" means that this road makes no
        // sound, unless the test turns the setting off itself.
        soundOn();
    }
};

TEST_P(CodeResolutionTest, ScannedCodesAsTheCashierSeesThem) {
    struct Case {
        const char* name;
        // What the cart holds before the scan: grams for a weighed product, pieces for any other.
        std::vector<std::pair<QString, std::int64_t>> before;
        QString code;
        // Expected log in order. A green line ends with the banner's duration count, a red one has
        // no number. The beep comes before the green banner of an added product; refusals and
        // customer selections have none.
        QStringList log;
        QString cart;
    };
    const std::vector<std::pair<QString, std::int64_t>> none;
    // The stock limit counts cart and label together: with 1000 g in the cart, a label of 201 g
    // makes 1201 g and is refused, while 1200 g into an empty cart just fits. A refusal leaves the
    // cart as it was. For a piece product the label's grams are ignored: 250 still adds one piece.
    // A label with a wrong check digit is looked up as a plain code, so the banner shows all
    // thirteen digits.
    const std::vector<Case> cases{
        {"a weight label adds exactly its grams of the weighed product", none,
         label(QStringLiteral("20"), QStringLiteral("01234"), 750),
         {QStringLiteral("beep"), QStringLiteral("green Fındık B (750 gr) sepete eklendi. 1000")},
         QStringLiteral("01234=750 | -")},
        {"a second label adds to the line",
         {{QStringLiteral("01234"), 400}},
         label(QStringLiteral("29"), QStringLiteral("01234"), 125),
         {QStringLiteral("beep"), QStringLiteral("green Fındık B (125 gr) sepete eklendi. 1000")},
         QStringLiteral("01234=525 | -")},
        {"a label of a piece product adds one piece", none, label(QStringLiteral("21"), QStringLiteral("08888"), 250),
         {QStringLiteral("beep"), QStringLiteral("green Gazoz sepete eklendi. 800")}, QStringLiteral("08888=1 | -")},
        {"an internal code starting with 2 sells its own product", none, QStringLiteral("2001234005005"),
         {QStringLiteral("beep"), QStringLiteral("green Paket Çay A sepete eklendi. 800")},
         QStringLiteral("2001234005005=1 | -")},
        {"codes are trimmed", none, QStringLiteral("  08888\t"),
         {QStringLiteral("beep"), QStringLiteral("green Gazoz sepete eklendi. 800")}, QStringLiteral("08888=1 | -")},
        {"the whole stock of a weighed product is allowed", none,
         label(QStringLiteral("20"), QStringLiteral("04567"), 1200),
         {QStringLiteral("beep"), QStringLiteral("green Kaşar (1200 gr) sepete eklendi. 1000")},
         QStringLiteral("04567=1200 | -")},
        {"one gram over the stock is refused", none, label(QStringLiteral("20"), QStringLiteral("04567"), 1201),
         {QStringLiteral("red Kaşar için yetersiz stok (Mevcut: 1,2 kg).")}, QStringLiteral(" | -")},
        {"the label counts with the grams already in the cart",
         {{QStringLiteral("04567"), 1000}},
         label(QStringLiteral("20"), QStringLiteral("04567"), 201),
         {QStringLiteral("red Kaşar için yetersiz stok (Mevcut: 1,2 kg).")}, QStringLiteral("04567=1000 | -")},
        {"a piece product at its stock refuses one more",
         {{QStringLiteral("08888"), 3}},
         QStringLiteral("08888"), {QStringLiteral("red Gazoz için yetersiz stok (Mevcut: 3 adet).")},
         QStringLiteral("08888=3 | -")},
        {"an exhausted stock", none, QStringLiteral("09999"), {QStringLiteral("red Simit stokta kalmadı.")},
         QStringLiteral(" | -")},
        {"grams under the product's minimum", none, label(QStringLiteral("20"), QStringLiteral("04567"), 49),
         {QStringLiteral("red Kaşar için okunan ağırlık (49 gr) minimum ağırlığın (50 gr) altındadır.")},
         QStringLiteral(" | -")},
        {"a failing check digit is an ordinary unknown code", none,
         label(QStringLiteral("20"), QStringLiteral("01234"), 750, false),
         {QStringLiteral("red Barkod ile eşleşen ürün veya müşteri bulunamadı: ") +
          label(QStringLiteral("20"), QStringLiteral("01234"), 750, false)},
         QStringLiteral(" | -")},
        {"a zero weight falls back to the whole code", none, label(QStringLiteral("21"), QStringLiteral("00042"), 0),
         {QStringLiteral("green Kart Zero cari müşteri olarak seçildi. 1200")}, QStringLiteral(" | Kart Zero")},
        {"unknown candidates fall back to the whole code", none,
         label(QStringLiteral("22"), QStringLiteral("77777"), 350),
         {QStringLiteral("green Kart Yabancı cari müşteri olarak seçildi. 1200")}, QStringLiteral(" | Kart Yabancı")},
        {"a customer's id selects that customer", none, QStringLiteral("C-1001"),
         {QStringLiteral("green Şule Çelik cari müşteri olarak seçildi. 1200")}, QStringLiteral(" | Şule Çelik")},
        {"a code matching only a customer's name selects nobody", none, QStringLiteral("Çelik"),
         {QStringLiteral("red Barkod ile eşleşen ürün veya müşteri bulunamadı: Çelik")}, QStringLiteral(" | -")},
        {"an unknown code", none, QStringLiteral("8690000000000"),
         {QStringLiteral("red Barkod ile eşleşen ürün veya müşteri bulunamadı: 8690000000000")}, QStringLiteral(" | -")},
        {"a burst of two characters is no code", none, QStringLiteral("12"), {}, QStringLiteral(" | -")},
        {"a blank code is no code", none, QStringLiteral("   "), {}, QStringLiteral(" | -")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one page and one flow. Clearing has to drop the selected customer too,
        // since the case after "Şule Çelik" expects "-".
        flow().clearCart();
        for (const auto& [id, quantity] : c.before) inCart(id, quantity);
        // Throws away whatever the preparation logged, so that the next takeLog holds this scan
        // alone.
        takeLog();
        page().onBarcodeScanned(c.code);
        // The log is taken before the cart is read because takeLog settles first; a cart read
        // earlier could miss work still pending.
        EXPECT_EQ(lines(takeLog()), lines(c.log));
        EXPECT_EQ(cartText(), c.cart);
    }
}

TEST_P(CodeResolutionTest, ScannedWeighedProductGoesToTheScaleWithoutASound) {
    // The answers are used in order: 300 g for the first scan, a cancel for the second.
    scale_->answer(std::int64_t{300});
    scale_->answer(std::nullopt);
    page().onBarcodeScanned(QStringLiteral("01234"));
    // The plain code of a weighed product has no grams in it, so the scale is asked. The sound is
    // on, yet neither a beep nor a green banner follows the weighing.
    EXPECT_EQ(lines(takeLog()), lines({QStringLiteral("scale Fındık B")}));
    EXPECT_EQ(cartText(), QStringLiteral("01234=300 | -"));
    page().onBarcodeScanned(QStringLiteral("01234"));  // cancelled
    EXPECT_EQ(lines(takeLog()), lines({QStringLiteral("scale Fındık B")}));
    EXPECT_EQ(cartText(), QStringLiteral("01234=300 | -"));
}

TEST_P(CodeResolutionTest, CodesResolveInTheOrderTheyArrive) {
    // The four scans are sent without settling in between, so a code that overtook an earlier one
    // would change the order of the log.
    for (const QString& code : {QStringLiteral("08888"), QStringLiteral("2001234005005"),
                                label(QStringLiteral("20"), QStringLiteral("01234"), 400), QStringLiteral("08888")}) {
        page().onBarcodeScanned(code);
    }
    EXPECT_EQ(lines(takeLog()), lines({QStringLiteral("beep"), QStringLiteral("green Gazoz sepete eklendi. 800"),
                                       QStringLiteral("beep"), QStringLiteral("green Paket Çay A sepete eklendi. 800"),
                                       QStringLiteral("beep"), QStringLiteral("green Fındık B (400 gr) sepete eklendi. 1000"),
                                       QStringLiteral("beep"), QStringLiteral("green Gazoz sepete eklendi. 800")}));
    // Gazoz was scanned first but stands last: adding to a line again moves it to the end of the
    // cart.
    EXPECT_EQ(cartText(), QStringLiteral("2001234005005=1 01234=400 08888=2 | -"));
}

TEST_P(CodeResolutionTest, AScanEmptiesTheCatalogueSearch) {
    int cleared = 0;
    // Stands in for the visible search field and counts how often the page asks to empty it. The
    // query behind the catalogue is a separate state, so both are checked.
    page().setSearchFieldClearer([&cleared] { ++cleared; });
    container().read(salesProductSearchQueryProvider.notifier)->setState(QStringLiteral("0888"));
    page().onBarcodeScanned(QStringLiteral("08888"));
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(container().read(salesProductSearchQueryProvider.notifier)->state(), QString());
    EXPECT_EQ(cartText(), QStringLiteral("08888=1 | -"));
}

TEST_P(CodeResolutionTest, NoSoundWhenTheShopTurnedItOff) {
    // SetUp turned the sound on. The page is built at its first use, in the scan below, so the
    // setting is already off when the controller is created.
    Settings settings = container().read(settingsRepositoryProvider)->getSettings();
    settings.soundNotificationEnabled = false;
    container().read(settingsRepositoryProvider)->updateSettings(settings);
    page().onBarcodeScanned(QStringLiteral("08888"));
    EXPECT_EQ(lines(takeLog()), lines({QStringLiteral("green Gazoz sepete eklendi. 800")}));
}

// The parameter reaches CounterEntryTest::SetUp, which switches to the core engine for
// ListBackend::core.
INSTANTIATE_TEST_SUITE_P(Backends, CodeResolutionTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
