/*
 * Fills a temporary database with one producer's ledger and opens it over two connections, so
 * repository calls and bare SQL can be timed on the same rows. The HazelnutShop constructor takes
 * the legacy or the core branch, runs the matching seed function and only then opens the bare
 * handle. Both seeds derive amounts and times from the row index alone, so the two schemas hold
 * matching ledgers. Seeding commits before synchronous is switched off, as SQLite refuses that
 * change inside a transaction.
 */
#pragma once
// A producer's ledger of advances, sales and collections on a legacy or a core file, with the
// hazelnut repository over it and a bare sqlite3 handle on the same file (synchronous=OFF on
// both sides, so the figures leave the fsync wait out).
#include <sqlite3.h>

#include <QTemporaryDir>
#include <initializer_list>
#include <memory>

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/repositories/core_next_hazelnut_repository.h"
#include "domain/events/event_publisher.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/repositories/sqlite_hazelnut_repository.h"

namespace korvala::bench {

// The seeds pass the row index as the minute: 90 gives 09:30 local time. The factor is widened to
// 64 bits first, since an int product would overflow past minute 35,791.
inline QString timeOf(int minute) {
    return Timestamp::fromLocal(2025, 6, 1, 8).plusMilliseconds(std::int64_t{minute} * 60'000).toLocalIso();
}
// The same instant as timeOf for the same minute, as a number: seedCore stores ledger times as
// epoch milliseconds, seedLegacy as ISO text.
inline std::int64_t msOf(int minute) {
    return Timestamp::fromLocal(2025, 6, 1, 8).plusMilliseconds(std::int64_t{minute} * 60'000).epochMilliseconds();
}

// The two literals join into one JSON object. The legacy file keeps it in the metadata column, the
// core file behind "META:" in the description.
inline const char* kAdvanceTerms =
    R"({"source":"hazelnut_advance","advance_type":"free_tl","fixed_price_per_kg":0.0,"discount_per_kg":0.0,)"
    R"("commitment_kg":0.0,"season":"2025","payment_method":"bank","notes":""})";

// The ledger rows all belong to the id 'producer', so `producers` has to contain it; other ids
// become customers without ledger rows. Rows 0 and 1 are advances, then sales and collections
// alternate: of six rows, 2 and 4 are sales, 3 and 5 collections.
inline void seedLegacy(SqliteConnection& db, std::initializer_list<const char*> producers, int ledgerRows) {
    SqliteTransaction seeding(db);
    for (const char* id : producers) {
        db.execute(QStringLiteral("INSERT INTO customers (id, name, created_at, updated_at) VALUES (?, ?, ?, ?)"),
                   {QString::fromLatin1(id), QStringLiteral("Hüseyin Çelik"), timeOf(0), timeOf(0)});
    }
    db.execute(QStringLiteral("INSERT INTO warehouses (id, name, current_stock_kg, average_rendiment, created_at, updated_at) "
                              "VALUES ('w1', 'Silo 1', 1000, 50, ?, ?)"),
               {timeOf(0), timeOf(0)});
    SqliteStatement row = db.prepare(QStringLiteral(
        "INSERT INTO financial_transactions (id, customer_id, type, amount, amount_minor, paid_amount, paid_amount_minor, "
        "debt_amount, debt_amount_minor, description, metadata, payment_method, created_at, logical_clock, device_id, is_synced) "
        "VALUES (?, 'producer', ?, ?, ?, ?, ?, ?, ?, ?, ?, 'bank', ?, ?, 'local-device', 0)"));
    for (int i = 0; i < ledgerRows; ++i) {
        const bool advance = i < 2;
        const bool sale = !advance && i % 2 == 0;
        const double amount = advance ? 10'000'000.0 : 100.0;
        const std::int64_t cents = static_cast<std::int64_t>(amount * 100);
        row.bind(1, QStringLiteral("ft%1").arg(i));
        row.bind(2, advance ? QStringLiteral("manual_debt") : sale ? QStringLiteral("sale") : QStringLiteral("collection"));
        row.bind(3, amount).bind(4, cents);
        // An advance or a sale is all debt and a collection all paid, so paid plus debt equals the
        // amount on every row.
        row.bind(5, advance || sale ? 0.0 : amount).bind(6, advance || sale ? std::int64_t{0} : cents);
        row.bind(7, advance || sale ? amount : 0.0).bind(8, advance || sale ? cents : std::int64_t{0});
        row.bind(9, advance ? QStringLiteral("Hasat Avansı (Serbest TL)") : QStringLiteral("Satış"));
        row.bind(10, advance ? QString::fromLatin1(kAdvanceTerms) : QStringLiteral(R"({"notes":"kasa"})"));
        row.bind(11, timeOf(i)).bind(12, std::int64_t{i + 1});
        row.step();
        row.reset();
    }
    seeding.commit();
}

inline void seedCore(SqliteConnection& db, std::initializer_list<const char*> producers, int ledgerRows) {
    SqliteTransaction seeding(db);
    for (const char* id : producers) {
        db.execute(QStringLiteral("INSERT INTO customers (id, name, updated_at) VALUES (?, 'Hüseyin Çelik', 0)"),
                   {QString::fromLatin1(id)});
    }
    db.execute(QStringLiteral("INSERT INTO warehouses (id, name, current_stock_kg, average_rendiment, created_at, updated_at) "
                              "VALUES ('w1', 'Silo 1', 1000, 50, ?, ?)"),
               {timeOf(0), timeOf(0)});
    SqliteStatement row = db.prepare(QStringLiteral(
        "INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, balance_after_cents, description, created_at) "
        "VALUES (?, 'producer', ?, ?, 0, ?, ?)"));
    std::int64_t balance = 0;
    for (int i = 0; i < ledgerRows; ++i) {
        const bool advance = i < 2;
        const bool debit = advance || i % 2 == 0;
        const std::int64_t cents = advance ? 1'000'000'000 : 10'000;
        // Debits lower the balance, collections raise it. Four rows are two advances, a sale and a
        // collection: -2'000'000'000 - 10'000 + 10'000 = -2'000'000'000 cents.
        balance += debit ? -cents : cents;
        row.bind(1, QStringLiteral("le%1").arg(i)).bind(2, debit ? QStringLiteral("DEBIT") : QStringLiteral("COLLECTION"));
        row.bind(3, cents);
        row.bind(4, advance ? QStringLiteral("Hasat Avansı (Serbest TL) | META:") + QString::fromLatin1(kAdvanceTerms)
                            : QStringLiteral("Satış [pm:cash]"));
        row.bind(5, msOf(i));
        row.step();
        row.reset();
    }
    // Only the customer gets the running total; the ledger rows keep balance_after_cents at 0.
    // Without 'producer' among `producers` this update matches no row.
    db.execute(QStringLiteral("UPDATE customers SET balance_cents = ? WHERE id = 'producer'"), {balance});
    seeding.commit();
}

// A core file sets `core` and leaves `manager` and `gateway` null; a legacy file does the reverse.
// Members are destroyed in reverse order, so the repository goes before what it was built from,
// and `dir` is removed last.
struct HazelnutShop {
    QTemporaryDir dir;
    EventPublisher events;
    std::unique_ptr<DatabaseManager> manager;
    std::unique_ptr<DbGatewayImpl> gateway;
    std::shared_ptr<CoreAppDatabase> core;
    std::unique_ptr<SqliteHazelnutRepository> repository;
    sqlite3* raw = nullptr;
    bool isCore = false;

    HazelnutShop(bool core_, std::initializer_list<const char*> producers, int ledgerRows) : isCore(core_) {
        QString path;
        if (isCore) {
            path = dir.filePath(QStringLiteral("core.db"));
            core = CoreAppDatabase::open(path);
            seedCore(*core->targetDb(), producers, ledgerRows);
            core->targetDb()->execute(QStringLiteral("PRAGMA synchronous=OFF"));
            repository = std::make_unique<CoreNextHazelnutRepository>(core->targetDb());
        } else {
            DatabaseManagerOptions options;
            const QString root = dir.path();
            options.applicationSupportFolder = [root] { return root; };
            options.inMemory = false;
            manager = std::make_unique<DatabaseManager>(std::move(options));
            seedLegacy(manager->getDatabase(), producers, ledgerRows);
            manager->getDatabase().execute(QStringLiteral("PRAGMA synchronous=OFF"));
            path = manager->getLegacyDatabasePath();
            gateway = std::make_unique<DbGatewayImpl>(*manager, events);
            repository = std::make_unique<SqliteHazelnutRepository>(*gateway);
        }
        sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        // synchronous belongs to a connection, not to the file, so the bare handle needs its own
        // setting. The timeout lets it wait up to five seconds for a lock held by the repository's
        // connection instead of failing at once.
        sqlite3_exec(raw, "PRAGMA synchronous=OFF; PRAGMA busy_timeout=5000;", nullptr, nullptr, nullptr);
    }
    // Statements prepared on `raw` must be finalized before this, or sqlite3_close refuses and the
    // handle stays open.
    ~HazelnutShop() { sqlite3_close(raw); }
    HazelnutShop(const HazelnutShop&) = delete;
    HazelnutShop& operator=(const HazelnutShop&) = delete;
};

}  // namespace korvala::bench
