#pragma once

#include <QString>

namespace korvala {

// The folders the application keeps its files in. Each getter creates nothing; callers make
// the folders they write into. Tests point the root at a temporary folder.
class KnownFolders {
public:
    // The user's roaming application-data folder (%APPDATA% on Windows, the generic data
    // location here).
    static QString roamingData();
    // The folder "Korvala" in roaming data: databases/, shared_preferences.json, crash marker.
    static QString applicationSupport();
    static QString documents();
    static QString pictures();
    // Where a file dialog opens: the user's pictures (for a picture) or documents, whichever
    // exists first, else the home folder; never the program's working folder.
    static QString fileDialogStart(bool isPicture);
    static QString temporary();

    // Replaces every folder by one below `root` (roaming/, documents/, temp/); empty restores.
    static void overrideRootForTesting(const QString& root);
};

}  // namespace korvala
