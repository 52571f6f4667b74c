/*
 * Takes queued jobs one at a time per device and carries each through rendering, sending and
 * recording. processNext claims a job and holds the device; processClaimed picks the renderer and
 * stores each stage; sendRendered picks the transport and waits within a time limit. Failures come
 * back to processClaimed as exceptions and are sorted into retryable, final and uncertain before
 * they are stored. The repository holds the outcome, while events only tell listeners about it.
 */
#include "infrastructure/printing/print_queue_coordinator.h"

#include <QTimer>

#include "infrastructure/printing/print_time_limit.h"
#include "platform/crypto.h"

namespace korvala {

namespace {

// Entries must be lower case, since they are looked for in lowered text.
const char* const retryableMarkers[] = {"socketexception", "timeoutexception", "connection refused",
                                        "connection timed out", "broken pipe", "os error", "network", "zaman aşımı"};

// Judges an error by its words because it carries no retry flag of its own: "Connection refused"
// is retryable, while a text without a marker is final.
bool looksRetryable(const QString& text) {
    const QString lower = text.toLower();
    for (const char* marker : retryableMarkers) {
        if (lower.contains(QString::fromUtf8(marker))) return true;
    }
    return false;
}

// Not retryable, as another attempt would meet the same list of transports, and not uncertain, as
// nothing was sent.
PrintTransportException transportNotFound(const QString& kind) {
    return {QStringLiteral("transport_not_found"), kind + QStringLiteral(" transport bulunamadı."), false, false};
}

// Raised for a document the queue cannot even hand to a transport.
class PrintStepError : public AppError {
public:
    using AppError::AppError;
};

}  // namespace

PrintQueueCoordinator::PrintQueueCoordinator(std::shared_ptr<PrintingRepository> repository,
                                             std::vector<std::shared_ptr<const PrintRenderer>> renderers,
                                             std::vector<std::shared_ptr<PrintTransport>> transports,
                                             std::chrono::milliseconds sendLimit)
    : repository_(std::move(repository)),
      renderers_(std::move(renderers)),
      transports_(std::move(transports)),
      sendLimit_(sendLimit) {
    // Registered so that the event can travel through queued signal connections.
    qRegisterMetaType<PrintCoordinatorEvent>();
}

bool PrintQueueCoordinator::supportsRenderer(PrintDocumentKind kind, const QString& rendererVersion) const {
    for (const auto& renderer : renderers_) {
        if (renderer->supports(kind, rendererVersion)) return true;
    }
    return false;
}

PrintRecoverySummary PrintQueueCoordinator::recoverOnStartup() { return repository_->recoverInterruptedJobs(); }

// Stops new claims and events. A job already under way runs on and its outcome is still stored.
void PrintQueueCoordinator::dispose() { disposed_ = true; }

void PrintQueueCoordinator::publish(PrintCoordinatorEventType type, const QString& message, const QString& jobId) {
    if (disposed_) return;
    const PrintCoordinatorEvent event{type, message, jobId};
    // Listeners run from the event loop, not in the middle of a job step. The flag is tested again
    // there because dispose may come in between, and with this as context the call is dropped if
    // the coordinator is destroyed.
    QTimer::singleShot(0, this, [this, event] {
        if (!disposed_) emit eventPublished(event);
    });
}

// False means that nothing was claimed: the queue gave no job, the device is busy or the
// coordinator is disposed. True says only that a job was taken, not that it printed.
QCoro::Task<bool> PrintQueueCoordinator::processNext(QString deviceId) {
    // Keeps the coordinator alive across the waits, also for the two coroutines awaited below. It
    // requires that the object is owned by a shared_ptr.
    const auto self = shared_from_this();
    if (disposed_ || busyDevices_.contains(deviceId)) co_return false;
    // There is no suspension between the test and this insert, so two calls for one device can't
    // both pass; other devices may proceed during a wait.
    busyDevices_.insert(deviceId);
    std::exception_ptr error;
    bool claimed = false;
    try {
        if (auto job = repository_->claimNext(deviceId)) {
            claimed = true;
            co_await processClaimed(std::move(*job));
        }
    } catch (...) {
        // The exception is held back so that the device is released on both paths; leaving it in
        // the set would block its queue for good.
        error = std::current_exception();
    }
    busyDevices_.remove(deviceId);
    if (error) std::rethrow_exception(error);
    co_return claimed;
}

QCoro::Task<bool> PrintQueueCoordinator::processClaimed(PrintJobRecord job) {
    publish(PrintCoordinatorEventType::claimed, QStringLiteral("İş işleniyor."), job.id);
    std::vector<std::shared_ptr<const PrintRenderer>> matching;
    for (const auto& renderer : renderers_) {
        if (renderer->supports(job.kind, job.rendererVersion)) matching.push_back(renderer);
    }
    // No renderer for this kind and version is a final failure, stored without an attempt to
    // print.
    if (matching.empty()) {
        repository_->markAttemptFailed(job.id, QStringLiteral("renderer_not_found"),
                                       job.rendererVersion + QStringLiteral(" renderer bulunamadı."), false);
        publish(PrintCoordinatorEventType::failed, QStringLiteral("Renderer bulunamadı."), job.id);
        co_return true;
    }

    std::optional<PrintTransportException> transportError;
    std::optional<QString> otherError;
    try {
        // Two matches are refused rather than letting the order of registration decide what is
        // printed.
        if (matching.size() != 1) {
            throw PrintStepError(job.rendererVersion + QStringLiteral(" için birden fazla renderer kayıtlı."));
        }
        const RenderedPrintDocument document = matching.front()->render(job);
        // The hash is stored before sending, so the record shows which bytes were about to go out.
        repository_->markRendered(job.id, crypto::sha256Hex(document.bytes));
        publish(PrintCoordinatorEventType::rendered, QStringLiteral("Belge oluşturuldu."), job.id);
        const PrintTransportObservation observation = co_await sendRendered(job, document.bytes);
        repository_->markDelivered(job.id, dumpJson(observation.toJson()));
        publish(PrintCoordinatorEventType::delivered, QStringLiteral("İş yazıcıya teslim edildi."), job.id);
        co_return true;
    } catch (const PrintTransportException& error) {
        transportError = error;
    } catch (const PrintingConfigurationException&) {
        // A refused state change of the repository: the record is not ours to fix.
        throw;
    } catch (const std::exception& error) {
        otherError = QString::fromUtf8(error.what());
    }
    if (transportError) {
        recordTransportFailure(job, *transportError);
    } else {
        recordOtherFailure(job, otherError.value_or(QString()));
    }
    co_return true;
}

// Joins the copies into one document in which only the first keeps the drawer pulse, so the drawer
// opens once. With 3 copies of 1000 bytes the result is 1000 + 2 * 995 = 2990 bytes. None means
// that the transport should repeat the document itself.
std::optional<QByteArray> copiesWithOneDrawerPulse(const QByteArray& document, int copies) {
    if (copies <= 1) return std::nullopt;
    // The length is given because the sequence contains a zero byte, at which a plain C string
    // would end.
    static const QByteArray pulse("\x1b\x70\x00\x19\xfa", 5);
    // The pulse sits in the start sequence; a match further on is image or text data.
    constexpr qsizetype startSequence = 32;
    const qsizetype at = document.indexOf(pulse);
    // A match at offset 32 still counts, one at 33 does not.
    if (at < 0 || at > startSequence) return std::nullopt;
    QByteArray quiet = document;
    quiet.remove(at, pulse.size());
    QByteArray all = document;
    for (int copy = 1; copy < copies; ++copy) all.append(quiet);
    return all;
}

// The job is held by reference, which works because processClaimed owns it and waits for this
// coroutine; the bytes are held by value.
QCoro::Task<PrintTransportObservation> PrintQueueCoordinator::sendRendered(const PrintJobRecord& job, QByteArray bytes) {
    const auto snapshot = tryParseJson(job.transportSnapshotJson.toUtf8());
    const QString kindName = snapshot && snapshot->is_object() ? jsonString(*snapshot, "kind") : QString();
    const auto kind = printerTransportKindFromName(kindName);
    if (!kind) throw PrintStepError(QStringLiteral("Geçersiz transport kaydı: ") + kindName);
    std::vector<std::shared_ptr<PrintTransport>> matching;
    for (const auto& transport : transports_) {
        if (transport->supports(*kind)) matching.push_back(transport);
    }
    if (matching.empty()) throw transportNotFound(printingText(*kind));
    if (matching.size() != 1) throw PrintStepError(kindName + QStringLiteral(" için birden fazla transport kayıtlı."));

    Json config = Json::object();
    if (const auto found = snapshot->find("config"); found != snapshot->end() && found->is_object()) config = *found;
    // Shared with the transport, which marks here that sending has begun, so the answer can still
    // be read when no observation arrives in time.
    auto progress = std::make_shared<PrintSendProgress>();
    int copies = job.copies;
    if (std::optional<QByteArray> joined = copiesWithOneDrawerPulse(bytes, copies)) {
        bytes = std::move(*joined);
        // The bytes now contain all copies; passing on 3 here would print 9.
        copies = 1;
    }
    // An empty result means that the time limit passed first; errors of the transport itself come
    // through as exceptions.
    auto observation =
        co_await awaitWithin(matching.front()->send(std::move(bytes), std::move(config), copies, progress), sendLimit_);
    if (observation) co_return std::move(*observation);
    if (progress->begun) {
        // Bytes may be on paper already: a person decides, never a blind resend.
        throw PrintTransportException(
            QStringLiteral("delivery_uncertain"),
            QStringLiteral("Yazıcıya veri gönderildi ancak onay alınamadı. Fiş çıkmış olabilir; yeniden yazdırmadan "
                           "önce kontrol edin."),
            false, true);
    }
    // Sending had not begun, so another attempt can't print the document twice.
    throw PrintTransportException(QStringLiteral("transport_timeout"),
                                  QStringLiteral("Yazıcı yanıt vermedi (15 saniye zaman aşımı)."), true, false);
}

void PrintQueueCoordinator::recordTransportFailure(const PrintJobRecord& job, const PrintTransportException& error) {
    // Tested before the retry flag: an uncertain job goes to the user and is not counted as a
    // failed attempt.
    if (error.deliveryUncertain()) {
        repository_->markDeliveryUncertain(job.id, error.message());
        publish(PrintCoordinatorEventType::awaitingUserCheck, error.message(), job.id);
        return;
    }
    repository_->markAttemptFailed(job.id, error.errorCode(), error.message(), error.retryable());
    emitAfterFailure(job.id, error.message());
}

// The marker test sets both the code and the retry flag, so transport_error is always retryable
// here and render_failed never is.
void PrintQueueCoordinator::recordOtherFailure(const PrintJobRecord& job, const QString& text) {
    const bool retryable = looksRetryable(text);
    repository_->markAttemptFailed(job.id, retryable ? QStringLiteral("transport_error") : QStringLiteral("render_failed"),
                                   text, retryable);
    emitAfterFailure(job.id, text);
}

void PrintQueueCoordinator::emitAfterFailure(const QString& jobId, const QString& message) {
    // The stored outcome decides: the attempt that ends a job must say "failed" to the user.
    const auto job = repository_->getJob(jobId);
    // A job that is no longer stored also counts as failed, since nothing is left to retry.
    const bool waits = job && job->state == PrintJobState::retryWait;
    publish(waits ? PrintCoordinatorEventType::retryScheduled : PrintCoordinatorEventType::failed, message, jobId);
}

}  // namespace korvala
