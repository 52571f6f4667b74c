#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace korvala {

// The application's version as the build gives it ("1.5.3+411": version, then the build
// number after "+", which may be missing). The value of the last successful read is kept
// process-wide, for the cloud client's "x-app-version" and for display.
class VersionChecker {
public:
    // Reads the build's text; a source that throws or gives nothing leaves the last known value.
    using Source = std::function<QString()>;

    explicit VersionChecker(Source source = {});

    // The version + "+" + build number when the build number is not empty.
    QString getAppVersion();
    // The cached version without a leading v/V and without "+build"; "1.0.0" when that
    // leaves nothing.
    static QString displayVersion();
    // What getAppVersion last gave; empty before the first read.
    static QString currentAppVersion();

private:
    const Source source_;
};

// Tells when the application becomes active again after it was inactive or hidden: sync and
// the update check run then.
class ApplicationResumeWatcher final : public QObject {
    Q_OBJECT

public:
    explicit ApplicationResumeWatcher(QObject* parent = nullptr);
    // Feeds one application state change (Qt::ApplicationState); the watcher listens to the
    // application's own changes.
    void applicationStateChanged(Qt::ApplicationState state);

signals:
    void resumed();

private:
    bool wasAway_ = false;
};

}  // namespace korvala
