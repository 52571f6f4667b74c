/*
 * Queues a print job for a shared printer through an injected callback and reports the remote job
 * id. The coroutine takes the printer id, idempotency key and operation from the job's
 * configuration, rejects a missing printer id before contacting the queue, and turns a queue error
 * into a PrintTransportException that carries its text.
 */
#include "infrastructure/printing/cloud_relay_print_transport.h"

#include <QUuid>

#include "domain/repositories/base_repository.h"

namespace korvala {

namespace {

// The co_return after the throw makes this a coroutine, so the error is held in the task and
// rethrown where sendToCloud awaits it.
QCoro::Task<QString> withoutSession(QString, QString, QByteArray, int, QString) {
    throw StateError(QStringLiteral("Ortak yazıcı için aktif oturum gerekli."));
    co_return QString();
}

QCoro::Task<PrintTransportObservation> sendToCloud(CloudRelayPrintTransport::QueuePrint queuePrint, QByteArray bytes,
                                                   Json config, int copies) {
    static const QString sharedPrefix = QStringLiteral("shared:");
    QString hardwareId = map_read::text(config, "hardwareId").trimmed();
    const QString deviceId = map_read::text(config, "deviceId").trimmed();
    // An explicit hardware id wins; otherwise a device id such as "shared:abc42" yields "abc42". A
    // device id without the prefix is not used.
    if (hardwareId.isEmpty() && deviceId.startsWith(sharedPrefix)) hardwareId = deviceId.mid(sharedPrefix.size());
    QString idempotencyKey = map_read::text(config, "jobId").trimmed();
    // Without a job id each call gets a fresh key, so two sends of such a job are not recognisable
    // as the same one.
    if (idempotencyKey.isEmpty()) idempotencyKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString operation = CloudRelayPrintTransport::operationFor(map_read::text(config, "documentKind"));
    if (hardwareId.isEmpty()) {
        throw PrintTransportException(QStringLiteral("invalid_cloud_relay_configuration"),
                                      QStringLiteral("Ortak yazıcı kimliği eksik."), false, false);
    }

    QString remoteJobId;
    std::optional<QString> failure;
    try {
        remoteJobId = co_await queuePrint(hardwareId, operation, bytes, copies, idempotencyKey);
    } catch (const std::exception& error) {
        // Only std::exception types are converted; anything else passes through to the caller
        // unchanged.
        failure = QString::fromUtf8(error.what());
    }
    if (failure) {
        throw PrintTransportException(QStringLiteral("cloud_relay_unavailable"),
                                      QStringLiteral("Ortak yazdırma kuyruğuna ulaşılamadı: ") + *failure, true, false);
    }
    PrintTransportObservation observation;
    observation.transport = QStringLiteral("cloudRelay");
    observation.acceptedAt = SystemClock::instance().now();
    observation.details["remoteJobId"] = toStd(remoteJobId);
    observation.details["hardwareId"] = toStd(hardwareId);
    // An id from the queue shows that the job was taken, not that paper came out.
    observation.physicalConfirmationRequired = true;
    co_return observation;
}

}  // namespace

// An empty callback is replaced here, so sendToCloud can call it without a check.
CloudRelayPrintTransport::CloudRelayPrintTransport(QueuePrint queuePrint)
    : queuePrint_(queuePrint ? std::move(queuePrint) : QueuePrint(withoutSession)) {}

QString CloudRelayPrintTransport::operationFor(const QString& documentKind) {
    if (documentKind == QStringLiteral("receipt")) return QStringLiteral("printReceipt");
    if (documentKind == QStringLiteral("productLabel")) return QStringLiteral("printProductLabel");
    if (documentKind == QStringLiteral("orderLabel")) return QStringLiteral("printOrderLabel");
    return QStringLiteral("testPrint");
}

// The progress object is ignored, so its begun flag stays as the caller left it.
QCoro::Task<PrintTransportObservation> CloudRelayPrintTransport::send(QByteArray bytes, Json config, int copies,
                                                                      std::shared_ptr<PrintSendProgress>) {
    return sendToCloud(queuePrint_, std::move(bytes), std::move(config), copies);
}

}  // namespace korvala
