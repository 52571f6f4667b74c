#pragma once

#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>
#include <vector>

#include "domain/printing/print_transport.h"
#include "domain/printing/printer_device_profile.h"
#include "infrastructure/services/shared_hardware_service.h"

namespace korvala {

struct SharedHardwareWorkerLimits {
    std::chrono::milliseconds interval{3000};
    std::chrono::milliseconds claim{8000};
    std::chrono::milliseconds execute{15000};
    int jobsPerPass = 10;
};

// Prints, on this computer's own printers, the jobs other computers of the account queued for
// them through the cloud, and reports each outcome. A job is printed only for an enabled local
// printer that is no relay itself, only when its hardware id names this computer, and only
// while signed in: the cloud offers jobs of the signed-in company alone. Main thread only;
// hold it in a shared_ptr.
class SharedHardwareWorker final : public std::enable_shared_from_this<SharedHardwareWorker> {
public:
    using Limits = SharedHardwareWorkerLimits;
    using OwnerId = std::function<QString()>;
    using SignedIn = std::function<bool()>;
    using DeviceLookup = std::function<std::optional<PrinterDeviceProfile>(const QString& deviceId)>;
    using MetricRecorder = std::function<void(const QString& name, const Json& fields)>;

    static constexpr qsizetype maximumPayloadBytes = 384'000;
    static constexpr int maximumCopies = 20;

    SharedHardwareWorker(std::shared_ptr<SharedHardwareJobGateway> gateway, OwnerId ownerId, SignedIn signedIn,
                         DeviceLookup devices, std::vector<std::shared_ptr<PrintTransport>> transports,
                         MetricRecorder metrics, Limits limits = {});

    void start();
    // One pass; returns at once while another runs. Never throws.
    QCoro::Task<void> processNow();
    // A pass under way finishes.
    void dispose();
    bool isRunning() const { return timer_ != nullptr; }

    // The structured telemetry event that stands in for the uploaded metric.
    static MetricRecorder telemetryRecorder();

    struct Context;

private:
    const std::shared_ptr<Context> context_;
    const Limits limits_;
    std::unique_ptr<QTimer> timer_;
    bool running_ = false;
};

}  // namespace korvala
