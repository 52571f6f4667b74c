#pragma once

#include <QString>

namespace korvala::testing {

// Points HOME and the XDG folders of this process at folders made below `home`, the runtime
// folder private to its owner, so that what the application reads and writes there is the
// test's own. False when a folder could not be made.
bool useHomeBelow(const QString& home);

}  // namespace korvala::testing
