#pragma once

#include <QString>
#include <cstdint>

namespace korvala {
class SqliteConnection;
}

namespace korvala::core_next {

// Carries out a reset the server ordered ("catalog" or "operational") on the page
// transaction: archives what it removes, holds older unpushed local edits for review, removes
// what the scope covers and stores the revision as the scope's floor. A reset at or below the
// stored floor changes nothing. StateError "unsupported_system_reset" for a revision of 0 or
// less or another scope.
class SyncResetHandler {
public:
    static void apply(SqliteConnection& transaction, std::int64_t revision, const QString& scope);
};

}  // namespace korvala::core_next
