#include "infrastructure/database/customer_search_columns.h"

#include <QDebug>
#include <QStringList>

#include "config/turkish_normalization.h"
#include "infrastructure/database/product_search_index.h"
#include "infrastructure/database/stored_text_columns.h"
#include "platform/sqlite.h"

namespace korvala {
namespace {

const QStringList kSearched = {QStringLiteral("name"), QStringLiteral("email"), QStringLiteral("tax_number")};

StoredTextColumns columns() {
    QStringList parts;
    for (const QString& column : kSearched) parts << ProductSearchIndex::foldedSql(QStringLiteral("NEW.") + column);
    StoredTextColumns layout;
    layout.table = QStringLiteral("customers");
    layout.columns = {{QStringLiteral("search_text"), parts.join(QStringLiteral(" || char(1) || "))}};
    layout.watched = kSearched;
    layout.insertTrigger = QStringLiteral("customers_search_text_ai");
    layout.updateTrigger = QStringLiteral("customers_search_text_au");
    // The listed customers in name order with all a search filters and orders on: a keystroke
    // scans this index alone, not every customer's whole row.
    layout.indexName = QStringLiteral("idx_customers_search_text");
    layout.indexColumns = QStringLiteral("(is_active, name, search_text, phone, balance, is_deleted, id)");
    return layout;
}

}  // namespace

QString CustomerSearchColumns::searchText(const QString& name, const QString& email, const QString& taxNumber) {
    return TurkishNormalization::normalizeTurkish(name) + QChar(separator) +
           TurkishNormalization::normalizeTurkish(email) + QChar(separator) +
           TurkishNormalization::normalizeTurkish(taxNumber);
}

bool CustomerSearchColumns::present(SqliteConnection& db) { return columns().present(db); }

bool CustomerSearchColumns::ensure(SqliteConnection& db) {
    try {
        if (!db.tableExists(QStringLiteral("customers"))) return true;
        SqliteTransaction transaction(db, SqliteTransaction::Mode::Immediate);
        const StoredTextColumns layout = columns();
        layout.install(db);
        // The search form is Qt's case mapping, which no SQL function here has: filled row by row.
        const auto rows = db.query(
            QStringLiteral("SELECT rowid, name, email, tax_number FROM customers WHERE ") + layout.unfilledCondition());
        for (const SqliteRow& row : rows) {
            db.executeCached(QStringLiteral("UPDATE customers SET search_text = ? WHERE rowid = ?"),
                             {searchText(row.textOr(QStringLiteral("name")), row.textOr(QStringLiteral("email")),
                                         row.textOr(QStringLiteral("tax_number"))),
                              row.int64Or(QStringLiteral("rowid"), 0)});
        }
        transaction.commit();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[CustomerSearchColumns] not in place:" << error.what();
        return false;
    }
    try {
        // The customer list's name order, so a page is read without sorting every customer first;
        // without it the list is only slower.
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_customers_name_order ON customers "
                               "(COALESCE(NULLIF(normalized_name, ''), LOWER(name)), name)"));
        return true;
    } catch (const std::exception& error) {
        qWarning().noquote() << "[CustomerSearchColumns] name order index not in place:" << error.what();
        return true;
    }
}

}  // namespace korvala
