#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <functional>
#include <vector>

#include "presentation/widgets/step_circle_animator.h"

namespace korvala::testing {

// A picture is of a wizard at rest: its step circles have ended their move.
inline bool waitForStillStepCircles(QWidget& root, int ms = 5000) {
    return QTest::qWaitFor(
        [&root] {
            for (const StepCircleAnimator* circle : root.findChildren<StepCircleAnimator*>()) {
                if (circle->isRunning()) return false;
            }
            return true;
        },
        ms);
}

// A row of step marks driven by hand: how a test reaches a step, whether any mark still moves,
// and the check of every mark against a row that never moved.
struct HandDrivenStepRow {
    std::function<void(int)> goTo;
    std::function<bool()> isMoving;
    std::function<void(int)> expectStillAt;
};

// Steps taken one after another from step 0, each arriving while the last still moves.
struct QuickStepRun {
    const char* name;
    std::vector<int> steps;
};

// Whatever came between, the row ends on the last step's look.
inline void expectQuickStepsEndOnTheNewest(const HandDrivenStepRow& row, const std::vector<QuickStepRun>& runs) {
    for (const QuickStepRun& run : runs) {
        SCOPED_TRACE(run.name);
        row.goTo(0);
        ASSERT_TRUE(QTest::qWaitFor([&row] { return !row.isMoving(); }, 60'000));
        for (int step : run.steps) {
            row.goTo(step);
            ASSERT_TRUE(row.isMoving());
            QTest::qWait(50);
        }
        ASSERT_TRUE(QTest::qWaitFor([&row] { return !row.isMoving(); }, 60'000));
        row.expectStillAt(run.steps.back());
    }
}

}  // namespace korvala::testing
