#include "infrastructure/services/shared_hardware_service.h"

#include <QUrl>
#include <cmath>

#include "domain/hardware/device_configuration.h"
#include "infrastructure/network/api_client.h"
#include "platform/errors.h"

namespace korvala {

namespace {

const QString kNoSession = QStringLiteral("Ortak yazıcı için aktif oturum gerekli.");
const QString kNoJobIdentity = QStringLiteral("Donanım işi kimliği bulunamadı.");

QString requiredText(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        throw ArgumentError(QStringLiteral("Ortak donanım kaydı okunamadı: %1").arg(QLatin1String(key)));
    }
    return fromStd(found->get<std::string>());
}

bool isTrue(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

// Absent or null gives the fallback; any other kind than a number refuses the publish.
int configInteger(const Json& configuration, const char* key, int fallback) {
    const auto found = configuration.find(key);
    if (found == configuration.end() || found->is_null()) return fallback;
    if (!found->is_number()) {
        throw ArgumentError(QStringLiteral("Cihaz yapılandırmasında sayı bekleniyordu: %1").arg(QLatin1String(key)));
    }
    return int(std::trunc(found->get<double>()));
}

QString configText(const Json& configuration, const char* key, const QString& fallback) {
    const auto found = configuration.find(key);
    if (found == configuration.end() || found->is_null()) return fallback;
    return found->is_string() ? fromStd(found->get<std::string>()) : fromStd(found->dump());
}

// A cloud-given id stays one path segment.
QString jobPath(const QString& jobId, const char* action) {
    return QStringLiteral("/api/v4/sync/hardware-jobs/") + QString::fromLatin1(QUrl::toPercentEncoding(jobId)) +
           QLatin1Char('/') + QLatin1String(action);
}

Json answerObject(const ApiResponse& response) {
    const Json body = response.json();
    if (!body.is_object()) throw ArgumentError(QStringLiteral("invalid_shared_hardware_answer"));
    return body;
}

}  // namespace

SharedHardwareDevice SharedHardwareDevice::fromJson(const Json& object) {
    if (!object.is_object()) throw ArgumentError(QStringLiteral("Ortak donanım kaydı okunamadı."));
    SharedHardwareDevice device;
    device.id = requiredText(object, "id");
    device.name = requiredText(object, "name");
    const std::optional<HardwareDeviceType> type = hardwareDeviceTypeFromName(requiredText(object, "type"));
    if (!type) throw ArgumentError(QStringLiteral("Ortak donanım kaydı okunamadı: type"));
    device.type = *type;
    device.connectionType = requiredText(object, "connection_type");
    if (const auto language = object.find("language");
        language != object.end() && !language->is_string() && !language->is_null()) {
        throw ArgumentError(QStringLiteral("Ortak donanım kaydı okunamadı: language"));
    }
    if (const auto capabilities = object.find("capabilities"); capabilities != object.end()) {
        if (!capabilities->is_object()) throw ArgumentError(QStringLiteral("Ortak donanım kaydı okunamadı: capabilities"));
        device.capabilities = *capabilities;
    }
    device.online = isTrue(object, "online");
    device.isLocal = isTrue(object, "is_local");
    const std::optional<Timestamp> seen = Timestamp::parse(requiredText(object, "last_seen_at"));
    if (!seen) throw ArgumentError(QStringLiteral("Ortak donanım kaydı okunamadı: last_seen_at"));
    device.lastSeenAt = *seen;
    return device;
}

ClaimedHardwareJob ClaimedHardwareJob::fromJson(const Json& object) {
    if (!object.is_object()) throw ArgumentError(QStringLiteral("Donanım işi okunamadı."));
    ClaimedHardwareJob job;
    job.id = requiredText(object, "id");
    job.hardwareId = requiredText(object, "hardware_id");
    requiredText(object, "operation");
    const auto payload = object.find("payload");
    if (payload == object.end() || !payload->is_object()) throw ArgumentError(QStringLiteral("Donanım işi okunamadı: payload"));
    job.payload = *payload;
    return job;
}

SharedHardwareService::SharedHardwareService(std::shared_ptr<ApiClient> client, DeviceIdSource deviceId)
    : client_(std::move(client)), deviceId_(std::move(deviceId)) {}

std::optional<Json> SharedHardwareService::identity() const {
    if (!client_ || client_->isSessionInvalidated()) return std::nullopt;
    const std::optional<QString>& token = client_->jwtToken();
    if (!token || token->isEmpty()) return std::nullopt;
    return Json{{"device_id", toStd(deviceId_())}};
}

Json SharedHardwareService::presenceEntry(const HardwareDevice& device) {
    const Json& configuration = device.configuration.is_object() ? device.configuration : Json::object();
    Json entry = device.toJson();
    entry["configuration"] = withoutSecretKeys(configuration);
    entry["sharing_scope"] = toStd(configText(configuration, "sharingScope", QStringLiteral("company")));
    Json capabilities = Json::object();
    switch (device.type) {
    case HardwareDeviceType::receiptPrinter: {
        entry["language"] = "escPos";
        const int paperWidth = configInteger(configuration, "paperWidth", 58);
        capabilities["paperWidthMm"] = paperWidth;
        capabilities["printableWidthDots"] = paperWidth > 58 ? 576 : 384;
        capabilities["cutter"] = isTrue(configuration, "autoCut");
        capabilities["cashDrawer"] = isTrue(configuration, "openDrawer");
        break;
    }
    case HardwareDeviceType::labelPrinter:
        entry["language"] = toStd(configText(configuration, "language", QStringLiteral("tspl")));
        capabilities["dpi"] = configInteger(configuration, "dpi", 203);
        capabilities["mediaWidthMm"] = configInteger(configuration, "labelWidthMm", 50);
        capabilities["mediaHeightMm"] = configInteger(configuration, "labelHeightMm", 30);
        capabilities["gapMm"] = configInteger(configuration, "labelGapMm", 2);
        capabilities["printableWidthDots"] = configInteger(configuration, "printableWidthDots", 384);
        break;
    default:
        entry["language"] = nullptr;
        break;
    }
    entry["capabilities"] = std::move(capabilities);
    return entry;
}

QCoro::Task<void> SharedHardwareService::publishPresence(std::vector<HardwareDevice> devices) {
    std::optional<Json> body = identity();
    if (!body) co_return;
    Json hardware = Json::array();
    for (const HardwareDevice& device : devices) {
        if (device.enabled) hardware.push_back(presenceEntry(device));
    }
    (*body)["hardware"] = std::move(hardware);
    co_await client_->put(QStringLiteral("/api/v4/sync/shared-hardware/presence"), std::move(*body));
}

QCoro::Task<std::vector<SharedHardwareDevice>> SharedHardwareService::list() {
    std::vector<SharedHardwareDevice> devices;
    std::optional<Json> body = identity();
    if (!body) co_return devices;
    const Json answer = answerObject(co_await client_->post(QStringLiteral("/api/v4/sync/shared-hardware/list"), *body));
    const auto hardware = answer.find("hardware");
    if (hardware == answer.end() || hardware->is_null()) co_return devices;
    if (!hardware->is_array()) throw ArgumentError(QStringLiteral("invalid_shared_hardware_answer"));
    for (const Json& element : *hardware) {
        if (element.is_object()) devices.push_back(SharedHardwareDevice::fromJson(element));
    }
    co_return devices;
}

QCoro::Task<QString> SharedHardwareService::queuePrint(QByteArray bytes, int copies, QString hardwareId,
                                                       QString idempotencyKey, QString operation) {
    std::optional<Json> body = identity();
    if (!body) throw StateError(kNoSession);
    (*body)["hardware_id"] = toStd(hardwareId);
    (*body)["operation"] = toStd(operation);
    (*body)["idempotency_key"] = toStd(idempotencyKey);
    (*body)["payload"] = Json{{"bytes_base64", bytes.toBase64().toStdString()}, {"copies", copies}};
    const Json answer =
        answerObject(co_await client_->post(QStringLiteral("/api/v4/sync/hardware-jobs"), *body, idempotencyKey));
    const auto job = answer.find("job");
    if (job == answer.end() || !job->is_object()) throw ArgumentError(QStringLiteral("invalid_hardware_job_answer"));
    const auto id = job->find("id");
    if (id == job->end() || !id->is_string()) throw ArgumentError(QStringLiteral("invalid_hardware_job_answer"));
    co_return fromStd(id->get<std::string>());
}

QCoro::Task<std::optional<ClaimedHardwareJob>> SharedHardwareService::claim() {
    std::optional<Json> body = identity();
    if (!body) co_return std::nullopt;
    const Json answer = answerObject(co_await client_->post(QStringLiteral("/api/v4/sync/hardware-jobs/claim"), *body));
    const auto job = answer.find("job");
    if (job == answer.end() || !job->is_object()) co_return std::nullopt;
    co_return ClaimedHardwareJob::fromJson(*job);
}

QCoro::Task<void> SharedHardwareService::markExecuting(QString jobId) {
    std::optional<Json> body = identity();
    if (!body || jobId.isEmpty()) throw StateError(kNoJobIdentity);
    co_await client_->post(jobPath(jobId, "start"), *body);
}

QCoro::Task<void> SharedHardwareService::reportResult(QString jobId, QString state, Json result,
                                                      std::optional<QString> errorCode,
                                                      std::optional<QString> errorMessage) {
    std::optional<Json> body = identity();
    if (!body || jobId.isEmpty()) throw StateError(kNoJobIdentity);
    (*body)["state"] = toStd(state);
    (*body)["result"] = std::move(result);
    if (errorCode) (*body)["error_code"] = toStd(*errorCode);
    if (errorMessage) (*body)["error_message"] = toStd(*errorMessage);
    co_await client_->post(jobPath(jobId, "result"), *body);
}

}  // namespace korvala
