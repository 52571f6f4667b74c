#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <vector>

namespace korvala {

// The state of one database file as SQLite judges it.
struct DatabaseFileHealth {
    QString name;  // "legacy" or "core"
    QString path;
    bool exists = false;
    // "ok" or SQLite's first complaint; empty when the file could not be examined.
    QString integrityResult;
    int foreignKeyViolations = 0;
    std::int64_t pageCount = 0;
    std::int64_t freePageCount = 0;
    // Why the file could not be examined; empty otherwise.
    QString error;

    bool isHealthy() const { return !exists || (error.isEmpty() && integrityResult == QLatin1String("ok")); }
    bool operator==(const DatabaseFileHealth&) const = default;
};

struct DatabaseHealthReport {
    std::vector<DatabaseFileHealth> files;
    bool isHealthy() const {
        for (const DatabaseFileHealth& file : files) {
            if (!file.isHealthy()) return false;
        }
        return true;
    }
};

// Health of both database files, each examined on a read-only connection of its own, so the
// check never waits on or joins the application's transactions. A missing file is healthy.
class IDatabaseHealthRepository {
public:
    virtual ~IDatabaseHealthRepository() = default;
    // SQLite's quick check, the foreign-key check and the page counts; fast, on this thread.
    virtual DatabaseHealthReport quickReport() = 0;
    // The full integrity check; it takes seconds on a large file, so it runs on a worker thread
    // and only its report comes back.
    virtual QCoro::Task<DatabaseHealthReport> fullReport() = 0;
};

}  // namespace korvala
