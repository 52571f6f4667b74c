/*
 * Builds one page with the calculator controls in their different looks and renders it in the
 * light and dark theme at two window sizes. ControlGallery lays the page out with fixed sample
 * values in its constructor, and the test builds a new one for each look after setting the theme.
 * Apart from the rendered picture, the test checks that no visible control is narrower than its
 * minimum size hint.
 */
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QVBoxLayout>

#include "app/shared_screens/themed_fixture.h"
#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/calculators/calculator_choice_chip.h"
#include "presentation/widgets/calculators/calculator_colors.h"
#include "presentation/widgets/calculators/calculator_metric_row.h"
#include "presentation/widgets/calculators/calculator_number_field.h"
#include "presentation/widgets/calculators/calculator_section_card.h"
#include "presentation/widgets/calculators/mobile_live_result_bar.h"
#include "presentation/widgets/calculators/stacked_ratio_bar.h"

namespace korvala {
namespace {

// Every control in each of its looks, as the two calculator tabs will use them.
struct ControlGallery {
    // Parent of the whole tree: the controls are deleted with it, and focused points at one of
    // them without owning it.
    QWidget page;
    CalculatorNumberField* focused = nullptr;

    ControlGallery() {
        auto* layout = new QVBoxLayout(&page);
        // No margin at the bottom, so the result bar, the last item of the layout, sits on the
        // lower edge of the page.
        layout->setContentsMargins(24, 24, 24, 0);
        auto* columns = new QHBoxLayout;
        // The stretch gives spare height to the columns; the result bar below keeps the height it
        // asks for.
        layout->addLayout(columns, 1);

        auto* inputs = new CalculatorSectionCard(QStringLiteral("Numune Ağırlıkları"), PosFixedColors::brandGreen, &page);
        inputs->setTrailing(new CalculatorChoiceChip(QStringLiteral("Sıfırla"), false, inputs));
        auto* grid = new QGridLayout;
        // The empty value shows a field without input, and the longest label tests how a dense
        // field copes with little width.
        const struct {
            const char* label;
            const char* suffix;
            const char* value;
            bool dense;
        } fields[] = {
            {"Numune (kabuklu)", "g", "250", false},     {"Çıkan İç (toplam)", "g", "135", false},
            {"Buruşuk İç", "g", "10", true},             {"Çürük İç", "g", "", true},
            {"Şişkin, Çiğ ve Yabancı Madde", "g", "2", true}, {"Ölçülen Nem", "%", "6,5", true},
        };
        int index = 0;
        for (const auto& f : fields) {
            auto* field = new CalculatorNumberField(
                {QString::fromUtf8(f.label), QString::fromUtf8(f.suffix), f.dense}, inputs);
            field->showText(QString::fromUtf8(f.value));
            // Keeps the first field, which the test gives the focus so that the focused look is in
            // the picture too.
            if (!focused) focused = field;
            // Two fields to a row: index 3 goes to row 1, column 1.
            grid->addWidget(field, index / 2, index % 2);
            ++index;
        }
        // The loop leaves index at 6, so the disabled field starts row 3 in column 0.
        auto* disabled = new CalculatorNumberField({QStringLiteral("Teslimat"), QStringLiteral("kg"), true}, inputs);
        disabled->setEnabled(false);
        grid->addWidget(disabled, index / 2, index % 2);
        inputs->body()->addLayout(grid);
        auto* chips = new QHBoxLayout;
        chips->addWidget(new CalculatorChoiceChip(QStringLiteral("Toplam İç"), true, inputs));
        chips->addWidget(new CalculatorChoiceChip(QStringLiteral("Ayrı Sağlam İç"), false, inputs));
        chips->addWidget(new CalculatorChoiceChip(QStringLiteral("Kilogram (kg)"), false, inputs));
        chips->addStretch(1);
        inputs->body()->addLayout(chips);
        inputs->body()->addStretch(1);
        // With 44 for the result card, the stretch factors add up to 100 and share the width at 56
        // to 44.
        columns->addWidget(inputs, 56);

        auto* result = new CalculatorSectionCard(QStringLiteral("Sonuç Özeti"), QColor(0xC8, 0x9B, 0x3C), &page);
        auto* bar = new StackedRatioBar(12, result);
        // The five parts add up to 100, so each value is its share of the width. The 0.8 gives a
        // very narrow segment, the hardest one to draw.
        bar->setSegments({{48, QColor(0x11, 0x87, 0x5D)},
                          {4, QColor(0xD9, 0x77, 0x06)},
                          {2, QColor(0xDC, 0x26, 0x26)},
                          {0.8, QColor(0x64, 0x74, 0x8B)},
                          {45.2, QColor(0x8B, 0x5E, 0x34)}});
        result->body()->addWidget(bar);
        auto* emptyBar = new StackedRatioBar(12, result);
        // 0.01 is just too small to get a weight, so this bar shows how it looks with nothing to
        // divide, and no red appears.
        emptyBar->setSegments({{0.01, QColor(Qt::red)}});
        result->body()->addWidget(emptyBar);
        result->body()->addWidget(new CalculatorMetricRow(QStringLiteral("Net Randıman"), QStringLiteral("48,75"), true, result));
        result->body()->addWidget(new CalculatorMetricRow(QStringLiteral("Sağlam İç"), QStringLiteral("120 g · %48"), false, result));
        auto* rotten = new CalculatorMetricRow(QStringLiteral("Çürük İç Oranı"), QStringLiteral("%5,01"), false, result);
        // The colour is asked for once, while the page is being built, and then handed to the row.
        // The theme therefore has to be set before the gallery is made.
        rotten->setValue(QStringLiteral("%5,01"), calculatorRedText(&page));
        result->body()->addWidget(rotten);
        // Starts with an empty value and gets its text together with a colour afterwards, the
        // second way to fill a row.
        auto* moisture = new CalculatorMetricRow(QStringLiteral("Fazla Nem Kesintisi"), QString(), false, result);
        moisture->setValue(QStringLiteral("-1,25 randıman"), calculatorAmberText(&page));
        result->body()->addWidget(moisture);
        result->body()->addWidget(new CalculatorMetricRow(QStringLiteral("Tahmini Teslimat Tutarı"), QStringLiteral("₺98.000,00"), true, result));
        result->body()->addStretch(1);
        columns->addWidget(result, 44);

        auto* live = new MobileLiveResultBar(&page);
        live->setContent(QStringLiteral("NET RANDIMAN"), QStringLiteral("48,75"), QStringLiteral("Ham 50 · Kesinti 1,25 · İç %54"));
        layout->addWidget(live);
    }
};

// ThemedTest supplies the theme switch, the rendering and the path of the pictures.
class CalculatorGalleryTest : public testing::ThemedTest {};

TEST_F(CalculatorGalleryTest, EveryControlRendersInBothThemesAndSizes) {
    const struct {
        bool isDark;
        QSize size;
        const char* name;
    } looks[] = {
        {false, {1280, 720}, "calculators/controls_light_1280x720"},
        {true, {1280, 720}, "calculators/controls_dark_1280x720"},
        {false, {1024, 600}, "calculators/controls_light_1024x600"},
        {true, {1024, 600}, "calculators/controls_dark_1024x600"},
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.name);
        // Comes before the gallery is built, because the constructor already picks text colours.
        setDark(look.isDark);
        ControlGallery gallery;
        gallery.page.resize(look.size);
        gallery.page.show();
        // The focus look needs an active window, and the events processed below let the layout and
        // the focus settle before the picture is taken.
        QApplication::setActiveWindow(&gallery.page);
        gallery.focused->setFocus();
        QCoreApplication::processEvents();
        // The names contain a folder, "calculators/", which has to exist before a picture can be
        // written into it.
        QDir().mkpath(QFileInfo(screenPath(QString::fromUtf8(look.name))).path());
        ASSERT_TRUE(render(gallery.page, look.size, QString::fromUtf8(look.name)));
        // Nothing is squeezed below what it needs to show itself.
        for (QWidget* child : gallery.page.findChildren<QWidget*>()) {
            // Hidden children have no width worth checking, and an empty hint means that the
            // widget states no minimum, as with a plain QWidget without a layout.
            if (!child->isVisible() || child->minimumSizeHint().isEmpty()) continue;
            // Compares widths alone. The 1024 wide page is the tighter case, since the two columns
            // there share 256 pixels less.
            EXPECT_GE(child->width(), child->minimumSizeHint().width()) << child->objectName().toStdString();
        }
    }
}

}  // namespace
}  // namespace korvala
