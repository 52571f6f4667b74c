/*
 * Records what product listing returns for a fixed catalogue and a long series of searches, sorts,
 * categories, stock filters and page offsets, and compares the record with a stored text file.
 * seed() fills the catalogue, page() turns one query into one line of text, and the test joins
 * those lines in a fixed sequence. Each backend has a file of its own, so the two are held to
 * their own past results and not to each other. Any change to the seed, to the queries or to their
 * sequence changes the text and calls for new files.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "contract_fixture.h"
#include "core_next/infrastructure/repositories/core_next_product_repository.h"
#include "domain/repositories/product_entity.h"
#include "infrastructure/repositories/sqlite_product_repository.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// The catalogue's pages, searches and orders over Turkish letters (both I's), numbers and ties,
// written down once: how they are computed may change, what the counter shows may not.
// KORVALA_WRITE_GOLDEN=1 rewrites the files.
class ProductSearchGoldenTest : public ContractTest {
protected:
    void SetUp() override {
        ContractTest::SetUp();
        if (isCore()) {
            repository_ = std::make_unique<CoreNextProductRepository>(context_);
        } else {
            repository_ = std::make_unique<SqliteProductRepository>(*gateway_, nullptr, clock_);
        }
    }
    void TearDown() override {
        repository_.reset();
        ContractTest::TearDown();
    }

    // Picks the file by backend, so a rewrite has to run under both parameters to renew both
    // files.
    QString goldenPath() const {
        return testsPath(QStringLiteral("app/core_next/repositories/golden/product_search_%1.txt")
                             .arg(isCore() ? QStringLiteral("core") : QStringLiteral("legacy")));
    }

    // Derives the stock from the price: above 20 there is none, otherwise 4. "Irmak Unu" at 22 is
    // therefore out of stock while "Şişe Su 5 L" at exactly 20 has 4. With a minimum of 5, no
    // product added here is above its minimum, so changing a price can also move a product between
    // stock filters.
    void add(const char* id, const char* name, const char* category, double price, const char* brand = "") {
        ProductEntity p;
        p.id = QString::fromUtf8(id);
        p.name = QString::fromUtf8(name);
        // The description repeats the brand after a common word and stays empty without a brand,
        // so products with and without that text are both present.
        p.description = QString::fromUtf8(brand).isEmpty() ? QString() : QStringLiteral("Açıklama ") + QString::fromUtf8(brand);
        p.brand = QString::fromUtf8(brand);
        p.category = QString::fromUtf8(category);
        p.price = price;
        p.quantity = price > 20 ? 0 : 4;
        p.minStock = 5;
        p.vat = 10;
        repository_->create(p);
    }

    // Rows no repository wrote: another program, or an older version of this one.
    void addRaw(const char* id, const char* name) {
        // Bypasses the repository on purpose, so whatever it would prepare for searching on a
        // write is not prepared by it for these rows. The price is the same in both schemas, 990
        // cents against 9.9.
        if (isCore()) {
            database().execute(QStringLiteral("INSERT INTO products (id, barcode, name, price_cents, updated_at) "
                                              "VALUES (?, ?, ?, 990, 1)"),
                               {QString::fromUtf8(id), QString::fromUtf8(id), QString::fromUtf8(name)});
        } else {
            database().execute(QStringLiteral("INSERT INTO products (id, name, price, quantity, created_at, "
                                              "updated_at) VALUES (?, ?, 9.9, 1, 't', 't')"),
                               {QString::fromUtf8(id), QString::fromUtf8(name)});
        }
    }

    // Adds 28 products, removes one and inserts three raw rows, which leaves 30. Several pairs
    // differ only in case or in a Turkish letter and share a price, such as "Gofret" and "gofret"
    // at 7, so sorting by price has ties to settle. Two names hold "%" and "_", which are
    // wildcards in SQL LIKE, and give the searches for those signs something real to meet.
    void seed() {
        add("8690000000011", "Çikolatalı Gofret", "Atıştırmalık", 12.5, "Ülker");
        add("8690000000028", "IĞDIR KAYISISI", "Kuru Meyve", 40, "İnci");
        add("8690000000035", "ılık süt", "Süt", 18, "Sütaş");
        add("8690000000042", "Şeker 1 kg", "Gıda", 30, "Doğuş");
        add("8690000000059", "İSTANBUL SİMİDİ", "Fırın", 5, "Fırın");
        add("8690000000066", "%50 indirimli çay", "İçecek", 55, "Çaykur");
        add("8690000000073", "Öğle yemeği_menü", "Gıda", 60, "Ev");
        add("0000000000123", "Su", "İçecek", 3, "Hayat");
        add("8690000000097", "kuru üzüm", "Kuru Meyve", 25, "Yok");
        add("8690000000103", "Irmak Unu", "Gıda", 22, "Irmak");
        add("8690000000110", "inci kefal", "Balık", 90, "");
        add("8690000000127", "İnci Kefal", "Balık", 90, "");
        add("8690000000134", "ılgın balı", "Gıda", 120, "");
        add("8690000000141", "Ilgın Balı", "Gıda", 120, "");
        add("8690000000158", "Cam bardak", "Ev", 15, "Paşabahçe");
        add("8690000000165", "çam sakızı", "Atıştırmalık", 2, "Ülker");
        add("8690000000172", "Dal Şeker", "Atıştırmalık", 1, "");
        add("8690000000189", "10 numara yağ", "Gıda", 75, "Öz");
        add("8690000000196", "2 li kalem", "Kırtasiye", 8, "");
        add("8690000000202", "Göz damlası", "Sağlık", 44, "");
        add("8690000000219", "Gofret", "Atıştırmalık", 7, "Şölen");
        add("8690000000226", "gofret", "Atıştırmalık", 7, "Şölen");
        add("8690000000233", "Üzüm Suyu", "İçecek", 19, "");
        add("8690000000240", "uzum suyu", "İçecek", 19, "");
        add("8690000000257", "Soğan", "Sebze", 9, "");
        add("8690000000264", "Sogan", "Sebze", 9, "");
        add("8690000000271", "Pasif ürün", "Gıda", 1, "Yok");
        add("8690000000288", "Şişe Su 5 L", "İçecek", 20, "Hayat");
        // Removed after being stored, so that searches for its name and its full code show how a
        // deleted product is treated.
        repository_->remove(QStringLiteral("8690000000271"));
        addRaw("8690000000295", "ığdır elması");
        addRaw("8690000000301", "ŞİŞE KAPAĞI");
        addRaw("8690000000318", "çikolata");
    }

    // Runs one query and returns it as a line: the query's own settings, then the ids found. A
    // null string leaves its filter unset, while an empty one that is not null is passed on; the
    // printed text is the same for both.
    QString page(const QString& search, const QString& sort, const QString& category, const QString& stock, int limit,
                 int offset) {
        ProductListFilter filter;
        if (!search.isNull()) filter.search = search;
        if (!sort.isNull()) filter.sortKey = sort;
        if (!category.isNull()) filter.category = category;
        if (!stock.isNull()) filter.stockFilter = stock;
        filter.limit = limit;
        filter.offset = offset;
        QStringList shown;
        // Three digits are enough because no two seeded ids share their last three, and
        // 8690000000219 shows as 219. A new product has to keep that so, or two rows would look
        // alike in the file.
        for (const ProductEntity& product : repository_->findFiltered(filter)) shown << product.id.right(3);
        // Joined, not formatted: the searched text may hold a "%1".
        return QStringList{QStringLiteral("search=") + search, QStringLiteral("sort=") + sort,
                           QStringLiteral("category=") + category, QStringLiteral("stock=") + stock,
                           QStringLiteral("limit=%1").arg(limit), QStringLiteral("offset=%1:").arg(offset),
                           shown.join(QLatin1Char(','))}
                   .join(QLatin1Char(' ')) +
               QLatin1Char('\n');
    }

    std::unique_ptr<IProductRepository> repository_;
};

TEST_P(ProductSearchGoldenTest, PagesSearchesAndOrdersAreAsWrittenDown) {
    seed();
    QString actual;
    const char* const searches[] = {
        "",    "a",  "ç",   "C",  "ı",   "I",  "i",       "İ",   "ş",   "ğ",      "ö",    "Ü",  "s",   "su",
        "Su",  "ÇA", "ka",  "%",  "_",   "%5", "k_",      "\\",  "1",   "12",     "123",  "0000000000123",
        "gof", "GOFRET", "ışı", "ığd", "ISTANBUL", "simidi", "50 indirim", "yemeği_", "ağrı", "üzüm", "kefal",
        "ılgın", "ILGIN", "inci", "İNCİ", "pasif", "yok bu", "paşa", "869000000001", " su ",
        // Codes typed whole: a product's, a raw row's, a removed one's, one no product has and
        // a run of digits only part of barcodes hold.
        "8690000000219", " 8690000000301 ", "8690000000271", "8690000009999", "86900000002", "00000123",
    };
    // The limit of 150 is well above the number of seeded rows, so nothing is cut off and the line
    // holds the complete result.
    for (const char* search : searches) actual += page(QString::fromUtf8(search), {}, {}, {}, 150, 0);
    // Each sort is taken over the whole catalogue and over a search, since a search may reach its
    // order by another route.
    for (const char* sort : {"name_desc", "price_asc", "price_desc", "category", "best_selling", "stock_asc"}) {
        actual += page({}, QString::fromUtf8(sort), {}, {}, 150, 0);
        actual += page(QStringLiteral("s"), QString::fromUtf8(sort), {}, {}, 150, 0);
    }
    // With 30 rows left by seed(), pages of 4 at offsets 0, 4 and 8 lie inside the list, 28 is
    // close to its end and 40 is past it, where the page must be empty.
    for (int offset : {0, 4, 8, 28, 40}) actual += page({}, {}, {}, {}, 4, offset);
    for (int offset : {0, 3, 6}) actual += page(QStringLiteral("a"), {}, {}, {}, 3, offset);
    // A full code with one row per page: offset 1 asks what follows the first hit.
    for (int offset : {0, 1}) actual += page(QStringLiteral("8690000000110"), {}, {}, {}, 1, offset);
    for (const char* sort : {"best_selling", "price_desc"}) {
        actual += page(QStringLiteral("8690000000110"), QString::fromUtf8(sort), {}, {}, 150, 0);
    }
    // The product with this code is in "Balık", so the first query combines the code with its own
    // category and the second with a foreign one.
    for (const char* category : {"Balık", "Gıda"}) {
        actual += page(QStringLiteral("8690000000127"), {}, QString::fromUtf8(category), {}, 150, 0);
    }
    // This product costs 90 and so has no stock: the code fits but the stock filter does not.
    actual += page(QStringLiteral("8690000000110"), {}, {}, QStringLiteral("in_stock"), 150, 0);
    // "Yok" is used as a brand in the seed but never as a category, so it stands for a category
    // without products.
    for (const char* category : {"Gıda", "İçecek", "Atıştırmalık", "Yok"}) {
        actual += page({}, {}, QString::fromUtf8(category), {}, 150, 0);
        actual += page(QStringLiteral("u"), {}, QString::fromUtf8(category), {}, 150, 0);
    }
    for (const char* stock : {"in_stock", "out_of_stock", "critical"}) {
        actual += page({}, {}, {}, QString::fromUtf8(stock), 150, 0);
        actual += page(QStringLiteral("e"), {}, {}, QString::fromUtf8(stock), 5, 0);
    }
    // A rename must move the product and its search text with it, a raw one as well.
    repository_->update([&] {
        auto p = *repository_->findById(QStringLiteral("8690000000158"));
        p.name = QStringLiteral("Zeytin");
        return p;
    }());
    // Changes the name by plain SQL, without the repository. Whatever search text or sort key
    // belongs to the name has to follow without its help.
    database().execute(QStringLiteral("UPDATE products SET name = 'Ağaç kaşık' WHERE id = '8690000000318'"));
    // The full list shows whether the renamed products moved to their new places; the searches
    // after it look for the new names and for the start of the old name "Cam bardak".
    actual += page({}, {}, {}, {}, 150, 0);
    actual += page(QStringLiteral("ze"), {}, {}, {}, 150, 0);
    actual += page(QStringLiteral("cam"), {}, {}, {}, 150, 0);
    actual += page(QStringLiteral("ağa"), {}, {}, {}, 150, 0);
    actual += page(QStringLiteral("ça"), {}, {}, {}, 150, 0);

    // Being set is what counts, whatever the value, even "0". The comparison below then reads back
    // the file just written, so a rewriting run says nothing about whether the results changed.
    if (qEnvironmentVariableIsSet("KORVALA_WRITE_GOLDEN")) {
        // The block's end destroys this QFile, which flushes and closes it before the same path is
        // opened for reading.
        QFile out(goldenPath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(actual.toUtf8());
    }
    QFile golden(goldenPath());
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << goldenPath().toStdString();
    // Compares UTF-8 bytes. The file is opened without text translation, so different line endings
    // alone would make the test fail.
    EXPECT_EQ(actual.toStdString(), golden.readAll().toStdString());
}

INSTANTIATE_TEST_SUITE_P(Engines, ProductSearchGoldenTest, ::testing::Values(Backend::legacy, Backend::core),
                         backendName);

}  // namespace
}  // namespace korvala::testing
