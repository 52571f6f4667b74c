#include "core_next/infrastructure/repositories/core_next_recovery_repository.h"

#include "core_next/domain/models/sync_mutation.h"
#include "core_next/infrastructure/database/core_next_tx_context.h"
#include "core_next/infrastructure/repositories/core_next_order_repository.h"
#include "core_next/infrastructure/repositories/core_next_product_repository.h"
#include "core_next/infrastructure/sync/sync_v4_payload_adapter.h"
#include "domain/repositories/product_entity.h"
#include "platform/errors.h"

namespace korvala {

namespace {

using core_repo::toJson;
using core_repo::toLira;

enum class Kind { product, customer, sale, order };

Kind recoveryKindOf(const QString& id) {
    if (id == QLatin1String("product")) return Kind::product;
    if (id == QLatin1String("customer")) return Kind::customer;
    if (id == QLatin1String("sale")) return Kind::sale;
    if (id == QLatin1String("order")) return Kind::order;
    throw ArgumentError(QStringLiteral("Bilinmeyen varlık tipi"));
}

QString tableOf(Kind kind) {
    switch (kind) {
        case Kind::product: return QStringLiteral("products");
        case Kind::customer: return QStringLiteral("customers");
        case Kind::order: return QStringLiteral("orders");
        case Kind::sale: break;
    }
    throw StateError(CoreNextRecoveryRepository::kNoDeletedSalesText);
}

Json rowJson(const SqliteRow& row) {
    Json json = Json::object();
    for (int index = 0; index < row.size(); ++index) json[toStd(row.name(index))] = toJson(row.at(index));
    return json;
}

// The bin's shared column names over the core's kuruş and epoch-millisecond columns.
Json binRow(Kind kind, const SqliteRow& row) {
    Json json = rowJson(row);
    if (const auto ms = core_repo::parseTimestampMs(row.value(QStringLiteral("updated_at")))) {
        json["deleted_at"] = toStd(Timestamp::fromMilliseconds(*ms).toUtcIso());
    }
    const auto lira = [&row](const char* column) -> Json {
        const QString name = QString::fromLatin1(column);
        if (row.isNull(name)) return nullptr;
        return toLira(row.int64Or(name, 0));
    };
    switch (kind) {
        case Kind::product:
            json["price"] = lira("price_cents");
            json["category"] = row.isNull(QStringLiteral("category_name"))
                                   ? Json(nullptr)
                                   : Json(toStd(row.textOr(QStringLiteral("category_name"))));
            break;
        case Kind::customer: json["balance"] = lira("balance_cents"); break;
        case Kind::order: json["total_amount"] = lira("total_amount_cents"); break;
        case Kind::sale: break;
    }
    return json;
}

QString selectDeleted(Kind kind) {
    if (kind == Kind::product) {
        return QStringLiteral("SELECT p.*, c.name AS category_name FROM products p LEFT JOIN categories c "
                              "ON c.id = p.category_id WHERE p.is_deleted = 1");
    }
    return QStringLiteral("SELECT * FROM %1 WHERE is_deleted = 1").arg(tableOf(kind));
}

SqliteRow requireDeletedRow(SqliteConnection& tx, Kind kind, const QString& id) {
    const QString idColumn = kind == Kind::product ? QStringLiteral("p.id") : QStringLiteral("id");
    auto row = tx.queryOne(selectDeleted(kind) + QStringLiteral(" AND ") + idColumn + QStringLiteral(" = ? LIMIT 1"), {id});
    if (!row) throw StateError(QStringLiteral("Silinmiş kayıt bulunamadı."));
    return std::move(*row);
}

CustomerMutationInput customerMutation(const SqliteRow& row, const QString& id, Timestamp time) {
    CustomerMutationInput input;
    input.customerId = id;
    input.name = row.textOr(QStringLiteral("name"), id);
    input.time = time;
    const auto optional = [&row](const char* column) -> std::optional<QString> {
        const QString name = QString::fromLatin1(column);
        return row.isNull(name) ? std::nullopt : std::optional<QString>(row.text(name));
    };
    input.phone = optional("phone");
    input.email = optional("email");
    input.taxNumber = optional("tax_number");
    input.taxOffice = optional("tax_office");
    input.creditLimitCents = row.int64Or(QStringLiteral("credit_limit_cents"), 0);
    return input;
}

std::vector<Json> orderItems(SqliteConnection& tx, const QString& orderId) {
    std::vector<Json> items;
    for (const SqliteRow& item : tx.query(QStringLiteral("SELECT * FROM order_items WHERE order_id = ?"), {orderId})) {
        items.push_back(rowJson(item));
    }
    return items;
}

}  // namespace

std::shared_ptr<CoreNextRecoveryRepository> CoreNextRecoveryRepository::fromCoreAppDatabase(const CoreAppDatabase& database) {
    return std::make_shared<CoreNextRecoveryRepository>(CoreNextRepositoryContext::fromCoreAppDatabase(database));
}

bool CoreNextRecoveryRepository::keepsDeleted(const QString& kind) const { return recoveryKindOf(kind) != Kind::sale; }

std::vector<Json> CoreNextRecoveryRepository::getDeletedItems(const QString& kindId) {
    const Kind kind = recoveryKindOf(kindId);
    if (kind == Kind::sale) return {};
    const QString order = kind == Kind::product ? QStringLiteral(" ORDER BY p.updated_at DESC, p.id")
                                                : QStringLiteral(" ORDER BY updated_at DESC, id");
    std::vector<Json> rows;
    for (const SqliteRow& row : CoreNextTxContext::executor(context_.db()).query(selectDeleted(kind) + order)) {
        rows.push_back(binRow(kind, row));
    }
    return rows;
}

void CoreNextRecoveryRepository::restore(const QString& kindId, const QString& id) {
    const Kind kind = recoveryKindOf(kindId);
    const QString table = tableOf(kind);
    CoreNextTxContext::runInTransaction(context_.db(), [&](SqliteConnection& tx) {
        const Timestamp now = context_.now();
        const SqliteRow row = requireDeletedRow(tx, kind, id);
        const QString active = kind == Kind::order ? QString() : QStringLiteral(", is_active = 1");
        tx.execute(QStringLiteral("UPDATE %1 SET is_deleted = 0%2, updated_at = ? WHERE id = ?").arg(table, active),
                   {now.epochMilliseconds(), id});
        switch (kind) {
            case Kind::product: {
                ProductEntity product = CoreNextProductRepository::rowToEntity(row);
                CoreNextProductRepository::upsertMutation(product, id, now, false, *context_.uuids).insertInto(tx);
                break;
            }
            case Kind::customer:
                SyncV4PayloadAdapter::buildCustomerMutation(customerMutation(row, id, now), *context_.uuids).insertInto(tx);
                break;
            case Kind::order: {
                OrderMutationInput input = CoreNextOrderRepository::mutationFromRow(row, id, now, *context_.clock);
                input.baseRevision = CoreNextOrderRepository::getEntityRevision(tx, id);
                input.status = row.textOr(QStringLiteral("status"), QStringLiteral("pending"));
                if (!row.isNull(QStringLiteral("notes"))) input.notes = row.text(QStringLiteral("notes"));
                if (!row.isNull(QStringLiteral("created_by"))) input.createdBy = row.text(QStringLiteral("created_by"));
                input.items = orderItems(tx, id);
                SyncV4PayloadAdapter::buildOrderMutation(input, *context_.uuids).insertInto(tx);
                break;
            }
            case Kind::sale: break;
        }
    });
}

void CoreNextRecoveryRepository::purge(const QString& kindId, const QString& id) {
    const Kind kind = recoveryKindOf(kindId);
    const QString table = tableOf(kind);
    try {
        CoreNextTxContext::runInTransaction(context_.db(), [&](SqliteConnection& tx) {
            const Timestamp now = context_.now();
            const SqliteRow row = requireDeletedRow(tx, kind, id);
            std::optional<OrderMutationInput> order;
            if (kind == Kind::order) {
                order = CoreNextOrderRepository::mutationFromRow(row, id, now, *context_.clock);
                order->baseRevision = CoreNextOrderRepository::getEntityRevision(tx, id);
                order->status = row.textOr(QStringLiteral("status"), QStringLiteral("cancelled"));
                tx.execute(QStringLiteral("DELETE FROM order_items WHERE order_id = ?"), {id});
            }
            tx.execute(QStringLiteral("DELETE FROM %1 WHERE id = ? AND is_deleted = 1").arg(table), {id});
            switch (kind) {
                case Kind::product: {
                    ProductMutationInput input;
                    input.productId = id;
                    input.name = row.textOr(QStringLiteral("name"), id);
                    input.operation = QStringLiteral("DELETE");
                    input.deleted = true;
                    input.priceCents = row.int64Or(QStringLiteral("price_cents"), 0);
                    input.time = now;
                    SyncV4PayloadAdapter::buildProductMutation(input, *context_.uuids).insertInto(tx);
                    break;
                }
                case Kind::customer: {
                    CustomerMutationInput input = customerMutation(row, id, now);
                    input.operation = QStringLiteral("DELETE");
                    input.deleted = true;
                    SyncV4PayloadAdapter::buildCustomerMutation(input, *context_.uuids).insertInto(tx);
                    break;
                }
                case Kind::order:
                    order->operation = QStringLiteral("DELETE");
                    order->deleted = true;
                    SyncV4PayloadAdapter::buildOrderMutation(*order, *context_.uuids).insertInto(tx);
                    break;
                case Kind::sale: break;
            }
        });
    } catch (const SqliteError& error) {
        if (!error.isConstraintError()) throw;
        throw StateError(QStringLiteral("Bu kayıt başka kayıtlarda kullanıldığı için kalıcı olarak silinemez."));
    }
}

}  // namespace korvala
