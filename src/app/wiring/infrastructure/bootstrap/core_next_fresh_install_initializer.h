#pragma once

#include <QString>
#include <optional>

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

    // The routing serves only a core file stamped for the requested company, and a fresh file
    // has none: until its shop signs in it carries the placeholder the gate asks with, then the
    // company. Touches only the file this initialiser made (its baseline is the recorded proof).
    static void adoptTenant(const QString& coreDbPath, const std::optional<QString>& companyId,
                            const SharedPreferences& preferences);

    static const QString kBaselineFileName;  // "core_next_fresh_baseline.db"
};

}  // namespace korvala
