#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>

namespace korvala {

// Clears a secret that moved out of the legacy file from the file's copies and freed pages
// (LegacySecretScrub) on a worker thread, which can take a while on a large file. One run at a
// time: a request during a run makes one more run after it. Main thread only.
class LegacySecretScrubber final : public QObject {
    Q_OBJECT

public:
    // `databasePath` is asked at each run; an empty path (the in-memory file) runs nothing.
    explicit LegacySecretScrubber(std::function<QString()> databasePath);

    void request();
    // Before a secret leaves the row: a close or a death before the run then still leaves the
    // next start a run to do. Throws when the note cannot be written, so the secret stays put.
    void noteOwed();
    // A run when a move's run never rebuilt the live file.
    void requestIfOwed();
    bool isRunning() const { return isRunning_; }
    // Ends once no run is going or due.
    QCoro::Task<> settled();

signals:
    void idle();

private:
    QCoro::Task<> runWhileDue();

    const std::function<QString()> databasePath_;
    bool isRunning_ = false;
    bool isDue_ = false;
};

}  // namespace korvala
