#include "infrastructure/database/legacy_secret_scrubber.h"

#include <QDebug>
#include <QFile>
#include <QTimer>

#include "infrastructure/database/legacy_secret_scrub.h"
#include "platform/guarded_task_runner.h"
#include "platform/errors.h"
#include "platform/private_files.h"
#include "platform/signal_wait.h"
#include "platform/worker_thread.h"

namespace korvala {

LegacySecretScrubber::LegacySecretScrubber(std::function<QString()> databasePath)
    : databasePath_(std::move(databasePath)) {}

void LegacySecretScrubber::request() {
    isDue_ = true;
    if (isRunning_) return;
    isRunning_ = true;
    // Not inside the caller's stretch: it may hold a transaction the worker would wait for.
    QTimer::singleShot(0, this, [this] {
        GuardedTaskRunner::start(this, runWhileDue(), QStringLiteral("[LegacySecretScrubber]"),
                                 [this](std::exception_ptr) {
                                     qDebug().noquote() << "[LegacySecretScrubber] run failed";
                                     isRunning_ = false;
                                     emit idle();
                                 });
    });
}

void LegacySecretScrubber::noteOwed() {
    const QString path = databasePath_ ? databasePath_() : QString();
    if (path.isEmpty()) return;
    if (!PrivateFiles::writeDurably(LegacySecretScrub::owedMarkerPath(path), QByteArrayLiteral("sms_api_key\n"))) {
        throw StateError(QStringLiteral("secret_scrub_note_failed"));
    }
}

void LegacySecretScrubber::requestIfOwed() {
    const QString path = databasePath_ ? databasePath_() : QString();
    if (!path.isEmpty() && QFile::exists(LegacySecretScrub::owedMarkerPath(path))) request();
}

QCoro::Task<> LegacySecretScrubber::settled() {
    if (!isRunning_) co_return;
    co_await awaitSignalWithin(this, std::chrono::milliseconds::zero(), &LegacySecretScrubber::idle);
}

QCoro::Task<> LegacySecretScrubber::runWhileDue() {
    while (isDue_) {
        isDue_ = false;
        const QString path = databasePath_ ? databasePath_() : QString();
        if (path.isEmpty()) continue;
        // The worker gets the path only; everything it opens is its own. Named, not temporaries
        // of the await: this compiler destroys a closure temporary there twice.
        std::function<bool()> work = [path] { return LegacySecretScrub::clearSmsApiKeyInFiles(path); };
        QCoro::Task<bool> scrubbing = runOnWorkerThread<bool>(std::move(work));
        QCoro::Task<bool> run = GuardedTaskRunner::guarded(this, std::move(scrubbing));
        const bool isRebuilt = co_await std::move(run);
        // A move during the run asked for another: its note stays until that one.
        if (isRebuilt && !isDue_) QFile::remove(LegacySecretScrub::owedMarkerPath(path));
    }
    isRunning_ = false;
    emit idle();
}

}  // namespace korvala
