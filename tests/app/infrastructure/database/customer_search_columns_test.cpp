/*
 * Checks that search_text of each customer equals CustomerSearchColumns::searchText of that row's
 * own name, e-mail and tax number, however the row was written. One test writes with plain SQL and
 * leaves the column to the triggers; the other drops column, index and triggers and expects the
 * next open to bring them back and fill old rows. Both go through the same row check, and the
 * second also hashes the closed file to show that opening a complete file changes no byte.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include "infrastructure/database/customer_search_columns.h"
#include "legacy_db_fixture.h"

namespace korvala::testing {
namespace {

// Names, e-mails and tax numbers over both I's, every Turkish letter, digits and NULLs.
struct CustomerTexts {
    const char* name;
    const char* email;
    const char* tax;
};
const CustomerTexts kCustomers[] = {
    {"IĞDIR ışık", "ILIK@ÇARŞI.COM", "1234567890"}, {"İnci Öğün", nullptr, nullptr}, {"şükrü çağ", "", "TR-55"},
    {"Irmak", "irmak@x.com", ""}, {"10 numara", nullptr, "0"},
};

// Keeps NULL and empty text apart: nullptr binds SQL NULL, while "" binds an empty string.
SqliteValue nullable(const char* text) {
    return text ? SqliteValue{QString::fromUtf8(text)} : SqliteValue{};
}

class CustomerSearchColumnsTest : public LegacyDbTest {
protected:
    // Ids are the prefix plus the index in kCustomers, so raw0 is the IĞDIR row and raw2 the şükrü
    // row.
    void addCustomers(const QString& prefix) {
        int i = 0;
        for (const CustomerTexts& texts : kCustomers) {
            db().execute(QStringLiteral("INSERT INTO customers (id, name, email, tax_number, created_at, updated_at) "
                                        "VALUES (?, ?, ?, ?, 't', 't')"),
                         {prefix + QString::number(i++), QString::fromUtf8(texts.name), nullable(texts.email),
                          nullable(texts.tax)});
        }
    }
    // Every row holds the search form of its own texts.
    void expectSearchForms() {
        const auto rows = db().query(QStringLiteral("SELECT id, name, email, tax_number, search_text FROM customers"));
        // Without rows the loop below would pass having compared nothing.
        ASSERT_FALSE(rows.empty());
        for (const SqliteRow& row : rows) {
            SCOPED_TRACE(row.textOr(QStringLiteral("id")).toStdString());
            EXPECT_EQ(row.text(QStringLiteral("search_text")),
                      CustomerSearchColumns::searchText(row.textOr(QStringLiteral("name")),
                                                        row.textOr(QStringLiteral("email")),
                                                        row.textOr(QStringLiteral("tax_number"))));
        }
    }
    // An unreadable file gives an empty array; a caller must rule that out first, as two failed
    // reads would compare equal.
    QByteArray fileHash() {
        QFile file(dbPath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
};

TEST_F(CustomerSearchColumnsTest, OtherWritersGetTheSearchFormFromTheTriggers) {
    addCustomers(QStringLiteral("raw"));
    expectSearchForms();
    db().exec(QStringLiteral("UPDATE customers SET name = 'Ilgaz Şen' WHERE id = 'raw0'"));
    db().exec(QStringLiteral("UPDATE customers SET email = 'ÖZ@ÜN.COM', tax_number = NULL WHERE id = 'raw1'"));
    // The replaced row loses its old tax number TR-55, so a search text carried over from it would
    // fail the check.
    db().exec(QStringLiteral("INSERT OR REPLACE INTO customers (id, name, created_at, updated_at) "
                             "VALUES ('raw2', 'Çiğdem', 't', 't')"));
    expectSearchForms();
    // The parts are joined by \x01. The literal is split before the digits because a hex escape
    // would otherwise swallow them.
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT search_text FROM customers WHERE id = 'raw0'")),
              QStringLiteral("ilgaz sen\x01ilik@carsi.com\x01" "1234567890"));
}

TEST_F(CustomerSearchColumnsTest, TheOpenFillsRowsOfAnOlderFileAndLeavesAFileThatHasItAll) {
    // A file from before the column: no triggers, no index, no column.
    db().exec(QStringLiteral("DROP TRIGGER customers_search_text_ai"));
    db().exec(QStringLiteral("DROP TRIGGER customers_search_text_au"));
    // Triggers and index go before the column, since SQLite refuses to drop a column they still
    // use.
    db().exec(QStringLiteral("DROP INDEX idx_customers_search_text"));
    db().exec(QStringLiteral("ALTER TABLE customers DROP COLUMN search_text"));
    addCustomers(QStringLiteral("old"));
    // A non-Turkish capital the triggers' SQL cannot lower: the open uses the search form itself.
    db().execute(QStringLiteral("INSERT INTO customers (id, name, created_at, updated_at) VALUES ('e', 'ÉMİLE', 't', 't')"));
    manager_->close();
    manager_ = makeManager();
    EXPECT_TRUE(CustomerSearchColumns::present(db()));
    expectSearchForms();
    // É only becomes é, while İ folds to i; the two separators stay although e-mail and tax number
    // are NULL.
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT search_text FROM customers WHERE id = 'e'")),
              QStringLiteral("émile\x01\x01"));

    manager_->close();
    const QByteArray before = fileHash();
    ASSERT_FALSE(before.isEmpty());
    manager_ = makeManager();
    // ensure() runs once more on top of the open that db() has just done; neither may write.
    EXPECT_TRUE(CustomerSearchColumns::ensure(db()));
    manager_->close();
    EXPECT_EQ(fileHash(), before);
}

}  // namespace
}  // namespace korvala::testing
