/*
 * Sends synthetic key events and a hand-moved clock to the barcode mixin, so the gaps that
 * separate a scanner burst from human typing are exact to the millisecond. The screen under test
 * records both the scans that reach its callback and the Return presses that still reach its text
 * field, which shows who took an Enter. The fixture shows and focuses the screen before it builds
 * the keyboard helper. Two plain tests at the end cover the scanner service and the dialog's
 * notice.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include "domain/services/unified_scanner_service.h"
#include "presentation/mixins/barcode_scanner_mixin.h"
#include "presentation/widgets/barcode_scanner_dialog.h"

namespace korvala {
namespace {

// Enter has two possible takers: when it ends a scan, scans grows and returnsPressed stays put;
// otherwise the field's signal fires and returnsPressed grows.
class ScanningScreen final : public QWidget, public BarcodeScannerMixin {
public:
    explicit ScanningScreen(const Clock& clock) : BarcodeScannerMixin(this, clock) {
        auto* layout = new QVBoxLayout(this);
        field = new QLineEdit(this);
        layout->addWidget(field);
        QObject::connect(field, &QLineEdit::returnPressed, field, [this] { ++returnsPressed; });
        initBarcodeScanner();
    }
    // Runs while scans and the field still exist. One test has already called
    // disposeBarcodeScanner() on its screen by then, so a second call must do no harm.
    ~ScanningScreen() override { disposeBarcodeScanner(); }

    void onBarcodeScanned(const QString& code) override { scans.append(code); }

    QLineEdit* field = nullptr;
    QStringList scans;
    int returnsPressed = 0;
};

// Key events as the platform delivers them: to the window, then to the focused field.
class Keyboard {
public:
    Keyboard(QWindow* window, ManualClock& clock) : window_(window), clock_(clock) {}

    void down(Qt::Key key, const QString& text = {}, bool repeat = false) {
        QTest::simulateEvent(window_, true, key, Qt::NoModifier, text, repeat);
    }
    void up(Qt::Key key, const QString& text = {}) { QTest::simulateEvent(window_, false, key, Qt::NoModifier, text, false); }
    // Each character pressed and released `gapMs` after the previous key-down.
    void type(const QString& characters, int gapMs = 10) {
        for (const QChar c : characters) {
            // The clock moves before the press, so gapMs lies between the previous key-down and
            // this one, also across calls: type("AB") then type("C", 80) puts C exactly 80 ms
            // after B.
            clock_.advanceMilliseconds(gapMs);
            // Qt's letter key codes equal the upper-case character codes, so a lower-case letter
            // is raised first; digits are unchanged.
            const Qt::Key key = Qt::Key(c.toUpper().unicode());
            down(key, QString(c));
            up(key, QString(c));
        }
    }
    void enter() {
        down(Qt::Key_Return, QStringLiteral("\r"));
        up(Qt::Key_Return, QStringLiteral("\r"));
    }

private:
    QWindow* const window_;
    ManualClock& clock_;
};

class BarcodeScannerMixinTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen_ = std::make_unique<ScanningScreen>(clock_);
        screen_->resize(300, 80);
        screen_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen_.get()));
        screen_->activateWindow();
        screen_->field->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen_.get()));
        // windowHandle() is null until the widget has a native window, so this must come after
        // show().
        keyboard_ = std::make_unique<Keyboard>(screen_->windowHandle(), clock_);
    }

    ManualClock clock_;
    std::unique_ptr<ScanningScreen> screen_;
    std::unique_ptr<Keyboard> keyboard_;
};

// The characters reach the field in every case; only an Enter that ends a scan is withheld from
// it. A scan needs at least three buffered characters: ABC is one, 12 is not.
TEST_F(BarcodeScannerMixinTest, BurstsEndedByEnter) {
    struct Case {
        const char* name;
        std::function<void(Keyboard&)> keys;
        QStringList scans;
        QString fieldText;
        int returnsPressed;
    };
    // A gap of up to 80 ms keeps the buffer, and 81 ms restarts it with the new key. So AB, C
    // after 81 ms, then DE leaves CDE, which is a scan, while ABC then D after 81 ms leaves just D
    // and Enter goes to the field. At 100 ms per key the buffer never holds more than one
    // character.
    const std::vector<Case> cases{
        {"a fast burst then Enter", [](Keyboard& k) { k.type("8690000000011"); k.enter(); }, {"8690000000011"},
         "8690000000011", 0},
        {"Enter after a pause still ends the scan", [](Keyboard& k) { k.type("ABC"); k.enter(); }, {"ABC"}, "ABC", 0},
        {"two characters then Enter", [](Keyboard& k) { k.type("12"); k.enter(); }, {}, "12", 1},
        {"a gap of 80 ms keeps the buffer", [](Keyboard& k) { k.type("AB"); k.type("C", 80); k.enter(); }, {"ABC"}, "ABC", 0},
        {"a gap of 81 ms starts a new code", [](Keyboard& k) { k.type("AB"); k.type("C", 81); k.type("DE"); k.enter(); }, {"CDE"},
         "ABCDE", 0},
        {"a gap of 81 ms before the last character", [](Keyboard& k) { k.type("ABC"); k.type("D", 81); k.enter(); }, {},
         "ABCD", 1},
        {"a person typing every 100 ms", [](Keyboard& k) { k.type("12345", 100); k.enter(); }, {}, "12345", 1},
        {"two scans in a row",
         [](Keyboard& k) {
             k.type("111");
             k.enter();
             k.type("222");
             k.enter();
         },
         {"111", "222"}, "111222", 0},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        screen_->scans.clear();
        screen_->field->clear();
        screen_->returnsPressed = 0;
        // Far beyond the 80 ms limit, so nothing left in the buffer by the previous case can join
        // this one.
        clock_.advanceMilliseconds(1000);
        item.keys(*keyboard_);
        EXPECT_EQ(screen_->scans, item.scans);
        EXPECT_EQ(screen_->field->text(), item.fieldText);
        EXPECT_EQ(screen_->returnsPressed, item.returnsPressed);
    }
}

TEST_F(BarcodeScannerMixinTest, RepeatsShiftAndKeysWithoutText) {
    Keyboard& k = *keyboard_;
    k.type("A");
    for (int i = 0; i < 4; ++i) k.down(Qt::Key_A, QStringLiteral("a"), true);
    k.up(Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(screen_->scanBuffer(), QStringLiteral("A"));

    // Shift counts as a key-down for the gap rule but adds nothing.
    clock_.advanceMilliseconds(70);
    k.down(Qt::Key_Shift);
    clock_.advanceMilliseconds(70);
    // B comes 140 ms after A but 70 ms after Shift, so A is kept. If Shift did not count, only B
    // would remain.
    k.down(Qt::Key_B, QStringLiteral("B"));
    k.up(Qt::Key_B, QStringLiteral("B"));
    k.up(Qt::Key_Shift);
    EXPECT_EQ(screen_->scanBuffer(), QStringLiteral("AB"));

    // A key without text stands in with a one-character label only.
    clock_.advanceMilliseconds(10);
    k.down(Qt::Key_7);
    clock_.advanceMilliseconds(10);
    k.down(Qt::Key_Minus);
    clock_.advanceMilliseconds(10);
    // F5 and Space have labels longer than one character, so both are left out, while 7 and - went
    // in.
    k.down(Qt::Key_F5);
    clock_.advanceMilliseconds(10);
    k.down(Qt::Key_Space);
    EXPECT_EQ(screen_->scanBuffer(), QStringLiteral("AB7-"));
    k.enter();
    EXPECT_EQ(screen_->scans, QStringList{QStringLiteral("AB7-")});
}

TEST_F(BarcodeScannerMixinTest, OnlyTheScreenThatMayTakeScansGetsThem) {
    ScanningScreen other(clock_);
    bool isOtherCurrent = false;
    // The callback is consulted again for later keys, so flipping isOtherCurrent takes effect
    // without registering the screen anew.
    other.setRouteIsCurrent([&] { return isOtherCurrent; });
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    screen_->activateWindow();
    screen_->field->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen_.get()));

    keyboard_->type("4711");
    keyboard_->enter();
    EXPECT_EQ(screen_->scans, QStringList{QStringLiteral("4711")});
    EXPECT_TRUE(other.scans.isEmpty());
    EXPECT_TRUE(other.scanBuffer().isEmpty());

    isOtherCurrent = true;
    keyboard_->type("4712");
    keyboard_->enter();
    // Both screens get the code although the keys went to one window: taking scans does not depend
    // on focus, and a screen with no route callback set still takes them.
    EXPECT_EQ(screen_->scans, (QStringList{QStringLiteral("4711"), QStringLiteral("4712")}));
    EXPECT_EQ(other.scans, QStringList{QStringLiteral("4712")});

    other.disposeBarcodeScanner();
    keyboard_->type("4713");
    keyboard_->enter();
    EXPECT_EQ(other.scans, QStringList{QStringLiteral("4712")});
}

TEST_F(BarcodeScannerMixinTest, AModalDialogOverTheScreenTakesTheKeys) {
    QDialog dialog(screen_.get());
    auto* dialogField = new QLineEdit(&dialog);
    int dialogReturns = 0;
    QObject::connect(dialogField, &QLineEdit::returnPressed, &dialog, [&] { ++dialogReturns; });
    dialog.setModal(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    dialogField->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    // A dialog is a window of its own, so it needs its own keyboard. Its Enter is not withheld
    // even after a fast burst, since the screen beneath collects no keys.
    Keyboard dialogKeys(dialog.windowHandle(), clock_);
    dialogKeys.type("8690000000011");
    dialogKeys.enter();
    EXPECT_TRUE(screen_->scans.isEmpty());
    EXPECT_EQ(dialogField->text(), QStringLiteral("8690000000011"));
    EXPECT_EQ(dialogReturns, 1);
}

TEST(UnifiedScannerServiceTest, InitializeMovesToTheKeyboardModeOnce) {
    UnifiedScannerService service;
    EXPECT_EQ(service.mode(), ScannerMode::none);
    int events = 0;
    QObject::connect(&service.scanStream(), &ScanStream::scanned, &service.scanStream(), [&] { ++events; });
    EXPECT_EQ(QCoro::waitFor(service.initialize()), ScannerMode::usbKeyboard);
    EXPECT_EQ(QCoro::waitFor(service.initialize()), ScannerMode::usbKeyboard);
    EXPECT_TRUE(service.isInitialized());
    EXPECT_EQ(events, 0);
}

TEST(BarcodeScannerDialogTest, ShowsOnlyTheNotice) {
    QStringList notices;
    bool isCalled = false;
    // Duration and text are joined so that one comparison covers both, and the list also shows
    // that the notice came exactly once.
    BarcodeScannerDialog::show([&](const QString&) { isCalled = true; },
                               [&](const QString& text, int durationMs) { notices.append(QStringLiteral("%1 %2").arg(durationMs).arg(text)); });
    EXPECT_EQ(notices, QStringList{QStringLiteral("4000 Kamera ile tarama mobil cihazlarda desteklenmektedir. Lütfen USB "
                                                  "barkod okuyucunuzu veya klavyeyi kullanın.")});
    EXPECT_FALSE(isCalled);
}

}  // namespace
}  // namespace korvala
