#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <qcorotask.h>

#include "domain/printing/print_enums.h"
#include "domain/printing/printer_device_profile.h"
#include "domain/printing/printing_repository.h"
#include "infrastructure/printing/printing_runtime.h"
#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// A test job that has reached the printer and waits for the user's verdict.
struct PhysicalPrintTestDispatch {
    QString jobId;
    QString deviceId;
    PrintDocumentKind kind = PrintDocumentKind::receipt;
    bool operator==(const PhysicalPrintTestDispatch&) const = default;
};

// Prints a fixed sample through the ordinary queue and records what the user saw: a transport
// only knows the printer took the bytes, not that the paper came out right. Main thread only.
class PhysicalPrintTestService {
public:
    static constexpr std::chrono::milliseconds defaultLimit{30'000};
    static constexpr std::chrono::milliseconds pollInterval{100};

    PhysicalPrintTestService(std::shared_ptr<PrintingRepository> repository, std::shared_ptr<PrintingRuntime> runtime,
                             const Clock& clock = SystemClock::instance(),
                             std::chrono::milliseconds limit = defaultLimit);

    // Answers once the test job is delivered and moved to wait for the verdict; every other
    // end throws with the job's or the test's Turkish message.
    QCoro::Task<PhysicalPrintTestDispatch> dispatch(QString deviceId, PrintDocumentKind kind);
    void confirm(const PhysicalPrintTestDispatch& dispatch, bool confirmed);

    // The sample document of a kind; labels take the device's media settings.
    static Json testPayload(PrintDocumentKind kind, const std::optional<PrinterDeviceProfile>& device);

private:
    const std::shared_ptr<PrintingRepository> repository_;
    const std::shared_ptr<PrintingRuntime> runtime_;
    const Clock& clock_;
    const std::chrono::milliseconds limit_;
};

}  // namespace korvala
