#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <deque>
#include <utility>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/parsed_catalog_data.h"
#include "domain/services/dataset_import_archive_ops.h"
#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "platform/worker_thread.h"

namespace korvala {

// Catalogue work off the screen thread. Each call runs on a worker thread of its own with a copy
// of its input; its progress, then its result or its error, come back in order on the caller's
// thread. Once the reader is gone the awaits end with the cancelled error and the workers stop at
// their next entry or row.
class CatalogFileReader : public QObject {
public:
    // `imagesRoot`: the folder card images are extracted under (<application support>/product_images).
    explicit CatalogFileReader(QString imagesRoot, CatalogPreparationLimits limits = {}, QObject* parent = nullptr);

    // Prepares without extracting pictures, then parses: the rows and every picture name (with no
    // bytes) the wizard previews.
    QCoro::Task<ParsedCatalogData> analyzeFile(QString path, CatalogProgress progress);
    QCoro::Task<PreparedCatalogFile> prepareFile(QString path, bool extractImages, CatalogProgress progress);
    QCoro::Task<ParsedCatalogData> parseArchive(QByteArray zip, CatalogProgress progress);

    // Workers still running, the stopped ones included until they have ended.
    static int runningWorkers();

    static inline const QString kPreparationEnded = QStringLiteral("Katalog hazırlama işlemi beklenmedik biçimde sonlandı.");
    static inline const QString kParsingEnded = QStringLiteral("Katalog çözümleme işlemi beklenmedik biçimde sonlandı.");

private:
    QString imagesRoot_;
    CatalogPreparationLimits limits_;
};

namespace detail {

// What a worker shares with its caller: the stop flag, and the reports not yet shown, handed
// to the caller's thread through `relay` and drained there before the answer is taken.
struct CatalogWorkerChannel : std::enable_shared_from_this<CatalogWorkerChannel> {
    QMutex mutex;
    QObject* relay = nullptr;  // cleared under the lock once the caller no longer listens
    std::deque<std::pair<double, QString>> pending;
    std::atomic_bool stop{false};
    CatalogProgress progress;  // caller's thread only

    void post(double fraction, const QString& status) {
        const QMutexLocker lock(&mutex);
        if (!relay || stop.load()) return;
        pending.emplace_back(fraction, status);
        if (pending.size() > 1) return;  // a drain is on its way
        QMetaObject::invokeMethod(relay, [self = shared_from_this()] { self->drain(); }, Qt::QueuedConnection);
    }
    // Caller's thread: shows the reports in the order they were made.
    void drain() {
        for (;;) {
            std::pair<double, QString> next;
            {
                const QMutexLocker lock(&mutex);
                if (pending.empty() || stop.load()) return;
                next = std::move(pending.front());
                pending.pop_front();
            }
            if (progress) progress(next.first, next.second);
        }
    }
    void close() {
        const QMutexLocker lock(&mutex);
        relay = nullptr;
        pending.clear();
    }
};

std::atomic_int& catalogWorkerCount();

}  // namespace detail

// Runs `work` on a worker thread for `context`. `work` gets a progress function that posts to the
// caller and the stop flag; an answer of none, or a throw that is no exception, ends in `endedText`.
template <typename T>
QCoro::Task<T> runCatalogWorker(QPointer<QObject> context, std::function<std::optional<T>(const CatalogProgress&, const std::atomic_bool&)> work,
                                CatalogProgress progress, QString endedText) {
    auto channel = std::make_shared<detail::CatalogWorkerChannel>();
    channel->progress = std::move(progress);
    QObject relay;
    channel->relay = &relay;
    // However this frame ends, the worker stops posting before the relay goes.
    struct CloseOnExit {
        std::shared_ptr<detail::CatalogWorkerChannel> channel;
        ~CloseOnExit() {
            channel->stop.store(true);
            channel->close();
        }
    } closeOnExit{channel};
    const QMetaObject::Connection stopOnGone =
        QObject::connect(context.data(), &QObject::destroyed, &relay, [channel] { channel->stop.store(true); });
    std::function<std::optional<T>()> job = [channel, work = std::move(work), endedText]() -> std::optional<T> {
        struct Counted {
            Counted() { ++detail::catalogWorkerCount(); }
            ~Counted() { --detail::catalogWorkerCount(); }
        } counted;
        const CatalogProgress post = [channel](double fraction, const QString& status) { channel->post(fraction, status); };
        try {
            return work(post, channel->stop);
        } catch (const std::exception&) {
            throw;
        } catch (...) {
            throw AppError(AppErrorCode::unknown, endedText);
        }
    };
    QCoro::Task<std::optional<T>> running = runOnWorkerThread<std::optional<T>>(std::move(job));
    QCoro::Task<std::optional<T>> watched = GuardedTaskRunner::guarded(context.data(), std::move(running));
    std::optional<T> answer;
    std::exception_ptr failure;
    try {
        answer = co_await std::move(watched);
    } catch (...) {
        failure = std::current_exception();
    }
    // The reports made before the answer come before it; none once the caller is gone.
    if (!failure || !context.isNull()) channel->drain();
    QObject::disconnect(stopOnGone);
    if (failure) std::rethrow_exception(failure);
    if (!answer) throw AppError(AppErrorCode::unknown, endedText);
    co_return std::move(*answer);
}

}  // namespace korvala
