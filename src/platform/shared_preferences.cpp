/*
 * Keeps one JSON object in memory as the image of a file and rewrites that whole file for a
 * change. Getters read the object in memory; setters build a changed copy, pass it to writeFile()
 * and adopt it once the write has succeeded, which also moves the revision on. reload() replaces
 * the image and records in mustSetFileAside_ whether the disk still holds content that memory
 * lacks. The next writeFile() then moves that content aside before it puts a new file in its
 * place.
 */
#include "platform/shared_preferences.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>

#include "platform/known_folders.h"
#include "platform/private_files.h"

namespace korvala {

SharedPreferences::SharedPreferences(QString filePath) : filePath_(std::move(filePath)) { reload(); }

QString SharedPreferences::defaultFilePath() {
    return QDir(KnownFolders::applicationSupport()).filePath(QStringLiteral("shared_preferences.json"));
}

bool SharedPreferences::reload() {
    // Counted before the file is looked at: the old values are dropped below whatever the outcome,
    // so a failed reload also changes what readers see.
    ++revision_;
    values_ = Json::object();
    lastError_.clear();
    mustSetFileAside_ = false;
    QFile file(filePath_);
    if (!file.exists()) {
        // A missing file is a success with nothing to set aside, so the first write simply creates
        // it.
        status_ = LoadStatus::missing;
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        status_ = LoadStatus::unreadable;
        // Memory is empty while the file may still hold data; without the flag the next write
        // would replace that data for good.
        mustSetFileAside_ = true;
        fail(QStringLiteral("preferences_unreadable: ") + file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    std::optional<JsonObjectWithinLimit> parsed = tryParseJsonObjectWithinLimit(bytes);
    if (!parsed) {
        status_ = LoadStatus::damaged;
        mustSetFileAside_ = true;
        // Only the size: the content may hold tokens.
        fail(QStringLiteral("preferences_damaged: %1 bytes are not a JSON object").arg(bytes.size()));
        return false;
    }
    values_ = std::move(parsed->object);
    status_ = LoadStatus::loaded;
    // The other values stay usable, so the call still returns true, although lastError_ is set.
    if (!parsed->tooDeepKeys.isEmpty()) {
        status_ = LoadStatus::partial;
        fail(QStringLiteral("preferences_value_too_deep: ") + parsed->tooDeepKeys.join(QStringLiteral(", ")));
        keepOriginalAside(bytes);
    }
    return true;
}

bool SharedPreferences::contains(const QString& key) const { return find(key) != nullptr; }

QStringList SharedPreferences::keys() const {
    QStringList result;
    for (const auto& item : values_.items()) result.append(fromStd(item.key()));
    return result;
}

// The pointer leads into values_ and holds until the next reload or stored change, so callers copy
// what they need at once.
const Json* SharedPreferences::find(const QString& key) const {
    const auto found = values_.find(toStd(key));
    return found == values_.end() ? nullptr : &*found;
}

std::optional<bool> SharedPreferences::getBool(const QString& key) const {
    const Json* value = find(key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<std::int64_t> SharedPreferences::getInt(const QString& key) const {
    const Json* value = find(key);
    if (!value || !value->is_number_integer()) return std::nullopt;
    // is_number_integer() accepts unsigned numbers too. 9223372036854775808, one above INT64_MAX,
    // reads as none here instead of wrapping to a negative number.
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(unsignedValue);
    }
    return value->get<std::int64_t>();
}

std::optional<double> SharedPreferences::getDouble(const QString& key) const {
    const Json* value = find(key);
    if (!value || !value->is_number()) return std::nullopt;
    // An integer beyond 2^53 may be rounded, since a double cannot hold all of its digits.
    return value->get<double>();
}

std::optional<QString> SharedPreferences::getString(const QString& key) const {
    const Json* value = find(key);
    if (!value || !value->is_string()) return std::nullopt;
    return jsonToQString(*value);
}

// One item of another kind makes the whole list read as none: ["a", 1] does not give ["a"]. An
// empty array gives an empty list, which differs from none.
std::optional<QStringList> SharedPreferences::getStringList(const QString& key) const {
    const Json* value = find(key);
    if (!value || !value->is_array()) return std::nullopt;
    QStringList result;
    for (const Json& item : *value) {
        if (!item.is_string()) return std::nullopt;
        result.append(jsonToQString(item));
    }
    return result;
}

bool SharedPreferences::setBool(const QString& key, bool value) { return store(key, value); }
bool SharedPreferences::setInt(const QString& key, std::int64_t value) { return store(key, value); }

bool SharedPreferences::setDouble(const QString& key, double value) {
    if (!std::isfinite(value)) {
        fail(QStringLiteral("preferences_not_finite: ") + key);
        return false;
    }
    return store(key, value);
}

bool SharedPreferences::setString(const QString& key, const QString& value) { return store(key, toStd(value)); }

bool SharedPreferences::setStringList(const QString& key, const QStringList& value) {
    Json list = Json::array();
    for (const QString& item : value) list.push_back(toStd(item));
    return store(key, std::move(list));
}

bool SharedPreferences::remove(const QString& key) {
    if (!contains(key)) return true;
    Json next = values_;
    next.erase(toStd(key));
    if (!writeFile(next)) return false;
    values_ = std::move(next);
    ++revision_;
    return true;
}

// An empty array passes as an empty list; null, objects and arrays with an item that is not a
// string are refused.
static bool isStorableValue(const Json& value) {
    if (value.is_boolean() || value.is_number_integer() || value.is_string()) return true;
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (!value.is_array()) return false;
    for (const Json& item : value) {
        if (!item.is_string()) return false;
    }
    return true;
}

bool SharedPreferences::update(const Json& values, const QStringList& removedKeys) {
    if (!values.is_object()) {
        fail(QStringLiteral("preferences_update_refused: not an object"));
        return false;
    }
    // Changes gather on a copy, so refusing the third value leaves the first two unapplied as
    // well.
    Json next = values_;
    for (const auto& [key, value] : values.items()) {
        if (!isStorableValue(value)) {
            fail(QStringLiteral("preferences_update_refused: ") + fromStd(key));
            return false;
        }
        next[key] = value;
    }
    // Removals follow the sets, so a key named in both ends up removed.
    for (const QString& key : removedKeys) next.erase(toStd(key));
    // An update that changes nothing leaves the revision alone, so readers can keep their parsed
    // copies.
    if (next == values_) return true;
    if (!writeFile(next)) return false;
    values_ = std::move(next);
    ++revision_;
    return true;
}

bool SharedPreferences::clear() {
    // Empty memory alone does not allow the shortcut: after a damaged or unreadable load the file
    // still has content, which the write below first moves aside.
    if (values_.empty() && !mustSetFileAside_) return true;
    if (!writeFile(Json::object())) return false;
    values_ = Json::object();
    ++revision_;
    return true;
}

// Unlike update(), this writes and counts the revision up even when the new value equals the old
// one.
bool SharedPreferences::store(const QString& key, Json value) {
    // The copy is what lets a failed write leave memory untouched; the file is small.
    Json next = values_;
    next[toStd(key)] = std::move(value);
    if (!writeFile(next)) return false;
    values_ = std::move(next);
    ++revision_;
    return true;
}

bool SharedPreferences::writeFile(const Json& values) {
    // The move must come before the commit, which renames the new file over this path and would
    // destroy what is there.
    if (mustSetFileAside_ && !moveDamagedFileAside()) return false;
    const QString folder = QFileInfo(filePath_).absolutePath();
    if (!PrivateFiles::makeFolder(folder)) {
        fail(QStringLiteral("preferences_write_failed: cannot create ") + folder);
        return false;
    }
    // An early return leaves this object uncommitted; its destructor discards the temporary file
    // and the target stays as it was. Permissions are narrowed before the bytes are written, so
    // the content does not sit in a more open file meanwhile.
    QSaveFile file(filePath_);
    const QByteArray bytes = dumpJsonBytes(values);
    // Tokens live in this file, encrypted: still the user's alone.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        fail(QStringLiteral("preferences_write_failed: ") + file.errorString());
        return false;
    }
    // The file now holds exactly the values the caller is about to adopt, so an earlier load
    // problem no longer applies.
    status_ = LoadStatus::loaded;
    lastError_.clear();
    return true;
}

bool SharedPreferences::moveDamagedFileAside() {
    const QString aside = filePath_ + QStringLiteral(".damaged");
    // QFile::rename() does not replace an existing target, so an older copy has to go first.
    if (QFile::exists(aside) && !QFile::remove(aside)) {
        fail(QStringLiteral("preferences_write_failed: cannot replace ") + aside);
        return false;
    }
    // A file that has vanished since the load counts as moved, because there is nothing left to
    // keep.
    if (QFile::exists(filePath_) && !QFile::rename(filePath_, aside)) {
        fail(QStringLiteral("preferences_write_failed: cannot move the damaged file to ") + aside);
        return false;
    }
    qWarning().noquote() << "[SharedPreferences] damaged file kept as" << aside;
    // Moved once; a failed write after this must not move the next file aside.
    status_ = LoadStatus::missing;
    mustSetFileAside_ = false;
    return true;
}

// Takes the bytes reload() has already parsed, so the copy matches what was loaded even if the
// file changes meanwhile.
void SharedPreferences::keepOriginalAside(const QByteArray& bytes) {
    // Copied now, while the file is still whole: the next write leaves the dropped value out.
    const QString aside = filePath_ + QStringLiteral(".damaged");
    if (PrivateFiles::writeDurably(aside, bytes)) {
        qWarning().noquote() << "[SharedPreferences] file with a value nested too deep kept as" << aside;
        return;
    }
    qWarning().noquote() << "[SharedPreferences] cannot copy the file to" << aside << "- it moves there before the next write";
    // The flag hands the job to writeFile(), which moves the file itself.
    mustSetFileAside_ = true;
}

// The text goes to the log, so callers pass keys, paths, sizes or system messages and not the
// stored values.
void SharedPreferences::fail(const QString& error) {
    lastError_ = error;
    qWarning().noquote() << "[SharedPreferences]" << filePath_ << error;
}

}  // namespace korvala
