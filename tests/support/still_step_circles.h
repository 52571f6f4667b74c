#pragma once

#include <QTest>
#include <QWidget>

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

}  // namespace korvala::testing
