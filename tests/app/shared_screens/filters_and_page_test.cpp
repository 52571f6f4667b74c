/*
 * Exercises the filter sheet, the two filter bars and the page layout with its header, search
 * field and floating button, using real clicks, keys and measured geometry. The sheet tests open
 * it over a window, answer through its footer and look at the callbacks, and also await it as a
 * coroutine that has to end however the sheet goes away. The bar tests pass chips in again and
 * again and check that focus, choice, colour and scrolling survive. The page tests collect
 * callbacks in one list, so their order is checked as well as their number. Most geometry is
 * settled by the event loop, hence the processEvents() and qWaitFor() calls before measuring.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <optional>

#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/pos_filter_bar.h"
#include "presentation/widgets/pos_filter_sheet.h"
#include "presentation/widgets/pos_header.h"
#include "presentation/widgets/pos_page_layout.h"
#include "support/run_task.h"
#include "themed_fixture.h"

namespace korvala::testing {
namespace {

class FiltersTest : public ThemedTest {};

// Builds a new widget without a parent on each call, so every sheet gets content of its own. The
// radio buttons share one parent and therefore exclude each other; the check boxes do not.
QWidget* sortChoices() {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    // The literals hold Turkish letters in UTF-8, so they are converted with fromUtf8() and not
    // fromLatin1().
    for (const char* text : {"Ada göre (A–Z)", "Borca göre (çoktan aza)", "Son işleme göre", "İlçeye göre"}) {
        layout->addWidget(new QRadioButton(QString::fromUtf8(text)));
    }
    layout->addWidget(new QCheckBox(QStringLiteral("Yalnızca borçlu müşteriler")));
    layout->addWidget(new QCheckBox(QStringLiteral("Taksidi geciken müşteriler")));
    return content;
}

TEST_F(FiltersTest, SheetIsADialogOnWideWindowsAndABottomSheetOnNarrowOnes) {
    struct Case {
        QSize window;
        bool isBottomSheet;
    };
    for (const bool isDark : {false, true}) {
        setDark(isDark);
        // 720 and 719 stand on either side of the change of form: at 720 wide it is still a
        // dialog, one pixel less makes it a bottom sheet. The 480 by 320 window tests the height
        // limit, int(320 * 0.85) = 272.
        for (const Case& c : {Case{QSize(1280, 720), false}, Case{QSize(720, 900), false}, Case{QSize(719, 900), true},
                              Case{QSize(480, 320), true}}) {
            SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.window.width()).arg(c.window.height()).toStdString());
            QWidget window;
            window.resize(c.window);
            window.show();
            // A QPointer turns null if the sheet is deleted, which a plain pointer would not show.
            QPointer<PosFilterSheet> sheet = PosFilterSheet::open(sortChoices(), &window, {}, {});
            QCoreApplication::processEvents();
            EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Sıralama ve Filtreleme"));
            EXPECT_EQ(sheet->isBottomSheet(), c.isBottomSheet);
            if (c.isBottomSheet) {
                EXPECT_EQ(sheet->width(), c.window.width());
                EXPECT_LE(sheet->height(), int(c.window.height() * 0.85));
                // Both rectangles belong to top-level windows and are in screen coordinates, so
                // their bottom edges can be compared directly.
                EXPECT_EQ(sheet->geometry().bottom(), window.geometry().bottom());
            } else {
                EXPECT_LE(sheet->width(), 520);
                EXPECT_LE(sheet->height(), 680);
                // In its dialog form the sheet has to stay within the window it was opened over,
                // not merely on the screen.
                EXPECT_TRUE(window.geometry().contains(sheet->geometry()));
            }
            EXPECT_EQ(sheet->footer()->confirmButton()->text(), QStringLiteral("Uygula"));
            EXPECT_EQ(sheet->footer()->cancelButton()->text(), QStringLiteral("Tümünü Temizle"));
            // Only the widest and the narrowest window are saved, so the width and the theme are
            // enough to keep the file names apart, as in filter_sheet_480_dark.
            if (c.window == QSize(1280, 720) || c.window == QSize(480, 320)) {
                EXPECT_TRUE(sheet->grab().save(screenPath(QStringLiteral("filter_sheet_%1_%2")
                                                              .arg(c.window.width())
                                                              .arg(isDark ? "dark" : "light"))));
            }
            // Closed and settled before the window it belongs to goes out of scope at the end of
            // the turn.
            sheet->reject();
            QCoreApplication::processEvents();
        }
    }
}

// The second button of the footer clears the filters here; it does not merely dismiss the sheet.
// Whether the sheet then closes depends on the autoCloseOnClear option.
TEST_F(FiltersTest, ApplyAndClearRunTheirActionsAndCloseAsAsked) {
    QWidget window;
    window.resize(1280, 720);
    window.show();
    struct Case {
        const char* name;
        bool autoCloseOnClear;
        bool isApply;
        bool isClosed;
    };
    for (const Case& c : {Case{"apply", true, true, true}, Case{"clear closes", true, false, true},
                          Case{"clear stays open", false, false, false}}) {
        SCOPED_TRACE(c.name);
        // Fresh counters for each case; the sheet's callbacks write to them by reference, so the
        // sheet has to be closed before the turn ends.
        int applied = 0;
        int cleared = 0;
        PosFilterSheetOptions options;
        options.autoCloseOnClear = c.autoCloseOnClear;
        // Replaces the default label "Tümünü Temizle".
        options.clearLabel = QStringLiteral("Sıfırla");
        QPointer<PosFilterSheet> sheet =
            PosFilterSheet::open(sortChoices(), &window, [&] { ++applied; }, [&] { ++cleared; }, options);
        EXPECT_EQ(sheet->footer()->cancelButton()->text(), QStringLiteral("Sıfırla"));
        QTest::mouseClick(c.isApply ? sheet->footer()->confirmButton() : sheet->footer()->cancelButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(applied, c.isApply ? 1 : 0);
        EXPECT_EQ(cleared, c.isApply ? 0 : 1);
        // Closed may mean hidden or already deleted. The null test comes first, so a deleted sheet
        // is never dereferenced.
        EXPECT_EQ(!sheet || !sheet->isVisible(), c.isClosed);
        // Needed for the case that stays open: without it that sheet would still hold references
        // to this turn's counters.
        if (sheet) sheet->reject();
        QCoreApplication::processEvents();
    }
}

TEST_F(FiltersTest, EnterAppliesAndTheShowTaskEndsWhenTheSheetCloses) {
    QWidget window;
    window.resize(1280, 720);
    window.show();
    int applied = 0;
    bool isDone = false;
    // The pointers are passed as parameters because a coroutine copies its parameters into its own
    // frame. Captures would live in the lambda object instead and could be gone when the coroutine
    // resumes.
    auto wait = [](QWidget* parent, int* count, bool* done) -> QCoro::Task<> {
        // A local of the coroutine, so it stays alive in the frame while the sheet is awaited.
        const auto apply = [count] { ++*count; };
        co_await PosFilterSheet::show(sortChoices(), parent, apply, {});
        *done = true;
    };
    // The task starts running at once and stops at its first co_await, so the sheet already exists
    // when the next line searches for it.
    QCoro::Task<> task = wait(&window, &applied, &isDone);
    auto* sheet = window.findChild<PosFilterSheet*>();
    ASSERT_TRUE(sheet);
    QApplication::setActiveWindow(sheet);
    // The key goes to a radio button in the content, not to the footer, so Enter has to work from
    // within the choices.
    QTest::keyClick(sheet->findChild<QRadioButton*>(), Qt::Key_Return);
    runTask(std::move(task), 5000);
    EXPECT_TRUE(isDone);
    // Exactly 1: Enter must not apply a second time through another button or through the closing
    // itself.
    EXPECT_EQ(applied, 1);
}

TEST_F(FiltersTest, ShowEndsWhenTheWindowGoesFirst) {
    // Held by a unique_ptr so that the test can destroy the window while the coroutine is still
    // waiting.
    auto window = std::make_unique<QWidget>();
    window->show();
    bool isDone = false;
    auto wait = [](QWidget* parent, bool* done) -> QCoro::Task<> {
        co_await PosFilterSheet::show(sortChoices(), parent, {}, {});
        *done = true;
    };
    QCoro::Task<> task = wait(window.get(), &isDone);
    // The sheet goes down with its parent, without having been accepted or rejected. The wait has
    // to end all the same, or the code after co_await would never run.
    window.reset();
    runTask(std::move(task), 5000);
    EXPECT_TRUE(isDone);
}

TEST_F(FiltersTest, FilterBarReportsTheChosenValueAndActiveFiltersCanBeRemoved) {
    QWidget page;
    auto* bar = new PosFilterBar;
    std::vector<QString> chosen;
    bar->setOnSelected([&](const QString& value) { chosen.push_back(value); });
    // The count is optional: 148 gives "Tümü (148)", while nullopt gives the bare label
    // "Alacaklı". The callback is already set at this point, which matters for the check after the
    // click.
    bar->setChips({{"all", "Tümü", 148, {}, {}},
                   {"debt", "Borçlu", 23, QColor(0xDC, 0x26, 0x26), {}},
                   {"late", "Taksidi Geciken", 4, QColor(0xD9, 0x77, 0x06), {}},
                   {"credit", "Alacaklı", std::nullopt, {}, {}},
                   {"escrow", "Emanet Fındık", 9, {}, {}}},
                  QStringLiteral("debt"));
    auto* active = new PosActiveFilterBar;
    std::vector<QString> removed;
    int clearedAll = 0;
    auto* layout = new QVBoxLayout(&page);
    layout->addWidget(bar);
    layout->addWidget(active);
    layout->addStretch(1);
    active->setFilters({}, {});
    EXPECT_FALSE(active->isVisible());
    active->setFilters({{QStringLiteral("İlçe: Kadıköy"), [&] { removed.push_back("ilçe"); }},
                        {QStringLiteral("Borç > ₺1.000,00"), [&] { removed.push_back("borç"); }},
                        {QStringLiteral("Son işlem: bu ay"), [&] { removed.push_back("tarih"); }}},
                       [&] { ++clearedAll; });
    // Rendering also lays the page out at 420 wide, and the geometry checks below rely on that
    // width.
    for (const bool isDark : {false, true}) {
        setDark(isDark);
        ASSERT_TRUE(render(page, QSize(420, 140), QStringLiteral("filter_bars_%1").arg(isDark ? "dark" : "light")));
    }
    EXPECT_TRUE(active->isVisible());
    EXPECT_EQ(bar->selectedValue(), QStringLiteral("debt"));
    EXPECT_EQ(bar->chipButtons()[0]->text(), QStringLiteral("Tümü (148)"));
    EXPECT_EQ(bar->chipButtons()[3]->text(), QStringLiteral("Alacaklı"));
    // Too many chips for the row: it scrolls instead of squeezing them.
    EXPECT_GT(bar->chipButtons().back()->geometry().right(), bar->width());
    // Compared with the chip's own size hint: a squeezed chip would be narrower than its text
    // needs.
    EXPECT_GE(bar->chipButtons()[2]->width(), bar->chipButtons()[2]->sizeHint().width());
    QTest::mouseClick(bar->chipButtons()[2], Qt::LeftButton);
    // Holds only the clicked value, so setting the chips with "debt" chosen was not reported. The
    // callback is for the user's choices, not for the program's.
    EXPECT_EQ(chosen, std::vector<QString>{"late"});
    EXPECT_EQ(bar->selectedValue(), QStringLiteral("late"));

    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(active->removeButtons().size(), 3u);
    EXPECT_EQ(active->removeButtons()[1]->toolTip(), QStringLiteral("Filtreyi kaldır"));
    QTest::mouseClick(active->removeButtons()[1], Qt::LeftButton);
    QTest::mouseClick(active->clearAllButton(), Qt::LeftButton);
    // The middle button ran its own action and no other. Clear all has a callback of its own and
    // does not go through the three single removals, so this list does not grow.
    EXPECT_EQ(removed, std::vector<QString>{"borç"});
    EXPECT_EQ(clearedAll, 1);
    EXPECT_EQ(active->clearAllButton()->text(), QStringLiteral("Temizle"));
}


// Counts arrive again and again on the same chips: the chip reached by keyboard keeps its focus
// and its click, and the chosen mark follows the value, none when no chip has it.
TEST_F(FiltersTest, FilterBarTakesNewCountsOnTheSameChips) {
    QWidget page;
    auto* bar = new PosFilterBar;
    std::vector<QString> chosen;
    bar->setOnSelected([&](const QString& value) { chosen.push_back(value); });
    (new QVBoxLayout(&page))->addWidget(bar);
    // Values, labels and order stay the same and only the counts differ, which is what makes them
    // the same chips to the bar.
    const auto chipsWith = [](int all, int ready) {
        return std::vector<PosFilterChipData>{{"all", "Tümü", all, {}, {}}, {"ready", "Hazır", ready, QColor(0x16, 0xA3, 0x4A), {}}};
    };
    bar->setChips(chipsWith(3, 1), QStringLiteral("ready"));
    page.show();
    bar->chipButtons()[0]->setFocus();
    // Focus arrives only once the window system has activated the window. The wait returns as soon
    // as the condition holds; the 60 seconds are just the limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->chipButtons()[0]->hasFocus(); }, 60'000));
    struct Case {
        int all;
        int ready;
        QString selected;
        std::vector<bool> checked;
    };
    // A count of 0 is still shown, as "Hazır (0)". The value "bogus" belongs to no chip, so
    // nothing is checked and the bar reports no value instead of repeating the unknown one.
    for (const Case& c : std::vector<Case>{{4, 2, QStringLiteral("all"), {true, false}},
                                           {5, 0, QStringLiteral("bogus"), {false, false}},
                                           {5, 1, QStringLiteral("ready"), {false, true}}}) {
        SCOPED_TRACE(c.selected.toStdString());
        bar->setChips(chipsWith(c.all, c.ready), c.selected);
        QCoreApplication::processEvents();
        ASSERT_EQ(bar->chipButtons().size(), 2u);
        EXPECT_EQ(bar->chipButtons()[0]->text(), QStringLiteral("Tümü (%1)").arg(c.all));
        EXPECT_EQ(bar->chipButtons()[1]->text(), QStringLiteral("Hazır (%1)").arg(c.ready));
        // The outer parentheses are needed: the preprocessor does not see braces as grouping and
        // would split the macro's arguments at the comma.
        EXPECT_EQ((std::vector<bool>{bar->chipButtons()[0]->isChecked(), bar->chipButtons()[1]->isChecked()}), c.checked);
        EXPECT_EQ(bar->selectedValue(), c.checked[0] ? QStringLiteral("all") : c.checked[1] ? QStringLiteral("ready") : QString());
        // A rebuilt button would have lost the focus, so this shows that the existing one was
        // updated in place.
        EXPECT_TRUE(bar->chipButtons()[0]->hasFocus());
    }
    // Still one choice at a time, and each chip reports its own value.
    QTest::mouseClick(bar->chipButtons()[0], Qt::LeftButton);
    EXPECT_TRUE(bar->chipButtons()[0]->isChecked());
    EXPECT_FALSE(bar->chipButtons()[1]->isChecked());
    // One entry after four calls of setChips() and one click: new counts and a new choice from
    // outside do not call back.
    EXPECT_EQ(chosen, std::vector<QString>{"all"});

    // Other chips are other buttons.
    bar->setChips({{"debt", "Borçlu", 2, {}, {}}}, QStringLiteral("debt"));
    ASSERT_EQ(bar->chipButtons().size(), 1u);
    EXPECT_EQ(bar->chipButtons()[0]->text(), QStringLiteral("Borçlu (2)"));
    EXPECT_EQ(bar->selectedValue(), QStringLiteral("debt"));
}

// Chips that fit stand as they are; once they no longer fit, the bar narrowed or their counts
// grown, they scroll sideways instead of being squeezed, and the bar keeps its height.
TEST_F(FiltersTest, FilterBarScrollsOnceItsChipsNoLongerFit) {
    // Gives the three chips the same count, so a single number controls how much width they need.
    const auto chipsWith = [](int count) {
        return std::vector<PosFilterChipData>{{"all", "Tümü", count, {}, {}},
                                              {"ready", "Hazır", count, QColor(0x16, 0xA3, 0x4A), {}},
                                              {"late", "Taksidi Geciken", count, {}, {}}};
    };
    struct Case {
        const char* name;
        // Makes the chips stop fitting in one of two ways: less room at the same text, or longer
        // text in the same room.
        std::function<void(QWidget& page, PosFilterBar& bar)> step;
    };
    const std::vector<Case> cases{
        {"narrowed", [](QWidget& page, PosFilterBar&) { page.resize(200, 80); }},
        {"counts grown", [&](QWidget&, PosFilterBar& bar) { bar.setChips(chipsWith(123456789), QStringLiteral("ready")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget page;
        auto* bar = new PosFilterBar;
        auto* layout = new QVBoxLayout(&page);
        // Without margins the bar is exactly as wide as the page, which the wait for 420 below
        // depends on.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(bar);
        // Takes the spare height, so that the bar keeps its own and the comparison of heights at
        // the end means something.
        layout->addStretch(1);
        bar->setChips(chipsWith(1), QStringLiteral("ready"));
        page.resize(420, 80);
        page.show();
        // Fetches the last chip on each call, since setChips() may change the buttons in between.
        // The result is the x just past its right edge in the bar's coordinates, so a value above
        // the bar's width means that it sticks out.
        const auto rightOfLast = [&] {
            QPushButton* last = bar->chipButtons().back();
            return last->mapTo(bar, QPoint(last->width(), 0)).x();
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->width() == 420; }, 60'000));
        // The starting point has to fit, otherwise the step would prove nothing.
        EXPECT_LE(rightOfLast(), bar->width());
        const int height = bar->height();

        c.step(page, *bar);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rightOfLast() > bar->width(); }, 60'000));
        for (QPushButton* chip : bar->chipButtons()) EXPECT_GE(chip->width(), chip->sizeHint().width());
        QScrollBar* sideways = nullptr;
        // A scroll area has a scroll bar for each direction, so the horizontal one is picked by
        // its orientation.
        for (QScrollBar* scrollBar : bar->findChildren<QScrollBar*>()) {
            if (scrollBar->orientation() == Qt::Horizontal) sideways = scrollBar;
        }
        ASSERT_NE(sideways, nullptr);
        // A maximum above 0 means there is a range to scroll, not just a visible bar.
        EXPECT_TRUE(QTest::qWaitFor([&] { return sideways->isVisible() && sideways->maximum() > 0; }, 60'000));
        // The scroll bar must not make the bar taller, or the content below would jump when the
        // counts grow.
        EXPECT_EQ(bar->height(), height);
    }
}

// A chip's own colour shows while it is chosen, whichever way the choice moved, and leaves it
// with the choice.
TEST_F(FiltersTest, TheChosenChipAloneWearsItsColour) {
    QWidget page;
    auto* bar = new PosFilterBar;
    (new QVBoxLayout(&page))->addWidget(bar);
    const QColor green(0x16, 0xA3, 0x4A);
    const QColor red(0xDC, 0x26, 0x26);
    // Only "ready" and "cancelled" have a colour; "all" has none and must show neither of them
    // even when it is not chosen.
    const auto chipsWith = [&](int count) {
        return std::vector<PosFilterChipData>{
            {"all", "Tümü", count, {}, {}}, {"ready", "Hazır", count, green, {}}, {"cancelled", "İptal", count, red, {}}};
    };
    bar->setChips(chipsWith(1), QStringLiteral("ready"));
    page.resize(520, 80);
    page.show();
    // Samples three pixels below the top edge at half the chip's width, from the chip as drawn.
    // The colours are compared exactly, without tolerance.
    const auto topOf = [&](int chip) {
        QPushButton* button = bar->chipButtons()[std::size_t(chip)];
        return button->grab().toImage().pixelColor(button->width() / 2, 3);
    };
    struct Case {
        const char* name;
        std::function<void()> step;
        // One entry per chip, from left to right; nullopt means that neither of the two colours
        // may show.
        std::vector<std::optional<QColor>> shown;
    };
    // The rows run in order on one bar, each starting from the state the row before left. The
    // first has an empty step and has to stay first, as it checks the chips exactly as they were
    // built.
    const std::vector<Case> cases{
        {"chosen when built", [] {}, {std::nullopt, green, std::nullopt}},
        {"clicked", [&] { QTest::mouseClick(bar->chipButtons()[2], Qt::LeftButton); }, {std::nullopt, std::nullopt, red}},
        {"moved by new counts", [&] { bar->setChips(chipsWith(2), QStringLiteral("ready")); }, {std::nullopt, green, std::nullopt}},
        {"none chosen", [&] { bar->setChips(chipsWith(3), QStringLiteral("bogus")); }, {std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.step();
        QCoreApplication::processEvents();
        for (int chip = 0; chip < 3; ++chip) {
            SCOPED_TRACE(chip);
            // An unchosen chip is only checked for what it must not show, so its plain fill is
            // free to follow the theme.
            if (c.shown[std::size_t(chip)]) {
                EXPECT_EQ(topOf(chip), *c.shown[std::size_t(chip)]);
            } else {
                EXPECT_NE(topOf(chip), green);
                EXPECT_NE(topOf(chip), red);
            }
        }
    }
}

class PageLayoutTest : public ThemedTest {
protected:
    // The hooks are reached through instance() and outlive the test, so they are reset here to
    // keep one test's hooks from reaching the next. This is done before the base class takes its
    // own parts down.
    void TearDown() override {
        PosHeaderHooks::instance() = {};
        ThemedTest::TearDown();
    }
};

// A page opened and searched by the toggle alone: the field stands right after the toggle, before
// the page's actions, and Tab goes from the toggle to it.
TEST_F(PageLayoutTest, TheSearchFieldOpensBesideItsToggle) {
    PosPageLayoutConfig config;
    config.title = QStringLiteral("Siparişler");
    config.hasSearch = true;
    // Kept as a pointer, because the page places this very widget and its position is compared
    // below.
    auto* add = makeHeaderButton(QStringLiteral("+ Ürün Ekle"), QStringLiteral("Ürün Ekle"), nullptr);
    config.actions = {add};
    PosPageLayout page(config);
    page.resize(1280, 720);
    page.show();
    QApplication::setActiveWindow(&page);
    QCoreApplication::processEvents();
    QTest::mouseClick(page.searchToggle(), Qt::LeftButton);
    QLineEdit* field = page.searchField();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->isVisible() && field->hasFocus(); }, 60'000));
    // right() is the last column inside a rectangle, so the strict comparison means that the two
    // do not overlap.
    EXPECT_GT(field->geometry().left(), page.searchToggle()->geometry().right());
    EXPECT_LT(field->geometry().right(), add->geometry().left());
    // Reads the focus chain itself instead of pressing Tab, so the result does not depend on which
    // widget has the focus.
    EXPECT_EQ(page.searchToggle()->nextInFocusChain(), field);
}

TEST_F(PageLayoutTest, SearchToggleFilterRefreshAndFloatingButton) {
    // One list for all callbacks, so that their order among each other can be checked. Declared
    // before the page, so it is still there when the page is destroyed.
    std::vector<QString> events;
    PosPageLayoutConfig config;
    config.title = QStringLiteral("Ürünler");
    config.hasSearch = true;
    config.searchHint = QStringLiteral("Ürün adı veya barkod");
    config.onSearchChanged = [&](const QString& text) { events.push_back("text:" + text); };
    config.onSearchToggled = [&](bool isOpen) { events.push_back(isOpen ? "open" : "close"); };
    auto* add = makeHeaderButton(QStringLiteral("+ Ürün Ekle"), QStringLiteral("Ürün Ekle"), nullptr);
    config.actions = {add};
    // Starts closed, so the single click further down has to report "filter on".
    config.isFilterOpen = false;
    config.onFilterToggled = [&](bool isOpen) { events.push_back(isOpen ? "filter on" : "filter off"); };
    config.onRefresh = [&] { events.push_back("refresh"); };
    auto* list = new QLabel(QStringLiteral("Şeker 1 kg · Çay 500 g · Fındık İç 1 kg"));
    list->setAlignment(Qt::AlignCenter);
    config.body = list;
    auto* floatingButton = new QPushButton(QStringLiteral("+ Yeni"));
    config.floatingButton = floatingButton;
    PosPageLayout page(config);
    page.resize(1280, 720);
    page.show();
    QApplication::setActiveWindow(&page);
    QCoreApplication::processEvents();

    EXPECT_EQ(page.searchToggle()->toolTip(), QStringLiteral("Ara"));
    // The field exists from the start and is only hidden, so it can be asked for before the search
    // is opened.
    EXPECT_FALSE(page.searchField()->isVisible());
    QTest::mouseClick(page.searchToggle(), Qt::LeftButton);
    EXPECT_TRUE(page.searchField()->isVisible());
    EXPECT_TRUE(page.searchField()->hasFocus());
    EXPECT_EQ(page.searchToggle()->toolTip(), QStringLiteral("Aramayı temizle ve kapat"));
    // Typed one key at a time; QTest::keyClicks knows no Turkish letters.
    for (const QChar letter : QStringLiteral("çay")) {
        // The letter travels as the event's text, and the field inserts it from there. Each one
        // reports a change of its own: "ç", "ça", "çay".
        QTest::sendKeyEvent(QTest::Press, page.searchField(), Qt::Key_unknown, QString(letter), Qt::NoModifier);
    }
    ASSERT_TRUE(render(page, QSize(1280, 720), QStringLiteral("page_layout_light")));
    setDark(true);
    ASSERT_TRUE(render(page, QSize(1280, 720), QStringLiteral("page_layout_dark")));
    // The largest text on a small screen still fits the row.
    container_->read(fontScaleProvider.notifier)->setScale(AppFontScale::extraLarge);
    ASSERT_TRUE(render(page, QSize(1024, 600), QStringLiteral("page_layout_dark_1024_extra_large")));
    // A top-level window cannot get smaller than its layout's minimum, so a row too wide for the
    // screen would show up as a width above 1024.
    EXPECT_EQ(page.width(), 1024);
    EXPECT_LE(page.header()->settingsButton()->geometry().right(), page.width());
    // The title is the part that could give way to the buttons; it has to keep the width its text
    // asks for.
    EXPECT_GE(page.header()->titleLabel()->width(), page.header()->titleLabel()->sizeHint().width());
    // Text size, window size and theme go back to the starting ones before positions are measured
    // below.
    container_->read(fontScaleProvider.notifier)->setScale(AppFontScale::normal);
    page.resize(1280, 720);
    setDark(false);
    // Esc in the field clears and closes it.
    QTest::keyClick(page.searchField(), Qt::Key_Escape);
    EXPECT_FALSE(page.searchField()->isVisible());
    // Closing also empties the field, so the page is not left filtered by a text nobody can see.
    EXPECT_TRUE(page.searchField()->text().isEmpty());
    EXPECT_EQ(page.searchToggle()->toolTip(), QStringLiteral("Ara"));

    QTest::mouseClick(page.filterToggle(), Qt::LeftButton);
    QTest::mouseClick(page.header()->refreshButton(), Qt::LeftButton);
    // Nothing stands between "text:çay" and "text:", so the changes of theme, text size and window
    // size reported no event. On Escape the empty text is reported before the close.
    EXPECT_EQ(events, (std::vector<QString>{"open", "text:ç", "text:ça", "text:çay", "text:", "close", "filter on",
                                            "refresh"}));
    // Page action, "Filtrele", "Yenile", then the standing ones.
    const std::vector<QWidget*> order{add, page.filterToggle(), page.header()->refreshButton(),
                                      page.header()->reportsButton(), page.header()->settingsButton()};
    // Starts at 1 because each widget is compared with the one before it; the five widgets give
    // four comparisons.
    for (std::size_t i = 1; i < order.size(); ++i) {
        EXPECT_LT(order[i - 1]->geometry().right(), order[i]->geometry().left());
    }
    // The floating button sits at the bottom right, above the body.
    const QRect floating = page.floatingButton()->geometry();
    // right() is left plus width minus one, so the last column of a page 1280 wide is 1279, and
    // the margin is counted from there.
    EXPECT_EQ(floating.right(), page.width() - 1 - PosPageLayout::floatingMargin);
    EXPECT_EQ(floating.bottom(), page.height() - 1 - PosPageLayout::floatingMargin);
    EXPECT_TRUE(page.body()->geometry().contains(floating));
    // A longer text widens the button towards the left: it stays in its corner.
    floatingButton->setText(QStringLiteral("12 etiketi yazdır"));
    // adjustSize() grows a widget from its top left corner, which would push it towards the edge.
    // The position is read straight afterwards without running events, so the page has to move it
    // back at once.
    floatingButton->adjustSize();
    const QRect wider = page.floatingButton()->geometry();
    // Makes sure that the button really grew, without which the two checks below would hold
    // trivially.
    EXPECT_GT(wider.width(), floating.width());
    EXPECT_EQ(wider.right(), page.width() - 1 - PosPageLayout::floatingMargin);
    EXPECT_EQ(wider.bottom(), page.height() - 1 - PosPageLayout::floatingMargin);
}

}  // namespace
}  // namespace korvala::testing
