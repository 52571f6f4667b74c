/*
 * Runs a list of search texts through the product repository and through a reference search
 * written here in plain SQL, and requires the same set of product ids from both. The reference
 * matches a barcode exactly or the text loosely: texts of three or more folded characters go to
 * the full-text table, shorter ones to LIKE over six columns. Sets are compared, so the order of
 * the answers is not checked here.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "config/turkish_normalization.h"
#include "domain/repositories/product_entity.h"
#include "infrastructure/database/product_search_index.h"
#include "domain/services/barcode_standard.h"
#include "infrastructure/repositories/sqlite_product_repository.h"
#include "infrastructure/repositories/sql_text.h"
#include "repository_fixture.h"

namespace korvala::testing {
namespace {

// The search as it was built before: REPLACE chains for the short path and the index matched
// back by id for the long one. The repository's answers must be the same sets.
class ProductSearchPathsTest : public RepositoryTest {
protected:
    // Returns the ids of active products that either equal one of the barcode forms of the typed
    // text or match it as text.
    QSet<QString> formerPath(const QString& typed) {
        const QString text = typed.trimmed();
        const QString folded = TurkishNormalization::normalizeTurkish(text);
        QStringList candidates = BarcodeStandard::lookupCandidates(text);
        // Drops all leading zeros, so "0000000000123" also tries "123". Text made of zeros alone
        // ends up empty and is not added.
        QString unpadded = text;
        while (unpadded.startsWith(QChar(u'0'))) unpadded.remove(0, 1);
        if (!unpadded.isEmpty() && !candidates.contains(unpadded)) candidates.append(unpadded);
        // The barcode forms go first, because their placeholders stand before the text condition
        // in the statement below.
        std::vector<SqliteValue> args(candidates.begin(), candidates.end());
        QString condition;
        // Counted in code points, since a character outside the basic plane takes two places in a
        // QString. "ışı" has three and goes to the index; "su" has two and goes to LIKE.
        if (folded.toUcs4().size() >= 3) {
            // Inner quotes are doubled and the whole is put in quotes, which makes it one FTS5
            // string: "50 indirim" is looked for as a phrase, and signs with a meaning in the
            // query language lose it.
            QString phrase = folded;
            phrase.replace(QChar(u'"'), QStringLiteral("\"\""));
            condition = QStringLiteral("id IN (SELECT id FROM product_search_fts WHERE product_search_fts MATCH ?)");
            args.emplace_back(QStringLiteral("\"") + phrase + QStringLiteral("\""));
        } else {
            // Id and sku are compared with the text as typed, the other four columns in folded
            // form on both sides.
            QStringList likes{QStringLiteral("id LIKE ? ESCAPE '\\'"), QStringLiteral("sku LIKE ? ESCAPE '\\'")};
            for (const char* column : {"name", "description", "brand", "shelf_code"}) {
                likes << ProductSearchIndex::foldedSql(QString::fromLatin1(column)) + QStringLiteral(" LIKE ? ESCAPE '\\'");
            }
            condition = likes.join(QStringLiteral(" OR "));
            const QString raw = sql_text::containsPattern(text);
            const QString like = sql_text::containsPattern(folded);
            // Two raw patterns and then four folded ones, in the order of the conditions above. A
            // column added to that list needs its pattern added here.
            args.insert(args.end(), {raw, raw, like, like, like, like});
        }
        QSet<QString> ids;
        // The inner brackets keep is_active = 1 in force for both sides of the OR; without them a
        // text match would bring back inactive products.
        for (const SqliteRow& row : db().query(QStringLiteral("SELECT id FROM products WHERE is_active = 1 AND "
                                                              "(id IN (%1) OR %2)")
                                                   .arg(sql_text::placeholders(static_cast<int>(candidates.size())),
                                                        condition),
                                               args)) {
            ids.insert(row.textOr(QStringLiteral("id")));
        }
        return ids;
    }
};

TEST_F(ProductSearchPathsTest, EveryQueryFindsWhatTheFormerSearchFound) {
    const char* const products[][4] = {
        // id, name, brand, sku
        {"8690000000011", "Çikolatalı Gofret", "Ülker", "GOF-1"},
        {"8690000000028", "IĞDIR KAYISISI", "İnci", "K_2"},
        {"8690000000035", "ılık süt", "Sütaş", "S%3"},
        {"8690000000042", "Şeker 1 kg", "Doğuş", "SK1"},
        {"8690000000059", "İSTANBUL SİMİDİ", "Fırın", "SM"},
        {"8690000000066", "%50 indirimli çay", "Çaykur", "C_50"},
        {"8690000000073", "Öğle yemeği_menü", "Ev", "OY"},
        {"0000000000123", "Su", "Hayat", "SU-1"},
        {"8690000000097", "kuru üzüm", "Yok", "KU"},
        {"8690000000103", "Pasif ürün", "Yok", "PS"},
    };
    for (const auto& p : products) {
        db().execute(QStringLiteral("INSERT INTO products (id, name, brand, sku, price, quantity, created_at, "
                                    "updated_at) VALUES (?, ?, ?, ?, 1, 1, 't', 't')"),
                     {QString::fromUtf8(p[0]), QString::fromUtf8(p[1]), QString::fromUtf8(p[2]), QString::fromUtf8(p[3])});
    }
    // "pasif" is searched below and matches this name, so the row shows whether an inactive
    // product stays out.
    db().exec(QStringLiteral("UPDATE products SET is_active = 0 WHERE id = '8690000000103'"));
    // "ağrı" occurs in no name, brand or sku above, so that search can be answered only through
    // this description.
    db().exec(QStringLiteral("UPDATE products SET description = 'Ağrı dağı' WHERE id = '8690000000097'"));
    SqliteProductRepository repository(gateway());
    const char* const queries[] = {
        "ç", "C", "ı", "I", "i", "İ", "ş", "ğ", "ö", "Ü", "s", "su", "Su", "ÇA", "%", "_", "%5", "k_", "\\",
        "1", "12", "123", "0000000000123", "gof", "GOFRET", "ışı", "ığd", "ISTANBUL", "simidi", "50 indirim",
        "yemeği_", "ağrı", "üzüm", "pasif", "yok bu",
    };
    size_t answered = 0;
    for (const char* query : queries) {
        SCOPED_TRACE(query);
        ProductListFilter filter;
        filter.search = QString::fromUtf8(query);
        // Above the ten products added here, so the limit cuts none of them out of the compared
        // set.
        filter.limit = 100;
        QSet<QString> found;
        for (const ProductEntity& product : repository.findFiltered(filter)) found.insert(product.id);
        EXPECT_EQ(found, formerPath(QString::fromUtf8(query)));
        if (!found.isEmpty()) ++answered;
    }
    // Equal empty answers would prove nothing.
    EXPECT_GT(answered, std::size(queries) * 3 / 4);
}

}  // namespace
}  // namespace korvala::testing
