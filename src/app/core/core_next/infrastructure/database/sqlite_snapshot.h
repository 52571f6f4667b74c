#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace korvala {

class SqliteConnection;

// What create() proved about a snapshot; also the content of its manifest.
struct SqliteSnapshotProof {
    QString path;
    QString sourcePath;
    QString sha256;  // 64 lower-case hex characters
    std::int64_t fileSize = 0;

    bool operator==(const SqliteSnapshotProof&) const = default;
};

// Consistent, verified copies of a live SQLite database (the online backup in one step), each with a manifest
// "<snapshot>.manifest.json" that later code checks with verify(). Both are owner-only from the moment they exist.
class SqliteSnapshot {
public:
    // Copies the database behind `connection` to `destination`. Throws the failing step's error
    // (StateError "SQLite yedeği bütünlük kontrolünü geçemedi." when the copy is unsound); on a
    // failure before the rename nothing is left behind and the destination is untouched.
    static SqliteSnapshotProof create(SqliteConnection& connection, const QString& destination);
    // True only when the snapshot matches its manifest and passes the database checks.
    // Never throws.
    static bool verify(const QString& snapshotPath, const QString& expectedSourcePath);
    // Applies `change` to a snapshot that verifies, rebuilds it (VACUUM, so no freed page keeps
    // what the change removed) and seals it again under the same paths. The change runs on a
    // copy that must pass the same checks before it replaces the snapshot; a snapshot that does
    // not verify is left as it is (false). Throws the failing step's error, the snapshot then
    // untouched.
    static bool rewrite(const QString& snapshotPath, const QString& expectedSourcePath,
                        const std::function<void(SqliteConnection&)>& change);

    static QString manifestPath(const QString& snapshotPath);
};

}  // namespace korvala
