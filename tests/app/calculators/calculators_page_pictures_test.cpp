/*
 * Renders the calculators page in light and dark at several sizes and checks layout facts on the
 * same widgets. page() builds the page on one tab, prepareCosts() fills both tabs through their
 * notifiers, and render() lays the widget out and takes the picture. Layout and visibility are
 * read after render(), when the widths are known. The other tests follow a theme change on a live
 * banner and the line break inside one ingredient row.
 */
#include <gtest/gtest.h>

#include <QScrollArea>
#include <QTabBar>

#include "app/shared_screens/themed_fixture.h"
#include "config/theme/pos_color_palette.h"
#include <QLabel>
#include "domain/services/mixture_preset_store.h"
#include "presentation/pages/calculators_page.h"
#include "presentation/widgets/calculators/calculator_tab_frame.h"
#include "presentation/widgets/calculators/mixture_calculator_tab.h"
#include "presentation/widgets/calculators/mixture_ingredient_row.h"
#include "presentation/widgets/calculators/mobile_live_result_bar.h"
#include "presentation/widgets/calculators/rendiment_calculator_tab.h"

namespace korvala {
namespace {

class CalculatorsPagePicturesTest : public testing::ThemedTest {
protected:
    std::unique_ptr<CalculatorsPage> page(int tab) {
        return std::make_unique<CalculatorsPage>(std::make_shared<MixturePresetStore>(preferences_), nullptr, tab);
    }
    // Switches on the optional parts, so the pictures show prices, packs, a saved preset, the red
    // moisture banner and the open price card. The store sits on the fixture's preferences, so the
    // preset is saved again for each picture. An equal label replaces the stored one, and the
    // chips do not pile up.
    void prepareCosts(CalculatorsPage& p) {
        MixtureCalculatorNotifier& n = p.mixtureTab()->notifier();
        n.setCostEnabled(true);
        n.setRowCost(0, QStringLiteral("250"));
        n.setRowCost(1, QStringLiteral("40"));
        n.choosePack(300);
        n.savePreset(QStringLiteral("Ballı Fındık Ezmesi"));
        RendimentCalculatorNotifier& r = p.rendimentTab()->notifier();
        r.setText(RendimentField::moisture, QStringLiteral("8,5"));
        r.setPriceOpen(true);
        r.setText(RendimentField::basePrice50, QStringLiteral("100"));
        r.setText(RendimentField::deliveryKg, QStringLiteral("1.000"));
    }
};

TEST_F(CalculatorsPagePicturesTest, BothTabsAtEverySize) {
    const struct {
        QSize size;
        const char* name;
    } sizes[] = {{{1280, 720}, "1280x720"}, {{1024, 600}, "1024x600"}, {{899, 720}, "899x720"}};
    // The "x" stands in for a file name; only its directory is created.
    QDir().mkpath(QFileInfo(screenPath(QStringLiteral("calculators/x"))).path());
    for (const bool isDark : {false, true}) {
        setDark(isDark);
        for (const auto& size : sizes) {
            for (const int tab : {0, 1}) {
                // Gives names such as calculators/page_mixture_dark_1024x600, so no two pictures
                // of the loops overwrite each other.
                const QString name = QStringLiteral("calculators/page_%1_%2_%3")
                                         .arg(tab == 0 ? QStringLiteral("mixture") : QStringLiteral("rendiment"),
                                              isDark ? QStringLiteral("dark") : QStringLiteral("light"), QString::fromLatin1(size.name));
                SCOPED_TRACE(name.toStdString());
                const auto shown = page(tab);
                prepareCosts(*shown);
                ASSERT_TRUE(render(*shown, size.size, name));
                CalculatorTabFrame* frame = tab == 0 ? shown->mixtureTab()->frame() : shown->rendimentTab()->frame();
                // Taken from the frame's real width and not from the window size, so the check
                // still holds if the page's margins change. A frame is either wide or has the
                // result bar pinned, never both.
                const bool isNarrow = frame->width() < CalculatorTabFrame::kWideFrom;
                EXPECT_EQ(frame->resultBar()->isVisible(), isNarrow);
                EXPECT_EQ(frame->isWide(), !isNarrow);
            }
        }
    }
}

TEST_F(CalculatorsPagePicturesTest, BannersFollowAThemeChangeWhileShown) {
    setDark(false);
    const auto shown = page(1);
    // Two points above the threshold of 6 bring up the amber banner, whose tint is the one looked
    // for below.
    shown->rendimentTab()->notifier().setText(RendimentField::moisture, QStringLiteral("8"));
    ASSERT_TRUE(render(*shown, {1280, 720}, QStringLiteral("calculators/theme_switch_light")));
    const QString light = shown->rendimentTab()->moistureBanner()->styleSheet();
    EXPECT_TRUE(light.contains(PosColorPalette::light().warning.tint.name()));
    setDark(true);
    // The banner is not rebuilt by the test. The change has to reach the existing widget while
    // events are processed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown->rendimentTab()->moistureBanner()->styleSheet().contains(PosColorPalette::dark().warning.tint.name()));
}

// 320 lies below the limit and 520 above it. Resizing the same row shows that the two-line layout
// is also undone.
TEST_F(CalculatorsPagePicturesTest, ARowNarrowerThan340TakesTwoLines) {
    for (const bool isDark : {false, true}) {
        setDark(isDark);
        MixtureIngredientRow row(QStringLiteral("ing_1"), QColor(0x11875D));
        row.render(QStringLiteral("Bitkisel Yağ"), QStringLiteral("12,5"), QStringLiteral("85"), QStringLiteral("1,25 kg"), true, true);
        ASSERT_TRUE(render(row, {320, 170}, isDark ? QStringLiteral("calculators/row_320_dark") : QStringLiteral("calculators/row_320_light")));
        EXPECT_TRUE(row.isTwoLines());
        row.resize(520, 120);
        // Lets the resize take effect before the layout is asked for.
        QCoreApplication::processEvents();
        EXPECT_FALSE(row.isTwoLines());
    }
}

}  // namespace
}  // namespace korvala
