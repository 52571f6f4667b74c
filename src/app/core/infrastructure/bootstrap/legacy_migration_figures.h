#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace korvala {

class SqliteConnection;

// The legacy totals a migration was reconciled against. Recorded when the copy is accepted, so
// a later start can tell whether the legacy file took sales after it.
struct LegacyMigrationFigures {
    std::int64_t products = 0;
    double stockTotal = 0.0;
    std::int64_t customers = 0;
    std::int64_t balanceCents = 0;
    std::int64_t sales = 0;
    std::int64_t salesCents = 0;
    std::int64_t refunds = 0;
    std::int64_t refundsCents = 0;

    // Stock within 0.001, everything else exact.
    bool sameAs(const LegacyMigrationFigures& other) const;
    QString toJson() const;
    // None for anything that is not the object toJson() writes.
    static std::optional<LegacyMigrationFigures> fromJson(const QString& text);
    QString describe() const;
};

// Half away from zero, as the kuruş of a lira value is rounded everywhere in the cut-over.
std::int64_t roundLiraToCents(double lira);

// Reads the figures from a legacy database; a missing table or column counts as 0.
LegacyMigrationFigures readLegacyMigrationFigures(SqliteConnection& legacy);

// Where the coordinator records them.
inline const QString kLegacyMigrationFiguresKey = QStringLiteral("core_next_migration_legacy_figures");

}  // namespace korvala
