#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/timestamp.h"

namespace korvala {

class DatabaseManager;
class SqliteConnection;

// Wipes operational data, the product catalogue, product pictures or the local databases.
// Who may reset is the caller's check; this class only does it. Main thread only.
class DataResetService {
public:
    // `coreDatabasePath` names the core file to delete; default: the chosen core file, else
    // the default path.
    explicit DataResetService(DatabaseManager& legacy, std::function<QString()> coreDatabasePath = {},
                              const Clock& clock = SystemClock::instance());

    // On the legacy connection, inside the caller's transaction when one is open (else in its
    // own): every sale, refund, order, movement, ledger row and product, every customer but the
    // walk-in ones, and the outbox and conflicts. The ledger guards are dropped for it and
    // re-created even when a delete fails; that failure is then thrown.
    static void clearOperationalTables(SqliteConnection& db);
    // Every product marked deleted and inactive, with its pending sync rows dropped.
    void clearProductCatalog(SqliteConnection& db) const;
    // Removes "product_images" under the folder (default: application support).
    static void clearProductImages(const std::optional<QString>& supportDirectory = std::nullopt);
    // A reset pulled from the cloud: only the shared pictures under their content ids, which
    // other computers and the cloud can give again, less those in `keep`; the shop's own files
    // (barcode and product-id names, sub-folders) stay.
    static void clearSharedProductImages(const std::optional<QString>& supportDirectory, const QStringList& keep);
    // Closes both databases and deletes their files with every side file, then forgets the
    // chosen core path. Throws StateError naming the file that could not be deleted.
    void resetLocalDatabase();

    // The files resetLocalDatabase deletes for one database, those that exist now.
    static QStringList databaseFiles(const QString& databasePath);

private:
    DatabaseManager& legacy_;
    const std::function<QString()> coreDatabasePath_;
    const Clock& clock_;
};

}  // namespace korvala
