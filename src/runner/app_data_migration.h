#pragma once

#include <QString>
#include <QStringList>

namespace korvala {

// File and folder names of the one-time move of the data folder.
inline constexpr const char* kAppDataFolderName = "Korvala";
inline constexpr const char* kLegacyDataFolderName = "Korvala OS";
inline constexpr const char* kAppDataMigratedMarker = ".appdata_migrated_v1";

// The old company folder's name as built, then with a trailing full stop.
QStringList LegacyCompanyFolderNames();

// Moves the data of "<roaming>/<old company>/Korvala OS" into "<roaming>/Korvala" once, for
// the first of `oldCompanyFolderNames` that holds it. Leaves "updates" and "app_running.lock"
// behind, never overwrites, writes the marker when the target then has data, removes the old
// folders when they end up empty. Silent: every failure is skipped where it happens.
void MigrateLegacyAppData(const QString& roamingData, const QStringList& oldCompanyFolderNames);

// Copies every folder and regular file of `source` that is missing in `destination` into it,
// recursively; files present on both sides stay as they are in `destination`. Symbolic links
// and other special entries are not copied. The source is left unchanged.
void MergeDirectoryTree(const QString& source, const QString& destination);

}  // namespace korvala
