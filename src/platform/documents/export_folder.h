#pragma once

#include <QByteArray>
#include <QString>

namespace korvala {

// The folder exported documents are written into before they are opened or shared: the
// user's own, kept across reboots, and the user's alone (0700, files 0600), refused when
// anything else stands in its place.
class ExportFolder {
public:
    // <documents>/Korvala, or <application data>/exports where there is no documents folder.
    static QString defaultPath();

    explicit ExportFolder(QString path = defaultPath());
    const QString& path() const { return path_; }

    // Makes the folder (and a missing temporary folder, owner-only) and checks it. Throws
    // StateError with a Turkish message when it is a link, not a folder, not the user's, wider
    // than 0700 or cannot be made.
    void ensure() const;

    // A name made from outside text, reduced by the shared rule (file_name_rule::reduce).
    static QString reduceFileName(const QString& name);

    // Writes `bytes` whole as `name` (reduced), replacing a file of that name, owner-only.
    // Returns the path. Throws StateError (Turkish) when the name or the folder is refused or
    // the write fails; a failed write leaves no file behind.
    QString writeFile(const QString& name, const QByteArray& bytes) const;

private:
    QString path_;
};

}  // namespace korvala
