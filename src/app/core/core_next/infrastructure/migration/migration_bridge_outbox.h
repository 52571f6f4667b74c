#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "core_next/infrastructure/migration/migration_bridge_support.h"

namespace korvala::migration_bridge {

// Which legacy outbox rows a carry takes into the core outbox (`sync_events`).
enum class LegacyOutboxRows {
    // Every row the cloud has not acknowledged: a local migration hands the lot over.
    unsettled,
    // Only what the cloud refused for good (conflict, rejected, dead letter): a cloud-built
    // core file already holds everything the cloud accepted.
    refusedForGood,
};

// The legacy outbox rows of `rows` written to the core outbox, each once under its mutation
// id, with the core state its legacy state maps to. Returns the rows read.
int migrateOutbox(const MigrationRun& run, LegacyOutboxRows rows);

// The cloud may not have seen a row in this state: it waits, was in flight, or failed (a
// word this code does not know counts too, so such a row is never taken as settled).
bool isUnpushedLegacyOutboxState(const std::optional<QString>& state);

// Legacy rows the cloud has not acknowledged that the core outbox does not hold; a switch
// with one of them would leave it only in the legacy file.
std::int64_t legacyOutboxRowsMissingFromCore(SqliteConnection& legacy, SqliteConnection& core);

// Legacy rows the cloud may not have seen.
std::int64_t unpushedLegacyOutboxRows(SqliteConnection& legacy);

}  // namespace korvala::migration_bridge
