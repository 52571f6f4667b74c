/*
 * Builds a MyApp root over a preferences file of its own for each test, and lets derived tests
 * switch its theme and save a widget's picture. SetUp() builds from the preferences upwards, and
 * TearDown() goes the other way because the root was given the container and the notice host.
 */
#pragma once

#include <QDir>
#include <QWidget>
#include <memory>

#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"
#include "presentation/widgets/app_notification_host.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace korvala::testing {

// The application's root with its style sheet, in light or dark, for widgets drawn as the
// running application draws them. Pictures go to <build>/screens.
class ThemedTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        preferences_ = std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
        container_ = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride>{sharedPreferencesProvider.overrideWithValue(preferences_)});
        notices_ = std::make_unique<AppNotificationHost>(std::make_unique<QtNoticeTimer>());
        root_ = std::make_unique<MyApp>(*container_, nullptr, notices_.get());
    }
    void TearDown() override {
        root_.reset();
        notices_.reset();
        container_.reset();
    }
    // Goes through the notifier, as a user's choice does, so the mode is stored as well as
    // applied.
    void setDark(bool isDark) {
        container_->read(themeModeProvider.notifier)->setThemeMode(isDark ? ThemeMode::dark : ThemeMode::light);
    }
    static QString screenPath(const QString& name) {
        const QString folder = korvala::testing::buildPath(QStringLiteral("screens"));
        QDir().mkpath(folder);
        return QDir(folder).filePath(name + QStringLiteral(".png"));
    }
    // Shows `widget` on the page background at `size` and saves its picture.
    static bool render(QWidget& widget, const QSize& size, const QString& name) {
        // Both are set before show(): the property is what the style sheet selects on, and a plain
        // QWidget paints a style sheet background only with this attribute.
        widget.setProperty("posRole", QStringLiteral("page"));
        widget.setAttribute(Qt::WA_StyledBackground);
        widget.resize(size);
        widget.show();
        // Lets the layout settle before the picture is taken, so callers can also read geometry
        // afterwards.
        QCoreApplication::processEvents();
        return widget.grab().save(screenPath(name));
    }

    std::shared_ptr<SharedPreferences> preferences_;
    std::unique_ptr<ProviderContainer> container_;
    std::unique_ptr<AppNotificationHost> notices_;
    std::unique_ptr<MyApp> root_;
};

}  // namespace korvala::testing
