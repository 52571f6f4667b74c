#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <functional>

#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "hazelnut_wizard_fixture.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/hazelnut/wizard/step_payment_and_advance.h"
#include "presentation/widgets/hazelnut/wizard/step_price_cut.h"
#include "support/dialog_picture.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

using Mode = HazelnutWizardMode;

// Each entry step in each of its modes, light and dark, as a dialog at 1280 × 720 and
// 1024 × 600 and as the whole window at 899 px, for the eye; no label may be cut.
class HazelnutEntryPicturesTest : public HazelnutWizardWindowTest {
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

TEST_P(HazelnutEntryPicturesTest, EveryEntryStepInEachModeAtTheThreeSizes) {
    const QString folder = qEnvironmentVariable("KORVALA_PICTURES_DIR", buildPath(QStringLiteral("screens/hazelnut_entry")));
    QDir().mkpath(folder);
    struct Shot {
        const char* name;
        bool opensWithCustomer;
        Mode mode;
        std::function<void(HazelnutWizardDialogState&)> fill;
        // Opened after the state is filled, for the eye.
        bool opensSections;
    };
    const auto weights = [](HazelnutWizardDialogState& s) {
        s.grossWeightText = QStringLiteral("12.450,5");
        s.rendimentText = QStringLiteral("52,5");
        s.sackCountText = QStringLiteral("180");
        s.tarePerSackText = QStringLiteral("1,2");
    };
    const std::vector<Shot> shots{
        {"customer", false, Mode::intakeEscrow, [](HazelnutWizardDialogState&) {}, false},
        {"weighing_escrow", false, Mode::intakeEscrow, [&](HazelnutWizardDialogState& s) { weights(s); s.stepIndex = 1; }, true},
        {"weighing_direct", true, Mode::intakeDirect, weights, false},
        {"payment_direct", true, Mode::intakeDirect,
         [&](HazelnutWizardDialogState& s) {
             weights(s);
             s.basePriceText = QStringLiteral("130,50");
             s.withholdingRate = 2;
             s.exchangeFeeRate = 0.2;
             s.stepIndex = 1;
         },
         true},
        {"cut_pool", true, Mode::priceCut,
         [](HazelnutWizardDialogState& s) {
             s.basePriceText = QStringLiteral("131,25");
             s.withholdingRate = 1;
         },
         true},
        {"cut_empty", false, Mode::priceCut, [](HazelnutWizardDialogState& s) { s.customerEscrows.clear(); s.stepIndex = 1; }, false},
        {"payment_cut", true, Mode::priceCut,
         [](HazelnutWizardDialogState& s) {
             s.basePriceText = QStringLiteral("131,25");
             s.stepIndex = 1;
         },
         false},
    };
    for (const bool isDark : {false, true}) {
        setDark(isDark);
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600), QSize(899, 700)}) {
            for (const Shot& shot : shots) {
                const QString name = QStringLiteral("%1_%2_%3").arg(QLatin1String(shot.name), isDark ? "dark" : "light").arg(size.width());
                SCOPED_TRACE(name.toStdString());
                window(size);
                HazelnutWizardOpening opening;
                if (shot.opensWithCustomer) opening = forProducer(grower_, shot.mode);
                opening.initialMode = shot.mode;
                QCoro::Task<std::optional<bool>> task = openWizard(opening);
                waitForLoads();
                if (!shot.opensWithCustomer && shot.fill) {
                    view()->state().edit([&](HazelnutWizardDialogState& s) { s.customer = grower_; });
                    runTask(view()->state().loadCustomerContext(grower_), 5000);
                }
                view()->state().edit(shot.fill);
                settle();
                if (shot.opensSections) {
                    for (HazelnutCollapsible* section : view()->stepBody()->findChildren<HazelnutCollapsible*>()) section->setExpanded(true);
                    settle();
                }
                EXPECT_TRUE(clippedLabels(*dialog()).isEmpty()) << clippedLabels(*dialog()).join(", ").toStdString();
                QPixmap picture = window_->grab();
                QPainter painter(&picture);
                painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
                painter.drawPixmap(dialog()->geometry().topLeft() - window_->geometry().topLeft(), dialog()->grab());
                painter.end();
                EXPECT_TRUE(picture.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
                view()->finish(std::nullopt);
                runTask(std::move(task), 5000);
                settle();
            }
        }
    }
    setDark(false);
}

// The steps look the same on either file.
INSTANTIATE_TEST_SUITE_P(Legacy, HazelnutEntryPicturesTest, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
