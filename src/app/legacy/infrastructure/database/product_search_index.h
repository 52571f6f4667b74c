#pragma once

#include <QString>

namespace korvala {

class SqliteConnection;

// FTS5 trigram index over the folded product texts, kept in step by triggers on `products`.
class ProductSearchIndex {
public:
    // Creates what is missing and rebuilds the whole content. True when the index and its
    // triggers are in place; false (with everything removed) where FTS5 or the trigram
    // tokenizer is missing or any step failed. Never throws.
    static bool ensure(SqliteConnection& db);
    // Replaces triggers of an older file that addressed index rows by product id; the
    // content stays. Failures are logged, never thrown: search still works, only slower.
    static void upgradeTriggers(SqliteConnection& db);
    // SQL that folds Turkish letters to Latin and lower-cases ASCII, as the index stores text.
    // Plain SQL, so the triggers run on any connection, ours or not.
    static QString foldedSql(const QString& column);
};

}  // namespace korvala
