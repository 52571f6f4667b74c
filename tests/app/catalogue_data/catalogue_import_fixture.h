/*
 * Gives the import tests one vocabulary for both databases: rows become a workbook on disk, the
 * provider's service imports it, and readers fetch the products and outbox entries that came of
 * it. isCore() picks the engine for a test and store() hands back the matching connection, so the
 * helpers branch only where tables or columns differ. The folder root is redirected while a test
 * runs, so pictures land with the test's own files. The usual order is seed(), importRows(), then
 * stored(), outboxCount() or lastPayload().
 */
#pragma once
// A shop on a real legacy v66 or core v9 file, with the catalogue import its provider builds,
// and catalogue files written the way shops send them.
#include <QDir>
#include <QFile>
#include <QTest>
#include <optional>
#include <vector>

#include "app/catalogue_data/catalogue_fixtures.h"
#include "domain/services/catalog_file_reader.h"
#include "domain/services/dataset_import_service.h"
#include "infrastructure/database/database_write_gate.h"
#include "platform/json.h"
#include "platform/known_folders.h"
#include "platform/sqlite.h"
#include "providers/catalogue_providers.h"
#include "support/list_container_fixture.h"
#include "support/run_task.h"

namespace korvala::testing {

// One product as a test puts it into the store before the import.
struct SeedProduct {
    QString id;
    // In lira; seed() stores it as rounded hundredths, so 9.0 becomes 900.
    double price = 10.0;
    double stock = 0;
    bool isActive = true;
    // Independent of isActive, so a product can be seeded as active and deleted at once.
    bool isDeleted = false;
    std::optional<QString> imageUrl = std::nullopt;
    // Written on the legacy database only, where an empty one is stored as NULL; the core insert
    // leaves it out.
    QString sku = {};
};

// One product as the store holds it after the import.
struct StoredProduct {
    QString name;
    std::int64_t priceCents = 0;
    double stock = 0;
    bool isActive = true;
    bool isDeleted = false;
    std::optional<QString> imageUrl;
};

class CatalogueImportTest : public ListContainerTest {
protected:
    void SetUp() override {
        ListContainerTest::SetUp();
        // Set after the base's set-up and cleared before its tear-down, so imagesFolder() points
        // into path() for the whole test body.
        KnownFolders::overrideRootForTesting(path());
    }
    void TearDown() override {
        // A stopped write ends by itself at its next chunk; nothing may outlive the test.
        EXPECT_TRUE(QTest::qWaitFor([] { return CatalogFileReader::runningWorkers() == 0; }, 60'000));
        // Looked at only once the workers are gone, since an import still writing may rightly hold
        // the gate. The hold belongs to the process, so one left behind would reach into the next
        // test.
        EXPECT_FALSE(CatalogImportWriteHold::isHeld());
        KnownFolders::overrideRootForTesting({});
        ListContainerTest::TearDown();
    }

    // Queries on products and outbox must go through this and not through db(), because on the
    // core they live in another database.
    SqliteConnection& store() { return isCore() ? *core_->targetDb() : db(); }
    std::shared_ptr<DatasetImportService> service() { return container().read(datasetImportServiceProvider); }
    static QString imagesFolder() { return QDir(KnownFolders::applicationSupport()).filePath(QStringLiteral("product_images")); }

    static QStringList header() {
        return {"Barkod", "Ürün Adı", "Kategori", "Marka", "Fiyat", "KDV", "Görsel URL", "Stok"};
    }
    // barcode, name, price, stock, and optionally category and picture link.
    static QStringList row(const QString& barcode, const QString& name, const QString& price, const QString& stock,
                           const QString& category = QStringLiteral("Gıda"), const QString& link = {}) {
        // The cells must follow header()'s order, or values end up under the wrong heading. Brand
        // and tax are fixed, as no test varies them.
        return {barcode, name, category, QStringLiteral("Marka"), price, QStringLiteral("20"), link, stock};
    }
    QByteArray workbook(const std::vector<QStringList>& rows) {
        std::vector<QStringList> sheet{header()};
        sheet.insert(sheet.end(), rows.begin(), rows.end());
        return workbookOfRows(file(QStringLiteral("exports")), sheet);
    }
    // With the default name a second import in the same test writes to the same path as the first.
    QString workbookFile(const std::vector<QStringList>& rows, const QString& name = QStringLiteral("katalog.xlsx")) {
        const QString target = file(name);
        EXPECT_TRUE(writeFile(target, workbook(rows)));
        return target;
    }
    // Codes count up from `first` but names from 0: numberedRows(3) gives 8690001 to 8690003, and
    // 8690002 is called "Ürün 1".
    static std::vector<QStringList> numberedRows(int count, int first = 8690001) {
        std::vector<QStringList> rows;
        for (int index = 0; index < count; ++index) {
            rows.push_back(row(QString::number(first + index), QStringLiteral("Ürün %1").arg(index), QStringLiteral("5,25"),
                               QStringLiteral("3")));
        }
        return rows;
    }

    // Waits for the import to end, 60 seconds at most, so a caller can query the store on its next
    // line.
    DatasetImportExecutor::Result importRows(const std::vector<QStringList>& rows, const ImportStrategy& strategy = {},
                                             bool isCloudCatalog = false) {
        return runTask(service()->importFromFile(workbookFile(rows), {}, strategy, isCloudCatalog), 60000);
    }

    // Writes straight into the table and leaves the outbox alone, so entries found after an import
    // come from the import. The "Eski" name shows later whether a product kept its old name.
    void seed(const SeedProduct& product) {
        if (isCore()) {
            store().execute(QStringLiteral("INSERT INTO products (id, barcode, name, price_cents, stock_quantity, is_active, "
                                           "is_deleted, image_url, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                            {product.id, product.id, QStringLiteral("Eski ") + product.id,
                             static_cast<std::int64_t>(std::llround(product.price * 100)), product.stock,
                             static_cast<std::int64_t>(product.isActive), static_cast<std::int64_t>(product.isDeleted),
                             optionalValue(product.imageUrl)});
            return;
        }
        // The price goes into two columns, as lira and as hundredths, and the two must agree.
        // Rounding keeps them so: 19.99 * 100 is slightly under 1999 as a double, and cutting it
        // off would store 1998.
        store().execute(QStringLiteral("INSERT INTO products (id, name, price, price_minor, quantity, is_active, is_deleted, "
                                       "image_url, sku, brand, description, created_at, updated_at, deleted_at) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'Eski', 'Eski', '2025-01-01T10:00:00.000', "
                                       "'2025-01-01T10:00:00.000', ?)"),
                        {product.id, QStringLiteral("Eski ") + product.id, product.price,
                         static_cast<std::int64_t>(std::llround(product.price * 100)), product.stock,
                         static_cast<std::int64_t>(product.isActive), static_cast<std::int64_t>(product.isDeleted),
                         optionalValue(product.imageUrl), product.sku.isEmpty() ? SqliteValue() : SqliteValue(product.sku),
                         product.isDeleted ? SqliteValue(QStringLiteral("2025-02-01T10:00:00.000")) : SqliteValue()});
    }

    std::optional<StoredProduct> stored(const QString& id) {
        const QString sql = isCore() ? QStringLiteral("SELECT name, price_cents AS cents, stock_quantity AS stock, is_active, "
                                                      "is_deleted, image_url FROM products WHERE id = ?")
                                     : QStringLiteral("SELECT name, price_minor AS cents, quantity AS stock, is_active, "
                                                      "is_deleted, image_url FROM products WHERE id = ?");
        const std::optional<SqliteRow> found = store().queryOne(sql, {id});
        if (!found) return std::nullopt;
        // The -1 fallbacks differ from every value the tests expect, so an absent value fails a
        // comparison instead of passing for zero.
        return StoredProduct{found->textOr(QStringLiteral("name")), found->int64Or(QStringLiteral("cents"), -1),
                             found->realOr(QStringLiteral("stock"), -1), found->int64Or(QStringLiteral("is_active"), -1) == 1,
                             found->int64Or(QStringLiteral("is_deleted"), -1) == 1, found->text(QStringLiteral("image_url"))};
    }
    // Counts inactive and deleted products too.
    std::int64_t productCount() { return store().queryInt64(QStringLiteral("SELECT COUNT(*) FROM products")).value_or(-1); }

    QString outboxTable() const { return isCore() ? QStringLiteral("sync_events") : QStringLiteral("sync_outbox_v4"); }
    QString payloadColumn() const { return isCore() ? QStringLiteral("payload_json") : QStringLiteral("payload"); }
    std::int64_t outboxCount(const QString& id) {
        // Without an outbox table nothing was sent, so that counts as 0 and not as an error.
        if (!store().tableExists(outboxTable())) return 0;
        return store()
            .queryInt64(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE entity_id = ?").arg(outboxTable()), {id})
            .value_or(-1);
    }
    std::int64_t outboxTotal() {
        if (!store().tableExists(outboxTable())) return 0;
        return store().queryInt64(QStringLiteral("SELECT COUNT(*) FROM %1").arg(outboxTable())).value_or(-1);
    }
    Json lastPayload(const QString& id) {
        // The highest rowid is the newest entry. Unlike the counts, this needs the table to exist;
        // a product without an entry gives a null Json.
        const std::optional<QString> text = store().queryText(
            QStringLiteral("SELECT %1 FROM %2 WHERE entity_id = ? ORDER BY rowid DESC LIMIT 1").arg(payloadColumn(), outboxTable()),
            {id});
        return text ? Json::parse(text->toStdString()) : Json();
    }

    // The "import" records of the telemetry file, oldest first.
    std::vector<Json> importRecords() {
        std::vector<Json> records;
        QFile log(path() + QStringLiteral("/telemetry.jsonl"));
        if (!log.open(QIODevice::ReadOnly)) return records;
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (line.trimmed().isEmpty()) continue;
            // Parsing without exceptions turns a broken line into a value that is no object, so
            // the next check passes over it.
            Json record = Json::parse(line.toStdString(), nullptr, false);
            if (record.is_object() && record.value("event", "") == "import") records.push_back(record);
        }
        return records;
    }

private:
    static SqliteValue optionalValue(const std::optional<QString>& text) { return text ? SqliteValue(*text) : SqliteValue(); }
};

}  // namespace korvala::testing
