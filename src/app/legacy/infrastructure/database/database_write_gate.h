#pragma once

#include <QString>
#include <atomic>
#include <memory>

#include "infrastructure/migration/cutoff_maintenance_state.h"

namespace korvala {

// Checks of the global cut-over lock for screens and controllers; an absent lock counts as idle.
void assertCutoffMaintenanceWritePermitted(const QString& operation);
// Looks at the lock only, not at a running backup.
bool isCutoffMaintenanceWritePermitted();
CutoffMaintenanceState currentCutoffMaintenanceState();

// The writers' flag of a catalogue import, which writes on a connection of its own: while a
// hold lives, the write gate refuses every other write at once (CatalogImportActiveException)
// on both databases and the sync scheduler skips its turns; reads go on. Released by whichever
// thread drops the last reference.
class CatalogImportWriteHold {
public:
    // Passes the maintenance lock and the backup gate under `operation` first. StateError
    // "Bir katalog aktarımı zaten sürüyor." while another hold lives.
    static std::shared_ptr<CatalogImportWriteHold> acquire(const QString& operation);
    static bool isHeld();

    // Lets writes in again; harmless twice (the destructor calls it too).
    void release();
    ~CatalogImportWriteHold();
    CatalogImportWriteHold(const CatalogImportWriteHold&) = delete;
    CatalogImportWriteHold& operator=(const CatalogImportWriteHold&) = delete;

    static inline const QString kSecondImport = QStringLiteral("Bir katalog aktarımı zaten sürüyor.");

private:
    CatalogImportWriteHold() = default;
    std::atomic_bool isReleased_{false};
};

}  // namespace korvala
