/*
 * Opens a database file and gives sales tests helpers that insert rows with plain SQL, read them
 * back as entities and turn them into cart lines. SetUp must run before any helper, since db()
 * dereferences the database it opens. Rows flow one way: a test adds products or customers first,
 * then product(), customer() and line() read what the tables hold. For checks that an operation
 * changed nothing, dumpAll() is taken before and after and the two lists are compared.
 */
#pragma once

#include <QStringList>
#include <memory>

#include "../core_database_test_support.h"
#include "core_next/domain/auth/actor_context.h"
#include "core_next/domain/models/core_checkout_cart.h"
#include "platform/timestamp.h"
#include "platform/uuid.h"

namespace korvala::testing {

// Valid version-4 texts in a predictable order.
class SequenceUuidSource final : public UuidSource {
public:
    // The counter rises before it is used, so the first text ends in 000000000001. Padding to
    // twelve digits fills the last UUID group exactly.
    QString next() override {
        return QStringLiteral("00000000-0000-4000-8000-%1").arg(++counter_, 12, 10, QLatin1Char('0'));
    }

private:
    int counter_ = 0;
};

// The defaults describe a tracked, undeleted piece product with 10 in stock, so a test sets just
// the fields it is about.
struct ProductRow {
    QString id;
    QString name;
    std::int64_t priceCents = 0;
    int vatRate = 20;
    double stock = 10.0;
    QString saleType = QStringLiteral("piece");
    QString unit = QStringLiteral("piece");
    int trackStock = 1;
    int isDeleted = 0;
};

// A real core file with a few products and customers, a pinned clock and predictable ids.
class CoreSalesTest : public CoreDatabaseTest {
protected:
    void SetUp() override {
        CoreDatabaseTest::SetUp();
        database_ = CoreAppDatabase::open(file(QStringLiteral("core.db")));
        clock_.set(Timestamp::fromLocal(2026, 3, 14, 10, 30, 0));
    }

    SqliteConnection& db() { return *database_->targetDb(); }

    // The id is bound twice and doubles as the barcode, so products with distinct ids cannot clash
    // on barcode.
    void addProduct(const ProductRow& row) {
        db().execute(QStringLiteral("INSERT INTO products (id, barcode, name, price_cents, vat_rate, unit, sale_type, "
                                    "stock_quantity, track_stock, is_deleted, updated_at) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                     {row.id, row.id, row.name, row.priceCents, static_cast<std::int64_t>(row.vatRate), row.unit,
                      row.saleType, row.stock, static_cast<std::int64_t>(row.trackStock),
                      static_cast<std::int64_t>(row.isDeleted)});
    }

    void addCustomer(const QString& id, const QString& name, std::int64_t balance = 0, std::int64_t limit = 0,
                     int isDeleted = 0) {
        db().execute(QStringLiteral("INSERT INTO customers (id, name, balance_cents, credit_limit_cents, is_deleted, "
                                    "updated_at) VALUES (?, ?, ?, ?, ?, 0)"),
                     {id, name, balance, limit, static_cast<std::int64_t>(isDeleted)});
    }

    // The query result is dereferenced unchecked, so the product has to be inserted first.
    core_next::ProductEntity product(const QString& id) {
        return core_next::ProductEntity::fromMap(
            *db().queryOne(QStringLiteral("SELECT * FROM products WHERE id = ?"), {id}));
    }
    core_next::CustomerEntity customer(const QString& id) {
        return core_next::CustomerEntity::fromMap(
            *db().queryOne(QStringLiteral("SELECT * FROM customers WHERE id = ?"), {id}));
    }

    // Price and weighed flag come from the stored row, so a line matches the product as it is at
    // the time of the call.
    CoreCartItem line(const QString& productId, std::int64_t quantity) {
        const auto entity = product(productId);
        return {entity, quantity, entity.price, MoneyCents::zero, entity.isWeighed()};
    }

    // SQL cannot bind a table name, hence the concatenation; pass plain table names.
    std::int64_t count(const QString& table) { return *db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM ") + table); }

    // Every row of every table as text: two equal dumps mean an unchanged database.
    QStringList dumpAll() {
        QStringList dump;
        for (const QString& table : schemaNames(db(), QStringLiteral("table"))) {
            // Sorting by the first column keeps the text independent of storage order. A table t
            // with columns a and b gives "t:a=1,b=NULL".
            for (const SqliteRow& row : db().query(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY 1"))) {
                QStringList cells;
                for (int i = 0; i < row.size(); ++i) cells << row.name(i) + QLatin1Char('=') + row.textOr(row.name(i), QStringLiteral("NULL"));
                dump << table + QLatin1Char(':') + cells.join(QLatin1Char(','));
            }
        }
        return dump;
    }

    std::shared_ptr<CoreAppDatabase> database_;
    ManualClock clock_;
    std::shared_ptr<SequenceUuidSource> uuids_ = std::make_shared<SequenceUuidSource>();
};

inline ActorContext actorWith(AppRole role) { return {QStringLiteral("user-1"), role, QStringLiteral("Ayşe Kasa")}; }

}  // namespace korvala::testing
