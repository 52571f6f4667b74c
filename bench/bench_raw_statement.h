#pragma once
// A prepared raw sqlite3 statement for the bare sides of the benches, bound by hand; any failure
// ends the bench, since a bare side that skipped a row would measure less.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace korvala::bench {

struct RawStatement {
    sqlite3* db;
    sqlite3_stmt* handle = nullptr;
    std::int64_t lastInteger = 0;  // the first column of the last row stepped

    RawStatement(sqlite3* database, const char* sql) : db(database) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &handle, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
            std::abort();
        }
    }
    ~RawStatement() { sqlite3_finalize(handle); }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    RawStatement& text(int index, const std::string& value) {
        sqlite3_bind_text(handle, index, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    void run() {
        int rc;
        while ((rc = sqlite3_step(handle)) == SQLITE_ROW) lastInteger = sqlite3_column_int64(handle, 0);
        if (rc != SQLITE_DONE) {
            std::fprintf(stderr, "step: %s\n", sqlite3_errmsg(db));
            std::abort();
        }
        sqlite3_reset(handle);
    }
};

}  // namespace korvala::bench
