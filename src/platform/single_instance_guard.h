#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

namespace korvala {

// Keeps one running instance per user. The lock file stands for the named mutex of the
// Windows build; a local socket beside it lets a second start ask the first to come to the
// front. A crashed instance leaves no lock behind (the lock is released with its process).
class SingleInstanceGuard : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        firstInstance,   // this process holds the lock
        alreadyRunning,  // another process holds it
        unavailable,     // no lock could be made: run without protection
    };

    static constexpr const char* kDefaultName = "KorvalaOS_App_Mutex";

    // `folder` empty = the per-user runtime folder (temporary folder when there is none).
    explicit SingleInstanceGuard(QString name = QString::fromLatin1(kDefaultName), QString folder = {},
                                 QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // Takes the lock; as first instance also starts listening for a second start.
    Outcome acquire();

    // As a second instance: asks the holder to come to the front. True when it confirmed
    // within the timeout; false when nobody listens yet (the first is still starting).
    bool askRunningInstanceToActivate(int timeoutMilliseconds = 2000) const;

    QString lockFilePath() const;
    QString serverPath() const;

signals:
    // A second start asked this instance to come to the front.
    void activationRequested();

private:
    void startListening();

    const QString name_;
    const QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

}  // namespace korvala
