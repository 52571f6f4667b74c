/*
 * Checks the legacy and core database files and gathers one health record for each. The static
 * examine does the work for a single file, and both the quick and the full report go through it.
 * The quick report runs on the calling thread, while the full one runs on a worker thread that the
 * coroutine awaits. Exceptions derived from std::exception and AppError become the record's error
 * text, so one broken file does not stop the check of the other.
 */
#include "infrastructure/repositories/sqlite_database_health_repository.h"

#include <QCoro/QCoroThread>
#include <QFileInfo>
#include <QThread>
#include <memory>

#include "infrastructure/database/database_storage_support.h"
#include "platform/errors.h"
#include "platform/sqlite.h"

namespace korvala {

DatabaseFileHealth SqliteDatabaseHealthRepository::examine(const QString& name, const QString& path,
                                                           bool isFullCheck) {
    DatabaseFileHealth health;
    health.name = name;
    health.path = path;
    health.exists = !path.isEmpty() && QFileInfo(path).isFile();
    if (!health.exists) return health;
    try {
        // Opened inside the try, so a failed open is recorded too; figures set before a later
        // failure stay in the record.
        SqliteConnection connection(path, SqliteConnection::OpenMode::ReadOnly);
        health.integrityResult = isFullCheck ? DatabaseStorageSupport::fullIntegrityCheck(connection)
                                             : DatabaseStorageSupport::quickIntegrityCheck(connection);
        health.foreignKeyViolations = int(connection.query(QStringLiteral("PRAGMA foreign_key_check;")).size());
        health.pageCount = connection.queryInt64(QStringLiteral("PRAGMA page_count;")).value_or(0);
        health.freePageCount = connection.queryInt64(QStringLiteral("PRAGMA freelist_count;")).value_or(0);
    } catch (const AppError& error) {
        health.error = error.message();
    } catch (const std::exception& error) {
        health.error = QString::fromUtf8(error.what());
    }
    return health;
}

DatabaseHealthReport SqliteDatabaseHealthRepository::report(bool isFullCheck) const {
    DatabaseHealthReport result;
    result.files.push_back(examine(QStringLiteral("legacy"), legacyPath_ ? legacyPath_() : QString(), isFullCheck));
    result.files.push_back(examine(QStringLiteral("core"), corePath_ ? corePath_() : QString(), isFullCheck));
    return result;
}

DatabaseHealthReport SqliteDatabaseHealthRepository::quickReport() { return report(false); }

QCoro::Task<DatabaseHealthReport> SqliteDatabaseHealthRepository::fullReport() {
    // The worker gets copies of the paths only; the result is read after it has finished.
    const QString legacy = legacyPath_ ? legacyPath_() : QString();
    const QString core = corePath_ ? corePath_() : QString();
    // Shared by the worker's lambda and this coroutine, so the report outlives whichever lets go
    // first.
    auto result = std::make_shared<DatabaseHealthReport>();
    std::unique_ptr<QThread> worker(QThread::create([legacy, core, result] {
        result->files.push_back(examine(QStringLiteral("legacy"), legacy, true));
        result->files.push_back(examine(QStringLiteral("core"), core, true));
    }));
    worker->start();
    co_await qCoro(worker.get()).waitForFinished();
    // Waits until the thread has really ended, since destroying a QThread that still runs aborts
    // the program.
    worker->wait();
    co_return *result;
}

}  // namespace korvala
