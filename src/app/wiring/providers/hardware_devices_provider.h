#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>
#include <vector>

#include "domain/hardware/hardware_device.h"
#include "domain/hardware/hardware_status.h"
#include "domain/printing/print_enums.h"
#include "infrastructure/network/serial_action_chain.h"
#include "infrastructure/services/shared_hardware_presence_runtime.h"
#include "platform/state/async_value.h"
#include "platform/state/state_notifier_provider.h"
#include "providers/hardware_device_operations.h"

namespace korvala {

class DeviceHardwareProfileService;
class HardwareDeviceProbe;
class PhysicalPrintTestService;
struct SharedHardwareDevice;

using HardwareDeviceList = std::vector<HardwareDevice>;
using HardwareDevicesState = AsyncValue<HardwareDeviceList>;

// The one owner of this computer's device registry: printers (rows of the printing tables
// with their routes) followed by the store's scales, terminals and scanners.
//
// Contract: operations run one at a time in the notifier's queue, so a probe that takes
// seconds never has an older copy written over a change made meanwhile; each leaves the
// state as the list read after its last write. After a change the list is backed up on the
// cloud and the shared printers are announced, outside the queue, failures ignored; when
// changes come faster than the cloud answers, only the latest list is sent. Failures of
// save, remove, activate and the printer operations reach the caller and leave the state as
// it was. Hold it in a shared_ptr; main thread only.
class HardwareDevicesNotifier final : public StateNotifier<HardwareDevicesState>,
                                      public std::enable_shared_from_this<HardwareDevicesNotifier> {
public:
    struct Services {
        HardwareRegistryStores stores;
        std::shared_ptr<HardwareDeviceProbe> probe;
        std::function<std::shared_ptr<PhysicalPrintTestService>()> printTests;
        std::shared_ptr<DeviceHardwareProfileService> profiles;
        std::function<QCoro::Task<void>(HardwareDeviceList)> publishPresence;
        // After each presence publication: lists of shared printers are fetched again.
        std::function<void()> presencePublished;
    };

    explicit HardwareDevicesNotifier(Services services);
    ~HardwareDevicesNotifier() override;

    // The first load: stray printers moved, then the restore or the one-time take-over when
    // the registry is empty. Its failure is the error state.
    void startBuild();
    // The first list once the first load has ended; throws its failure.
    QCoro::Task<HardwareDeviceList> future();

    QCoro::Task<void> save(HardwareDevice device);
    QCoro::Task<void> remove(HardwareDevice device);
    QCoro::Task<void> activate(HardwareDevice device);
    QCoro::Task<void> setPrinterRoute(HardwareDevice device, PrintDocumentKind kind);
    QCoro::Task<void> activateSharedPrinter(SharedHardwareDevice shared);
    // Width and height in whole millimetres; every label printer that is not a cloud device.
    QCoro::Task<void> updateLabelPrinterDimensions(int widthMm, int heightMm);

    // Changes nothing; never throws.
    QCoro::Task<HardwareTestResult> verify(HardwareDevice device);
    // A printer gets a physical test print of `printKind` (labels; "productLabel" when none).
    QCoro::Task<HardwareTestResult> test(HardwareDevice device, std::optional<PrintDocumentKind> printKind = std::nullopt);
    // Throws StateError "Fiziksel doğrulama bilgisi eksik." for a result that is not a
    // delivered test print.
    QCoro::Task<void> confirmPhysicalPrintTest(HardwareTestResult result, bool isPrintedRight);
    QCoro::Task<void> refreshConnections();

    void dispose() override;

    // Whether a backup or presence publication is under way (tests wait for the end).
    bool isPublishing() const { return isPublishing_; }

private:
    using Step = std::function<void(HardwareDeviceOperations&)>;
    QCoro::Task<void> queued(Step step);
    QCoro::Task<void> build();
    HardwareDeviceList firstLocalList();
    QCoro::Task<HardwareDeviceList> restoreRemoteProfile();
    QCoro::Task<HardwareTestResult> verifyNow(HardwareDevice device);
    QCoro::Task<HardwareTestResult> testPrinter(HardwareDevice device, std::optional<PrintDocumentKind> printKind);
    QCoro::Task<HardwareTestResult> testOther(HardwareDevice device);
    QCoro::Task<void> refreshNow();
    void showList();
    void reloadAndPublish();
    void schedulePublication(HardwareDeviceList devices);
    static QCoro::Task<void> publishLoop(std::shared_ptr<HardwareDevicesNotifier> self);
    QCoro::Task<void> backupRemoteProfile(HardwareDeviceList devices);

    const Services services_;
    const std::unique_ptr<HardwareDeviceOperations> operations_;
    SerialActionChain queue_;
    std::optional<HardwareDeviceList> pendingPublication_;
    bool isPublishing_ = false;
    // The context of the notifier's own background tasks.
    QObject context_;
};

namespace hardware_devices_provider_detail {
std::shared_ptr<HardwareDevicesNotifier> makeHardwareDevices(Ref& ref);
std::shared_ptr<SharedHardwarePresenceRuntime> makePresenceRuntime(Ref& ref);
}  // namespace hardware_devices_provider_detail

// Built on first read (the start-up diagnostics wait for its future); rebuilt when the
// registry store or the printing store changes.
inline const StateNotifierProvider<HardwareDevicesNotifier> hardwareDevicesProvider{
    QStringLiteral("hardwareDevicesProvider"), hardware_devices_provider_detail::makeHardwareDevices};

// Announces this computer's shared printers every 60 s from the registry's list; disposing
// the provider stops its timer. Started by the frame while a user is signed in.
inline const Provider<SharedHardwarePresenceRuntime> sharedHardwarePresenceRuntimeProvider{
    QStringLiteral("sharedHardwarePresenceRuntimeProvider"), hardware_devices_provider_detail::makePresenceRuntime,
    [](SharedHardwarePresenceRuntime& runtime) { runtime.dispose(); }};

}  // namespace korvala
