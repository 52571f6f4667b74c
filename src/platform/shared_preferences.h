#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "platform/json.h"

namespace korvala {

// The device-local key-value file "shared_preferences.json": one JSON object, key -> bool,
// integer, double, string or list of strings. Main thread only.
//
// Contract:
// - Reads are synchronous and come from memory; a key holding another kind of value reads as
//   none (an integer does read as a double). Values of other kinds found in the file are kept.
// - Every set/remove/clear rewrites the whole file through QSaveFile (temporary file, then
//   rename, synced), so a crash mid-write leaves the previous file whole. It returns true once
//   stored; on failure it returns false, sets lastError(), logs a warning and leaves memory as
//   it was before the call, so memory never claims what the disk lacks.
// - A damaged file (not JSON, or not an object) or an unreadable one sets status() and
//   lastError(), logs a warning and reads as empty. It stays on disk untouched until the next
//   write, which first moves it aside to "shared_preferences.json.damaged" (replacing an older
//   copy) so nothing of it is lost; if that move fails, the write fails.
// - A value nested past kMaxNestingDepth costs only itself: it reads as missing, status() is
//   partial, lastError() names its key, and the file is copied at once to
//   "shared_preferences.json.damaged" (when that copy fails, it is moved there before the next
//   write, as a damaged file is).
class SharedPreferences {
public:
    enum class LoadStatus { loaded, missing, damaged, unreadable, partial };

    // Loads the file at once; a missing file is an empty store.
    explicit SharedPreferences(QString filePath);
    // "shared_preferences.json" in KnownFolders::applicationSupport().
    static QString defaultFilePath();

    const QString& filePath() const { return filePath_; }
    LoadStatus status() const { return status_; }
    // Empty after a successful load or write; otherwise what went wrong last, for logs.
    const QString& lastError() const { return lastError_; }

    // Reads the file again (another writer, or a repaired file); returns status() == loaded,
    // missing or partial.
    bool reload();

    // Changes whenever what memory holds may have changed (a load, a stored write): a reader
    // that keeps a parsed copy of a value knows when to read it again.
    std::uint64_t revision() const { return revision_; }

    bool contains(const QString& key) const;
    // In file order.
    QStringList keys() const;

    std::optional<bool> getBool(const QString& key) const;
    std::optional<std::int64_t> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;

    bool setBool(const QString& key, bool value);
    bool setInt(const QString& key, std::int64_t value);
    // Non-finite numbers have no JSON form and are refused (false, lastError set).
    bool setDouble(const QString& key, double value);
    bool setString(const QString& key, const QString& value);
    bool setStringList(const QString& key, const QStringList& value);
    // Removing a missing key writes nothing and returns true.
    bool remove(const QString& key);
    // Several sets and removals in one rewrite: all of them are stored, or none. Each value
    // must be of a kind the file holds (bool, integer, finite double, string, list of
    // strings); otherwise nothing is written and false is returned.
    bool update(const Json& values, const QStringList& removedKeys = {});
    bool clear();

private:
    const Json* find(const QString& key) const;
    bool store(const QString& key, Json value);
    bool writeFile(const Json& values);
    bool moveDamagedFileAside();
    void keepOriginalAside(const QByteArray& bytes);
    void fail(const QString& error);

    const QString filePath_;
    Json values_ = Json::object();
    LoadStatus status_ = LoadStatus::missing;
    // The file holds what memory lacks: the next write moves it aside first.
    bool mustSetFileAside_ = false;
    QString lastError_;
    std::uint64_t revision_ = 0;
};

}  // namespace korvala
