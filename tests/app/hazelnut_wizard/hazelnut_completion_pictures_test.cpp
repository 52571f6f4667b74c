/*
 * Saves pictures of the wizard's advance and confirm steps for a person to look at; the test
 * compares nothing itself. Each shot is a small recipe: how the wizard opens, in which mode, and
 * what to fill into its state. For every theme, size and shot the loop opens a new wizard, waits
 * for its loads, fills the state, unfolds the sections, saves the picture and closes the wizard
 * again. That order counts, because each stage works on what the one before has finished.
 */
#include <gtest/gtest.h>

#include "hazelnut_pictures_fixture.h"
#include "presentation/widgets/hazelnut/wizard/step_confirm_and_submit.h"

namespace korvala::testing {
namespace {

using Mode = HazelnutWizardMode;
using HazelnutCompletionPicturesTest = HazelnutPicturesTest;

// The advance steps and the confirm step of every mode, light and dark, as a dialog at
// 1280 × 720 and 1024 × 600 and as the whole window at 899 px, for the eye.
TEST_P(HazelnutCompletionPicturesTest, EveryCompletionStepAtTheThreeSizes) {
    // The environment variable chooses the folder; the build path is used only when it is not set.
    const QString folder = qEnvironmentVariable("KORVALA_PICTURES_DIR", buildPath(QStringLiteral("screens/hazelnut_completion")));
    QDir().mkpath(folder);
    struct Shot {
        const char* name;
        bool opensWithCustomer;
        Mode mode;
        std::function<void(HazelnutWizardDialogState&)> fill;
    };
    // Typed texts in Turkish form, with a dot for thousands and a comma for decimals: 12.450,5 is
    // twelve thousand four hundred and fifty and a half. The 180 sacks at 1,2 make 216 kg of tare.
    const auto weights = [](HazelnutWizardDialogState& s) {
        s.grossWeightText = QStringLiteral("12.450,5");
        s.rendimentText = QStringLiteral("52,5");
        s.sackCountText = QStringLiteral("180");
        s.tarePerSackText = QStringLiteral("1,2");
        s.ticketNumberText = QStringLiteral("KNT-2026-0042");
        s.noteText = QStringLiteral("Çakıldak, ıslak çuval ayrıldı");
    };
    // 250.000 lira at 130 a kilo come to about 1923 kg, a figure that does not divide evenly and
    // so shows how the step prints it.
    const auto fixedAdvance = [](HazelnutWizardDialogState& s) {
        s.advanceType = HazelnutAdvanceType::fixedKg;
        s.advanceAmountText = QStringLiteral("250.000");
        s.fixedPriceText = QStringLiteral("130");
    };
    // The step index depends on the opening. With the producer already chosen the wizard has one
    // step fewer in front, so in the advance mode index 1 is the confirm step, while without a
    // producer it is still the details step.
    const std::vector<Shot> shots{
        {"offset", true, Mode::intakeEscrow,
         [&](HazelnutWizardDialogState& s) {
             weights(s);
             s.isAdvanceOffset = true;
             s.marketPriceText = QStringLiteral("130,50");
             s.stepIndex = 1;
         }},
        {"details_fixed", false, Mode::advance,
         [&](HazelnutWizardDialogState& s) {
             fixedAdvance(s);
             s.stepIndex = 1;
         }},
        {"details_free", true, Mode::advance,
         [](HazelnutWizardDialogState& s) {
             s.advanceType = HazelnutAdvanceType::freeTl;
             s.advanceAmountText = QStringLiteral("45.000");
         }},
        {"confirm_escrow", true, Mode::intakeEscrow,
         [&](HazelnutWizardDialogState& s) {
             weights(s);
             s.isAdvanceOffset = true;
             s.marketPriceText = QStringLiteral("130,50");
             s.sendWhatsApp = true;
             s.stepIndex = 2;
         }},
        {"confirm_direct", true, Mode::intakeDirect,
         [&](HazelnutWizardDialogState& s) {
             weights(s);
             s.basePriceText = QStringLiteral("130,50");
             s.withholdingRate = 2;
             s.openA4ProducerReceipt = true;
             s.stepIndex = 2;
         }},
        {"confirm_cut", true, Mode::priceCut,
         [](HazelnutWizardDialogState& s) {
             s.cutKgText = QStringLiteral("1500");
             s.basePriceText = QStringLiteral("131,25");
             s.stepIndex = 2;
         }},
        {"confirm_advance", true, Mode::advance,
         [&](HazelnutWizardDialogState& s) {
             fixedAdvance(s);
             s.advancePaymentMethod = QStringLiteral("bank");
             s.noteText = QStringLiteral("Ağustos başı teslim sözü");
             s.stepIndex = 1;
         }},
    };
    for (const bool isDark : {false, true}) {
        setDark(isDark);
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600), QSize(899, 700)}) {
            // Two themes, three sizes and seven shots make 42 pictures.
            for (const Shot& shot : shots) {
                // Only the width goes into the name, as in offset_dark_1280. That is enough while
                // the three sizes have different widths; two sizes of equal width would overwrite
                // each other's pictures.
                const QString name = QStringLiteral("%1_%2_%3").arg(QLatin1String(shot.name), isDark ? "dark" : "light").arg(size.width());
                SCOPED_TRACE(name.toStdString());
                window(size);
                HazelnutWizardOpening opening;
                if (shot.opensWithCustomer) opening = forProducer(grower_, shot.mode);
                opening.initialMode = shot.mode;
                QCoro::Task<std::optional<bool>> task = openWizard(opening);
                // The loads started by the opening must be over before the state is edited below.
                waitForLoads();
                if (!shot.opensWithCustomer) {
                    // Without a producer in the opening, the customer is set by hand and the
                    // customer's context is loaded explicitly, so that both kinds of opening reach
                    // the fill with a producer in place.
                    view()->state().edit([&](HazelnutWizardDialogState& s) { s.customer = grower_; });
                    runTask(view()->state().loadCustomerContext(grower_), 5000);
                }
                view()->state().edit(shot.fill);
                settle();
                // The sections are looked up only after the fill has settled, since the fill may
                // move the wizard to another step with other sections. Unfolding changes the
                // layout, hence the second settle before the picture.
                for (HazelnutCollapsible* section : view()->stepBody()->findChildren<HazelnutCollapsible*>()) section->setExpanded(true);
                settle();
                saveWizardPicture(*window_, *dialog(), folder, name);
                // Finishing without a result ends the task that openWizard returned. Waiting for
                // that task makes sure this wizard is gone before the next one opens.
                view()->finish(std::nullopt);
                runTask(std::move(task), 5000);
                settle();
            }
        }
    }
    // The theme is shared, so the tests that follow get the light one back.
    setDark(false);
}

// One backend is enough, as the pictures are about the look of the steps and not about storage.
INSTANTIATE_TEST_SUITE_P(Legacy, HazelnutCompletionPicturesTest, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
