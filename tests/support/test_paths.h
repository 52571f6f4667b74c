#pragma once

#include <QString>

namespace korvala::testing {

// The checkout's tests/ folder and the build folder, fixed when the build is configured. They
// live in one object rather than on every compile line, so a cached object never depends on
// where the checkout sits.
QString testsDir();
QString buildDir();
// `relative` below the tests/ folder or the build folder.
QString testsPath(const QString& relative);
QString buildPath(const QString& relative);

}  // namespace korvala::testing
