#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>
#include <vector>

#include "domain/hardware/hardware_device.h"
#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

class ApiClient;

// One device that a computer of the account shares, as the cloud lists it.
struct SharedHardwareDevice {
    // The owner's device id, ":" and the device's id in the owner's registry.
    QString id;
    QString name;
    HardwareDeviceType type = HardwareDeviceType::receiptPrinter;
    QString connectionType;
    Json capabilities = Json::object();
    bool online = false;
    bool isLocal = false;
    Timestamp lastSeenAt;

    // Throws ArgumentError naming the field that breaks the reading rules.
    static SharedHardwareDevice fromJson(const Json& object);
    bool operator==(const SharedHardwareDevice&) const = default;
};

struct ClaimedHardwareJob {
    QString id;
    QString hardwareId;
    Json payload = Json::object();

    static ClaimedHardwareJob fromJson(const Json& object);
    bool operator==(const ClaimedHardwareJob&) const = default;
};

// The job operations the owner of a shared printer needs.
class SharedHardwareJobGateway {
public:
    virtual ~SharedHardwareJobGateway() = default;
    // None without a session or when the cloud offers nothing.
    virtual QCoro::Task<std::optional<ClaimedHardwareJob>> claim() = 0;
    virtual QCoro::Task<void> markExecuting(QString jobId) = 0;
    virtual QCoro::Task<void> reportResult(QString jobId, QString state, Json result = Json::object(),
                                           std::optional<QString> errorCode = std::nullopt,
                                           std::optional<QString> errorMessage = std::nullopt) = 0;
};

// The cloud side of printing on another computer's printer. Every request carries this
// computer's device id; without a live session there is no identity and nothing is sent.
// Main thread only; the client must outlive every call.
class SharedHardwareService final : public SharedHardwareJobGateway {
public:
    using DeviceIdSource = std::function<QString()>;

    SharedHardwareService(std::shared_ptr<ApiClient> client, DeviceIdSource deviceId);

    // The request identity; none while signed out or after the session was invalidated.
    std::optional<Json> identity() const;

    // Publishes the enabled ones; nothing without a session. Throws ArgumentError when a
    // configuration number is of another kind.
    QCoro::Task<void> publishPresence(std::vector<HardwareDevice> devices);
    QCoro::Task<std::vector<SharedHardwareDevice>> list();
    // The remote job id; the same key asks for the same remote job.
    QCoro::Task<QString> queuePrint(QByteArray bytes, int copies, QString hardwareId, QString idempotencyKey,
                                    QString operation);

    QCoro::Task<std::optional<ClaimedHardwareJob>> claim() override;
    QCoro::Task<void> markExecuting(QString jobId) override;
    QCoro::Task<void> reportResult(QString jobId, QString state, Json result = Json::object(),
                                   std::optional<QString> errorCode = std::nullopt,
                                   std::optional<QString> errorMessage = std::nullopt) override;

    // What one device publishes about itself.
    static Json presenceEntry(const HardwareDevice& device);

private:
    const std::shared_ptr<ApiClient> client_;
    const DeviceIdSource deviceId_;
};

}  // namespace korvala
