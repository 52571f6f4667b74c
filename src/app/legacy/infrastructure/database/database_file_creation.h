#pragma once

#include <QString>
#include <chrono>
#include <memory>

class QLockFile;

namespace korvala {

struct DatabaseOpenHooks;

// Held while the legacy file is judged, created, upgraded or recovered, so that a second
// process never takes a file the first one is still making for a damaged one.
class DatabaseCreationLock {
public:
    // Waits up to `wait` for another process to finish; throws StateError with a Turkish
    // message when it does not.
    explicit DatabaseCreationLock(const QString& databasePath,
                                  std::chrono::milliseconds wait = std::chrono::seconds(60));
    ~DatabaseCreationLock();
    DatabaseCreationLock(const DatabaseCreationLock&) = delete;
    DatabaseCreationLock& operator=(const DatabaseCreationLock&) = delete;

    static QString lockPath(const QString& databasePath);

private:
    std::unique_ptr<QLockFile> lock_;
};

// A new database file appears at its path only whole: it is built under a temporary name
// (owner-only) and renamed into place once the create hook has committed.
class DatabaseFileCreation {
public:
    static QString buildingPath(const QString& databasePath);
    // Call with the creation lock held. A file that appeared at the path meanwhile is kept and
    // the new one dropped. Throws when the file cannot be built or moved into place.
    static void createAtomically(const QString& databasePath, const DatabaseOpenHooks& createOnly);
};

}  // namespace korvala
