/*
 * Applies a page of pulled changes to the local database inside one transaction. The page is
 * merged with the changes parked in sync_inbox, sorted by revision, and each change goes to the
 * ingestor registered for its entity type. A change that touches entities with unpushed local
 * rows, has no ingestor, or is refused by its ingestor is parked and met again on the next page.
 * Plain pulls and bootstraps share this path and differ in the reset floors, the stored revision
 * and the cursor rule. The cursor is written last, in the same transaction as the changes it
 * covers.
 */
#include "core_next/infrastructure/sync/sync_v4_pull_ingestion_service.h"
#include "core_next/infrastructure/sync/sync_v4_unreflected_delta_helper.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <cmath>

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/sync/sync_exceptions.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"

namespace korvala::core_next {

namespace {

const QString kLocalPending = QStringLiteral("local_changes_pending");
const QString kUnsupported = QStringLiteral("unsupported_entity_type");
const QString kSystemReset = QStringLiteral("system_reset");

// A parked row keeps the whole change as JSON, so a later page can rebuild it and try again, and
// its bootstrap flag, so it is then judged by the same rules as on arrival.
const QString kParkChange = QStringLiteral(
    "INSERT OR REPLACE INTO sync_inbox (revision, entity_type, entity_id, is_bootstrap, change_json, error) "
    "VALUES (?, ?, ?, ?, ?, ?)");
const QString kUnparkChange =
    QStringLiteral("DELETE FROM sync_inbox WHERE revision = ? AND entity_type = ? AND entity_id = ?");
const QString kAnyConflict = QStringLiteral("SELECT 1 FROM sync_events WHERE sync_state = 'CONFLICT' LIMIT 1");
// The WHERE clause keeps a stored version from going back. With revision 12 stored, an incoming 9
// changes nothing, while another 12 replaces the payload.
const QString kIngestUpsertVersion = QStringLiteral(
    "INSERT INTO sync_entity_versions (entity_type, entity_id, revision, payload_json) VALUES (?, ?, ?, ?) "
    "ON CONFLICT(entity_type, entity_id) DO UPDATE SET revision = excluded.revision, "
    "payload_json = excluded.payload_json WHERE excluded.revision >= sync_entity_versions.revision");

const Json* memberOf(const Json& object, const char* key) { return pulledValue(object, key); }

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
std::int64_t roundHalfAway(double value) { return static_cast<std::int64_t>(std::llround(value)); }

QString textOf(const Json& value) { return pulledText(value); }

// Identifies one change, for example "42:sale:s1". The same change arriving both from the inbox
// and in the page gets the same key, so it is handled once.
QString pageKey(std::int64_t revision, const QString& entityType, const QString& entityId) {
    return QString::number(revision) + QLatin1Char(':') + entityType + QLatin1Char(':') + entityId;
}

QString pageKey(const SyncPullChange& change) { return pageKey(change.revision, change.entityType, change.entityId); }

// The control character 0x1f keeps type and id apart.
QString entityKey(const QString& entityType, const QString& entityId) { return entityType + QChar(0x1f) + entityId; }

// What the inbox holds during a page, so that the deletes of parked rows run only where a
// row can be there. Keys may collide, which only runs a delete that finds nothing.
struct InboxRows {
    // Full change keys, asked before a single parked row is deleted.
    QSet<QString> keys;
    // Type and id without the revision, asked before older parked rows of an entity are deleted.
    // Entries are added but not taken out when a row is unparked, which at worst costs a delete
    // that finds nothing.
    QSet<QString> entities;
    // A reset rewrites the inbox in its own way; after one every delete runs.
    bool isKnown = true;
    bool mayHold(const SyncPullChange& change) const { return !isKnown || keys.contains(pageKey(change)); }
    bool mayHoldEntity(const SyncPullChange& change) const {
        return !isKnown || entities.contains(entityKey(change.entityType, change.entityId));
    }
    void add(std::int64_t revision, const QString& entityType, const QString& entityId) {
        keys.insert(pageKey(revision, entityType, entityId));
        entities.insert(entityKey(entityType, entityId));
    }
};

// Rows that will still be pushed: a final refusal, or a conflict past its re-push limit,
// must not hold the server's version of the entity back for ever.
// Through the state index, once per page; rows without a state only where the column allows
// them (the search for those reads the whole outbox).
const QString kPendingLocalRowsWithState = QStringLiteral(
    "SELECT entity_type, entity_id, payload_json FROM sync_events "
    "WHERE sync_state IN ('PENDING', 'IN_FLIGHT', 'TRANSIENT_ERROR', 'CONFLICT') "
    "AND (sync_state <> 'CONFLICT' OR attempts < 5)");
const QString kPendingLocalRows = kPendingLocalRowsWithState + QStringLiteral(
    " UNION ALL SELECT entity_type, entity_id, payload_json FROM sync_events WHERE sync_state IS NULL");

// Collects lowercased "type:id" keys of everything the unpushed local rows touch. A local sale s1
// for customer C7 with product P3 yields "sale:s1", "customer:c7" and "product:p3", so a pulled
// change to that customer or product waits as well.
QSet<QString> pendingLocalKeys(SqliteConnection& connection) {
    QSet<QString> keys;
    const QString& pendingRows =
        SyncV4UnreflectedDeltaHelper::outboxStateMayBeNull(connection) ? kPendingLocalRows : kPendingLocalRowsWithState;
    for (const SqliteRow& row : connection.queryCached(pendingRows)) {
        const QString type = row.textOr(QStringLiteral("entity_type"));
        // Type and id are both lowercased, as in keysOf; the two sets are intersected, so they
        // must be built the same way.
        keys.insert((type + QLatin1Char(':') + row.textOr(QStringLiteral("entity_id"))).toLower());
        const QString lowered = type.toLower();
        if (lowered != QLatin1String("sale") && lowered != QLatin1String("financial_transaction")) continue;
        const Json payload = parseJson(row.textOr(QStringLiteral("payload_json")));
        // Without a readable payload the customer and products of this row are unknown, so the
        // page is given up before any change is applied or the cursor moves.
        if (!payload.is_object()) throw SyncFormatException(QStringLiteral("invalid_local_sync_payload"), std::nullopt);
        if (const Json* customer = memberOf(payload, "customer_id")) {
            const QString id = textOf(*customer);
            // keysOf turns an empty customer_id into the bare key "customer:". Adding the same key
            // here would hold back each pulled change with an empty customer id.
            if (!id.isEmpty()) keys.insert((QStringLiteral("customer:") + id).toLower());
        }
        // A financial transaction contributes its customer only; item lines are read for sales.
        if (lowered != QLatin1String("sale")) continue;
        if (const Json* items = memberOf(payload, "items"); items && items->is_array()) {
            for (const Json& item : *items) {
                if (const Json* product = memberOf(item, "product_id")) keys.insert((QStringLiteral("product:") + textOf(*product)).toLower());
            }
        }
    }
    return keys;
}

// Names the entities a pulled change touches: itself, its customer and the products of its lines.
// The references are read whatever the entity type, so an order waits for a pending product just
// as a sale does.
QSet<QString> keysOf(const SyncPullChange& change) {
    QSet<QString> keys{(change.entityType + QLatin1Char(':') + change.entityId).toLower()};
    if (const Json* customer = memberOf(change.payload, "customer_id")) {
        keys.insert((QStringLiteral("customer:") + textOf(*customer)).toLower());
    }
    if (const Json* items = memberOf(change.payload, "items"); items && items->is_array()) {
        for (const Json& item : *items) {
            if (const Json* product = memberOf(item, "product_id")) keys.insert((QStringLiteral("product:") + textOf(*product)).toLower());
        }
    }
    return keys;
}

// Maps an entity type to the data areas its ingestion can alter beyond its own. Types not listed
// here, such as product or cash_count, stand for a domain of the same name.
const QHash<QString, QStringList>& domainsByType() {
    static const QHash<QString, QStringList> table{
        {QStringLiteral("order"), {QStringLiteral("order"), QStringLiteral("customer"), QStringLiteral("product")}},
        {QStringLiteral("sale"), {QStringLiteral("sale"), QStringLiteral("product"), QStringLiteral("customer"), QStringLiteral("financial_transaction")}},
        {QStringLiteral("refund"), {QStringLiteral("sale"), QStringLiteral("product"), QStringLiteral("customer"), QStringLiteral("financial_transaction")}},
        {QStringLiteral("financial_transaction"), {QStringLiteral("financial_transaction"), QStringLiteral("customer"), QStringLiteral("order")}},
        {QStringLiteral("customer_installment_plan"), {QStringLiteral("installment"), QStringLiteral("financial_transaction"), QStringLiteral("customer"), QStringLiteral("order")}},
        {QStringLiteral("customer_installment"), {QStringLiteral("installment"), QStringLiteral("financial_transaction"), QStringLiteral("customer"), QStringLiteral("order")}},
        {QStringLiteral("warehouse"), {QStringLiteral("hazelnut"), QStringLiteral("customer"), QStringLiteral("financial_transaction")}},
        {QStringLiteral("customer_hazelnut_escrow"), {QStringLiteral("hazelnut"), QStringLiteral("customer"), QStringLiteral("financial_transaction")}},
        {QStringLiteral("warehouse_hazelnut_movement"), {QStringLiteral("hazelnut"), QStringLiteral("customer"), QStringLiteral("financial_transaction")}},
        {QStringLiteral("hazelnut_price_cut"), {QStringLiteral("hazelnut"), QStringLiteral("customer"), QStringLiteral("financial_transaction")}},
    };
    return table;
}

// A reset reports all domains, a listed type its table row, and an unlisted type itself.
void addDomains(QSet<QString>& domains, const QString& type) {
    if (type == kSystemReset) {
        domains.unite(SyncV4PullIngestionService::allDomains());
        return;
    }
    const auto found = domainsByType().constFind(type);
    if (found == domainsByType().cend()) {
        domains.insert(type);
        return;
    }
    for (const QString& domain : *found) domains.insert(domain);
}

// An empty function means no hook is set; applyChanges tests for that before calling it.
std::function<void(const SyncPullChange&)>& appliedChangeHook() {
    static std::function<void(const SyncPullChange&)> hook;
    return hook;
}

}  // namespace

void SyncV4PullIngestionService::setAppliedChangeHookForTesting(std::function<void(const SyncPullChange&)> hook) {
    appliedChangeHook() = std::move(hook);
}

// A non-object, a missing key and a JSON null all come back as nullptr, so callers need one test
// for "no value". The pointer leads into the given object and must not outlive it.
const Json* pulledValue(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// Strings are returned without quotes and other values as their JSON text, so an id sent as the
// number 42 compares equal to one sent as "42".
QString pulledText(const Json& value) { return value.is_string() ? fromStd(value.get<std::string>()) : fromStd(value.dump()); }

// None means missing or null; an empty string still counts as a value.
std::optional<QString> pulledText(const Json& object, const char* key) {
    const Json* value = pulledValue(object, key);
    return value ? std::optional<QString>(pulledText(*value)) : std::nullopt;
}

// The cents key wins over the lira keys, which are tried in the order given and multiplied by 100,
// so 12.5 gives 1250. The first key present ends the search even if its value cannot be read as a
// number. With no key present the result is 0.
std::int64_t pulledKurus(const Json& object, const char* centsKey, std::initializer_list<const char*> liraKeys) {
    if (const Json* cents = pulledValue(object, centsKey)) return SyncV4PullIngestionService::numInt(cents);
    for (const char* key : liraKeys) {
        if (const Json* lira = pulledValue(object, key)) return roundHalfAway(SyncV4PullIngestionService::numDouble(lira) * 100.0);
    }
    return 0;
}

bool isPulledTrue(const Json* value) {
    return value && ((value->is_boolean() && value->get<bool>()) || (value->is_number() && value->get<double>() == 1.0));
}

// Not the opposite of isPulledTrue: a missing value, a string or the number 2 is neither true nor
// false, so callers can tell "not sent" from an explicit false.
bool isPulledFalse(const Json* value) {
    return value && ((value->is_boolean() && !value->get<bool>()) || (value->is_number() && value->get<double>() == 0.0));
}

// A missing or non-numeric setting reads as 0, which makes a database without a saved cursor start
// from the beginning and one without reset floors drop no positive revision.
std::int64_t integerSetting(SqliteConnection& connection, const QString& key) {
    const auto value = connection.queryText(QStringLiteral("SELECT value FROM app_settings WHERE key = ?"), {key});
    bool isNumber = false;
    const qlonglong parsed = value ? value->trimmed().toLongLong(&isNumber) : 0;
    return isNumber ? parsed : 0;
}

// The closed list of types that may have an ingestor, in lower case because applyChanges
// lowercases the type before its lookup. A new type has to be added here before set accepts it.
const QStringList& PullIngestorTable::entityTypes() {
    static const QStringList types{
        QStringLiteral("system_reset"),         QStringLiteral("product"),
        QStringLiteral("customer"),             QStringLiteral("sale"),
        QStringLiteral("refund"),               QStringLiteral("order"),
        QStringLiteral("financial_transaction"), QStringLiteral("customer_installment_plan"),
        QStringLiteral("customer_installment"), QStringLiteral("cash_count"),
        QStringLiteral("cash_expense"),         QStringLiteral("gib_invoice"),
        QStringLiteral("warehouse"),            QStringLiteral("customer_hazelnut_escrow"),
        QStringLiteral("warehouse_hazelnut_movement"), QStringLiteral("hazelnut_price_cut"),
    };
    return types;
}

// Filled once, on the first call. Later calls return the same mutable table, so a set on it stays
// in effect for later callers.
PullIngestorTable& PullIngestorTable::standard() {
    static PullIngestorTable table = [] {
        PullIngestorTable filled;
        registerStandardPullIngestors(filled);
        return filled;
    }();
    return table;
}

// An unknown type throws here, at registration, rather than showing up later as changes that stay
// parked. Setting a known type again replaces its ingestor.
void PullIngestorTable::set(const QString& entityType, PullIngestor ingestor) {
    if (!entityTypes().contains(entityType)) throw ArgumentError(QStringLiteral("unknown_entity_type"));
    ingestors_[entityType] = std::move(ingestor);
}

// An entry holding an empty function counts as no ingestor, so the caller parks the change instead
// of calling nothing.
const PullIngestor* PullIngestorTable::find(const QString& entityType) const {
    const auto found = ingestors_.find(entityType);
    return found == ingestors_.end() || !found->second ? nullptr : &found->second;
}

// What a system_reset reports as changed. The names must cover those domainsByType can yield;
// "settings" is reached through a reset alone.
const QSet<QString>& SyncV4PullIngestionService::allDomains() {
    static const QSet<QString> domains{
        QStringLiteral("settings"),     QStringLiteral("product"),    QStringLiteral("customer"),
        QStringLiteral("order"),        QStringLiteral("sale"),       QStringLiteral("financial_transaction"),
        QStringLiteral("installment"),  QStringLiteral("hazelnut"),   QStringLiteral("cash_count"),
        QStringLiteral("cash_expense"), QStringLiteral("gib_invoice"),
    };
    return domains;
}

// The device id is trimmed, so one of blanks alone becomes empty and meets the check in
// applyChanges.
SyncV4PullIngestionService::SyncV4PullIngestionService(std::shared_ptr<CoreAppDatabase> database, QString localDeviceId,
                                                       const PullIngestorTable& ingestors)
    : database_(std::move(database)), localDeviceId_(localDeviceId.trimmed()), ingestors_(ingestors) {}

PullIngestionResult SyncV4PullIngestionService::ingestPull(const SyncPullResponseDto& reply) {
    return applyChanges(reply.changes, false, reply.nextCursor);
}

// Marks each change as bootstrap, which lets it pass the reset floors, and lets the cursor be set
// to a lower value than the saved one.
PullIngestionResult SyncV4PullIngestionService::ingestBootstrap(const SyncBootstrapResponseDto& reply) {
    return applyChanges(reply.changes, true, reply.nextCursor);
}

// applyChanges passes its own connection, so the cursor it compares with is read in the
// transaction that later writes it.
std::int64_t SyncV4PullIngestionService::getSavedCursor(SqliteConnection* transaction) const {
    return integerSetting(transaction ? *transaction : *database_->targetDb(), kCursorKey);
}

PullIngestionResult SyncV4PullIngestionService::applyChanges(const std::vector<SyncPullChange>& changes, bool isBootstrap,
                                                             std::int64_t nextCursor) {
    // Without a device id, a sale or refund made here cannot be told from one made elsewhere when
    // it comes back. The check runs before the transaction opens; a page with neither type goes
    // through without an id.
    if (localDeviceId_.isEmpty()) {
        for (const SyncPullChange& change : changes) {
            const QString type = change.entityType.toLower();
            if (type == QLatin1String("sale") || type == QLatin1String("refund")) {
                throw StateError(QStringLiteral(
                    "SyncV4PullIngestionService: Cihaz kimliği (localDeviceId) eksik veya geçersiz. Satış ve iade "
                    "olayları yabancı cihaz varsayımıyla güvenli olmayan biçimde işlenemez (unidentified_local_device)."));
            }
        }
    }

    return database_->transaction([&](SqliteConnection& connection) {
        const std::int64_t saved = getSavedCursor(&connection);
        // A pull that goes back would bring old changes again over newer local ones; only a
        // bootstrap may set the cursor outright.
        if (!isBootstrap && nextCursor < saved) {
            // With 120 saved, a pull ending at 100 throws, while one ending at 120 again is
            // accepted.
            throw SyncFormatException(QStringLiteral("sync_cursor_moved_backwards"), std::nullopt);
        }
        // Read once, before any ingestor runs, so the whole page is judged against the same set of
        // local rows.
        const QSet<QString> pending = pendingLocalKeys(connection);
        connection.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS sync_applied_events (id TEXT PRIMARY KEY NOT NULL, entity_type TEXT NOT NULL, "
            "entity_id TEXT NOT NULL, revision INTEGER NOT NULL DEFAULT 0, device_id TEXT, product_id TEXT, "
            "quantity_delta INTEGER NOT NULL DEFAULT 0, applied_at INTEGER NOT NULL);"
            "CREATE INDEX IF NOT EXISTS idx_sync_applied_entity ON sync_applied_events(entity_type, entity_id);"
            "CREATE INDEX IF NOT EXISTS idx_sync_applied_product_rev ON sync_applied_events(product_id, revision);"
            // The ingestors look local sales and orders up in the outbox by entity.
            "CREATE INDEX IF NOT EXISTS idx_sync_events_entity ON sync_events(entity_type, entity_id);"
            // The sold-quantity reader asks whether any row is ahead of a pulled revision.
            "CREATE INDEX IF NOT EXISTS idx_sync_events_entity_base ON sync_events(entity_type, base_revision);"));

        // Parked changes are put in first, so the page's copy of the same change replaces the
        // parked one. The bootstrap mark is only added, and so survives from either source.
        QHash<QString, SyncPullChange> work;
        QSet<QString> bootstrapKeys;
        InboxRows inbox;
        for (const SqliteRow& row : connection.query(QStringLiteral(
                 "SELECT revision, entity_type, entity_id, change_json, is_bootstrap FROM sync_inbox ORDER BY revision"))) {
            inbox.add(row.int64Or(QStringLiteral("revision"), 0), row.textOr(QStringLiteral("entity_type")),
                      row.textOr(QStringLiteral("entity_id")));
            const SyncPullChange parked = SyncPullChange::fromJson(parseJson(row.textOr(QStringLiteral("change_json"))));
            const QString key = pageKey(parked);
            work.insert(key, parked);
            if (row.int64Or(QStringLiteral("is_bootstrap"), 0) == 1) bootstrapKeys.insert(key);
        }
        for (const SyncPullChange& change : changes) {
            const QString key = pageKey(change);
            work.insert(key, change);
            if (isBootstrap) bootstrapKeys.insert(key);
        }
        std::vector<std::pair<QString, SyncPullChange>> ordered;
        ordered.reserve(static_cast<std::size_t>(work.size()));
        for (auto it = work.cbegin(); it != work.cend(); ++it) ordered.emplace_back(it.key(), it.value());
        // The hash gives no order, yet an entity's changes must be applied oldest first. Changes
        // sharing one revision have no defined order among themselves.
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const auto& left, const auto& right) { return left.second.revision < right.second.revision; });

        std::int64_t catalogFloor = integerSetting(connection, QStringLiteral("sync_catalog_reset_revision"));
        std::int64_t operationalFloor = integerSetting(connection, QStringLiteral("sync_operational_reset_revision"));
        // Keys of changes parked in this loop. If revision 10 of a product is held back, revision
        // 11 must wait too, or the older one would later be applied over it. Changes refused by
        // their ingestor are not added.
        QSet<QString> blocked;
        PullIngestionResult result;
        // Only the push marks rows CONFLICT; after a reset the outbox is asked per change.
        bool mayHoldConflicts = connection.queryOneCached(kAnyConflict).has_value();
        const auto unpark = [&](const SyncPullChange& change) {
            if (inbox.mayHold(change)) {
                connection.executeCached(kUnparkChange, {change.revision, change.entityType, change.entityId});
            }
        };

        for (const auto& entry : ordered) {
            // Named, not bound: clang 14 lets no lambda capture a structured binding.
            const QString& key = entry.first;
            const SyncPullChange& change = entry.second;
            const QString type = change.entityType.toLower();
            const bool isBootstrapChange = bootstrapKeys.contains(key);
            // Products obey the higher of the two floors, everything else the operational one.
            // With catalog at 50 and operational at 30, a product change at 40 is dropped but a
            // customer change at 40 goes on.
            const std::int64_t floor =
                type == QLatin1String("product") ? std::max(catalogFloor, operationalFloor) : operationalFloor;
            // A change at or below the floor predates the reset and would bring back cleared data.
            // It is dropped for good, together with its parked row.
            if (!isBootstrapChange && change.revision <= floor && type != kSystemReset) {
                unpark(change);
                continue;
            }

            const QSet<QString> keys = keysOf(change);
            const PullIngestor* ingestor = ingestors_.find(type);
            // Also records the row in the inbox sets, so a later change of the same entity in this
            // page knows there may be something to delete.
            const auto park = [&](const QString& reason) {
                connection.executeCached(kParkChange, {change.revision, change.entityType, change.entityId,
                                                       static_cast<std::int64_t>(isBootstrapChange ? 1 : 0),
                                                       dumpJson(change.toJson()), reason});
                inbox.add(change.revision, change.entityType, change.entityId);
            };
            if (!ingestor) {
                park(kUnsupported);
                blocked.unite(keys);
                continue;
            }
            // Blocking spreads through shared keys: a sale parked for its customer also holds back
            // later changes to the products on its lines. A reset is exempt and runs despite
            // pending local rows.
            if (type != kSystemReset && (keys.intersects(pending) || keys.intersects(blocked))) {
                park(kLocalPending);
                blocked.unite(keys);
                continue;
            }

            PullIngestFlags flags;
            // A delete is announced either by the operation or by is_deleted being true or 1 in
            // the payload.
            flags.isDelete = change.operation == QLatin1String("DELETE") || isPulledTrue(memberOf(change.payload, "is_deleted"));
            flags.isBootstrap = isBootstrapChange;
            flags.localDeviceId = localDeviceId_;
            {
                // An inner transaction per change, so a refusal undoes what this ingestor wrote
                // and leaves the earlier changes of the page in place. Other exceptions are not
                // caught here and end the page.
                SqliteTransaction changeWrites(connection);
                try {
                    (*ingestor)(connection, change, flags);
                    changeWrites.commit();
                } catch (const PullChangeRefused& refusal) {
                    changeWrites.rollback();
                    // Must follow the rollback, which would otherwise undo the inbox row as well.
                    park(refusal.message());
                    continue;
                }
            }
            if (type == kSystemReset) {
                mayHoldConflicts = true;
                inbox.isKnown = false;
                // A reset with a missing or different scope moves neither floor and is not listed
                // in resetScopes.
                const QString scope = memberOf(change.payload, "scope") ? textOf(change.payload["scope"]) : QString();
                const bool isCatalog = scope == QLatin1String("catalog");
                if (isCatalog || scope == QLatin1String("operational")) {
                    std::int64_t& scopeFloor = isCatalog ? catalogFloor : operationalFloor;
                    // One already carried out (met again after the cursor was cleared) is not news.
                    if (change.revision > scopeFloor) result.resetScopes.insert(scope);
                    scopeFloor = std::max(scopeFloor, change.revision);
                }
            }
            unpark(change);
            // A change refused for a data reason gives way to a newer one of the same entity.
            if (inbox.mayHoldEntity(change)) {
                // If revision 7 was refused and 9 has now been applied, 7 is removed. Rows waiting
                // for local pushes or for an ingestor are spared, since their data was not
                // refused.
                connection.executeCached(
                    QStringLiteral("DELETE FROM sync_inbox WHERE entity_type = ? AND entity_id = ? AND revision < ? "
                                   "AND error NOT IN ('local_changes_pending', 'unsupported_entity_type')"),
                    {change.entityType, change.entityId, change.revision});
            }
            // The applied remote version settles the entity's conflict. Except for a reset, a
            // conflict with fewer than 5 attempts counts as pending and has already parked the
            // change, so this meets those past the limit.
            const int resolved =
                mayHoldConflicts
                    ? connection.executeCached(
                          QStringLiteral("UPDATE sync_events SET sync_state = 'RESOLVED_LOCAL', last_error = ? "
                                         "WHERE entity_type = ? AND entity_id = ? AND sync_state = 'CONFLICT'"),
                          {QStringLiteral("reconciled_with_remote_rev_") + QString::number(change.revision),
                           change.entityType, change.entityId})
                    : 0;
            // A device's own change coming back brings no news, so its domains are left out unless
            // it came by bootstrap or settled a conflict. Its version and counters are still
            // recorded.
            const bool isEcho = !localDeviceId_.isEmpty() && change.deviceId.trimmed() == localDeviceId_;
            if (!isEcho || isBootstrapChange || resolved > 0 || type == kSystemReset) addDomains(result.changedDomains, type);
            if (type != kSystemReset) {
                // A bootstrap change is stored under the page's cursor rather than its own
                // revision: one at 40 on a page ending at 200 is kept as 200, and a later write
                // below 200 leaves it alone.
                connection.executeCached(kIngestUpsertVersion, {type, change.entityId,
                                                          isBootstrapChange ? nextCursor : change.revision,
                                                          dumpJson(change.payload)});
            }
            if (type == QLatin1String("product")) ++result.productsApplied;
            if (type == QLatin1String("customer")) ++result.customersApplied;
            if (type == QLatin1String("sale")) ++result.salesApplied;
            if (type == QLatin1String("refund")) ++result.refundsApplied;
            if (appliedChangeHook()) appliedChangeHook()(change);
        }

        // Parked changes do not hold the cursor back, because the inbox keeps them and the server
        // need not send them again.
        const std::int64_t cursor = isBootstrap ? nextCursor : std::max(saved, nextCursor);
        connection.executeCached(
            QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value, updated_at) VALUES (?, ?, ?)"),
            {kCursorKey, QString::number(cursor), QDateTime::currentMSecsSinceEpoch()});
        return result;
    });
}

