#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>

#include "core_next/domain/models/sync_dtos.h"
#include "platform/errors.h"

namespace korvala {
class CoreAppDatabase;
class SqliteConnection;
}  // namespace korvala

namespace korvala::core_next {

// A member of a pulled object; none when the object lacks it or holds null there.
const Json* pulledValue(const Json& object, const char* key);
// A pulled scalar as text: strings as they are, other values in their JSON form.
QString pulledText(const Json& value);
// The member as text, or none when absent or null.
std::optional<QString> pulledText(const Json& object, const char* key);
// Kuruş from the kuruş key when present (an integer reading), else from the first lira key
// present (× 100, half away from zero), else 0.
std::int64_t pulledKurus(const Json& object, const char* centsKey, std::initializer_list<const char*> liraKeys);
// True for the JSON true and for the number 1; false otherwise.
bool isPulledTrue(const Json* value);
// False for the JSON false and for the number 0; true otherwise (absent included).
bool isPulledFalse(const Json* value);

// What an order's item list holds of each product: lines without a product or without a
// positive quantity hold nothing, a line without a quantity holds one.
QHash<QString, double> orderItemQuantities(const Json& items);
// An order deleted or cancelled holds no stock.
bool isCancelledOrder(const Json& payload, bool isDelete);

// An `app_settings` value read as an integer; missing or unreadable gives 0.
std::int64_t integerSetting(SqliteConnection& connection, const QString& key);

// What an ingestor receives besides the open page transaction and the change.
struct PullIngestFlags {
    bool isDelete = false;
    bool isBootstrap = false;
    QString localDeviceId;
};

// Thrown by an ingestor that cannot apply a change for a data reason (a clash, lines it
// refuses): the change's own writes are undone and it is parked with the reason, blocking
// nothing after it. Any other failure rolls the whole page back.
class PullChangeRefused : public AppError {
public:
    using AppError::AppError;
};

// Ingestors run synchronously inside the page transaction and never commit or roll back.
using PullIngestor = std::function<void(SqliteConnection&, const SyncPullChange&, const PullIngestFlags&)>;

// The entity types the engine knows, with the ingestor each one has so far. A known type
// without an ingestor is parked as an unknown one is, and applied once its ingestor exists.
class PullIngestorTable {
public:
    static const QStringList& entityTypes();
    // The process-wide table the ingestors register into.
    static PullIngestorTable& standard();

    void set(const QString& entityType, PullIngestor ingestor);
    const PullIngestor* find(const QString& entityType) const;

private:
    std::map<QString, PullIngestor> ingestors_;
};

// Puts every ingestor this build has into the table; `standard()` is filled this way.
void registerStandardPullIngestors(PullIngestorTable& table);

struct PullIngestionResult {
    int productsApplied = 0;
    int customersApplied = 0;
    int salesApplied = 0;
    int refundsApplied = 0;
    bool isSuccess = true;
    QSet<QString> changedDomains;
    // Scopes of the server-ordered resets this page carried out ("catalog", "operational").
    QSet<QString> resetScopes;
};

// Folds one page of pulled changes (and every parked one) into the core database in one
// transaction: all of it lands, or nothing does. A pull whose cursor is below the saved one
// is refused whole (SyncFormatException "sync_cursor_moved_backwards").
class SyncV4PullIngestionService {
public:
    static inline const QString kCursorKey = QStringLiteral("sync_pull_cursor");

    SyncV4PullIngestionService(std::shared_ptr<CoreAppDatabase> database, QString localDeviceId,
                               const PullIngestorTable& ingestors = PullIngestorTable::standard());

    PullIngestionResult ingestPull(const SyncPullResponseDto& reply);
    PullIngestionResult ingestBootstrap(const SyncBootstrapResponseDto& reply);
    std::int64_t getSavedCursor(SqliteConnection* transaction = nullptr) const;

    // Loose readers every ingestor reads payload values through.
    static double numDouble(const Json* value, double fallback = 0.0);
    static std::int64_t numInt(const Json* value, std::int64_t fallback = 0);
    static std::optional<std::int64_t> parseEpochMs(const Json* value);
    // Lira to kuruş, half away from zero; a "<key>_cents" member wins.
    static std::int64_t centsOf(const Json& payload, const char* liraKey);

    static const QSet<QString>& allDomains();

    // Tests only (none is set in production): runs after each applied change, inside the page
    // transaction, so a test process can end itself in the middle of a page.
    static void setAppliedChangeHookForTesting(std::function<void(const SyncPullChange&)> hook);

    // Ingestors of the dispatch table. The server's values win, except a customer's balance
    // (the local ledger's) and a product's stock (corrected by what the server has not seen).
    // A product whose barcode another product holds is refused with "barcode_conflict".
    static void ingestCustomer(SqliteConnection& transaction, const SyncPullChange& change, bool isDelete);
    static void ingestProduct(SqliteConnection& transaction, const SyncPullChange& change, bool isDelete);
    // Sales and refunds of other devices: their stock effect applied exactly once (keyed in
    // `sync_applied_events`, never for an own change or a bootstrap), their receipt stored once
    // and never changed. Lines they cannot take are refused with the line's code.
    static void ingestSale(SqliteConnection& transaction, const SyncPullChange& change, bool isBootstrap,
                           const QString& localDeviceId);
    static void ingestRefund(SqliteConnection& transaction, const SyncPullChange& change, bool isBootstrap,
                             const QString& localDeviceId);
    // Orders of other devices move stock by what changed since the last applied revision, and
    // put it back when cancelled; then the order row and its items are written.
    static void ingestOrder(SqliteConnection& transaction, const SyncPullChange& change, bool isDelete, bool isBootstrap,
                            const QString& localDeviceId);

private:
    PullIngestionResult applyChanges(const std::vector<SyncPullChange>& changes, bool isBootstrap, std::int64_t nextCursor);

    std::shared_ptr<CoreAppDatabase> database_;
    QString localDeviceId_;
    const PullIngestorTable& ingestors_;
};

}  // namespace korvala::core_next
