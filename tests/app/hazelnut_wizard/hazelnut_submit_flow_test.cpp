/*
 * Drives the real wizard window through a submission and checks the chrome while the request is in
 * flight, which the port-level tests cannot see. One test walks from weighing to the final button
 * with key presses and samples the buttons from inside the fake cloud's callback. The other jumps
 * straight to the last step and expects the rights guard to stop the press. openWizard returns a
 * task that finishes when the wizard closes, so each test must bring it to an end before the
 * fixture is torn down.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QToolButton>

#include "hazelnut_submit_fixture.h"
#include "presentation/widgets/hazelnut/wizard/step_confirm_and_submit.h"
#include "presentation/widgets/pos_output_toggles.h"
#include "support/typed_text.h"

namespace korvala::testing {
namespace {

// The wizard over a window with the shop's printer and cloud on loopback, pressed by keys only.
class HazelnutSubmitFlowTest : public HazelnutWizardWindowTest {
protected:
    void SetUp() override {
        HazelnutWizardWindowTest::SetUp();
        outputs_.start(path());
        // Overrides are added before the sign-in and the container read below, since a container
        // built earlier would not have them.
        outputs_.addOverrides(extraOverrides_);
        signIn(UserRole::owner);
        routeReceiptsToLoopback(*container().read(printingRepositoryProvider), outputs_.receipts.port());
        warehouse(QStringLiteral("w1"), QStringLiteral("Ana Depo"));
    }
    void TearDown() override {
        // The print queue has to drain while db() is still usable, so this goes before the base
        // TearDown.
        outputs_.finish([this] { return unsettledPrintJobs(db()); });
        HazelnutWizardWindowTest::TearDown();
    }

    static QWidget* focused() { return QApplication::focusWidget(); }
    static void press(int key) {
        ASSERT_NE(focused(), nullptr);
        // The key goes to whichever widget holds the focus at that moment, so a step that loses
        // the focus breaks the walk. settle then lets the wizard react before the next key.
        QTest::keyClick(focused(), Qt::Key(key));
        settle();
    }
    template <class Wanted>
    static bool tabTo(Wanted isWanted) {
        // The focus is tested before Tab is pressed, so a widget that already has it is found
        // without moving. Sixty rounds bound the search when the target is out of the tab order.
        for (int round = 0; round < 60; ++round) {
            if (focused() && isWanted(focused())) return true;
            QTest::keyClick(focused(), Qt::Key_Tab);
            settle();
        }
        return false;
    }

    HazelnutShopOutputs outputs_;
};

// From the gross field to the stored intake by keyboard alone. While the text is on its way the
// final button, Back and close are off, the step takes no input and a second press stores
// nothing; the wizard ends with true and the escrow is there once.
TEST_P(HazelnutSubmitFlowTest, AnIntakeByKeyboardFromTheGrossFieldToTheStoredOperation) {
    const CustomerEntity grower = producer(QStringLiteral("c1"), QStringLiteral("Gülsüm Karaağaçlı"));
    window({1280, 720});
    QCoro::Task<std::optional<bool>> task = openWizard(forProducer(grower));
    waitForLoads();
    ASSERT_EQ(view()->state().state().currentStepKind(), WizardStepKind::weighing);
    typeText(focused(), QStringLiteral("510"));
    // Return moves on one field or step at a time. The limit of six ends the loop if a step
    // refuses to advance, and the assertion after it reports that.
    for (int round = 0; round < 6 && view()->state().state().currentStepKind() != WizardStepKind::confirm; ++round) {
        press(Qt::Key_Return);
    }
    ASSERT_EQ(view()->state().state().currentStepKind(), WizardStepKind::confirm);
    auto* confirm = dynamic_cast<HazelnutConfirmStep*>(view()->stepBody());
    ASSERT_NE(confirm, nullptr);
    // Reaching the chip by Tab also proves that it is part of the keyboard order.
    ASSERT_TRUE(tabTo([&](QWidget* w) { return w == confirm->outputs()->whatsappChip(); }));
    press(Qt::Key_Space);
    ASSERT_TRUE(view()->state().state().sendWhatsApp);

    // One sample of the enabled flags, taken while the cloud is handling the WhatsApp request.
    struct During {
        bool isFinalEnabled;
        bool isBackEnabled;
        bool isCloseEnabled;
        bool isStepEnabled;
    };
    std::vector<During> during;
    // This callback runs in the middle of the submission, the moment at which everything should be
    // locked. Requests for other paths, or after the view has gone, are left out.
    outputs_.cloud.setAnswered([&](const HttpRequestRecord& request, ScriptedResponse&) {
        if (!request.path.contains(QStringLiteral("whatsapp")) || !view()) return;
        during.push_back({chrome().rightButton()->isEnabled(), chrome().leftButton()->isEnabled(), chrome().closeButton()->isEnabled(),
                          confirm->columns()->isEnabled()});
        // The second press. Had it started another submission, a second text would add a second
        // sample and a second escrow row.
        submitHazelnutWizard(*view());
    });
    ASSERT_TRUE(tabTo([&](QWidget* w) { return w == chrome().rightButton(); }));
    press(Qt::Key_Space);

    EXPECT_EQ(runTask(std::move(task), 60000), std::optional<bool>(true));
    // Exactly one sample means one text request; the size is asserted first because the lines
    // below index into it.
    ASSERT_EQ(during.size(), 1u);
    EXPECT_FALSE(during[0].isFinalEnabled);
    EXPECT_FALSE(during[0].isBackEnabled);
    EXPECT_FALSE(during[0].isCloseEnabled);
    EXPECT_FALSE(during[0].isStepEnabled);
    const auto stored = shopFile().queryOne(QStringLiteral("SELECT COUNT(*) AS n, SUM(net_kg) AS kg FROM customer_hazelnut_escrow"));
    EXPECT_EQ(stored->textOr(QStringLiteral("n")), QStringLiteral("1"));
    // The typed 510 kg is stored whole as net weight. As a sum over the table, it would read 1020
    // if the intake were stored twice.
    EXPECT_EQ(stored->textOr(QStringLiteral("kg")).toDouble(), 510);
    EXPECT_EQ(outputs_.cloud.whatsappEvents().size(), 1);
    EXPECT_TRUE(outputs_.receipts.waitForBytes(1));
}

// A user without the stock right gets the guard's refusal and nothing is stored.
TEST_P(HazelnutSubmitFlowTest, TheFinalButtonIsRefusedWithoutTheRight) {
    // Replaces the owner signed in by SetUp, so the wizard opens under the role without the right.
    signIn(UserRole::staff);
    routeReceiptsToLoopback(*container().read(printingRepositoryProvider), outputs_.receipts.port());
    const CustomerEntity grower = producer(QStringLiteral("c1"), QStringLiteral("Gülsüm Karaağaçlı"));
    window({1280, 720});
    QCoro::Task<std::optional<bool>> task = openWizard(forProducer(grower));
    waitForLoads();
    view()->state().edit([](HazelnutWizardDialogState& s) {
        s.grossWeightText = QStringLiteral("100");
        // Skips the weighing step's own navigation. The check on isFinalShown below confirms that
        // index 1 is the last step here.
        s.stepIndex = 1;
    });
    settle();
    ASSERT_TRUE(chrome().isFinalShown());
    chrome().rightButton()->click();
    settle();

    // The refusal has no accessor, so it is looked up as the visible top-level dialog that is not
    // the wizard.
    QDialog* refusal = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<QDialog*>(top); found && found->isVisible() && found != dialog()) refusal = found;
    }
    ASSERT_NE(refusal, nullptr);
    // The guard answers before the submission starts, so the button is not left locked.
    EXPECT_FALSE(view()->state().state().isSubmitting);
    const auto stored = shopFile().queryOne(QStringLiteral("SELECT COUNT(*) AS n FROM customer_hazelnut_escrow"));
    EXPECT_EQ(stored->textOr(QStringLiteral("n")), QStringLiteral("0"));
    refusal->reject();
    // Nothing was stored and the wizard is still open, so the test closes it itself; otherwise the
    // task below would not complete.
    view()->finish(std::nullopt);
    runTask(std::move(task), 5000);
}

// Each test above runs twice, once per list backend, with the backend's name in the test name.
INSTANTIATE_TEST_SUITE_P(Backends, HazelnutSubmitFlowTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
