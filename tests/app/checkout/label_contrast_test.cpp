/*
 * Computes the contrast between a text colour and its background and requires at least 4.5 for
 * small labels in the light and the dark palette. The formula itself is checked against known
 * pairs, so that a failure in the label test points to a colour and not to the arithmetic.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QDialog>
#include <cmath>
#include <functional>
#include <vector>

#include "config/theme/pos_color_palette.h"
#include "presentation/pages/collection/collection_parts.h"
#include "presentation/widgets/sales/catalog_card_view.h"
#include "presentation/widgets/sales/checkout_customer_bar.h"

namespace korvala::testing {
namespace {

// Relative luminance and contrast ratio as the accessibility guidelines define them.
double relativeLuminance(const QColor& colour) {
    // Undoes the sRGB curve: near black it is a straight line, above that a power. The weighted
    // sum below is a luminance only when it is taken over these linear values.
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The lighter colour goes on top, so the argument order does not matter. The 0.05 keeps black
    // from dividing by zero: white on black is 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(LabelContrastTest, TheRatioMatchesKnownPairs) {
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    // A grey just below the 4.5 limit, so this pair shows that the formula can tell a near miss.
    EXPECT_NEAR(contrastRatio(QColor(0x777777), Qt::white), 4.48, 0.01);
}

// Small grey labels the cashier reads at a glance: each on the surface it is drawn on.
TEST(LabelContrastTest, SmallGreyLabelsReachFourAndAHalfInBothThemes) {
    struct Case {
        const char* label;
        // Functions instead of fixed colours, since the same case is evaluated for both palettes.
        std::function<QColor(const PosColorPalette&)> text;
        std::function<QColor(const PosColorPalette&)> background;
    };
    const std::vector<Case> cases = {
        {"product card category", [](const PosColorPalette& c) { return CatalogCardView::categoryColour(c); },
         [](const PosColorPalette& c) { return c.card; }},
        // The customer bar has no fill of its own: it shows the page behind it.
        {"Borç Yok on the page",
         [](const PosColorPalette& c) { return CheckoutCustomerView::toneColour(CheckoutCustomerView::Tone::muted, c); },
         [](const PosColorPalette& c) { return c.pageBackground; }},
        {"Borç Yok on a surface",
         [](const PosColorPalette& c) { return CheckoutCustomerView::toneColour(CheckoutCustomerView::Tone::muted, c); },
         [](const PosColorPalette& c) { return c.surface; }},
    };
    for (const bool isDark : {false, true}) {
        const PosColorPalette& colors = PosColorPalette::of(isDark);
        for (const Case& c : cases) {
            const double ratio = contrastRatio(c.text(colors), c.background(colors));
            EXPECT_GE(ratio, 4.5) << c.label << (isDark ? " (dark)" : " (light)") << ": " << ratio;
        }
    }
}

}  // namespace
}  // namespace korvala::testing
