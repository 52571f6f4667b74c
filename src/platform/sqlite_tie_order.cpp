/*
 * Compares each row's key columns with those of the row before and records its rowid and whether
 * it starts a new run of equal keys; apply later sorts each run by these rowids. Keys A, A, B give
 * starts true, false, true, so the first two items may swap but never pass the third.
 */
#include "platform/sqlite_tie_order.h"

#include <sqlite3.h>

#include <cstring>

#include "platform/sqlite.h"

namespace korvala {

SqliteTieOrder::SqliteTieOrder(std::initializer_list<int> keyColumns, int rowidColumn)
    : keyColumns_(keyColumns), rowidColumn_(rowidColumn), last_(keyColumns.size()) {}

void SqliteTieOrder::add(const SqliteStatement& row) {
    sqlite3_stmt* const handle = row.handle();
    bool isSame = !rowids_.empty();
    for (std::size_t i = 0; i < keyColumns_.size(); ++i) {
        const int column = keyColumns_[i];
        // Updated even once a difference is found, since the next row is compared with this whole
        // key.
        Key& key = last_[i];
        const int type = sqlite3_column_type(handle, column);
        switch (type) {
        case SQLITE_INTEGER: {
            const std::int64_t value = sqlite3_column_int64(handle, column);
            isSame = isSame && key.type == type && key.integer == value;
            key.integer = value;
            break;
        }
        case SQLITE_FLOAT: {
            const double value = sqlite3_column_double(handle, column);
            isSame = isSame && key.type == type && key.real == value;
            key.real = value;
            break;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const void* data = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(handle, column))
                                                   : sqlite3_column_blob(handle, column);
            const int size = sqlite3_column_bytes(handle, column);
            // Size 0 skips memcmp, because SQLite gives a null pointer for an empty blob.
            const bool equal = key.type == type && key.bytes.size() == size && (size == 0 || std::memcmp(key.bytes.constData(), data, size) == 0);
            isSame = isSame && equal;
            if (!equal) key.bytes = QByteArray(static_cast<const char*>(data), size);
            break;
        }
        default:
            // NULL has no content to compare: two NULLs in a row count as equal.
            isSame = isSame && key.type == type;
            break;
        }
        key.type = type;
    }
    rowids_.push_back(sqlite3_column_int64(handle, rowidColumn_));
    starts_.push_back(!isSame);
}

}  // namespace korvala
