#pragma once

#include <vector>

#include "domain/models/import_strategy.h"
#include "domain/models/parsed_catalog_data.h"
#include "domain/services/catalog_import_rows.h"

namespace korvala {

class Clock;
class DbExecutor;

// The catalogue write into the legacy products table, with one outbox entry per product it
// created, changed or deactivated.
class DatasetImportLegacyOps {
public:
    DatasetImportLegacyOps() = delete;

    // Writes the de-duplicated rows in chunks on `tx`, which runs inside the caller's
    // transaction, and returns how many products it created or changed. Throws on any failure;
    // the caller's rollback then undoes all of it.
    static int importChunked(DbExecutor& tx, const std::vector<CatalogRow>& rows, const ImportStrategy& strategy,
                             const CatalogPictureRule& pictures, const CatalogChunkDone& chunkDone, const Clock& clock);
};

}  // namespace korvala
