/*
 * Checks that invoices are stored, replaced by id, moved through their statuses and announced for
 * syncing. The same store is run against two kinds of database: without a sync_events table
 * changes land in the fixture's outbox, and with one they become rows there instead. The last test
 * needs no database and covers the map form of a record, including its defaults for unknown
 * values.
 */
#include <gtest/gtest.h>

#include "infrastructure/repositories/sqlite_invoice_repository.h"
#include "repository_fixture.h"

namespace korvala {
namespace {

class SqliteInvoiceRepositoryTest : public testing::RepositoryTest {
protected:
    // Builds an invoice that still waits for its signature, so later status updates have something
    // to change. The time is a parameter because two invoices of one sale are told apart by it.
    GibInvoiceRecord record(const QString& id, const QString& saleId, Timestamp at) {
        GibInvoiceRecord record;
        record.id = id;
        record.saleId = saleId;
        record.recipient = Json{{"identifier", "11111111111"}, {"titleOrName", "Ayşe"}};
        record.items = {Json{{"name", "Fındık"}, {"quantity", 1}}};
        record.totalAmount = 120;
        record.status = GibInvoiceStatus::pendingSms;
        record.createdAt = at;
        return record;
    }
};

TEST_F(SqliteInvoiceRepositoryTest, SavesReplacesUpdatesAndAnnouncesToTheLegacyOutbox) {
    SqliteInvoiceRepository store(gateway());
    EXPECT_FALSE(store.findById("none"));  // first call creates the table
    // The lookup above found nothing but had to prepare the schema, so the three indexes must
    // exist before the first save.
    EXPECT_EQ(db().queryInt64(QStringLiteral(
                  "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_gib_invoices_%'")),
              3);

    const Timestamp monday = Timestamp::fromLocal(2025, 3, 3, 10);
    const Timestamp tuesday = Timestamp::fromLocal(2025, 3, 4, 10);
    GibInvoiceRecord first = record("inv-1", "sale-1", monday);
    store.saveInvoice(first);
    first.totalAmount = 150;
    // The second save has the same id, so it replaces the row (150 instead of 120) and folds into
    // the entry still waiting in the outbox, which stays at one.
    store.saveInvoice(first);
    EXPECT_EQ(store.findById("inv-1")->totalAmount, 150);
    EXPECT_EQ(outbox("gib_invoice", "inv-1").size(), 1u);

    store.saveInvoice(record("inv-2", "sale-1", tuesday));
    store.updateStatus("inv-1", {GibInvoiceStatus::cancelled, std::nullopt, std::nullopt, std::nullopt});
    // Both invoices belong to sale-1. inv-2 is the later one and inv-1 is cancelled, so inv-2
    // answers for the sale.
    EXPECT_EQ(store.findBySaleId("sale-1")->id, "inv-2");
    const Timestamp signedAt = Timestamp::fromLocal(2025, 3, 4, 11, 30);
    store.updateStatus("inv-2", {GibInvoiceStatus::signed_, QStringLiteral("GIB2025000001"), QStringLiteral("<html/>"),
                                 signedAt});
    const auto signedRecord = store.findById("inv-2");
    EXPECT_EQ(signedRecord->status, GibInvoiceStatus::signed_);
    EXPECT_EQ(signedRecord->invoiceNumber, "GIB2025000001");
    EXPECT_EQ(signedRecord->signedAt, signedAt);
    // Signing inv-2 must not spill its number onto the other invoice of the same sale.
    EXPECT_EQ(store.findById("inv-1")->invoiceNumber, std::nullopt);
    EXPECT_EQ(outbox("gib_invoice", "inv-2").back().payload.at("status"), "signed");

    const auto before = outboxCount();
    // An unknown id is ignored without an exception, and no change is announced for a row that
    // does not exist.
    store.updateStatus("ghost", {GibInvoiceStatus::failed, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(outboxCount(), before);
    // The cancelled invoice still counts: cancelling changes the status and does not remove the
    // record.
    EXPECT_EQ(store.getAllInvoices(500).size(), 2u);
}

TEST_F(SqliteInvoiceRepositoryTest, OnAFileWithTheCoreOutboxEveryChangeIsANewEvent) {
    // Created before the store, so the table is there when the store first decides where to
    // announce a change.
    db().exec(QStringLiteral(
        "CREATE TABLE sync_events (event_id TEXT PRIMARY KEY NOT NULL, entity_type TEXT NOT NULL, entity_id TEXT NOT "
        "NULL, operation TEXT NOT NULL, payload_json TEXT NOT NULL, base_revision INTEGER NOT NULL DEFAULT 0, "
        "client_timestamp INTEGER NOT NULL, sync_state TEXT NOT NULL DEFAULT 'PENDING', attempts INTEGER NOT NULL "
        "DEFAULT 0, last_error TEXT, group_id TEXT, causal_sequence INTEGER NOT NULL DEFAULT 0);"));
    SqliteInvoiceRepository store(gateway());
    store.saveInvoice(record("inv-1", "sale-1", Timestamp::fromLocal(2025, 3, 3)));
    // An identical save still adds a second event, unlike the folding in the other outbox, which
    // stays empty here.
    store.saveInvoice(record("inv-1", "sale-1", Timestamp::fromLocal(2025, 3, 3)));
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sync_events WHERE entity_type = 'gib_invoice'")), 2);
    EXPECT_EQ(outboxCount(), 0);
}

TEST(GibInvoiceRecordTest, MapFormReadsBackAndRequiresIdAndTime) {
    GibInvoiceRecord record;
    record.id = QStringLiteral("inv");
    record.createdAt = Timestamp::fromLocal(2025, 1, 1, 12);
    record.invoiceType = QStringLiteral("MUSTAHSIL");
    EXPECT_EQ(GibInvoiceRecord::fromMap(record.toMap()), record);
    // Unknown codes fall back instead of failing: the type to SATIS and the status to draft.
    // Missing items give an empty list.
    const auto lenient = GibInvoiceRecord::fromMap(
        Json{{"id", "x"}, {"created_at", "2025-01-01T00:00:00.000"}, {"invoice_type", "?"}, {"status", "?"}});
    EXPECT_EQ(lenient.invoiceType, "SATIS");
    EXPECT_EQ(lenient.status, GibInvoiceStatus::draft);
    EXPECT_TRUE(lenient.items.empty());
    // A creation time has no fallback, so a map with an id alone is rejected.
    EXPECT_THROW(GibInvoiceRecord::fromMap(Json{{"id", "x"}}), ArgumentError);
}

}  // namespace
}  // namespace korvala
