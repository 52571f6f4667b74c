/*
 * Checks how the theme mode and text size are read from storage, applied to the application and
 * given back. The first tests put good and bad values into a preferences file and look at the
 * notifier built on it; the palette tests use bare widgets without a root. The remaining tests
 * build a MyApp over a provider container, change a notifier through that container and expect the
 * application's palette, font and style sheet to follow at once. Those settings are shared by the
 * whole process, so each root lives in an inner block and what it restores is checked after the
 * block.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/theme/app_style_sheet.h"
#include "config/theme/font_scale_notifier.h"
#include "config/theme/my_app.h"
#include "config/theme/pos_color_palette.h"
#include "config/theme/theme_mode_notifier.h"
#include "config/theme/theme_providers.h"
#include "presentation/widgets/app_notification_banner.h"
#include "presentation/widgets/app_notification_host.h"
#include "platform/json.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

class ThemeTest : public TempDirTest {
protected:
    // Writes through one store and returns another opened on the same file, so a test reads what
    // reached the disk, not what the writer remembers. A null value skips the write and leaves the
    // file as it is.
    std::shared_ptr<SharedPreferences> preferencesWith(const char* key, const Json& value) {
        auto preferences = std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
        if (!value.is_null()) {
            EXPECT_TRUE(preferences->update(Json{{key, value}}));
        }
        return std::make_shared<SharedPreferences>(preferences->filePath());
    }
    // A store whose every write fails: its folder is a file.
    std::shared_ptr<SharedPreferences> unwritablePreferences() {
        EXPECT_TRUE(writeFile(file(QStringLiteral("blocked")), "x"));
        return std::make_shared<SharedPreferences>(file(QStringLiteral("blocked/shared_preferences.json")));
    }
};

struct StoredCase {
    const char* name;
    Json stored;  // null: nothing stored
    int expected;
};

// The match is exact in case and in type: "DARK" falls back to light, and so does a list that
// contains "dark".
TEST_F(ThemeTest, StoredThemeModeReadsKnownWordsAndEverythingElseAsLight) {
    const std::vector<StoredCase> cases{
        {"dark", "dark", int(ThemeMode::dark)},
        {"system", "system", int(ThemeMode::system)},
        {"light", "light", int(ThemeMode::light)},
        {"nothing stored", nullptr, int(ThemeMode::light)},
        {"upper case", "DARK", int(ThemeMode::light)},
        {"unknown word", "sepia", int(ThemeMode::light)},
        {"empty", "", int(ThemeMode::light)},
        {"a truth value", true, int(ThemeMode::light)},
        {"a number", 2, int(ThemeMode::light)},
        {"a list", Json::array({"dark"}), int(ThemeMode::light)},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.name);
        ThemeModeNotifier notifier(preferencesWith("korvala_theme_mode", c.stored));
        EXPECT_EQ(int(notifier.state()), c.expected);
    }
}

// Only the name counts: the number 1.3 is the factor of extraLarge, yet stored as a number it
// still gives normal.
TEST_F(ThemeTest, StoredFontScaleReadsKnownNamesAndEverythingElseAsNormal) {
    const std::vector<StoredCase> cases{
        {"large", "large", int(AppFontScale::large)},
        {"extraLarge", "extraLarge", int(AppFontScale::extraLarge)},
        {"normal", "normal", int(AppFontScale::normal)},
        {"nothing stored", nullptr, int(AppFontScale::normal)},
        {"other spelling", "extra_large", int(AppFontScale::normal)},
        {"a factor as number", 1.3, int(AppFontScale::normal)},
        {"a truth value", false, int(AppFontScale::normal)},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.name);
        FontScaleNotifier notifier(preferencesWith("korvala_font_scale", c.stored));
        EXPECT_EQ(int(notifier.state()), c.expected);
    }
}

TEST_F(ThemeTest, ChoicesAreShownBeforeTheyAreStoredAndReadBackByTheNextStart) {
    auto preferences = preferencesWith("korvala_theme_mode", nullptr);
    ThemeModeNotifier themes(preferences);
    FontScaleNotifier scales(preferences);
    // Listeners hear the new state while the store still holds the old word.
    std::vector<QString> storedWhenHeard;
    auto themeListener = themes.addListener(
        [&](const ThemeMode&) {
            storedWhenHeard.push_back(preferences->getString(QStringLiteral("korvala_theme_mode")).value_or("-"));
        },
        false);
    auto scaleListener = scales.addListener(
        [&](const AppFontScale&) {
            storedWhenHeard.push_back(preferences->getString(QStringLiteral("korvala_font_scale")).value_or("-"));
        },
        false);
    // Traced: dark is heard while nothing is stored, giving "-"; system is heard while the store
    // holds "dark"; the scale has a key of its own, still empty, giving "-" again.
    themes.setThemeMode(ThemeMode::dark);
    themes.setThemeMode(ThemeMode::system);
    scales.setScale(AppFontScale::extraLarge);
    EXPECT_EQ(storedWhenHeard, (std::vector<QString>{"-", "dark", "-"}));

    SharedPreferences reread(preferences->filePath());
    EXPECT_EQ(reread.getString(QStringLiteral("korvala_theme_mode")), QStringLiteral("system"));
    EXPECT_EQ(reread.getString(QStringLiteral("korvala_font_scale")), QStringLiteral("extraLarge"));
    EXPECT_EQ(ThemeModeNotifier(std::make_shared<SharedPreferences>(reread.filePath())).state(), ThemeMode::system);
    EXPECT_EQ(themes.currentLabel(), QStringLiteral("Sistemle Uyumlu (Otomatik)"));
}

TEST_F(ThemeTest, AFailedStoreKeepsTheChosenState) {
    auto preferences = unwritablePreferences();
    ThemeModeNotifier themes(preferences);
    FontScaleNotifier scales(preferences);
    // Both setters must return normally although the write fails. The failure is found in
    // lastError(), and the chosen look stays for this run.
    themes.setThemeMode(ThemeMode::dark);
    scales.setScale(AppFontScale::large);
    EXPECT_EQ(themes.state(), ThemeMode::dark);
    EXPECT_EQ(themes.currentLabel(), QStringLiteral("Koyu Tema"));
    EXPECT_EQ(scales.state(), AppFontScale::large);
    EXPECT_DOUBLE_EQ(scales.factor(), 1.15);
    EXPECT_FALSE(preferences->lastError().isEmpty());
}

TEST(FontScale, FactorsLabelsAndStoredNamesRoundTrip) {
    struct Row {
        AppFontScale scale;
        double factor;
        const char* label;
    };
    for (const Row& row : {Row{AppFontScale::normal, 1.0, "Normal (%100)"}, Row{AppFontScale::large, 1.15, "Büyük (%115)"},
                           Row{AppFontScale::extraLarge, 1.3, "Çok Büyük (%130)"}}) {
        EXPECT_DOUBLE_EQ(AppFontScaleInfo::factorOf(row.scale), row.factor);
        EXPECT_EQ(AppFontScaleInfo::labelOf(row.scale), QString::fromUtf8(row.label));
        // A name that is written but not recognised on reading would silently become the default
        // at the next start, so each value is taken there and back.
        EXPECT_EQ(AppFontScaleInfo::fromStored(AppFontScaleInfo::storedNameOf(row.scale)), row.scale);
    }
    for (const ThemeMode mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
        EXPECT_EQ(ThemeModeNotifier::fromStored(ThemeModeNotifier::storedNameOf(mode)), mode);
    }
}

TEST(Palette, LightAndDarkCarryTheirOwnValues) {
    const PosColorPalette& light = PosColorPalette::light();
    const PosColorPalette& dark = PosColorPalette::dark();
    EXPECT_EQ(light.pageBackground, QColor(0xF5, 0xF7, 0xF5));
    EXPECT_EQ(dark.pageBackground, QColor(0x12, 0x14, 0x17));
    EXPECT_EQ(light.accent, QColor(0x08, 0x6B, 0x48));
    EXPECT_EQ(dark.accent, QColor(0x47, 0xA1, 0x7F));
    EXPECT_EQ(light.shadow.alpha(), 0x0E);
    // fromRgba() takes alpha from the top byte: black at 0x4D. The plain QRgb constructor would
    // have made it opaque.
    EXPECT_EQ(dark.shadow, QColor::fromRgba(0x4D000000));
    EXPECT_EQ(light.danger.tint, QColor(0xFE, 0xE2, 0xE2));
    EXPECT_EQ(dark.warning.text, QColor(0xD4, 0xA7, 0x54));
    // Text stays readable on its page in both.
    for (const PosColorPalette* p : {&light, &dark}) {
        EXPECT_GT(std::abs(p->textPrimary.lightness() - p->pageBackground.lightness()), 150);
    }
    // The style sheet has no placeholder left over.
    EXPECT_FALSE(AppStyleSheet::build(light, 1.0).contains(QLatin1Char('%')));
}

// A pay button's accent sheet sets its palette too; read as a theme, green turned its disabled
// face dark on a light counter.
TEST(Palette, OnlyAPaletteOfTheWidgetsOwnDecidesTheTheme) {
    // The test only means something over a light application palette, so it stops here if a dark
    // one is in force.
    ASSERT_GE(QApplication::palette().color(QPalette::Window).lightness(), 128);
    QPushButton green;
    green.setStyleSheet(QStringLiteral("QPushButton { background: #11875d; color: white; }"));
    // Applies the style sheet now, without showing the button. The next check confirms the
    // premise: the sheet has set the palette attribute, so that attribute alone cannot be the sign
    // of a theme.
    green.ensurePolished();
    ASSERT_TRUE(green.testAttribute(Qt::WA_SetPalette));
    EXPECT_FALSE(isDarkMode(&green));
    EXPECT_EQ(posColors(&green).surface, QColor(Qt::white));

    QWidget darkPanel;
    // The counterpart: a palette given with setPalette() and a dark window colour does decide,
    // even while the application is light.
    QPalette dark = darkPanel.palette();
    dark.setColor(QPalette::Window, QColor(0x12, 0x14, 0x17));
    darkPanel.setPalette(dark);
    EXPECT_TRUE(isDarkMode(&darkPanel));
}

class MyAppTest : public ThemeTest {
protected:
    void SetUp() override {
        ThemeTest::SetUp();
        // Nothing is stored, so the mode starts as light. The container gets this same store,
        // which lets a test write a preference before the root reads it.
        preferences_ = preferencesWith("korvala_theme_mode", nullptr);
        container_ = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride>{sharedPreferencesProvider.overrideWithValue(preferences_)});
    }
    std::shared_ptr<SharedPreferences> preferences_;
    // Passed to MyApp by reference, so it has to outlive each root; the roots are locals of the
    // tests and go first.
    std::unique_ptr<ProviderContainer> container_;
};

TEST_F(MyAppTest, TextFactorReplacesTheDesktopSizeInsteadOfMultiplyingIt) {
    const QFont desktop = QApplication::font();
    QFont large = desktop;
    large.setPointSizeF(20.0);  // the desktop's own bigger text
    QApplication::setFont(large);
    {
        MyApp root(*container_);
        auto* title = new QLabel(QStringLiteral("Başlık"));
        title->setProperty("posRole", QStringLiteral("pageTitle"));
        auto* plain = new QLabel(QStringLiteral("Düz metin"));
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->addWidget(title);
        layout->addWidget(plain);
        root.setContent(content);
        root.show();
        for (const AppFontScale scale : AppFontScaleInfo::all) {
            SCOPED_TRACE(AppFontScaleInfo::labelOf(scale).toStdString());
            container_->read(fontScaleProvider.notifier)->setScale(scale);
            const double factor = AppFontScaleInfo::factorOf(scale);
            EXPECT_DOUBLE_EQ(root.appliedTextFactor(), factor);
            // At large this is the base size times 1.15. Scaling the desktop size instead would
            // give 20 x 1.15 = 23.
            EXPECT_NEAR(QApplication::font().pointSizeF(), MyApp::baseFontPointSize * factor, 0.01);
            plain->ensurePolished();
            title->ensurePolished();
            EXPECT_NEAR(plain->font().pointSizeF(), MyApp::baseFontPointSize * factor, 0.01);
            // Titles have their own base of 15 points: 15, 17.25 and 19.5 over the three factors.
            EXPECT_NEAR(title->font().pointSizeF(), 15.0 * factor, 0.01);
        }
    }
    // The root gives back what it found.
    EXPECT_DOUBLE_EQ(QApplication::font().pointSizeF(), 20.0);
    // Puts the real desktop font back by hand, since the application font outlives the test.
    QApplication::setFont(desktop);
}

TEST_F(MyAppTest, ThemeModeRepaintsTheApplicationAndDialogsFollow) {
    const QPalette before = QApplication::palette();
    {
        MyApp root(*container_);
        QWidget dialog;  // a window of its own, not a child of the root
        ThemeModeNotifier& themes = *container_->read(themeModeProvider.notifier);
        themes.setThemeMode(ThemeMode::dark);
        EXPECT_TRUE(root.isDarkApplied());
        EXPECT_TRUE(isDarkMode(&dialog));
        EXPECT_EQ(posColors(&dialog).pageBackground, QColor(0x12, 0x14, 0x17));
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x12, 0x14, 0x17));
        EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("#1a1d21")));
        themes.setThemeMode(ThemeMode::light);
        EXPECT_FALSE(isDarkMode(&dialog));
        EXPECT_EQ(posColors(nullptr).surface, QColor(Qt::white));
        // System follows the desktop as it was before the root painted it.
        themes.setThemeMode(ThemeMode::system);
        // The desktop may be light or dark where the tests run, so the expected value comes from
        // the root and is not fixed.
        EXPECT_EQ(root.isDarkApplied(), root.systemMode() == SystemThemeMode::dark);
    }
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), before.color(QPalette::Window));
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

TEST_F(MyAppTest, SystemModeFollowsTheDesktopOverride) {
    // Both the variable and the stored word are set before the root is built, because the first
    // look is already checked right after construction.
    qputenv("KORVALA_THEME", "dark");
    {
        preferences_->setString(QStringLiteral("korvala_theme_mode"), QStringLiteral("system"));
        MyApp root(*container_);
        EXPECT_TRUE(root.isDarkApplied());
        // Choosing light and back must not read our own dark palette as the desktop's.
        container_->read(themeModeProvider.notifier)->setThemeMode(ThemeMode::light);
        // The variable changes while light is chosen. Going back to system must read it again;
        // reusing the first answer would leave the root dark.
        qputenv("KORVALA_THEME", "light");
        container_->read(themeModeProvider.notifier)->setThemeMode(ThemeMode::system);
        EXPECT_FALSE(root.isDarkApplied());
    }
    // The environment belongs to the process, so a value left behind would steer the system mode
    // of later tests.
    qunsetenv("KORVALA_THEME");
}

TEST_F(MyAppTest, RootHostsTheContentWithTheBannerAboveIt) {
    // Declared before the root, which is given a pointer to it; the host is also read after the
    // root is gone.
    AppNotificationHost notices(std::make_unique<QtNoticeTimer>());
    AppNotice saved;
    saved.text = QStringLiteral("Ayarlar kaydedildi");
    saved.backgroundColor = PosFixedColors::brandGreen;
    notices.post(saved);  // before the root exists: kept
    QPointer<QLabel> first = new QLabel(QStringLiteral("Ana sayfa"));
    {
        MyApp root(*container_, nullptr, &notices);
        root.resize(1280, 720);
        root.setContent(first);
        root.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(first->parentWidget(), &root);
        // The content fills the whole root: the banner is a window of its own and takes no room in
        // the layout.
        EXPECT_EQ(first->size(), root.size());
        AppNotificationBanner* banner = root.notificationBanner();
        ASSERT_TRUE(banner);
        EXPECT_TRUE(notices.state().isMounted);
        EXPECT_TRUE(banner->isVisible());
        EXPECT_TRUE(banner->isWindow());
        EXPECT_TRUE(banner->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(banner->textLabel()->text(), saved.text);
        // The banner never takes the keyboard from the screen below.
        EXPECT_FALSE(banner->isActiveWindow());
        root.setContent(new QLabel(QStringLiteral("Satış")));
        // Delivers pending deleteLater() calls by hand, as no event loop runs here; after it the
        // replaced label must be gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(first);
    }
    EXPECT_FALSE(notices.state().isMounted);
}

}  // namespace
}  // namespace korvala::testing
