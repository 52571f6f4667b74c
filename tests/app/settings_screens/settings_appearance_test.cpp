/*
 * Drives the theme and text size choices of the settings hub with key presses and clicks, then
 * checks each result in the dialog's selected option, the hub row's subtitle and the preferences
 * file. Small helpers find options by their visible title and rows by key, and the tests compare
 * what they return. The first test walks one page through a chain of steps that build on each
 * other. The second writes odd values straight into the store, opens no page and looks only at
 * what a fresh start makes of them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>

#include "app/settings_screens/settings_hub_fixture.h"
#include "presentation/pages/settings/widgets/settings_dialogs.h"

namespace korvala::testing {
namespace {

class SettingsAppearanceTest : public SettingsHubTest {
protected:
    static std::vector<AppearanceOption*> options(QDialog& dialog) {
        std::vector<AppearanceOption*> out;
        for (AppearanceOption* option : dialog.findChildren<AppearanceOption*>()) out.push_back(option);
        return out;
    }
    // Matches the whole title exactly; null means no such option, so callers assert before
    // clicking.
    static AppearanceOption* optionTitled(QDialog& dialog, const QString& title) {
        for (AppearanceOption* option : options(dialog)) {
            if (option->title() == title) return option;
        }
        return nullptr;
    }
    // Returns the first selected option's title, or an empty string when nothing is selected,
    // which then fails against any expected title.
    static QString selectedTitle(QDialog& dialog) {
        for (AppearanceOption* option : options(dialog)) {
            if (option->isSelected()) return option->title();
        }
        return {};
    }
    // A missing row and a row without a subtitle label both give an empty string, so a wrong key
    // shows up as a text mismatch instead of a crash.
    static QString subtitleOf(QWidget& page, const QString& key) {
        SettingsCategoryRow* found = row(page, key);
        return found && found->subtitleLabel() ? found->subtitleLabel()->text() : QString();
    }
    // What the preferences file holds, read as a restarted application reads it.
    std::pair<ThemeMode, AppFontScale> afterRestart() {
        // A second store over the same file, not preferences_, so a choice kept only in memory
        // would be caught.
        auto reread = std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
        ProviderContainer restarted({sharedPreferencesProvider.overrideWithValue(reread)});
        return {restarted.read(themeModeProvider.notifier)->state(), restarted.read(fontScaleProvider.notifier)->state()};
    }
};

TEST_F(SettingsAppearanceTest, AChoiceIsStoredShownAndKeptAcrossARestart) {
    signIn(frameUser(UserRole::cashier, {"settings:view"}));
    std::unique_ptr<SettingsPage> page = showHub();
    EXPECT_EQ(subtitleOf(*page, "themeMode"), "Aydınlık Tema");
    EXPECT_EQ(subtitleOf(*page, "fontScale"), "Normal (%100)");

    struct Step {
        const char* name;
        QString row;
        QString dialog;
        QString selectedBefore;
        QString choice;  // empty: dismissed
        QString themeSubtitle;
        QString fontSubtitle;
        ThemeMode storedTheme;
        AppFontScale storedFont;
    };
    // Order matters: each selectedBefore is what the earlier steps left. The first step picks
    // "Koyu Tema", so the second must open with it selected. Titles and subtitles may differ for
    // one value: the option "Sistemle Uyumlu" shows on the row as "Sistemle Uyumlu (Otomatik)".
    const std::vector<Step> steps{
        {"dark", "themeMode", "themeDialog", "Aydınlık Tema (Varsayılan & Önerilen)", "Koyu Tema", "Koyu Tema",
         "Normal (%100)", ThemeMode::dark, AppFontScale::normal},
        {"theme dismissed", "themeMode", "themeDialog", "Koyu Tema", "", "Koyu Tema", "Normal (%100)", ThemeMode::dark,
         AppFontScale::normal},
        {"largest text", "fontScale", "fontScaleDialog", "Normal (%100)", "Çok Büyük (%130)", "Koyu Tema",
         "Çok Büyük (%130)", ThemeMode::dark, AppFontScale::extraLarge},
        {"text size dismissed", "fontScale", "fontScaleDialog", "Çok Büyük (%130)", "", "Koyu Tema", "Çok Büyük (%130)",
         ThemeMode::dark, AppFontScale::extraLarge},
        {"the system's theme", "themeMode", "themeDialog", "Koyu Tema", "Sistemle Uyumlu",
         "Sistemle Uyumlu (Otomatik)", "Çok Büyük (%130)", ThemeMode::system, AppFontScale::extraLarge},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        SettingsCategoryRow* entry = row(*page, step.row);
        ASSERT_TRUE(entry);
        entry->setFocus();
        QTest::keyClick(entry, Qt::Key_Return);
        QDialog* dialog = openDialog(step.dialog);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(selectedTitle(*dialog), step.selectedBefore);
        // Escape must change nothing, so a dismissed step expects the same subtitles and stored
        // values as the step before it.
        if (step.choice.isEmpty()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            AppearanceOption* option = optionTitled(*dialog, step.choice);
            ASSERT_TRUE(option);
            QTest::mouseClick(option, Qt::LeftButton);
        }
        QApplication::processEvents();
        EXPECT_FALSE(openDialog(step.dialog));
        EXPECT_EQ(subtitleOf(*page, "themeMode"), step.themeSubtitle);
        EXPECT_EQ(subtitleOf(*page, "fontScale"), step.fontSubtitle);
        // Both settings are compared after every step, so a theme choice that disturbed the text
        // size, or the reverse, fails here.
        EXPECT_EQ(afterRestart(), std::make_pair(step.storedTheme, step.storedFont));
    }
}

TEST_F(SettingsAppearanceTest, UnknownStoredTextsStartLightAndNormal) {
    // "DARK" shows that stored names are matched by case, and the empty string that a present but
    // blank entry also falls back to light and normal.
    for (const char* stored : {"sepia", "DARK", ""}) {
        SCOPED_TRACE(stored);
        preferences_->setString(ThemeModeNotifier::storageKey, QString::fromLatin1(stored));
        preferences_->setString(FontScaleNotifier::storageKey, QString::fromLatin1(stored));
        EXPECT_EQ(afterRestart(), std::make_pair(ThemeMode::light, AppFontScale::normal));
    }
    // Replaces the text under the theme key with a number. Only the theme is compared, as the text
    // size key still holds the loop's last value.
    preferences_->setInt(ThemeModeNotifier::storageKey, 2);
    EXPECT_EQ(afterRestart().first, ThemeMode::light) << "a value of another type";
}

}  // namespace
}  // namespace korvala::testing
