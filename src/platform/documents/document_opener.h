#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace korvala {

// Hands a written document to the desktop: open it in its default program, or share it, which
// here means showing it in the file manager (its folder opened). Tests replace the desktop.
class DocumentOpener {
public:
    using OpenUrl = std::function<bool(const QUrl& url)>;

    // False when the desktop did not take it.
    static bool open(const QString& path);
    static bool share(const QString& path);

    // Replaces QDesktopServices::openUrl; an empty function restores it.
    static void setOpenUrlForTesting(OpenUrl openUrl);
};

}  // namespace korvala
