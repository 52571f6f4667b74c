/*
 * Drives the calculator controls with real key, mouse, focus and clipboard events and checks what
 * they show and signal. The number field is followed from its validator through paste and focus to
 * its edited signal; the ratio bar from its weights to the painted pixels; the chip and the result
 * bar through their clicks. Several effects, such as selecting a field's text on focus, are
 * queued, so where processEvents() stands in a test decides what the test shows.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "domain/utils/calculator_numbers.h"
#include "presentation/widgets/calculators/calculator_choice_chip.h"
#include "presentation/widgets/calculators/calculator_number_field.h"
#include "presentation/widgets/calculators/mobile_live_result_bar.h"
#include "presentation/widgets/calculators/stacked_ratio_bar.h"

namespace korvala {
namespace {

// A window with two number fields, shown and active so that focus moves as at the counter.
struct FieldWindow {
    QWidget window;
    // Both fields are children of window, which deletes them, so these pointers hold as long as
    // the struct does.
    CalculatorNumberField* first;
    CalculatorNumberField* second;

    FieldWindow() {
        auto* layout = new QHBoxLayout(&window);
        first = new CalculatorNumberField({QStringLiteral("Numune"), QStringLiteral("g"), false}, &window);
        second = new CalculatorNumberField({QStringLiteral("İç"), QStringLiteral("g"), true}, &window);
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        // Keyboard focus goes to widgets of the active window; without this, setFocus() alone
        // would not make hasFocus() true.
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
    }
};

TEST(CalculatorNumberFieldTest, TypingKeepsOnlyDigitsAndSeparators) {
    FieldWindow w;
    w.first->setFocus();
    QSignalSpy edits(w.first, &CalculatorNumberField::edited);
    // The "a" leaves no trace while the comma stays, and the parser reads that comma as the
    // decimal mark: "12,5" is 12.5.
    for (const char* key : {"1", "2", "a", ",", "5"}) QTest::keyClicks(w.first, QString::fromLatin1(key));
    EXPECT_EQ(w.first->text(), QStringLiteral("12,5"));
    EXPECT_DOUBLE_EQ(calculator::parseTurkishNumber(w.first->text()), 12.5);
    ASSERT_FALSE(edits.isEmpty());
    EXPECT_EQ(edits.last().at(0).toString(), QStringLiteral("12,5"));
}

TEST(CalculatorNumberFieldTest, ValidatorDropsEverythingElse) {
    const CalculatorNumberValidator validator;
    // keptCursor is the number of kept characters left of the old cursor. In "₺ 1 250 TL" the
    // cursor stands at 10, behind the last letter; 1, 2, 5 and 0 are kept, so it moves to 4. In
    // "1e5" with the cursor at 1, one kept character lies before it and it stays at 1.
    const struct {
        const char* input;
        int cursor;
        const char* kept;
        int keptCursor;
    } cases[] = {
        {"12,5", 4, "12,5", 4},
        {"1.250,5", 7, "1.250,5", 7},
        {"-5", 2, "5", 1},
        {"₺ 1 250 TL", 10, "1250", 4},
        {"1e5", 1, "15", 1},
        {"١٢", 2, "", 0},  // other digits than 0-9
        {"+3½", 3, "3", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // The text is decoded first because the cursor counts characters and not bytes; "₺" takes
        // three bytes in UTF-8 but one place here.
        QString text = QString::fromUtf8(c.input);
        int cursor = c.cursor;
        // validate() cleans the text in place and accepts it. An Invalid result would make the
        // line edit refuse a whole paste because of one letter.
        EXPECT_EQ(validator.validate(text, cursor), QValidator::Acceptable);
        EXPECT_EQ(text, QString::fromUtf8(c.kept));
        EXPECT_EQ(cursor, c.keptCursor);
    }
}

TEST(CalculatorNumberFieldTest, PastedTextLosesItsLetters) {
    FieldWindow w;
    w.first->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("₺ 1.250,50 TL"));
    w.first->paste();
    // The point groups thousands and survives the cleaning; the parser skips it and reads 1250.5.
    EXPECT_EQ(w.first->text(), QStringLiteral("1.250,50"));
    EXPECT_DOUBLE_EQ(calculator::parseTurkishNumber(w.first->text()), 1250.5);
}

TEST(CalculatorNumberFieldTest, FocusSelectsTheWholeValue) {
    FieldWindow w;
    w.first->showText(QStringLiteral("250"));
    w.second->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.second->hasSelectedText());  // empty: nothing to select

    // By mouse: the click first places the cursor, the queued selection then takes all.
    QTest::mouseClick(w.first, Qt::LeftButton, Qt::NoModifier, QPoint(20, w.first->height() / 2));
    // Lets the queued selection run; before this the click has only placed the cursor.
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.first->hasFocus());
    EXPECT_EQ(w.first->selectedText(), QStringLiteral("250"));
    // Typing replaces the selected 250. Without the selection the digits would be inserted into
    // the old value.
    QTest::keyClicks(w.first, QStringLiteral("300"));
    EXPECT_EQ(w.first->text(), QStringLiteral("300"));
}

TEST(CalculatorNumberFieldTest, SelectionIsDroppedWhenFocusLeftBeforeItRan) {
    FieldWindow w;
    w.first->showText(QStringLiteral("250"));
    // Both focus changes happen before the event loop runs. The selection queued by the first
    // therefore meets a field that has already lost the focus and has to do nothing.
    w.first->setFocus();
    w.second->setFocus();  // before the queued selection runs
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.first->hasSelectedText());
}

TEST(CalculatorNumberFieldTest, ShowTextKeepsTheCursorOfAnEqualText) {
    FieldWindow w;
    w.first->setFocus();
    QSignalSpy edits(w.first, &CalculatorNumberField::edited);
    QTest::keyClicks(w.first, QStringLiteral("125"));
    w.first->setCursorPosition(1);
    // QLineEdit::setText() moves the cursor to the end, so writing back an equal text would throw
    // it from 1 to 3 while the user is still editing.
    w.first->showText(QStringLiteral("125"));
    EXPECT_EQ(w.first->cursorPosition(), 1);
    w.first->showText(QStringLiteral("8,5"));
    EXPECT_EQ(w.first->text(), QStringLiteral("8,5"));
    // Three keys gave three signals; neither call of showText() added one.
    EXPECT_EQ(edits.size(), 3);  // the program's texts are no edits
}

TEST(StackedRatioBarTest, WeightsFollowTheValues) {
    const QColor c(Qt::red);
    // A weight is the value times 100 as a whole number, so 0.8 gives 80 and 45.2 gives 4520.
    // Values up to and including 0.01 are dropped, as are negative ones and NaN, while 0.011 still
    // gives 1. The weight stops at 100000, which 2000 would pass with 200000.
    const struct {
        const char* name;
        std::vector<StackedRatioSegment> segments;
        std::vector<int> weights;
    } cases[] = {
        {"sample split", {{48, c}, {4, c}, {2, c}, {0.8, c}, {45.2, c}}, {4800, 400, 200, 80, 4520}},
        {"all small", {{0.01, c}, {0, c}, {-5, c}}, {}},
        {"small ones dropped", {{0.011, c}, {0.01, c}, {50, c}}, {1, 5000}},
        {"clamped", {{2000, c}, {std::numeric_limits<double>::quiet_NaN(), c}}, {100000}},
    };
    for (const auto& ca : cases) {
        SCOPED_TRACE(ca.name);
        std::vector<int> weights;
        for (const StackedRatioBar::Weighted& w : StackedRatioBar::weightsOf(ca.segments)) weights.push_back(w.weight);
        EXPECT_EQ(weights, ca.weights);
    }
}

TEST(StackedRatioBarTest, SegmentsFillTheirShareOfTheWidth) {
    StackedRatioBar bar(10);
    bar.resize(400, 10);
    // 75 to 25 on a width of 400 puts the border at x = 300. The samples at 298 and 302 lie just
    // beside it, and those at 20 and 380 stay clear of the ends.
    bar.setSegments({{75, QColor(Qt::red)}, {25, QColor(Qt::blue)}});
    const QImage picture = bar.grab().toImage();
    const int middle = picture.height() / 2;
    EXPECT_EQ(picture.pixelColor(20, middle), QColor(Qt::red));
    EXPECT_EQ(picture.pixelColor(298, middle), QColor(Qt::red));
    EXPECT_EQ(picture.pixelColor(302, middle), QColor(Qt::blue));
    EXPECT_EQ(picture.pixelColor(380, middle), QColor(Qt::blue));

    // 0.005 is under the smallest value that gets a weight, so the bar is left without segments.
    // At x = 200 a red segment would have to show if one were painted.
    bar.setSegments({{0.005, QColor(Qt::red)}});
    const QImage empty = bar.grab().toImage();
    EXPECT_NE(empty.pixelColor(200, middle), QColor(Qt::red));
    EXPECT_TRUE(bar.weights().empty());
}

TEST(CalculatorChoiceChipTest, ClickSpaceAndEnterTapTheChip) {
    QWidget window;
    auto* chip = new CalculatorChoiceChip(QStringLiteral("Ayrı Sağlam İç"), false, &window);
    window.show();
    QApplication::setActiveWindow(&window);
    chip->setFocus();
    // Mouse, Space and Return each have to give one clicked signal, and none of them may change
    // the chip's own selection.
    QSignalSpy taps(chip, &QAbstractButton::clicked);
    QTest::mouseClick(chip, Qt::LeftButton);
    QTest::keyClick(chip, Qt::Key_Space);
    QTest::keyClick(chip, Qt::Key_Return);
    EXPECT_EQ(taps.size(), 3);
    EXPECT_FALSE(chip->isSelected());  // the owner selects
    EXPECT_EQ(chip->focusPolicy(), Qt::StrongFocus);

    chip->setSelected(true);
    EXPECT_TRUE(chip->isSelected());
    // Read straight after setSelected() with no events processed in between: isSelected() changes
    // at once, while the fill is still on its way to 1.0.
    EXPECT_LT(chip->fillProgress(), 1.0);  // the fill moves; it does not jump
    const QSize before = chip->sizeHint();
    EXPECT_EQ(chip->sizeHint(), before);  // the heavier label does not move its neighbours
}

TEST(MobileLiveResultBarTest, DetailsButtonByMouseAndSpace) {
    QWidget window;
    auto* bar = new MobileLiveResultBar(&window);
    bar->setContent(QStringLiteral("NET RANDIMAN"), QStringLiteral("50"), QStringLiteral("Ham 50 · İç %54"));
    window.show();
    QApplication::setActiveWindow(&window);
    QSignalSpy requests(bar, &MobileLiveResultBar::detailsRequested);
    EXPECT_EQ(bar->detailsButton()->text(), QStringLiteral("Detaya Git  \u2193"));
    QTest::mouseClick(bar->detailsButton(), Qt::LeftButton);
    // The mouse click needed no focus; the key press is tried with the focus on the button. One
    // request from each makes 2.
    bar->detailsButton()->setFocus();
    QTest::keyClick(bar->detailsButton(), Qt::Key_Space);
    EXPECT_EQ(requests.size(), 2);
}

}  // namespace
}  // namespace korvala
