#pragma once

#include <vector>

#include "domain/models/import_strategy.h"
#include "domain/models/parsed_catalog_data.h"
#include "domain/services/catalog_import_rows.h"

namespace korvala {

class Clock;
class SqliteConnection;
class UuidSource;

// The catalogue write into the core tables: products (kuruş), categories ensured by name, and
// one sync event per created, changed or deactivated product; a matched product the row leaves
// as stored is neither written nor sent.
class DatasetImportCoreNextOps {
public:
    DatasetImportCoreNextOps() = delete;

    // Writes the de-duplicated rows in chunks and returns how many products it created or
    // changed. Synchronous, on the connection given: inside a transaction open there it joins
    // it, else it opens one through the core entry (and its write gate). Any failure (a clash
    // with another product's barcode, a negative price) throws with nothing of the write kept.
    static int importChunkedCoreNext(SqliteConnection& db, const std::vector<CatalogRow>& rows,
                                     const ImportStrategy& strategy, const CatalogPictureRule& pictures,
                                     const CatalogChunkDone& chunkDone, const Clock& clock, UuidSource& uuids);
};

}  // namespace korvala
