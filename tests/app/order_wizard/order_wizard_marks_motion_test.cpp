/*
 * Shows a wizard header in its own offscreen window, steps it by hand and compares what it draws
 * with a second header that was never moved. goTo() writes the step into the shared state and
 * renders it, isMoving() polls the marks, and expectStillAt() checks that they rest on the right
 * pictures. The cases cover a full move, quick changes in a row, hiding, a new palette and
 * destruction in the middle of a move. The window has to be exposed before a move is expected,
 * because a hidden header takes its new look at once.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/order_wizard_state.h"
#include "presentation/pages/orders/order_wizard_stepper.h"
#include "presentation/widgets/step_circle_animator.h"
#include "support/still_step_circles.h"

namespace korvala::testing {
namespace {

constexpr int kMarkCount = OrderWizardStepper::kStepCount;

// A header shown offscreen in a window of its own, moved through the steps by hand.
class OrderWizardMarksMotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        window_->resize(900, 120);
        auto* column = new QVBoxLayout(window_.get());
        stepper_ = new OrderWizardStepper(window_.get());
        column->addWidget(stepper_);
        stepper_->render(state_);
        window_->show();
        // A fatal failure here keeps the test body from running, so no case waits for movement in
        // a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    void goTo(int step) {
        state_.currentStep = step;
        stepper_->render(state_);
    }

    bool isMoving() const {
        for (int step = 0; step < kMarkCount; ++step) {
            if (stepper_->isMarkMoving(step)) return true;
        }
        return false;
    }

    // What a header that never moved draws for `step`: the picture each move must end on.
    static std::vector<QImage> stillMarks(int step) {
        // Rendered once and never shown, so no move runs and the icons hold their final look right
        // away. The returned images are values and outlive this header.
        OrderWizardStepper still;
        OrderWizardState state;
        state.currentStep = step;
        still.render(state);
        std::vector<QImage> pictures;
        for (int mark = 0; mark < kMarkCount; ++mark) pictures.push_back(markPicture(still, mark));
        return pictures;
    }

    static QImage markPicture(const OrderWizardStepper& stepper, int mark) {
        // Size and pixel ratio are fixed so that the scaling of the screen cannot make equal marks
        // differ.
        return stepper.mark(mark)->icon().pixmap(QSize(40, 40), 2.0).toImage();
    }

    void expectStillAt(int step) {
        const std::vector<QImage> wanted = stillMarks(step);
        for (int mark = 0; mark < kMarkCount; ++mark) {
            EXPECT_FALSE(stepper_->isMarkMoving(mark)) << mark;
            EXPECT_EQ(markPicture(*stepper_, mark), wanted[std::size_t(mark)]) << "mark " << mark << " at step " << step;
        }
    }

    OrderWizardState state_;
    std::unique_ptr<QWidget> window_;
    // Owned by window_ as a child widget. A case that deletes it by hand must also clear this
    // pointer.
    OrderWizardStepper* stepper_ = nullptr;
};

TEST_F(OrderWizardMarksMotionTest, AStepChangeMovesTheMarksAndEndsOnTheirStillLook) {
    const PosColorPalette& palette = posColors(stepper_);
    const QColor green = PosFixedColors::brandGreen;
    expectStillAt(0);
    const StepCircleLook wasCurrent = stepper_->markLookShown(0);
    EXPECT_EQ(wasCurrent.fill, green);
    EXPECT_EQ(wasCurrent.ringWidth, 4.0);

    // No events are processed between this step and the checks below, so they see each move at its
    // starting look.
    goTo(1);
    // Nothing jumps: the mark left starts from the current look, the next one from neutral.
    EXPECT_TRUE(stepper_->isMarkMoving(0));
    EXPECT_TRUE(stepper_->isMarkMoving(1));
    EXPECT_FALSE(stepper_->isMarkMoving(2)) << "a later mark keeps its look";
    EXPECT_EQ(stepper_->markLookShown(0), wasCurrent);
    EXPECT_EQ(stepper_->markLookShown(1).fill, palette.card);

    // Mid-way the ring thins from 4 to 2 and the tick comes in over the person.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stepper_->isMarkMoving(0) || stepper_->markLookShown(0).tick > 0.0; }, 60'000));
    // On a slow machine the whole move may pass between two polls. The wait then ends because the
    // mark has stopped, and the mid-way checks are skipped instead of failing.
    if (stepper_->isMarkMoving(0)) {
        const StepCircleLook mid = stepper_->markLookShown(0);
        EXPECT_GT(mid.ringWidth, 2.0);
        EXPECT_LT(mid.ringWidth, 4.0);
        EXPECT_LT(mid.tick, 1.0);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !isMoving(); }, 60'000));
    const StepCircleLook done = stepper_->markLookShown(0);
    EXPECT_EQ(done.fill, palette.success.tint);
    EXPECT_EQ(done.ringWidth, 2.0);
    EXPECT_EQ(done.tick, 1.0);
    EXPECT_EQ(stepper_->markLookShown(1).fill, green);
    expectStillAt(1);
}

TEST_F(OrderWizardMarksMotionTest, AChangeMidWayEndsOnTheNewestStep) {
    const HandDrivenStepRow row{[this](int step) { goTo(step); }, [this] { return isMoving(); },
                                [this](int step) { expectStillAt(step); }};
    // The last number of each list is the step to rest on: {2, 0} must end with the pictures of
    // step 0.
    expectQuickStepsEndOnTheNewest(row, {
                                            {"on to the end", {1, 3}},
                                            {"back to the start", {2, 0}},
                                            {"there and back", {1, 0}},
                                            {"three in a row", {1, 2, 3}},
                                        });
}

TEST_F(OrderWizardMarksMotionTest, NoMoveRunsOutOfSightAndANewThemeRedrawsAtOnce) {
    window_->hide();
    goTo(2);
    EXPECT_FALSE(isMoving()) << "hidden";
    expectStillAt(2);

    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    goTo(3);
    ASSERT_TRUE(isMoving());
    window_->hide();
    EXPECT_FALSE(isMoving()) << "hidden mid-way";
    expectStillAt(3);

    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    goTo(1);
    ASSERT_TRUE(isMoving());
    QPalette dark = stepper_->palette();
    dark.setColor(QPalette::Window, QColor(0x12, 0x12, 0x12));
    stepper_->setPalette(dark);
    EXPECT_FALSE(isMoving());
    // Only the Window colour was darkened, yet the whole dark palette is expected. Mark 0 shows it
    // because step 1 leaves that mark done, with the success tint.
    EXPECT_EQ(stepper_->markLookShown(0).fill, PosColorPalette::of(true).success.tint);
}

TEST_F(OrderWizardMarksMotionTest, AHeaderDestroyedMidWayLeavesNothingRunning) {
    QPointer<OrderWizardStepper> header = stepper_;
    goTo(2);
    ASSERT_TRUE(isMoving());
    stepper_ = nullptr;
    // Deleting a child takes it out of its parent, so resetting the window later does not delete
    // it twice.
    delete header.data();
    EXPECT_TRUE(header.isNull());
    // The animation's next frames would land on freed marks.
    QTest::qWait(400);
    window_.reset();
}

}  // namespace
}  // namespace korvala::testing