// Numeric text such as " 12.5 " is accepted after trimming. Text that is not a number, booleans,
// arrays and objects give the fallback; a decimal comma is not understood.
double SyncV4PullIngestionService::numDouble(const Json* value, double fallback) {
    if (!value || value->is_null()) return fallback;
    if (value->is_number()) return value->get<double>();
    if (value->is_string()) {
        bool isNumber = false;
        const double parsed = fromStd(value->get<std::string>()).trimmed().toDouble(&isNumber);
        return isNumber ? parsed : fallback;
    }
    return fallback;
}

std::int64_t SyncV4PullIngestionService::numInt(const Json* value, std::int64_t fallback) {
    if (!value || value->is_null()) return fallback;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number()) return roundHalfAway(value->get<double>());
    if (value->is_string()) {
        const QString text = fromStd(value->get<std::string>()).trimmed();
        bool isInteger = false;
        const qlonglong whole = text.toLongLong(&isInteger);
        // Whole numbers in text are tried before the double route, which would lose digits beyond
        // 2^53.
        if (isInteger) return whole;
        bool isNumber = false;
        const double parsed = text.toDouble(&isNumber);
        // Text such as "2.5" rounds to 3. Infinity and NaN go to the fallback, as llround has no
        // defined result for them.
        if (isNumber && std::isfinite(parsed)) return roundHalfAway(parsed);
    }
    return fallback;
}

