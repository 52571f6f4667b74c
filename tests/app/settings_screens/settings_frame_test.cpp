/*
 * Checks the building blocks of the settings screens on their own, without a signed-in
 * application: the page frame with its start button, padding and title, the category row, and the
 * colours of the icon badge. The widget tests show real widgets and send them input or resize
 * them, while the badge test only calls a function. Each test builds what it needs, so none
 * depends on another having run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/pages/settings/widgets/settings_list_elements.h"
#include "presentation/widgets/elided_label.h"
#include "presentation/widgets/pos_form_guard.h"

namespace korvala::testing {
namespace {

TEST(SettingsFrameTest, TheStartButtonClosesAsDialogOrPageAfterAnyGuardsQuestion) {
    struct Case {
        const char* name;
        bool isDialog;
        bool hasGuard;
        bool isDirty;
        QString mark;
    };
    // A dirty case must also have a guard, because the question is read through the guard pointer,
    // which stays null otherwise.
    const std::vector<Case> cases{
        {"page, no guard", false, false, false, "←"},
        {"dialog, no guard", true, false, false, "✕"},
        {"page, clean guard", false, true, false, "←"},
        {"page, dirty guard", false, true, true, "←"},
        {"dialog, dirty guard", true, true, true, "✕"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case; what is added to its layout becomes its child and is deleted
        // with it at the end of the round.
        QDialog window;
        auto* column = new QVBoxLayout(&window);
        auto* frame = new FullScreenSettingsPage(QStringLiteral("İşletme Bilgileri"), true);
        frame->setShownAsDialog(c.isDialog);
        int backs = 0;
        // Only a page gets a callback. A dialog has none, so it must close its window by itself
        // for the case to pass.
        if (!c.isDialog) frame->onBack = [&backs] { ++backs; };
        PosFormGuard* guard = nullptr;
        if (c.hasGuard) {
            guard = new PosFormGuard(frame);
            guard->setDirty(c.isDirty);
            column->addWidget(guard);
        } else {
            column->addWidget(frame);
        }
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(frame->backButton()->text(), c.mark);
        // Evaluated afresh at each call. For a page, closed means exactly one onBack call, since
        // the window around it stays open; for a dialog it means the window is hidden.
        const auto isClosed = [&] { return c.isDialog ? !window.isVisible() : backs == 1; };

        QTest::mouseClick(frame->backButton(), Qt::LeftButton);
        QApplication::processEvents();
        // With unsaved changes the click may only raise the question. Nothing closes until that is
        // accepted, and the events are then processed again before the final check.
        if (c.isDirty) {
            ASSERT_TRUE(guard->question());
            EXPECT_FALSE(isClosed()) << "asked first";
            guard->question()->accept();
            QApplication::processEvents();
        }
        EXPECT_TRUE(isClosed());
        EXPECT_LE(backs, 1);
    }
}

TEST(SettingsFrameTest, TheBodysPaddingChangesAt960AndTheTitleIsCut) {
    FullScreenSettingsPage frame(QStringLiteral("Etiket Tasarımı & Boyutları ve Raf Etiketleri Şablonları"), false);
    frame.show();
    // 959 and 960 sit on either side of the switch: margins of 16 all round become 24 at the sides
    // and 20 above and below. Going back to 320 shows that the padding follows each resize. It
    // must stay last, since the title checks below need a frame too narrow for the full text.
    for (const auto& [width, margins] :
         std::vector<std::pair<int, QMargins>>{{959, {16, 16, 16, 16}}, {960, {24, 20, 24, 20}}, {320, {16, 16, 16, 16}}}) {
        SCOPED_TRACE(width);
        frame.resize(width, 600);
        QApplication::processEvents();
        EXPECT_EQ(frame.bodyMargins(), margins);
    }
    // The visible text is cut with an ellipsis, while the tooltip still carries the whole title.
    EXPECT_TRUE(frame.titleLabel()->text().endsWith(QStringLiteral("…")));
    EXPECT_EQ(frame.titleLabel()->toolTip(), frame.titleLabel()->fullText());
}

TEST(SettingsFrameTest, ABlankSubtitleLeavesTheTitleAlone) {
    // Text of only spaces and tabs counts as blank, just like an empty string: the row then has no
    // subtitle label at all, not an empty one.
    for (const auto& [subtitle, isShown] : std::vector<std::pair<QString, bool>>{
             {"", false}, {"   \t", false}, {"Yazıcı, terazi ve barkod", true}}) {
        SCOPED_TRACE(subtitle.toStdString());
        int taps = 0;
        SettingsCategoryRow row(QColor(0x25, 0x63, 0xEB), QStringLiteral("⚙"), QStringLiteral("Aygıt Yöneticisi"),
                                subtitle, [&taps] { ++taps; });
        EXPECT_EQ(row.subtitleLabel() != nullptr, isShown);
        row.show();
        QTest::mouseClick(&row, Qt::LeftButton);
        QTest::keyClick(&row, Qt::Key_Space);
        // One tap from the mouse and one from the space bar, whether or not there is a subtitle.
        EXPECT_EQ(taps, 2);
    }
}

TEST(SettingsFrameTest, TheBadgesColourPairFollowsTheAccentInBothThemes) {
    const PosColorPalette& light = PosColorPalette::light();
    const PosColorPalette& dark = PosColorPalette::dark();
    struct Case {
        const char* name;
        QColor accent;
        const PosColorPalette* palette;
        IconBadgeColors expected;
    };
    // Each expected pair is the tint, then the text colour. Blue keeps its own accent as text in
    // the light theme but becomes 60A5FA in the dark one. Accents are not matched by mere
    // likeness: E8BD3F gets the warning pair, while the amber D97706 falls back to neutral, as
    // purple does. Transparency is ignored, so red with alpha 80 still gets the danger pair.
    const std::vector<Case> cases{
        {"red, light", QColor(0xDC, 0x26, 0x26), &light, {light.danger.tint, light.danger.text}},
        {"the palette's red, dark", dark.danger.text, &dark, {dark.danger.tint, dark.danger.text}},
        {"green, dark", QColor(0x11, 0x87, 0x5D), &dark, {dark.success.tint, dark.success.text}},
        {"amber, light", QColor(0xE8, 0xBD, 0x3F), &light, {light.warning.tint, light.warning.text}},
        {"blue, light", QColor(0x25, 0x63, 0xEB), &light, {light.info.tint, QColor(0x25, 0x63, 0xEB)}},
        {"blue, dark: a lighter blue", QColor(0x25, 0x63, 0xEB), &dark, {dark.info.tint, QColor(0x60, 0xA5, 0xFA)}},
        {"teal, light", QColor(0x0D, 0x94, 0x88), &light, {QColor(0xCC, 0xFB, 0xF1), QColor(0x0D, 0x94, 0x88)}},
        {"teal, dark", QColor(0x0D, 0x94, 0x88), &dark, {QColor(0x13, 0x4E, 0x4A), QColor(0x5E, 0xEA, 0xD4)}},
        {"amber of another shade", QColor(0xD9, 0x77, 0x06), &light, {light.neutral.tint, light.neutral.text}},
        {"purple, dark", QColor(0x7C, 0x3A, 0xED), &dark, {dark.neutral.tint, dark.neutral.text}},
        {"red with transparency counts as red", QColor(0xDC, 0x26, 0x26, 0x80), &light,
         {light.danger.tint, light.danger.text}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(iconBadgeColors(c.accent, *c.palette), c.expected);
    }
}

}  // namespace
}  // namespace korvala::testing
