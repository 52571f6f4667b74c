#include "infrastructure/services/shared_hardware_worker.h"

#include <cmath>

#include "infrastructure/network/api_exception.h"
#include "infrastructure/printing/print_time_limit.h"
#include "infrastructure/services/telemetry_service.h"

namespace korvala {

struct SharedHardwareWorker::Context {
    std::shared_ptr<SharedHardwareJobGateway> gateway;
    OwnerId ownerId;
    SignedIn signedIn;
    DeviceLookup devices;
    std::vector<std::shared_ptr<PrintTransport>> transports;
    MetricRecorder metrics;
};

namespace {

using Context = SharedHardwareWorker::Context;

PrintTransportException invalidPayload(const QString& message) {
    return {QStringLiteral("invalid_remote_payload"), message, false, false};
}

QString errorTypeOf(const std::exception& error) {
    if (dynamic_cast<const ApiException*>(&error)) return QStringLiteral("ApiException");
    if (dynamic_cast<const StateError*>(&error)) return QStringLiteral("StateError");
    if (dynamic_cast<const ArgumentError*>(&error)) return QStringLiteral("ArgumentError");
    return QStringLiteral("Exception");
}

struct RemotePrint {
    PrinterDeviceProfile device;
    std::shared_ptr<PrintTransport> transport;
    QByteArray bytes;
    int copies = 1;
};

// Every check before a byte may leave; a refusal is a transport error the cloud is told of.
RemotePrint checkedPrint(const Context& context, const ClaimedHardwareJob& job) {
    const QString ownerPrefix = context.ownerId() + QLatin1Char(':');
    if (ownerPrefix.size() < 2 || !job.hardwareId.startsWith(ownerPrefix)) {
        throw PrintTransportException(QStringLiteral("hardware_owner_mismatch"),
                                      QStringLiteral("İş bu cihazın donanımına ait değil."), false, false);
    }
    const std::optional<PrinterDeviceProfile> device = context.devices(job.hardwareId.mid(ownerPrefix.size()));
    if (!device || !device->enabled || device->transport == PrinterTransportKind::cloudRelay) {
        throw PrintTransportException(QStringLiteral("local_hardware_unavailable"),
                                      QStringLiteral("Yerel yazıcı bulunamadı veya devre dışı."), true, false);
    }
    RemotePrint print{*device, nullptr, {}, 1};
    for (const auto& transport : context.transports) {
        if (transport->supports(device->transport)) {
            print.transport = transport;
            break;
        }
    }
    if (!print.transport) {
        throw PrintTransportException(QStringLiteral("local_transport_unavailable"),
                                      printingName(device->transport) + QStringLiteral(" bağlantı sürücüsü bulunamadı."),
                                      false, false);
    }
    const auto encoded = job.payload.find("bytes_base64");
    if (encoded == job.payload.end() || !encoded->is_string()) {
        throw invalidPayload(QStringLiteral("Uzak yazdırma verisi geçersiz."));
    }
    if (const auto copies = job.payload.find("copies"); copies != job.payload.end()) {
        if (!copies->is_number()) throw ArgumentError(QStringLiteral("copies bir sayı değil"));
        const double value = std::trunc(copies->get<double>());
        if (value < 1 || value > SharedHardwareWorker::maximumCopies) {
            throw invalidPayload(QStringLiteral("Uzak yazdırma verisi geçersiz."));
        }
        print.copies = int(value);
    }
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(encoded->get<std::string>()),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw ArgumentError(QStringLiteral("bytes_base64 çözülemedi"));
    if (decoded.decoded.isEmpty() || decoded.decoded.size() > SharedHardwareWorker::maximumPayloadBytes) {
        throw invalidPayload(QStringLiteral("Uzak yazdırma verisi boş veya çok büyük."));
    }
    print.bytes = decoded.decoded;
    return print;
}

// Owns what it touches: the pass may stop waiting for it.
QCoro::Task<bool> execute(std::shared_ptr<Context> context, ClaimedHardwareJob job) {
    SharedHardwareJobGateway& gateway = *context->gateway;
    std::optional<PrintTransportException> transportError;
    std::optional<std::pair<QString, QString>> otherError;
    try {
        const RemotePrint print = checkedPrint(*context, job);
        co_await gateway.markExecuting(job.id);
        const PrintTransportObservation observation = co_await print.transport->send(
            print.bytes, print.device.transportConfig, print.copies, std::make_shared<PrintSendProgress>());
        co_await gateway.reportResult(job.id,
                                      observation.physicalConfirmationRequired ? QStringLiteral("requires_confirmation")
                                                                               : QStringLiteral("succeeded"),
                                      observation.toJson());
        context->metrics(QStringLiteral("shared_hardware_job_succeeded"),
                         Json{{"job_id", toStd(job.id)},
                              {"hardware_id", toStd(job.hardwareId)},
                              {"transport", toStd(observation.transport)}});
        co_return true;
    } catch (const PrintTransportException& error) {
        transportError = error;
    } catch (const std::exception& error) {
        otherError = {errorTypeOf(error), ApiException::textOf(error)};
    }
    if (transportError) {
        const QString state = transportError->deliveryUncertain() ? QStringLiteral("requires_confirmation")
                              : transportError->retryable()       ? QStringLiteral("retry_wait")
                                                                  : QStringLiteral("failed");
        co_await gateway.reportResult(job.id, state, Json::object(), transportError->errorCode(),
                                      transportError->message());
        context->metrics(QStringLiteral("shared_hardware_job_transport_error"),
                         Json{{"job_id", toStd(job.id)},
                              {"hardware_id", toStd(job.hardwareId)},
                              {"error_code", toStd(transportError->errorCode())},
                              {"retryable", transportError->retryable()},
                              {"delivery_uncertain", transportError->deliveryUncertain()}});
    } else {
        co_await gateway.reportResult(job.id, QStringLiteral("failed"), Json::object(), QStringLiteral("worker_failure"),
                                      otherError->second);
        context->metrics(QStringLiteral("shared_hardware_job_worker_error"),
                         Json{{"job_id", toStd(job.id)},
                              {"hardware_id", toStd(job.hardwareId)},
                              {"error_type", toStd(otherError->first)}});
    }
    co_return true;
}

QCoro::Task<std::optional<ClaimedHardwareJob>> claimFrom(std::shared_ptr<Context> context) {
    co_return co_await context->gateway->claim();
}

}  // namespace

SharedHardwareWorker::SharedHardwareWorker(std::shared_ptr<SharedHardwareJobGateway> gateway, OwnerId ownerId,
                                           SignedIn signedIn, DeviceLookup devices,
                                           std::vector<std::shared_ptr<PrintTransport>> transports,
                                           MetricRecorder metrics, Limits limits)
    : context_(std::make_shared<Context>(Context{std::move(gateway), std::move(ownerId), std::move(signedIn),
                                                 std::move(devices), std::move(transports), std::move(metrics)})),
      limits_(limits) {}

SharedHardwareWorker::MetricRecorder SharedHardwareWorker::telemetryRecorder() {
    return [](const QString& name, const Json& fields) {
        TelemetryService::instance().logStructured(name, TelemetryLevel::info, fields);
    };
}

void SharedHardwareWorker::start() {
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(limits_.interval);
        QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [weak = weak_from_this()] {
            if (const auto self = weak.lock()) self->processNow();
        });
        timer_->start();
    }
    processNow();
}

void SharedHardwareWorker::dispose() { timer_.reset(); }

QCoro::Task<void> SharedHardwareWorker::processNow() {
    if (running_) co_return;
    running_ = true;
    const std::shared_ptr<SharedHardwareWorker> self = shared_from_this();
    const std::shared_ptr<Context> context = context_;
    try {
        for (int pass = 0; pass < limits_.jobsPerPass; ++pass) {
            // Jobs from another computer act on this one's printers: never without a session.
            if (!context->signedIn()) break;
            const std::optional<std::optional<ClaimedHardwareJob>> claimed =
                co_await awaitWithin(claimFrom(context), limits_.claim);
            if (!claimed || !*claimed) break;
            if (!co_await awaitWithin(execute(context, **claimed), limits_.execute)) break;
        }
    } catch (...) {
    }
    running_ = false;
}

}  // namespace korvala
