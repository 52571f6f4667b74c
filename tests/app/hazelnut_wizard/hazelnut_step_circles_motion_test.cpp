/*
 * Checks that the wizard's step circles move from one look to the next and come to rest exactly as
 * a chrome that never moved would draw them. goTo() renders a direct intake at a step, isMoving()
 * asks the circles, and expectStillAt() compares pictures with a second, unmoved chrome. Motion
 * needs the same row of steps in a visible bar; a new row or a hidden bar takes its final look at
 * once. The fixture's window therefore has to be exposed before a test begins.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/hazelnut_wizard_state.h"
#include "presentation/widgets/hazelnut/wizard/wizard_chrome.h"
#include "presentation/widgets/step_circle_animator.h"
#include "support/still_step_circles.h"

namespace korvala::testing {
namespace {

// A direct intake's four steps: customer, weighing, payment, confirm.
HazelnutWizardDialogState directIntakeAt(int stepIndex) {
    // The mode and the step index are enough here: the mode decides which steps make up the row
    // and the index which of them is current.
    HazelnutWizardDialogState state;
    state.mode = HazelnutWizardMode::intakeDirect;
    state.stepIndex = stepIndex;
    return state;
}

// The icon is drawn at 30 x 30 with a device pixel ratio of 2, whatever the screen's own ratio, so
// two pictures can be compared pixel by pixel.
QImage circlePicture(const QToolButton& item) { return item.icon().pixmap(QSize(30, 30), 2.0).toImage(); }

// The chrome's bars shown offscreen in a window of their own.
class HazelnutStepCirclesMotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        window_->resize(1280, 140);
        auto* column = new QVBoxLayout(window_.get());
        chrome_ = new HazelnutWizardChrome(window_.get());
        column->addWidget(chrome_->topBar());
        column->addWidget(chrome_->bottomBar());
        // The first render comes before show(), so step 0 is simply drawn and the tests start from
        // a row at rest.
        chrome_->render(directIntakeAt(0), 1280);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    // The width stays the same on each call, so a change between two calls comes from the step
    // alone.
    void goTo(int stepIndex) { chrome_->render(directIntakeAt(stepIndex), 1280); }

    bool isMoving() const {
        for (int index = 0; index < int(chrome_->stepItems().size()); ++index) {
            if (chrome_->isStepMoving(index)) return true;
        }
        return false;
    }

    // Every circle as a chrome that never moved draws it at `stepIndex`.
    void expectStillAt(int stepIndex) {
        // The holder must be declared before the chrome. Locals are destroyed in reverse order, so
        // the chrome goes first and takes itself off its parent; the other way round the holder
        // would delete an object that lives on the stack.
        QWidget holder;
        HazelnutWizardChrome still(&holder);
        still.render(directIntakeAt(stepIndex), 1280);
        // The sizes are compared first because the loop uses one index for both rows.
        ASSERT_EQ(still.stepItems().size(), chrome_->stepItems().size());
        for (std::size_t index = 0; index < still.stepItems().size(); ++index) {
            EXPECT_FALSE(chrome_->isStepMoving(int(index))) << index;
            EXPECT_EQ(circlePicture(*chrome_->stepItems()[index]), circlePicture(*still.stepItems()[index]))
                << "circle " << index << " at step " << stepIndex;
        }
    }

    // The window owns the chrome as its child, so chrome_ is a plain pointer that is good for as
    // long as the window lives.
    std::unique_ptr<QWidget> window_;
    HazelnutWizardChrome* chrome_ = nullptr;
};

TEST_F(HazelnutStepCirclesMotionTest, AStepChangeMovesTheCirclesAndEndsOnTheirStillLook) {
    const PosColorPalette& palette = posColors(chrome_->topBar());
    const QColor green = PosFixedColors::brandGreen;
    ASSERT_EQ(chrome_->stepItems().size(), 4u);
    expectStillAt(0);
    QToolButton* first = chrome_->stepItems()[0];

    goTo(1);
    EXPECT_EQ(chrome_->stepItems()[0], first) << "the row keeps its items";
    EXPECT_TRUE(chrome_->isStepMoving(0));
    EXPECT_TRUE(chrome_->isStepMoving(1));
    EXPECT_FALSE(chrome_->isStepMoving(2));
    // No events have run since goTo(1), so these are the looks the motion starts from: circle 0
    // still filled green with a ring of 2, circle 1 still in the surface colour.
    EXPECT_EQ(chrome_->stepLookShown(0).fill, green);
    EXPECT_EQ(chrome_->stepLookShown(0).ringWidth, 2.0);
    EXPECT_EQ(chrome_->stepLookShown(1).fill, palette.surface);
    // The label and the taps follow the step at once; only the circle moves.
    EXPECT_TRUE(first->property("isTappable").toBool());

    // On a slow machine the motion can be over before the first look at it, so the wait accepts
    // either outcome and the values in between are checked only if the circle is still moving.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chrome_->isStepMoving(0) || chrome_->stepLookShown(0).tick > 0.0; }, 60'000));
    if (chrome_->isStepMoving(0)) {
        const StepCircleLook mid = chrome_->stepLookShown(0);
        EXPECT_GT(mid.ringWidth, 1.0);
        EXPECT_LT(mid.ringWidth, 2.0);
        EXPECT_LT(mid.tick, 1.0);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !isMoving(); }, 60'000));
    const StepCircleLook done = chrome_->stepLookShown(0);
    EXPECT_EQ(done.fill, palette.accentTint);
    EXPECT_EQ(done.ring, green);
    EXPECT_EQ(done.ringWidth, 1.0);
    EXPECT_EQ(done.tick, 1.0);
    EXPECT_EQ(chrome_->stepLookShown(1).fill, green);
    expectStillAt(1);
}

TEST_F(HazelnutStepCirclesMotionTest, AChangeMidWayEndsOnTheNewestStep) {
    // Three callbacks let the shared check drive this chrome: go to a step, ask whether something
    // moves, and compare with the still look.
    const HandDrivenStepRow row{[this](int step) { goTo(step); }, [this] { return isMoving(); },
                                [this](int step) { expectStillAt(step); }};
    expectQuickStepsEndOnTheNewest(row, {
                                            {"on to the end", {1, 3}},
                                            {"a done step tapped back", {3, 1}},
                                            {"there and back", {2, 0}},
                                        });
}

TEST_F(HazelnutStepCirclesMotionTest, AnotherRowOrAHiddenBarTakesItsLookAtOnce) {
    // Starts a motion first, so that the change of row has to cut it short.
    goTo(1);
    ASSERT_TRUE(isMoving());
    // Another mode is another row: drawn anew, nothing to move from.
    HazelnutWizardDialogState cut = directIntakeAt(2);
    cut.mode = HazelnutWizardMode::priceCut;
    chrome_->render(cut, 1280);
    EXPECT_FALSE(isMoving());
    EXPECT_EQ(chrome_->stepItems()[1]->property("stepKind").toString(), toText(WizardStepKind::cutAmountPrice));
    // Going back to the direct intake changes the row once more, so this too is drawn without
    // motion, although the step index stays at 2.
    goTo(2);
    EXPECT_FALSE(isMoving());
    expectStillAt(2);
    // The new row's items show once the layout has run.
    QCoreApplication::processEvents();

    goTo(3);
    ASSERT_TRUE(isMoving());
    // Hiding the window must finish the motion, not pause it: the circles take the look of step 3
    // straight away.
    window_->hide();
    EXPECT_FALSE(isMoving()) << "hidden mid-way";
    expectStillAt(3);
    goTo(0);
    EXPECT_FALSE(isMoving()) << "hidden";
    expectStillAt(0);
}

TEST_F(HazelnutStepCirclesMotionTest, BarsDestroyedMidWayLeaveNothingRunning) {
    goTo(2);
    ASSERT_TRUE(isMoving());
    // Keeps watch on one circle without owning it, to prove that the items really went with the
    // window while they were moving.
    QPointer<QToolButton> item = chrome_->stepItems()[0];
    window_.reset();
    // The chrome was deleted with the window, so the pointer is cleared to keep it from being used
    // again.
    chrome_ = nullptr;
    EXPECT_TRUE(item.isNull());
    // The animation's next frames would land on freed items.
    QTest::qWait(400);
}

}  // namespace
}  // namespace korvala::testing
