/*
 * Tests the product repository from barcode lookup and search to stock, pricing and syncing.
 * Writes go through the repository, and the tests then look at what must change with them: the
 * search index, open order lines and totals, and the outbox entry. Barcodes are stored in one
 * normal form without leading zeros, so lookups, duplicates and batch reads are tried with several
 * spellings. One group overlays local rows on a separate read-in dataset, and the last one traces
 * the SQL a write runs. Most cases share one fixture with no dataset mounted.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "infrastructure/repositories/product_dataset_source.h"
#include "domain/repositories/product_entity.h"
#include "infrastructure/repositories/sqlite_product_repository.h"
#include "repository_fixture.h"

namespace korvala {
namespace {

class SqliteProductRepositoryTest : public testing::RepositoryTest {
protected:
    void SetUp() override {
        RepositoryTest::SetUp();
        // The null argument means that no dataset is mounted; the overlay test builds its own
        // repository on the same gateway.
        repository_ = std::make_unique<SqliteProductRepository>(gateway(), nullptr, clock_);
    }

    ProductEntity product(const QString& id, const QString& name, double price = 10, double quantity = 5) {
        ProductEntity product;
        product.id = id;
        product.name = name;
        product.price = price;
        product.quantity = quantity;
        return product;
    }
    // Fixes the discount at 5 so that a repriced total can be worked out by hand: 2 at 10 gives
    // 15. The order and its single line are stored directly, with the given status.
    void addOrder(const QString& id, const QString& status, const QString& productId, double quantity, double price) {
        db().execute(QStringLiteral("INSERT INTO orders (id, order_number, status, total_amount, discount_amount, "
                                    "created_at, updated_at) VALUES (?, ?, ?, ?, 5, 'x', 'x')"),
                     {id, id, status, quantity * price - 5});
        db().execute(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, quantity, unit_price, "
                                    "created_at) VALUES (?, ?, ?, ?, ?, 'x')"),
                     {id + QStringLiteral("-1"), id, productId, quantity, price});
    }
    // The order must exist. A total that cannot be read comes back as -1, which none of the
    // expected totals equals.
    double orderTotal(const QString& id) {
        return db().queryOne(QStringLiteral("SELECT total_amount FROM orders WHERE id = ?"), {id})->realOr(
            QStringLiteral("total_amount"), -1);
    }
    QStringList ids(const std::vector<ProductEntity>& products) {
        QStringList result;
        for (const auto& p : products) result.append(p.id);
        return result;
    }
    // Returns an empty text when the call succeeds, so comparing with a message also proves that
    // it threw. Exceptions other than AppError pass through and fail the test.
    QString messageOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const AppError& error) {
            return error.message();
        }
        return {};
    }

    ManualClock clock_;
    std::unique_ptr<SqliteProductRepository> repository_;
};

TEST_F(SqliteProductRepositoryTest, ManyIdsAtOnceAnswerAsEachIdAlone) {
    for (const char* id : {"869000000001", "869000000002", "869000000003", "123", "off"}) {
        repository_->create(product(QString::fromLatin1(id), QStringLiteral("Ürün ") + QString::fromLatin1(id)));
    }
    // Both forms of one barcode, as a file written before the repository refused the second.
    db().execute(QStringLiteral("INSERT INTO products (id, name, price, quantity, created_at, updated_at) "
                                "VALUES ('0869000000003', 'Eski', 10, 5, 'x', 'x')"));
    // Switched off by SQL, so the row stays in the table while lookups must treat it as absent.
    db().execute(QStringLiteral("UPDATE products SET is_active = 0 WHERE id = 'off'"));
    // Typed forms, padded and unpadded, an id twice, none stored, inactive and blank.
    std::vector<QString> ids{QStringLiteral("869000000001"), QStringLiteral("0869000000001"),
                             QStringLiteral("869000000002"), QStringLiteral(" 0869000000003 "),
                             QStringLiteral("123.0"),        QStringLiteral("869000000001"),
                             QStringLiteral("404"),          QStringLiteral("off"),
                             QStringLiteral("  ")};
    // Uses findById as the reference for the batch form. Answers are matched by position, so an id
    // with no product must still hold its place as an empty entry.
    const auto expectSameAsAlone = [&](const std::vector<QString>& asked) {
        const std::vector<std::optional<ProductEntity>> found = repository_->findByIds(asked);
        // Checked first because the loop indexes the answers by the question's position.
        ASSERT_EQ(found.size(), asked.size());
        for (size_t i = 0; i < asked.size(); ++i) {
            SCOPED_TRACE(asked[i].toStdString());
            const std::optional<ProductEntity> alone = repository_->findById(asked[i]);
            ASSERT_EQ(found[i].has_value(), alone.has_value());
            if (alone) {
                EXPECT_EQ(found[i]->id, alone->id);
            }
        }
    };
    expectSameAsAlone(ids);
    // Of two stored forms the normal one answers, as for the id alone.
    EXPECT_EQ(repository_->findByIds(ids)[3]->id, QStringLiteral("869000000003"));
    // A cart longer than one read takes: answers still land on their own ids.
    std::vector<QString> many;
    // Cycles through the nine spellings until there are 700, so repeats of one id fall in
    // different parts of the list.
    for (int i = 0; i < 700; ++i) many.push_back(ids[static_cast<size_t>(i) % ids.size()]);
    expectSameAsAlone(many);
}

TEST_F(SqliteProductRepositoryTest, ABarcodeLookupOnALockedFileFailsInsteadOfAnsweringNone) {
    repository_->create(product(QStringLiteral("8690000000017"), QStringLiteral("Fındık")));
    // With no waiting time the blocked read fails at once instead of retrying until the lock is
    // gone.
    db().setBusyTimeout(0);
    // A WAL reader keeps its snapshot beside any writer; a file in rollback mode held
    // exclusively by another connection refuses it.
    db().exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
    SqliteConnection other(db().path());
    // The exclusive transaction holds an uncommitted rename, which must not be seen by the lookup
    // either.
    other.exec(QStringLiteral("BEGIN EXCLUSIVE; UPDATE products SET name = 'x'"));
    try {
        const auto found = repository_->getByBarcode(QStringLiteral("8690000000017"));
        ADD_FAILURE() << "answered " << (found ? "a product" : "none");
    } catch (const AppError& error) {
        // The caller has to be able to tell a busy file from an unknown barcode; an empty answer
        // would look like a product that is not there.
        EXPECT_EQ(error.errorCode(), AppErrorCode::lockedBusy);
    }
    // Undoes the rename and releases the lock, so the same lookup now finds the original name, and
    // a barcode that really is absent gives an empty answer.
    other.exec(QStringLiteral("ROLLBACK"));
    other.close();
    EXPECT_EQ(repository_->getByBarcode(QStringLiteral("8690000000017"))->name, QStringLiteral("Fındık"));
    EXPECT_FALSE(repository_->getByBarcode(QStringLiteral("8690000000024")));
}

TEST_F(SqliteProductRepositoryTest, CreateStoresTheCanonicalBarcodeAndRefusesAnEquivalentOne) {
    // The leading zero is dropped on storing. Both spellings find the product afterwards, the
    // outbox uses the short one, and creating the short one again is refused as a duplicate.
    repository_->create(product("0869000000001", "Tuz"));
    EXPECT_TRUE(repository_->findById("869000000001"));
    EXPECT_TRUE(repository_->getByBarcode("0869000000001"));
    EXPECT_EQ(outbox("product", "869000000001").size(), 1u);
    EXPECT_TRUE(messageOf([&] { repository_->create(product("869000000001", "Tuz 2")); })
                    .startsWith("Bu barkod (869000000001) mevcut"));
}

TEST_F(SqliteProductRepositoryTest, ABarcodeOfADeletedProductWithSalesCanBeUsedAgain) {
    repository_->create(product("111", "Eski"));
    db().exec(QStringLiteral(
        "INSERT INTO sales (id, total_amount, created_at, updated_at) VALUES ('s1', 10, 'x', 'x');"
        "INSERT INTO sale_items (id, sale_id, product_id, quantity, unit_price, subtotal, created_at) "
        "VALUES ('si1', 's1', '111', 1, 10, 10, 'x');"));
    // The sale line still refers to this barcode, so the old product is retired and not erased.
    // Creating it again must replace the retired row without losing the line, which is counted at
    // the end.
    EXPECT_EQ(repository_->remove("111"), 1);
    repository_->create(product("111", "Yeni"));
    EXPECT_EQ(repository_->findById("111")->name, "Yeni");
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sale_items WHERE product_id = '111'")), 1);
}

// A create whose outbox entry is refused leaves nothing of its own, whether it is a
// transaction of its own or one step of a caller's that goes on and commits the rest: no
// row, no search entry, and a retired product it was to replace still there.
TEST_F(SqliteProductRepositoryTest, ACreateWhoseOutboxEntryIsRefusedLeavesNothing) {
    struct Case {
        const char* name;
        bool isInCallersTransaction;
        bool replacesRetired;
    };
    for (const Case& entry : {Case{"alone", false, false}, Case{"in a caller's transaction", true, false},
                              Case{"in a caller's transaction, over a retired product", true, true}}) {
        SCOPED_TRACE(entry.name);
        // The triggers of the previous case go first; otherwise they would refuse the creates and
        // the removal that prepare this one.
        db().exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_insert; DROP TRIGGER IF EXISTS refuse_update; "
                                 "DELETE FROM sync_outbox_v4; DELETE FROM products;"));
        if (entry.replacesRetired) {
            repository_->create(product("8690000000028", "Eski Çay"));
            repository_->remove("8690000000028");
        }
        // Captures id, name and active flag in one text, so the row can be compared in a single
        // step later. With no rows group_concat gives NULL, which becomes an empty text.
        const QString retiredBefore = db().queryText(QStringLiteral("SELECT group_concat(id || ':' || name || ':' || is_active) "
                                                                    "FROM products")).value_or(QString());
        // Both tables were just emptied, so this counts entries of the product under test and
        // nothing else.
        const std::int64_t outboxBefore = outboxCount();
        // Both triggers are needed: a fresh entry arrives as an insert, while a change that folds
        // into a waiting entry is an update. They react to one barcode only, so the caller's other
        // product still gets through.
        db().exec(QStringLiteral(
            "CREATE TRIGGER refuse_insert BEFORE INSERT ON sync_outbox_v4 WHEN NEW.entity_id = '8690000000028' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
            "CREATE TRIGGER refuse_update BEFORE UPDATE ON sync_outbox_v4 WHEN NEW.entity_id = '8690000000028' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        const auto createRefused = [&] {
            // The exception is caught here, inside the caller's transaction, so that transaction
            // goes on and commits. A failed create therefore has to undo its own steps and cannot
            // rely on the outer rollback.
            EXPECT_ANY_THROW(repository_->create(product("8690000000028", "Yeni Çay")));
        };
        if (entry.isInCallersTransaction) {
            gateway().transaction([&] {
                repository_->create(product("8690000000035", "Şeker"));
                createRefused();
            });
        } else {
            createRefused();
        }
        // Without a retired product nothing may remain; with one it must still be there under its
        // old name and flag.
        EXPECT_EQ(db().queryText(QStringLiteral("SELECT group_concat(id || ':' || name || ':' || is_active) FROM products "
                                                "WHERE id = '8690000000028'")).value_or(QString()),
                  retiredBefore);
        EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM product_search_fts WHERE name LIKE '%yeni%'")), 0);
        EXPECT_EQ(outbox("product", "8690000000028").size(), static_cast<std::size_t>(outboxBefore));
        // The caller's other product is kept, with its search entry and outbox row.
        EXPECT_EQ(repository_->findById("8690000000035").has_value(), entry.isInCallersTransaction);
        EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM product_search_fts WHERE id = '8690000000035'")),
                  entry.isInCallersTransaction ? 1 : 0);
    }
}

TEST_F(SqliteProductRepositoryTest, UpdateMarksStockChangesAndRepricesOpenOrdersOnlyForANewPrice) {
    repository_->create(product("p1", "Çay", 10, 5));
    addOrder("ready", "ready", "p1", 2, 10);
    addOrder("shipped", "shipped", "p1", 2, 10);
    // Makes the line price differ from the product's 10. If an update with an unchanged price
    // repriced orders, the 9 would turn into 10 and give it away.
    db().execute(QStringLiteral("UPDATE order_items SET unit_price = 9 WHERE order_id = 'ready'"));

    repository_->update(product("p1", "Çay Paketi", 10, 5));  // same price, same stock
    // The mark is for a stock figure that was really changed; renaming a product does not set it.
    EXPECT_FALSE(outbox("product", "p1").back().payload.contains("stock_override"));
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT unit_price FROM order_items WHERE order_id = 'ready'")), "9.0");

    // Price and stock both change. The ready order is recalculated as 2 x 12.5 - 5 = 20, while the
    // shipped one keeps its 15.
    repository_->update(product("p1", "Çay", 12.5, 7));
    EXPECT_EQ(outbox("product", "p1").back().payload.at("stock_override"), true);
    EXPECT_EQ(orderTotal("ready"), 2 * 12.5 - 5);
    EXPECT_EQ(orderTotal("shipped"), 15);

    const auto before = outboxCount();
    EXPECT_EQ(repository_->update(product("ghost", "Yok")), 0);
    EXPECT_EQ(outboxCount(), before);
}

TEST_F(SqliteProductRepositoryTest, BarcodeChangeMovesLinesAndNeverReplacesAnotherProduct) {
    repository_->create(product("old", "Kalem", 10));
    repository_->create(product("taken", "Silgi"));
    addOrder("o1", "created", "old", 1, 10);

    // The second argument is the barcode the product had before. Moving onto one in use is
    // refused, and the message names the product that holds it.
    EXPECT_EQ(messageOf([&] { repository_->update(product("taken", "Kalem"), QStringLiteral("old")); }),
              "Bu barkod kodu (taken) zaten başka bir üründe kullanılıyor: Silgi.");
    EXPECT_EQ(repository_->findById("taken")->name, "Silgi");

    // A barcode change carries the order line along and applies the new price, so the total
    // becomes 11 - 5 = 6. For syncing it is two changes: a deletion of the old id and an upsert of
    // the new one.
    EXPECT_EQ(repository_->update(product("new", "Kalem", 11), QStringLiteral("old")), 1);
    EXPECT_FALSE(repository_->findById("old"));
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT product_id FROM order_items")), "new");
    EXPECT_EQ(orderTotal("o1"), 11 - 5);
    EXPECT_EQ(outbox("product", "old").back().operation, "DELETE");
    EXPECT_EQ(outbox("product", "new").back().operation, "UPSERT");
    // With no product under the previous barcode nothing is updated, and the new one is not
    // inserted as a side effect.
    EXPECT_EQ(repository_->update(product("newer", "Yok"), QStringLiteral("missing")), 0);
    EXPECT_FALSE(repository_->findById("newer"));
}

TEST_F(SqliteProductRepositoryTest, DeleteAndStockMoves) {
    // A blank id and an unknown one both return 0 and queue nothing.
    EXPECT_EQ(repository_->remove("   "), 0);
    EXPECT_EQ(repository_->remove("ghost"), 0);
    EXPECT_EQ(outboxCount(), 0);
    repository_->create(product("t", "Sayılan", 1, 1));
    ProductEntity untracked = product("u", "Sayılmayan", 1, 1);
    untracked.trackStock = false;
    repository_->create(untracked);
    // Stock may go below zero: 1 - 3 = -2, so a sale is not blocked by a wrong count. The product
    // without stock tracking keeps its 1.
    repository_->decreaseStock("t", 3);
    repository_->decreaseStock("u", 3);
    EXPECT_EQ(repository_->findById("t")->quantity, -2);
    EXPECT_EQ(repository_->findById("u")->quantity, 1);
    repository_->increaseStock("t", 0.5);
    EXPECT_EQ(repository_->findById("t")->quantity, -1.5);
}

TEST_F(SqliteProductRepositoryTest, SearchWithAndWithoutTheIndex) {
    repository_->create(product("8690000000011", "ÇAY SÜZGECİ"));
    repository_->create(product("123", "Kalem"));
    repository_->create(product("9", "Yüzde %50 \"Özel\" Set"));
    // Takes the repository as a parameter so that both passes run identical searches.
    const auto search = [&](SqliteProductRepository& repo, const QString& text) {
        ProductListFilter filter;
        filter.search = text;
        return ids(repo.findFiltered(filter));
    };
    // The first pass has the search table; the drop at its end leaves the second to the fallback.
    // Both must give the same answers.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "index" : "folded LIKE");
        SqliteProductRepository repo(gateway(), nullptr, clock_);
        EXPECT_EQ(search(repo, "çay"), QStringList{"8690000000011"});
        EXPECT_EQ(search(repo, "süzgeci"), QStringList{"8690000000011"});
        EXPECT_EQ(search(repo, "000123"), QStringList{"123"});
        EXPECT_EQ(search(repo, "\"özel\""), QStringList{"9"});
        // Searched for literally, so it finds the one name that contains a percent sign and not
        // all three products.
        EXPECT_EQ(search(repo, "%"), QStringList{"9"});
        EXPECT_EQ(search(repo, "08690000000011"), QStringList{"8690000000011"});  // leading zeros dropped
        EXPECT_EQ(search(repo, "ça"), QStringList{"8690000000011"});              // too short for the index
        db().exec(QStringLiteral("DROP TABLE IF EXISTS product_search_fts"));
    }
}

TEST_F(SqliteProductRepositoryTest, FiltersSortsAndFigures) {
    ProductEntity none = product("a", "Cam", 5, 0);
    // Stock 0 without tracking: this product counts as in stock and appears under neither "out"
    // nor "critical".
    none.trackStock = false;
    repository_->create(none);
    repository_->create(product("b", "Çiçek", 20, 0));
    repository_->create(product("c", "Dal", 1, 6));
    ProductEntity low = product("d", "Ekmek", 2, 5);
    low.category = QStringLiteral("");
    repository_->create(low);
    // Turns a stock filter and a sort key into the resulting ids, so each expectation below covers
    // both the selection and the order.
    const auto list = [&](const char* stock, const char* sort) {
        ProductListFilter filter;
        filter.stockFilter = QString::fromUtf8(stock);
        filter.sortKey = QString::fromUtf8(sort);
        return ids(repository_->findFiltered(filter));
    };
    // Names sort by Turkish rules: Çiçek comes after Cam and before Dal, not after Ekmek as its
    // character code would place it.
    EXPECT_EQ(list("", ""), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(list("in_stock", ""), (QStringList{"a", "c", "d"}));
    // d has 5 with the default minimum of 5, so the limit itself is critical, while c with 6 is
    // above it. b with 0 is listed under "out" instead.
    EXPECT_EQ(list("critical", ""), QStringList{"d"});
    EXPECT_EQ(list("out", "price_desc"), QStringList{"b"});
    EXPECT_EQ(list("", "name_desc"), (QStringList{"d", "c", "b", "a"}));

    EXPECT_EQ(repository_->getCategories(), std::vector<QString>{"Genel"});
    // d has 5 in stock, well above the 1 passed in, so its own minimum is what brings it in. b
    // comes first with the lower stock.
    EXPECT_EQ(ids(repository_->getLowStockProducts(1)), (QStringList{"b", "d"}));
    const ProductInventorySummary summary = repository_->getInventorySummary();
    EXPECT_EQ(summary.productCount, 4);
    EXPECT_EQ(summary.stockValue, 6 * 1 + 5 * 2);
    // Unlike the "critical" filter, this figure includes the product that has run out, so b and d
    // make 2.
    EXPECT_EQ(summary.criticalCount, 2);
    EXPECT_EQ(repository_->count(), 4);
}

class FileDataset final : public ProductDatasetSource {
public:
    // The data gives each overlay rule a case: d1 has a price at the selected market, d2 only at
    // another one, and d3 has a price that a local row will override.
    explicit FileDataset(const QString& path) : connection_(path) {
        connection_.exec(QStringLiteral(
            "CREATE TABLE products (barcode TEXT NOT NULL, name TEXT NOT NULL, brand TEXT, category TEXT NOT NULL, "
            "vat_rate REAL);"
            "CREATE TABLE prices (barcode TEXT, market_name TEXT, price REAL);"
            "INSERT INTO products VALUES ('d1', 'Süt', 'İnek', 'Süt Ürünleri', NULL), ('d2', 'Yoğurt', NULL, "
            "'Süt Ürünleri', 8), ('d3', 'Peynir', NULL, 'Süt Ürünleri', 1);"
            "INSERT INTO prices VALUES ('d1', 'Pazar', 30), ('d2', 'Başka', 99), ('d3', 'Pazar', 120);"));
    }
    // The connection stays owned by this object, so the object must outlive the repository that
    // uses it.
    SqliteConnection* database() override { return &connection_; }
    QString selectedMarket() const override { return QStringLiteral("Pazar"); }

private:
    SqliteConnection connection_;
};

TEST_F(SqliteProductRepositoryTest, AMountedDatasetIsOverlaidByLocalRows) {
    FileDataset dataset(file("dataset.db"));
    SqliteProductRepository repo(gateway(), &dataset, clock_);
    // These writes go through the fixture's repository, which has no dataset but shares the
    // database, so they leave plain local rows for the overlay to find.
    repository_->create(product("local-only", "Yerel"));
    repository_->create(product("d3", "Peynir", 150, 4));
    ProductEntity deleted = product("d1", "Süt");
    repository_->create(deleted);
    // Leaves a deleted local row for d1. It must hide the dataset's product instead of letting it
    // show through again.
    repository_->remove("d1");

    const auto all = repo.findAll();
    EXPECT_EQ(ids(all), (QStringList{"d2", "d3"}));
    // d2 has no price at the selected market, and the other market's 99 is not borrowed, so it
    // reads 0. The dataset has no stock column either; the quantity of 99 is supplied by the
    // repository. For d3 the local 150 wins over the dataset's 120.
    EXPECT_EQ(all[0].price, 0.0);
    EXPECT_EQ(all[0].quantity, 99);
    EXPECT_EQ(all[0].vat, 8);
    EXPECT_EQ(all[1].price, 150);
    EXPECT_FALSE(repo.findById("d1"));

    EXPECT_TRUE(messageOf([&] { repo.update(product("local-only", "X"), QStringLiteral("d3")); })
                    .startsWith("Bu barkod kodu (local-only) zaten başka bir üründe kullanılıyor: Yerel"));
    EXPECT_EQ(repo.findById("d3")->name, "Peynir");

    // The product exists only in the dataset until now. The stock move first needs a local row,
    // which starts at 99 and ends at 97.
    repo.decreaseStock("d2", 2);
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT quantity FROM products WHERE id = 'd2'")), "97");
    EXPECT_EQ(outbox("product", "d2").back().payload.at("quantity"), 99.0);
    EXPECT_EQ(repo.count(), 3);
}

TEST(ProductEntityTest, RowReadingAndDerivedValues) {
    // Unreadable values do not fail the read: the price with a decimal comma becomes 0 and the VAT
    // text becomes no value. Zero turns stock tracking off, whereas a missing key leaves it on,
    // and the minimum stock defaults to 5.
    const ProductEntity read = ProductEntity::fromMap(Json{{"price", "12,5"}, {"track_stock", 0}, {"vat", "x"}});
    EXPECT_EQ(read.price, 0.0);
    EXPECT_FALSE(read.trackStock);
    EXPECT_FALSE(read.vat);
    EXPECT_EQ(read.minStock, 5);
    EXPECT_TRUE(ProductEntity::fromMap(Json::object()).trackStock);

    // A weight unit alone does not decide. Paket in the name rules weighing out even for kg and
    // weighed, a sale type of piece rules it out too, and gram with the type other still counts as
    // weighed.
    const struct {
        const char* name;
        const char* unit;
        const char* saleType;
        bool weighed;
    } cases[] = {
        {"Fındık Paket", "kg", "weighed", false}, {"Fındık", "kg", "piece", false},
        {"Fındık", "gram", "other", true},        {"Fındık", "kg", "weighed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProductEntity product;
        product.name = QString::fromUtf8(c.name);
        product.unit = QString::fromUtf8(c.unit);
        product.saleType = QString::fromUtf8(c.saleType);
        EXPECT_EQ(product.isWeighed(), c.weighed);
    }
    ProductEntity priced;
    // JSON has no notation for NaN, so the map form refuses such a price instead of passing it on.
    priced.price = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(priced.toMap(), ArgumentError);
}

}  // namespace
}  // namespace korvala

namespace korvala {
namespace {

// The statements one write runs, trigger entries included ("-- TRIGGER name").
class StatementLog {
public:
    // SQLite keeps one trace callback per connection, so two logs on one handle would displace
    // each other. The callback receives the address of lines_, which means that this object must
    // stay where it was built while tracing runs.
    explicit StatementLog(sqlite3* handle) : handle_(handle) {
        sqlite3_trace_v2(
            handle_, SQLITE_TRACE_STMT,
            [](unsigned, void* context, void*, void* text) {
                // The text is copied at once, because SQLite owns it. It is the statement as
                // prepared, so bound values appear as placeholders and cannot be searched for.
                static_cast<std::vector<std::string>*>(context)->emplace_back(static_cast<const char*>(text));
                return 0;
            },
            &lines_);
    }
    // Switches tracing off before lines_ is destroyed; a later statement would otherwise write
    // into a dead vector. The handle itself is not closed here.
    ~StatementLog() { sqlite3_trace_v2(handle_, 0, nullptr, nullptr); }
    // Counts statements that contain the part, not occurrences: a statement that has it twice
    // counts once.
    int count(std::string_view part) const {
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                              [&](const std::string& line) { return line.find(part) != std::string::npos; }));
    }

private:
    sqlite3* handle_;
    std::vector<std::string> lines_;
};

// Inherits the whole fixture and only gives these tests a suite name of their own.
class ProductWriterColumnsTest : public SqliteProductRepositoryTest {};

TEST_F(ProductWriterColumnsTest, WritersStoreTheCatalogueColumnsThemselvesAndPeersNeverGetThem) {
    // Has SQLite compute both values afresh from the same row and compares them with the stored
    // ones. The parts of the search text are joined by char(1) in the order name, description,
    // brand and shelf code, so a writer that changes the order or the separator fails here.
    const auto expectFunctionValues = [&](const QString& id) {
        const auto row = db().queryOne(
            QStringLiteral("SELECT name_sort_key, search_text, turkish_sort_key(name) AS sort_now, search_fold(name) || "
                           "char(1) || search_fold(description) || char(1) || search_fold(brand) || char(1) || "
                           "search_fold(shelf_code) AS text_now FROM products WHERE id = ?"),
            {id});
        ASSERT_TRUE(row);
        EXPECT_EQ(row->text(QStringLiteral("name_sort_key")), row->text(QStringLiteral("sort_now")));
        EXPECT_EQ(row->text(QStringLiteral("search_text")), row->text(QStringLiteral("text_now")));
    };
    // Without the triggers, what is stored is the writers' own doing.
    db().exec(QStringLiteral("DROP TRIGGER products_catalogue_text_ai"));
    // The update trigger goes as well, since the test checks both create and update.
    db().exec(QStringLiteral("DROP TRIGGER products_catalogue_text_au"));
    // Mixes dotted and dotless i in both cases, where Turkish folding differs from the usual
    // rules, so a writer using plain lower-casing would store something else.
    ProductEntity tea = product(QStringLiteral("8690000000011"), QStringLiteral("IĞDIR Çayı ılık"));
    tea.description = QStringLiteral("Şişe İÇECEK");
    tea.brand = QStringLiteral("Öz");
    {
        // The inner block ends the trace before the next check runs its own query.
        const StatementLog log(db().handle());
        repository_->create(tea);
        EXPECT_EQ(log.count("PRAGMA defer_foreign_keys"), 0);  // nothing retired to clear
        EXPECT_EQ(log.count("DELETE FROM products"), 0);
    }
    expectFunctionValues(tea.id);
    tea.name = QStringLiteral("Ilgın Balı");
    // Both derived columns must follow the new name; values left from the creation would no longer
    // match.
    repository_->update(tea);
    expectFunctionValues(tea.id);
    // A retired product under the barcode is cleared, with the reference check deferred.
    repository_->remove(tea.id);
    {
        const StatementLog log(db().handle());
        repository_->create(tea);
        // The deferred check lets the retired row be deleted and a new one with the same id
        // inserted before references are verified at commit. The plain create above shows that
        // neither statement runs when there is nothing to clear.
        EXPECT_EQ(log.count("PRAGMA defer_foreign_keys"), 1);
        EXPECT_EQ(log.count("DELETE FROM products WHERE"), 1);
    }
    expectFunctionValues(tea.id);
    // The two columns can be recomputed from the other fields, so they stay local and none of the
    // queued changes carries them.
    for (const auto& change : outbox(QStringLiteral("product"), tea.id)) {
        EXPECT_FALSE(change.payload.contains("name_sort_key"));
        EXPECT_FALSE(change.payload.contains("search_text"));
    }
}

}  // namespace
}  // namespace korvala
