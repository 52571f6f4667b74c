/*
 * Opens the real wizard over a window for each combination of theme, window size and prepared
 * step, and saves a picture of it for a person to look at. Each round starts the dialog as a task,
 * waits for its loads, edits its state directly instead of typing, checks the header's layout,
 * takes the picture and then finishes the dialog so that the task can end. The fixture supplies
 * the window, the producer and the waiting, and the next round starts from a newly opened wizard.
 */
#include <gtest/gtest.h>

#include "hazelnut_pictures_fixture.h"
#include "presentation/widgets/hazelnut/wizard/step_payment_and_advance.h"
#include "presentation/widgets/hazelnut/wizard/step_price_cut.h"

namespace korvala::testing {
namespace {

using Mode = HazelnutWizardMode;

// Each entry step in each of its modes, light and dark, as a dialog at 1280 × 720 and
// 1024 × 600 and as the whole window at 899 px, for the eye; no label may be cut.
using HazelnutEntryPicturesTest = HazelnutPicturesTest;

// Seven shots in two themes and three sizes give 42 pictures. Apart from the header check, the
// result is meant to be judged by eye.
TEST_P(HazelnutEntryPicturesTest, EveryEntryStepInEachModeAtTheThreeSizes) {
    // The environment variable redirects the pictures; without it they go under the build
    // directory. The folder is created first, so a fresh build needs no preparation.
    const QString folder = qEnvironmentVariable("KORVALA_PICTURES_DIR", buildPath(QStringLiteral("screens/hazelnut_entry")));
    QDir().mkpath(folder);
    struct Shot {
        const char* name;
        bool opensWithCustomer;
        Mode mode;
        // Edits the state once the wizard has opened and loaded. The step index it sets depends on
        // the opening: with a producer given, 1 is the payment step; without one, step 0 chooses
        // the customer and 1 is the weighing or the cut.
        std::function<void(HazelnutWizardDialogState&)> fill;
        // Opened after the state is filled, for the eye.
        bool opensSections;
    };
    // Long figures on purpose test the room for labels: 180 sacks at 1.2 kg are 216 kg of tare, so
    // the net is 12234.5 kg.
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
             // The payment step computes its amounts from the weighing fields, so they must be
             // filled even though that step is skipped here.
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
                // The first call fills both names and leaves the third place for the width, giving
                // names such as "cut_pool_dark_1280". The three widths differ, so no picture
                // overwrites another.
                const QString name = QStringLiteral("%1_%2_%3").arg(QLatin1String(shot.name), isDark ? "dark" : "light").arg(size.width());
                SCOPED_TRACE(name.toStdString());
                window(size);
                HazelnutWizardOpening opening;
                if (shot.opensWithCustomer) opening = forProducer(grower_, shot.mode);
                opening.initialMode = shot.mode;
                // The task stays pending while the dialog is open, so it is kept here and waited
                // for only after finish below.
                QCoro::Task<std::optional<bool>> task = openWizard(opening);
                waitForLoads();
                // Without a producer in the opening, one is put into the state and the matching
                // data loaded, as the later steps need both. This comes before the shot's own
                // edit, so that the escrows cleared for "cut_empty" stay cleared.
                if (!shot.opensWithCustomer && shot.fill) {
                    view()->state().edit([&](HazelnutWizardDialogState& s) { s.customer = grower_; });
                    runTask(view()->state().loadCustomerContext(grower_), 5000);
                }
                view()->state().edit(shot.fill);
                settle();
                if (shot.opensSections) {
                    // The sections are looked up after the state has settled, because the step's
                    // body depends on the mode and step just set. Expanding them changes the
                    // layout, hence the second settle.
                    for (HazelnutCollapsible* section : view()->stepBody()->findChildren<HazelnutCollapsible*>()) section->setExpanded(true);
                    settle();
                }
                // The producer's badge gives the steps' names their room, down to what its own
                // chips need; only then does the row of steps scroll.
                auto* steps = dialog()->findChild<QWidget*>(QStringLiteral("hazelnutWizardSteps"));
                auto* badge = dialog()->findChild<QWidget*>(QStringLiteral("hazelnutWizardBadge"));
                ASSERT_NE(steps, nullptr);
                ASSERT_NE(badge, nullptr);
                // When the steps need more width than their parent has, the badge must already be
                // down to its minimum, with one pixel allowed for rounding.
                if (steps->minimumSizeHint().width() > steps->parentWidget()->width()) {
                    EXPECT_LE(badge->width(), badge->minimumSizeHint().width() + 1) << "the steps scroll while the badge keeps room";
                }
                saveWizardPicture(*window_, *dialog(), folder, name);
                // Closes the wizard without a result, which lets the task complete; waiting for it
                // here keeps one dialog from running on into the next shot.
                view()->finish(std::nullopt);
                runTask(std::move(task), 5000);
                settle();
            }
        }
    }
    // The last round leaves the dark theme on, so the light one is restored for whatever runs
    // next.
    setDark(false);
}

// The steps look the same on either file.
INSTANTIATE_TEST_SUITE_P(Legacy, HazelnutEntryPicturesTest, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
