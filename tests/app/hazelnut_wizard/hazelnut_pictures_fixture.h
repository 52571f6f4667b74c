#pragma once

#include <QDir>
#include <QPainter>
#include <functional>

#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "hazelnut_wizard_fixture.h"
#include "presentation/widgets/app_notification_host.h"
#include "support/dialog_picture.h"
#include "support/still_step_circles.h"
#include "support/test_paths.h"

namespace korvala::testing {

// A shop with a producer who owes, three escrows and an open advance, under the application's
// root, for pictures of the wizard's steps light and dark.
class HazelnutPicturesTest : public HazelnutWizardWindowTest {
protected:
    void SetUp() override {
        HazelnutWizardWindowTest::SetUp();
        notices_ = std::make_unique<AppNotificationHost>(std::make_unique<QtNoticeTimer>());
        root_ = std::make_unique<MyApp>(container(), nullptr, notices_.get());
        warehouse(QStringLiteral("w1"), QStringLiteral("Ana Depo"));
        warehouse(QStringLiteral("w2"), QStringLiteral("Çarşamba Silosu"));
        grower_ = producer(QStringLiteral("c1"), QStringLiteral("Gülsüm Karaağaçlı Şahinoğlu"), -18250.75);
        escrow(QStringLiteral("e1"), QStringLiteral("c1"), 1250.5, 52, 1);
        escrow(QStringLiteral("e2"), QStringLiteral("c1"), 840, 48.5, 2);
        escrow(QStringLiteral("e3"), QStringLiteral("c1"), 312.25, 55, 3);
        advance(QStringLiteral("c1"), 2'500'000);
    }
    void TearDown() override {
        root_.reset();
        notices_.reset();
        HazelnutWizardWindowTest::TearDown();
    }
    void setDark(bool isDark) {
        container().read(themeModeProvider.notifier)->setThemeMode(isDark ? ThemeMode::dark : ThemeMode::light);
        settle();
    }

    std::unique_ptr<AppNotificationHost> notices_;
    std::unique_ptr<MyApp> root_;
    CustomerEntity grower_;
};

// One picture of the open wizard over its dimmed window, into `folder`; no label may be cut.
inline void saveWizardPicture(QWidget& window, QDialog& dialog, const QString& folder, const QString& name) {
    EXPECT_TRUE(waitForStillStepCircles(dialog));
    EXPECT_TRUE(clippedLabels(dialog).isEmpty()) << clippedLabels(dialog).join(", ").toStdString();
    QPixmap picture = window.grab();
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
    painter.drawPixmap(dialog.geometry().topLeft() - window.geometry().topLeft(), dialog.grab());
    painter.end();
    EXPECT_TRUE(picture.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
}

}  // namespace korvala::testing
