#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace korvala {

// A reset of this computer under way: what it has still to delete. Written before the first
// database file goes and removed once the reset is through, so a start that finds it knows the
// computer was left half-wiped and finishes the work before anything opens the files.
struct DeviceResetMarker {
    static inline const QString kFileName = QStringLiteral("device_reset_pending.json");

    // Database files, each deleted with its side files.
    QStringList databases;
    // The local backup folder, the product pictures.
    QStringList folders;
    QString preferencesFile;

    bool operator==(const DeviceResetMarker&) const = default;

    // In the application-support folder.
    static QString path();
    // Durable before it returns; throws StateError (Turkish) when it cannot be written.
    void write() const;
    // None when there is no marker; a damaged one names nothing, so the start only opens the
    // first-run screens.
    static std::optional<DeviceResetMarker> read();
    static void remove();

    // Deletes what the marker names, then the marker; links are removed, not followed. True
    // when a marker was found. Throws StateError naming a file that could not be deleted; the
    // marker then stays for the next start.
    static bool finishPending();
};

}  // namespace korvala
