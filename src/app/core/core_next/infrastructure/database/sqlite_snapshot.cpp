#include "core_next/infrastructure/database/sqlite_snapshot.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <optional>

#include "core_next/infrastructure/database/database_path.h"
#include "core_next/infrastructure/database/file_operations.h"
#include "platform/crypto.h"
#include "platform/errors.h"
#include "platform/json.h"
#include "platform/private_files.h"
#include "platform/sqlite.h"
#include "platform/uuid.h"

namespace korvala {

namespace {

const char* const kCheckFailed = "SQLite yedeği bütünlük kontrolünü geçemedi.";

// Opened on a connection of its own, read-only; any failure on the way is the check failing.
void verifyDatabase(const QString& path) {
    bool sound = false;
    try {
        SqliteConnection check(path, SqliteConnection::OpenMode::ReadOnly);
        const auto integrity = check.query(QStringLiteral("PRAGMA integrity_check"));
        const bool integrityOk = !integrity.empty() && integrity.front().size() > 0 &&
                                 std::holds_alternative<QString>(integrity.front().at(0)) &&
                                 std::get<QString>(integrity.front().at(0)) == QStringLiteral("ok");
        sound = integrityOk && check.query(QStringLiteral("PRAGMA foreign_key_check")).empty();
    } catch (const SqliteError&) {
        sound = false;
    }
    if (!sound) throw StateError(QString::fromUtf8(kCheckFailed));
}

// Streamed, so a large snapshot is never read into memory at once.
QString sha256OfFile(const QString& path) {
    const std::optional<crypto::FileDigest> digest = crypto::sha256OfFile(path);
    if (!digest) throw StateError(QStringLiteral("snapshot_unreadable"));
    return QString::fromLatin1(digest->sha256.toHex());
}

// SQLite's online backup in a single step: the whole copy is read inside one read transaction
// of the source, so writers on other connections go on (WAL) and the copy is the state when it
// began. Measured on a 100 MB file it is faster than VACUUM INTO, which rebuilds every table.
void copyDatabase(SqliteConnection& source, const QString& destination) {
    // Owner-only before the first page lands; SQLite gives the copy's journal the same mode. A
    // file that cannot be made fails the open below with SQLite's own error.
    PrivateFiles::createEmptyFile(destination);
    SqliteConnection target(destination);
    sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!backup) throw SqliteError(QStringLiteral("backup_init: ") + target.lastErrorMessage(), sqlite3_extended_errcode(target.handle()));
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE) throw SqliteError(QStringLiteral("backup_step: ") + QString::fromUtf8(sqlite3_errstr(stepped)), stepped);
    if (finished != SQLITE_OK) throw SqliteError(QStringLiteral("backup_finish: ") + target.lastErrorMessage(), finished);
    // The copy keeps the source's journal mode; a backup file stands alone, without a log beside it.
    target.queryText(QStringLiteral("PRAGMA journal_mode = DELETE"));
    target.close();
}

void removeQuietly(const QString& path) {
    try {
        removeFileIfExists(path);
    } catch (const std::exception&) {
        // Leftover side file; the error being handled matters more.
    }
}

std::optional<Json> readManifest(const QString& snapshotPath) {
    QFile file(SqliteSnapshot::manifestPath(snapshotPath));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    std::optional<Json> manifest = tryParseJson(file.readAll());
    if (!manifest || !manifest->is_object()) return std::nullopt;
    return manifest;
}

void writeManifest(const QString& temporaryManifest, const Json& manifest) {
    if (!PrivateFiles::writeDurably(temporaryManifest, dumpJsonBytes(manifest))) {
        throw StateError(QStringLiteral("snapshot_manifest_write_failed"));
    }
}

}  // namespace

QString SqliteSnapshot::manifestPath(const QString& snapshotPath) {
    return snapshotPath + QStringLiteral(".manifest.json");
}

SqliteSnapshotProof SqliteSnapshot::create(SqliteConnection& connection, const QString& destination) {
    const QString temporary = destination + QLatin1Char('.') + uuidV4() + QStringLiteral(".tmp");
    SqliteSnapshotProof proof;
    try {
        copyDatabase(connection, temporary);
        verifyDatabase(temporary);
        proof = {destination, connection.path(), sha256OfFile(temporary), QFileInfo(temporary).size()};
        renameReplacing(temporary, destination);
    } catch (...) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) removeQuietly(temporary + QLatin1String(suffix));
        throw;
    }

    const QString temporaryManifest = temporary + QStringLiteral(".manifest");
    Json manifest = Json::object();
    manifest["version"] = 1;
    manifest["path"] = toStd(absoluteNormalizedPath(proof.path));
    manifest["sourcePath"] = toStd(absoluteNormalizedPath(proof.sourcePath));
    manifest["sha256"] = toStd(proof.sha256);
    manifest["fileSize"] = proof.fileSize;
    try {
        writeManifest(temporaryManifest, manifest);
        renameReplacing(temporaryManifest, manifestPath(destination));
    } catch (...) {
        removeQuietly(temporaryManifest);
        throw;
    }
    removeQuietly(temporaryManifest);
    removeQuietly(temporary);
    return proof;
}

bool SqliteSnapshot::verify(const QString& snapshotPath, const QString& expectedSourcePath) {
    try {
        const std::optional<Json> manifest = readManifest(snapshotPath);
        if (!manifest) return false;
        const Json version = manifest->value("version", Json());
        if (!version.is_number() || version != 1) return false;
        if (!isSamePath(jsonString(*manifest, "path"), snapshotPath)) return false;
        if (!isSamePath(jsonString(*manifest, "sourcePath"), expectedSourcePath)) return false;
        const QFileInfo info(snapshotPath);
        const Json size = manifest->value("fileSize", Json());
        if (!info.exists() || !size.is_number_integer() || info.size() != size.get<std::int64_t>()) return false;
        if (sha256OfFile(snapshotPath) != jsonString(*manifest, "sha256")) return false;
        verifyDatabase(snapshotPath);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool SqliteSnapshot::rewrite(const QString& snapshotPath, const QString& expectedSourcePath,
                             const std::function<void(SqliteConnection&)>& change) {
    if (!verify(snapshotPath, expectedSourcePath)) return false;
    std::optional<Json> manifest = readManifest(snapshotPath);
    if (!manifest) return false;
    const QString temporary = snapshotPath + QLatin1Char('.') + uuidV4() + QStringLiteral(".tmp");
    const QString temporaryManifest = temporary + QStringLiteral(".manifest");
    try {
        {
            SqliteConnection source(snapshotPath, SqliteConnection::OpenMode::ReadOnly);
            copyDatabase(source, temporary);
            source.close();
        }
        {
            SqliteConnection copy(temporary, SqliteConnection::OpenMode::ReadWrite);
            change(copy);
            copy.exec(QStringLiteral("VACUUM"));
            copy.close();
        }
        verifyDatabase(temporary);
        (*manifest)["sha256"] = toStd(sha256OfFile(temporary));
        (*manifest)["fileSize"] = QFileInfo(temporary).size();
        writeManifest(temporaryManifest, *manifest);
        // A stop between the two renames leaves a snapshot that no longer verifies; the
        // cut-over gate then looks for another proof, as for any damaged snapshot.
        renameReplacing(temporary, snapshotPath);
        renameReplacing(temporaryManifest, manifestPath(snapshotPath));
    } catch (...) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) removeQuietly(temporary + QLatin1String(suffix));
        removeQuietly(temporaryManifest);
        throw;
    }
    return true;
}

}  // namespace korvala
