#pragma once

#include <QString>

namespace korvala {

class SqliteConnection;

// A secret that left the legacy `settings` row for the secure storage must not stay readable
// anywhere else: in the copies kept beside the file, or in pages SQLite freed but never wiped.
class LegacySecretScrub {
public:
    // Empties `settings.sms_api_key` in the upgrade backup and the safe snapshot, then rebuilds
    // them and the live file (VACUUM) and empties the logs, so no old page keeps the key. The
    // live file is rebuilt only outside a transaction and while no backup runs; otherwise only
    // the copies are done and false is returned. Damaged copies are left alone. Never throws.
    static bool clearSmsApiKey(SqliteConnection& live, const QString& databasePath);

    // The same with connections of its own, for a worker thread; the live row is emptied there
    // too (a move rolled back by its caller's transaction), and so are the copies the cut-overs
    // keep as their proof (the cloud cut-over's legacy snapshots in "core_cutover", the fresh
    // install's baseline), sealed again so they still prove it. A copy that does not match its
    // manifest, quarantined files and the backups in the user's documents are not touched.
    // True when the live file was rebuilt. Never throws.
    static bool clearSmsApiKeyInFiles(const QString& databasePath);

    // Says the copies may still hold a moved secret: written before the move, removed once a
    // run rebuilt the live file.
    static QString owedMarkerPath(const QString& databasePath);
};

}  // namespace korvala
