#pragma once

#include <QString>

namespace korvala {

class SqliteConnection;

// The stored columns `customers.dup_name_key` and `customers.dup_phone_key` that the duplicate
// check of an add or an edit looks up instead of reading every customer. Both engines keep them
// the same way. They only pick candidates: the check itself still compares the candidates' own
// name and phone, so a key can be coarser than the check, never finer.
//
// The repositories fill the keys with every write. Any other writer (a pull, an older build)
// leaves them NULL, and a plain-SQL trigger empties them when such a writer changes a name or a
// phone: a row without keys is always a candidate until the next add or edit fills it.
class CustomerDuplicateKeys {
public:
    // Columns, trigger and indexes where missing; with new columns, the keys of every row.
    // Speed only: a failure is logged and the file opens. Joins the caller's transaction.
    static void ensure(SqliteConnection& db);
    // Keys of the rows that have none. Inside the caller's write transaction.
    static void fillMissing(SqliteConnection& db);
    // Whether the columns are there; without them the checks read every customer as before.
    static bool present(SqliteConnection& db);

    // The folded, trimmed name.
    static QString nameKey(const QString& name);
    // The last seven digits of the phone, after a leading "90" or else "0" is dropped: equal
    // for every two phones either check calls the same.
    static QString phoneKey(const QString& phone);

    // "(dup_name_key = ? OR dup_name_key IS NULL OR dup_phone_key IS NULL)", with the phone
    // key's term when `withPhone`; the caller binds the name key, then the phone key.
    static QString candidateCondition(bool withName, bool withPhone);
};

}  // namespace korvala
