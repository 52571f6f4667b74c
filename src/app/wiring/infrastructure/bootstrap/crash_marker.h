#pragma once

#include <QString>

namespace korvala {

// "app_running.lock" in the application-support folder: written when the application starts,
// removed on a clean quit. Found at start, it means the last run did not end cleanly; so does
// anything in its place that is not a readable file (a folder, an unreadable file).
class CrashMarker {
public:
    static constexpr const char* fileName = "app_running.lock";

    // `folder` empty means KnownFolders::applicationSupport().
    explicit CrashMarker(QString folder = {});

    // Judges the previous run, then writes the marker for this one. A marker that cannot be
    // written is logged and the start goes on. True when the previous run crashed.
    bool begin();
    // The clean quit. Never throws.
    void end() noexcept;

    bool wasCrashDetected() const { return crashDetected_; }
    QString path() const;

private:
    const QString folder_;
    bool crashDetected_ = false;
};

}  // namespace korvala
