#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QWidget;

namespace korvala {

// Saves exported files for the user to pass on.
class FileSaverHelper {
public:
    // What a share names the file as, unless the caller names it.
    static inline const QString kShareSubject = QStringLiteral("Korvala OS Ürün Kataloğu Dışa Aktar");
    // Shows the saved file to the user (here: reveals its folder in the file manager); false
    // when that failed.
    using Share = std::function<bool(const QString& path, const QString& subject)>;

    // Writes `bytes` to `fileName` in the user's export folder (ExportFolder: 0700, the file
    // 0600), replacing a file of that name, and
    // shares it while `context` is shown. Returns the path. Throws StateError with a Turkish
    // message when the name leaves the folder, the write fails or the share fails.
    static QString saveAndShareFile(const QByteArray& bytes, const QWidget* context, const QString& fileName,
                                    const Share& share = {}, const QString& subject = kShareSubject);
};

}  // namespace korvala
