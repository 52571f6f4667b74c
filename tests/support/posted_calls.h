#pragma once

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <memory>

namespace korvala::testing {

// Returns once every call posted to the event loop before it has run, however slow the
// machine: a check that something did not happen waits for this instead of a fixed time.
// False only when the loop hangs.
[[nodiscard]] inline bool drainPostedCalls(int ceilingMs = 120'000) {
    const auto hasRun = std::make_shared<bool>(false);
    QTimer::singleShot(0, QCoreApplication::instance(), [hasRun] { *hasRun = true; });
    return QTest::qWaitFor([hasRun] { return *hasRun; }, ceilingMs);
}

}  // namespace korvala::testing
