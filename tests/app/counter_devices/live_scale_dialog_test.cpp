/*
 * Runs the live weighing dialog against real widgets and a fake scale on a local TCP port.
 * Readings travel from the fake scale through the adapter and the notifier to the dialog, and the
 * tests wait on the notifier's state or on the labels before they check anything. Without a scale,
 * or after it closes the connection, the dialog must fall back to typed grams. The fake scale has
 * to be listening before a notifier starts to connect.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "domain/hardware/hardware_config.h"
#include "domain/hardware/scale_hardware_notifier.h"
#include "domain/repositories/product_entity.h"
#include "infrastructure/hardware/tcp_scale_adapter.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"
#include "platform/timestamp.h"
#include "presentation/widgets/sales/live_scale_dialog.h"
#include "providers/hardware_providers.h"
#include "support/fake_scale.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

using testing::FakeScale;

// With a price of 80.0 per kilogram, expected totals are easy to work out: 1000 g cost 80,00.
ProductEntity cheese(int minimumWeightGrams = 50) {
    ProductEntity product;
    product.id = QStringLiteral("urun-1");
    product.name = QStringLiteral("Ezine Tam Yağlı İnek Peyniri (Şişli Çiğdem Özel Üretim)");
    product.price = 80.0;
    product.saleType = QStringLiteral("weight");
    product.minimumWeightGrams = minimumWeightGrams;
    return product;
}

class LiveScaleDialogTest : public testing::TempDirTest {
protected:
    // Returns a notifier that is already connected, so a dialog built on it opens in scale mode
    // rather than in manual entry.
    std::shared_ptr<ScaleHardwareNotifier> scaleAt(FakeScale& scale) {
        auto notifier = std::make_shared<ScaleHardwareNotifier>(std::make_shared<TcpScaleAdapter>(
            TcpScaleAdapter::Settings{QStringLiteral("127.0.0.1"), scale.port(), QStringLiteral("kg")},
            SystemClock::instance()));
        notifier->startConnect();
        // ASSERT_TRUE cannot be used here, because it returns without a value and this function
        // has to return one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return notifier->state().connected; }, 60'000));
        return notifier;
    }
    static std::shared_ptr<ScaleHardwareNotifier> unconfigured() {
        auto notifier = std::make_shared<ScaleHardwareNotifier>(std::make_shared<UnconfiguredScaleAdapter>());
        notifier->startConnect();
        return notifier;
    }
    // Looks a widget up by type and object name, so renaming a part in the dialog breaks these
    // tests; the name is printed when nothing matches.
    template <class W>
    static W* part(LiveScaleDialog& dialog, const char* name) {
        W* found = dialog.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QString text(LiveScaleDialog& dialog, const char* name) { return part<QLabel>(dialog, name)->text(); }
    static bool isAddEnabled(LiveScaleDialog& dialog) { return part<QPushButton>(dialog, "addButton")->isEnabled(); }
    // Saves a picture only when the environment variable names a folder; otherwise it does
    // nothing.
    static void snapshot(LiveScaleDialog& dialog, const QString& name) {
        const QString folder = qEnvironmentVariable("KORVALA_SCREENSHOT_DIR");
        if (!folder.isEmpty()) dialog.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
};

TEST_F(LiveScaleDialogTest, AnUnconfiguredScaleGivesManualEntry) {
    LiveScaleDialog dialog(cheese(), unconfigured(), SystemClock::instance());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(part<QWidget>(dialog, "manualArea")->isVisible());
    EXPECT_FALSE(part<QWidget>(dialog, "toggleButton")->isVisible());
    EXPECT_EQ(text(dialog, "statusLabel"), QStringLiteral("Terazi bağlı değil — Manuel gramaj girin"));
    EXPECT_TRUE(part<QLabel>(dialog, "statusLabel")->styleSheet().contains(QStringLiteral("#F97316")));
    auto* field = part<QLineEdit>(dialog, "gramsField");
    EXPECT_TRUE(field->hasFocus());
    EXPECT_FALSE(isAddEnabled(dialog));

    // One gram below the minimum of 50: the button stays disabled, and Return must not get round
    // it by closing the dialog.
    QTest::keyClicks(field, QStringLiteral("49"));
    EXPECT_FALSE(isAddEnabled(dialog));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    // The field takes digits only; dots typed in are dropped.
    QTest::keyClicks(field, QStringLiteral("0."));
    // The 0 was appended to 49 and the dot was dropped. 490 g passes the minimum, so the button,
    // the status colour and the weight label change together.
    EXPECT_EQ(field->text(), QStringLiteral("490"));
    EXPECT_TRUE(isAddEnabled(dialog));
    EXPECT_TRUE(part<QLabel>(dialog, "statusLabel")->styleSheet().contains(QStringLiteral("#11875D")));
    EXPECT_EQ(text(dialog, "weightLabel"), QStringLiteral("0,490 kg"));
    snapshot(dialog, QStringLiteral("live_scale_manual"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.grams(), 490);
}

// A minimum of 0 does not allow a weight of 0: the smallest accepted entry is then 1 gram.
TEST_F(LiveScaleDialogTest, APresetChipFillsTheFieldAndAProductWithoutMinimumTakesOneGram) {
    LiveScaleDialog dialog(cheese(0), unconfigured(), SystemClock::instance());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* kilogram = part<QPushButton>(dialog, "preset1000");
    EXPECT_EQ(kilogram->text(), QStringLiteral("1 kg"));
    QTest::mouseClick(kilogram, Qt::LeftButton);
    EXPECT_EQ(part<QLineEdit>(dialog, "gramsField")->text(), QStringLiteral("1000"));
    EXPECT_TRUE(kilogram->isChecked());
    EXPECT_FALSE(part<QPushButton>(dialog, "preset500")->isChecked());
    EXPECT_EQ(text(dialog, "weightLabel"), QStringLiteral("1,000 kg"));
    EXPECT_EQ(text(dialog, "priceLabel"), QStringLiteral("₺80,00/kg  •  Toplam ₺80,00"));

    part<QLineEdit>(dialog, "gramsField")->setText(QStringLiteral("1"));
    // The highlight follows the grams in the field, not the last click, so editing the text clears
    // the chip.
    EXPECT_FALSE(kilogram->isChecked());
    EXPECT_TRUE(isAddEnabled(dialog));
    part<QLineEdit>(dialog, "gramsField")->setText(QStringLiteral("0"));
    EXPECT_FALSE(isAddEnabled(dialog));
    QTest::mouseClick(part<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Rejecting leaves no weight behind, so a caller can tell a cancelled dialog from an accepted
    // one by grams() too.
    EXPECT_EQ(dialog.grams(), std::nullopt);
}

TEST_F(LiveScaleDialogTest, AStableWeightIsAddedWithTheNewestReadingsGrams) {
    FakeScale scale;
    // The connection has to stay open after the readings, or the dialog would switch to manual
    // entry in the middle of the test.
    scale.setClosesAfterScript(false);
    ASSERT_TRUE(scale.listen());
    const auto notifier = scaleAt(scale);
    LiveScaleDialog dialog(cheese(), notifier, SystemClock::instance());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_FALSE(part<QWidget>(dialog, "manualArea")->isVisible());
    EXPECT_EQ(part<QPushButton>(dialog, "toggleButton")->text(), QStringLiteral("Elle Gir"));

    // CR LF: every reading is followed by an empty frame that redraws with the same reading.
    scale.send("ST,GS,+  1.249kg\r\nST,GS,+  1.250kg\r\n");
    // Waits for the empty frame after the second reading, not just for 1250. By then the same
    // reading has been published again; if that counted as a new one, the dialog could already be
    // stable and the checks below would fail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier->state().rawFrame == QString() && notifier->state().reading &&
                                             notifier->state().reading->grams == 1250; }, 60'000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return text(dialog, "statusLabel") == QStringLiteral("Stabil ağırlık bekleniyor…"); }, 60'000));
    EXPECT_EQ(text(dialog, "statusLabel"), QStringLiteral("Stabil ağırlık bekleniyor…"));
    EXPECT_FALSE(isAddEnabled(dialog));
    // Return is held back by the same condition as the button, so an unstable weight cannot be
    // accepted from the keyboard.
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());

    // The third separate reading, 1 g from the one before, completes the stable weight.
    scale.send("ST,GS,+  1.251kg\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(dialog, "statusLabel") == QStringLiteral("AĞIRLIK STABİL"); }, 60'000));
    EXPECT_EQ(text(dialog, "weightLabel"), QStringLiteral("1,251 kg"));
    // 1.251 kg at 80,00 per kilogram is 100,08.
    EXPECT_EQ(text(dialog, "priceLabel"), QStringLiteral("₺80,00/kg  •  Toplam ₺100,08"));
    snapshot(dialog, QStringLiteral("live_scale_stable"));
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The result is the newest reading, not the average of 1249, 1250 and 1251, which would be
    // 1250.
    EXPECT_EQ(dialog.grams(), 1251);
    notifier->dispose();
}

TEST_F(LiveScaleDialogTest, AScaleThatClosesFallsBackToManualAndTheNextOpeningConnectsAgain) {
    FakeScale scale({"ST,GS,+0.300kg\r\n"});
    ASSERT_TRUE(scale.listen());
    auto preferences = std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
    HardwareConfig config;
    config.scaleHost = QStringLiteral("127.0.0.1");
    config.scalePort = scale.port();
    saveHardwareConfig(*preferences, config);
    // The container reads the address and port from the preferences saved just above, so the
    // configuration must be written before openScale() is called.
    ProviderContainer container({sharedPreferencesProvider.overrideWithValue(preferences)});

    const auto notifier = LiveScaleDialog::openScale(container);
    LiveScaleDialog dialog(cheese(), notifier, SystemClock::instance());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The fake scale closes after its script here, and the notifier reports that as a read error.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier->state().error.has_value(); }, 60'000));
    EXPECT_EQ(notifier->state().error->text(), QStringLiteral("SCALE_READ_FAILED: Terazi bağlantısı kapandı."));
    EXPECT_TRUE(part<QWidget>(dialog, "manualArea")->isVisible());
    // With no connection there is no scale mode to go back to, so the toggle is hidden, even
    // though a reading had arrived before.
    EXPECT_FALSE(part<QWidget>(dialog, "toggleButton")->isVisible());
    EXPECT_EQ(text(dialog, "statusLabel"), QStringLiteral("Terazi bağlı değil — Manuel gramaj girin"));
    dialog.reject();

    // The new script and the open connection must be set before the next openScale(), which
    // connects straight away.
    scale.setScript({"ST,GS,+0.310kg\r\n"});
    scale.setClosesAfterScript(false);
    // The same notifier is handed out again and reconnects, rather than a new one being made.
    EXPECT_EQ(LiveScaleDialog::openScale(container), notifier);
    ASSERT_TRUE(scale.waitForConnections(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier->state().reading && notifier->state().reading->grams == 310; }, 60'000));
    EXPECT_TRUE(notifier->state().connected);
    // The second connection sent a single reading, yet its number is not 1: numbering goes on
    // across a reconnect. That matters because a repeated number would look like a reading already
    // seen.
    EXPECT_EQ(notifier->state().reading->sequence, 3);
}

}  // namespace
}  // namespace korvala
