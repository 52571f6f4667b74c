// Built only while the platform library has no known folders of its own; the runner needs
// just the roaming folder.
#include <QStandardPaths>

#include "platform/known_folders.h"

namespace korvala {

QString KnownFolders::roamingData() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

}  // namespace korvala
