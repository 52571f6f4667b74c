/*
 * Brings application data from an older folder into the current one under the same roaming folder.
 * MigrateLegacyAppData tries the old company names in order and stops at the first whose data
 * folder exists; migrateFrom then takes its entries one by one, renaming where it can and copying
 * through MergeDirectoryTree where it can't. What the destination already holds is kept. A marker
 * file stops later runs, and errors are swallowed so that the start goes on.
 */
#include "runner/app_data_migration.h"

#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace korvala {

namespace fs = std::filesystem;

namespace {

// Compared with top-level names only; the same name deeper down travels with its folder. An
// excluded entry stays behind and so keeps the old folder from being removed.
const char* const kExcludedEntries[] = {"updates", "app_running.lock"};

fs::path toPath(const QString& text) { return fs::path(QFile::encodeName(text).toStdString()); }

// Whether anything (also a dangling link) is at `path`; an unreadable state counts as nothing.
bool entryExists(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    return !error && fs::exists(status);
}

// Does not follow links: a link to a folder is no directory here, so it is handled as a single
// entry.
bool isDirectory(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    return !error && fs::is_directory(status);
}

bool isExcluded(const fs::path& name) {
    for (const char* excluded : kExcludedEntries) {
        if (name == excluded) return true;
    }
    return false;
}

// A rename that never replaces what is there; fails across file systems (EXDEV).
bool moveWithoutReplacing(const fs::path& from, const fs::path& to) {
    // The kernel checks and renames in one step, so an entry that appears at `to` after an earlier
    // check is still not overwritten.
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

// Tries a rename first, which moves a whole folder at once. If both sides have the folder, or the
// rename fails, files are copied and the source keeps its own.
void moveOrCopyEntry(const fs::path& entry, const fs::path& destination) {
    if (entryExists(destination)) {
        if (isDirectory(entry) && isDirectory(destination)) {
            MergeDirectoryTree(QFile::decodeName(entry.c_str()), QFile::decodeName(destination.c_str()));
        }
        return;  // the destination wins
    }
    if (moveWithoutReplacing(entry, destination)) return;
    std::error_code error;
    if (isDirectory(entry)) {
        MergeDirectoryTree(QFile::decodeName(entry.c_str()), QFile::decodeName(destination.c_str()));
    } else {
        fs::copy_file(entry, destination, fs::copy_options::skip_existing, error);
    }
}

// Only the marker's existence is tested, not its content.
void writeMarker(const fs::path& marker) {
    std::ofstream out(marker, std::ios::binary | std::ios::trunc);
    if (out) out << "v1";
}

// Returns whether the old folder was there, not whether everything arrived.
bool migrateFrom(const fs::path& source, const fs::path& target) {
    if (!isDirectory(source)) return false;
    std::error_code error;
    fs::create_directories(target, error);
    fs::directory_iterator entries(source, error);
    for (const fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
        const fs::path entry = entries->path();
        if (isExcluded(entry.filename())) continue;
        moveOrCopyEntry(entry, target / entry.filename());
    }
    // Either item is enough for the marker. With neither in the target no marker is written, so a
    // later start can try again.
    if (entryExists(target / "databases") || entryExists(target / "shared_preferences.json")) {
        writeMarker(target / kAppDataMigratedMarker);
    }
    // remove() deletes a folder only when it is empty, which is the rule here; a link in
    // place of a folder would go whole, so links stay.
    if (isDirectory(source)) fs::remove(source, error);
    // The parent is the company folder; it stays while anything else is in it.
    if (isDirectory(source.parent_path())) fs::remove(source.parent_path(), error);
    return true;
}

}  // namespace

QStringList LegacyCompanyFolderNames() {
    const QString name = QStringLiteral(KORVALA_OLD_COMPANY_FOLDER);
    return {name, name + QLatin1Char('.')};
}

void MigrateLegacyAppData(const QString& roamingData, const QStringList& oldCompanyFolderNames) {
    try {
        if (roamingData.isEmpty()) return;
        const fs::path roaming = toPath(roamingData);
        const fs::path target = roaming / kAppDataFolderName;
        if (entryExists(target / kAppDataMigratedMarker)) return;
        // Without a marker, both must exist to count as migrated. If only "databases" is there,
        // the run goes on and can still fetch the preferences.
        if (entryExists(target / "databases") && entryExists(target / "shared_preferences.json")) return;
        for (const QString& companyName : oldCompanyFolderNames) {
            // An empty name would make the roaming folder itself the source's parent, which
            // migrateFrom tries to remove.
            if (companyName.isEmpty()) continue;
            if (migrateFrom(roaming / toPath(companyName) / kLegacyDataFolderName, target)) return;
        }
    } catch (...) {
        // The move must never stop the start (allocation failures included).
    }
}

void MergeDirectoryTree(const QString& sourceText, const QString& destinationText) {
    try {
        const fs::path source = toPath(sourceText);
        const fs::path destination = toPath(destinationText);
        std::error_code error;
        fs::create_directories(destination, error);
        // The base is resolved because fs::relative resolves the walked path too. With source
        // /a/old, the file /a/old/x/b.db gives x/b.db and lands in destination/x/b.db.
        const fs::path resolvedSource = fs::weakly_canonical(source, error);
        if (error) return;
        fs::recursive_directory_iterator walk(source, fs::directory_options::skip_permission_denied, error);
        for (const fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
            // Kept apart from `error`, which ends the walk: a single failing entry is skipped and
            // the rest goes on.
            std::error_code entryError;
            const fs::path relative = fs::relative(walk->path(), resolvedSource, entryError);
            if (entryError || relative.empty()) continue;
            const fs::path target = destination / relative;
            const fs::file_status status = walk->symlink_status(entryError);
            if (entryError) continue;
            // The walk meets a folder before its content, so the target folder is created in time
            // for its files. Links are neither case and are left out.
            if (fs::is_directory(status)) {
                fs::create_directories(target, entryError);
            } else if (fs::is_regular_file(status)) {
                // entryExists also sees a dangling link at the target, which skip_existing would
                // not count as an existing file.
                if (!entryExists(target)) fs::copy_file(walk->path(), target, fs::copy_options::skip_existing, entryError);
            }
        }
    } catch (...) {
        // Silent like the migration that calls it.
    }
}

}  // namespace korvala
