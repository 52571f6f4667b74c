/*
 * Turns two folders fixed at compile time into strings and joins relative names to them with a
 * slash.
 */
#include "support/test_paths.h"

namespace korvala::testing {

QString testsDir() { return QStringLiteral(KORVALA_TESTS_DIR); }
QString buildDir() { return QStringLiteral(KORVALA_BUILD_DIR); }
QString testsPath(const QString& relative) { return testsDir() + QLatin1Char('/') + relative; }
QString buildPath(const QString& relative) { return buildDir() + QLatin1Char('/') + relative; }

}  // namespace korvala::testing