std::int64_t SyncV4PullIngestionService::centsOf(const Json& payload, const char* liraKey) {
    const std::string centsKey = std::string(liraKey) + "_cents";
    if (const Json* cents = memberOf(payload, centsKey.c_str())) return numInt(cents);
    return roundHalfAway(numDouble(memberOf(payload, liraKey)) * 100.0);
}

// JSON numbers are taken as milliseconds unchanged, with fractions cut off. Text may be
// milliseconds, a yyyyMMdd date or a timestamp, tried in that order; the rest gives none.
std::optional<std::int64_t> SyncV4PullIngestionService::parseEpochMs(const Json* value) {
    if (!value || value->is_null()) return std::nullopt;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number()) return static_cast<std::int64_t>(std::trunc(value->get<double>()));
    if (!value->is_string()) return std::nullopt;
    const QString text = fromStd(value->get<std::string>()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    bool isInteger = false;
    const qlonglong whole = text.toLongLong(&isInteger);
    // Eight digits reach 99,999,999 at most, so a compact date cannot be mistaken for milliseconds
    // here.
    if (isInteger && whole > 1'000'000'000) return whole;
    if (text.size() == 8 && isInteger) {
        // "20240315" becomes the start of 15 March 2024 in local time, while "20241399" is no date
        // and gives none.
        const QDate date = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
        if (date.isValid()) return date.startOfDay().toMSecsSinceEpoch();
        return std::nullopt;
    }
    // Other whole numbers, such as "12345", are too ambiguous to read as a time and are kept away
    // from the timestamp parser.
    if (isInteger) return std::nullopt;
    const std::optional<Timestamp> moment = Timestamp::parse(text);
    if (!moment) return std::nullopt;
    return moment->epochMilliseconds();
}

}  // namespace korvala::core_next
