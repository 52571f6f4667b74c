/*
 * Takes a checked copy of an open SQLite database and can later tell whether a file is still that
 * copy. create() writes to a temporary file, checks and hashes it, renames it into place and then
 * puts a JSON manifest beside it; verify() compares the file with that manifest and repeats the
 * database checks. The two files count only as a pair. If the manifest step fails, create() throws
 * although the snapshot is already in place, and verify() refuses that file unless a matching
 * manifest lies beside it.
 */
#include "core_next/infrastructure/database/sqlite_snapshot.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

#include "core_next/infrastructure/database/database_path.h"
#include "core_next/infrastructure/database/file_operations.h"
#include "platform/errors.h"
#include "platform/json.h"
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
        // integrity_check answers with the text "ok" when it finds nothing, otherwise with
        // descriptions of the problems.
        const bool integrityOk = !integrity.empty() && integrity.front().size() > 0 &&
                                 std::holds_alternative<QString>(integrity.front().at(0)) &&
                                 std::get<QString>(integrity.front().at(0)) == QStringLiteral("ok");
        // integrity_check does not look at foreign keys; foreign_key_check returns a row for each
        // violation, so an empty result means none.
        sound = integrityOk && check.query(QStringLiteral("PRAGMA foreign_key_check")).empty();
    } catch (const SqliteError&) {
        sound = false;
    }
    if (!sound) throw StateError(QString::fromUtf8(kCheckFailed));
}

// Streamed, so a large snapshot is never read into memory at once.
QString sha256OfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw StateError(QStringLiteral("snapshot_unreadable"));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) throw StateError(QStringLiteral("snapshot_unreadable"));
    return QString::fromLatin1(hash.result().toHex());
}

// flush() only hands Qt's buffer to the system. The sync below pushes it on to the disk, so that
// the later rename does not put a manifest in place whose bytes could still be lost in a power
// cut.
void writeDurably(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        throw StateError(QStringLiteral("snapshot_manifest_write_failed"));
    }
#ifdef Q_OS_WIN
    const bool synced = _commit(file.handle()) == 0;
#else
    const bool synced = ::fsync(file.handle()) == 0;
#endif
    if (!synced) throw StateError(QStringLiteral("snapshot_manifest_write_failed"));
}

void removeQuietly(const QString& path) {
    try {
        removeFileIfExists(path);
    } catch (const std::exception&) {
        // Leftover side file; the error being handled matters more.
    }
}

}  // namespace

QString SqliteSnapshot::manifestPath(const QString& snapshotPath) {
    return snapshotPath + QStringLiteral(".manifest.json");
}

SqliteSnapshotProof SqliteSnapshot::create(SqliteConnection& connection, const QString& destination) {
    // Placed beside the destination so that the rename stays on one file system. The new uuid
    // matters because VACUUM INTO refuses a target that already has content.
    const QString temporary = destination + QLatin1Char('.') + uuidV4() + QStringLiteral(".tmp");
    SqliteSnapshotProof proof;
    try {
        // SQLite refuses VACUUM inside a transaction, so the connection must have none open when
        // create() is called.
        connection.execute(QStringLiteral("VACUUM INTO ?"), {temporary});
        verifyDatabase(temporary);
        // Hash and size are taken before the rename, which leaves the bytes alone, so they hold
        // for the destination too.
        proof = {destination, connection.path(), sha256OfFile(temporary), QFileInfo(temporary).size()};
        renameReplacing(temporary, destination);
    } catch (...) {
        // Whatever failed, the half-made copy goes and the first error is passed on; an earlier
        // snapshot at the destination is untouched until the rename.
        removeQuietly(temporary);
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
        writeDurably(temporaryManifest, dumpJsonBytes(manifest));
        renameReplacing(temporaryManifest, manifestPath(destination));
    } catch (...) {
        removeQuietly(temporaryManifest);
        throw;
    }
    removeQuietly(temporaryManifest);
    removeQuietly(temporary);
    return proof;
}

// Answers false for a missing or malformed manifest, a mismatch and any standard exception alike,
// so the caller learns no reason. The cheap comparisons come first; hashing and the integrity
// check, which read the whole file, run last.
bool SqliteSnapshot::verify(const QString& snapshotPath, const QString& expectedSourcePath) {
    try {
        QFile file(manifestPath(snapshotPath));
        if (!file.open(QIODevice::ReadOnly)) return false;
        const std::optional<Json> manifest = tryParseJson(file.readAll());
        if (!manifest || !manifest->is_object()) return false;
        const Json version = manifest->value("version", Json());
        if (!version.is_number() || version != 1) return false;
        // The manifest is tied to its paths: an intact snapshot that was moved elsewhere, or taken
        // from a database other than the expected one, is refused here.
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

}  // namespace korvala
