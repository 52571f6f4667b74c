#pragma once

#include <QString>

namespace korvala {

class SharedPreferences;

// Starts a shop with nothing to migrate straight on an empty core database, leaving a baseline
// file as the gate's backup proof.
class CoreNextFreshInstallInitializer {
public:
    // True when it set the shop up on the core database; false, touching nothing, otherwise.
    // Errors after the legacy inspection pass to the caller; the preferences are written last.
    static bool ensureCoreNextForFreshInstall(const QString& coreDbPath, const QString& legacyDbPath,
                                              SharedPreferences& preferences);

    static const QString kBaselineFileName;  // "core_next_fresh_baseline.db"
};

}  // namespace korvala
