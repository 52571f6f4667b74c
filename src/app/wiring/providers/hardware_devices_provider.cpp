#include "providers/hardware_devices_provider.h"

#include <QDebug>
#include <algorithm>
#include <chrono>

#include "infrastructure/printing/physical_print_test_service.h"
#include "infrastructure/services/device_hardware_profile_service.h"
#include "infrastructure/services/shared_hardware_service.h"
#include "platform/guarded_task_runner.h"
#include "providers/hardware_devices_connectivity.h"
#include "providers/hardware_printer_rows.h"

namespace korvala {

namespace {

using SteadyClock = std::chrono::steady_clock;

std::chrono::microseconds since(SteadyClock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - start);
}

QString describe(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failureText(failure);
    } catch (...) {
    }
    return QStringLiteral("Bilinmeyen hata");
}

const QString kPrintDelivered = QStringLiteral("Test işi yazıcıya teslim edildi. Kâğıt üzerindeki sonucu doğrulayın.");
const QString kPrintNotDelivered = QStringLiteral("Test çıktısı yazıcıya teslim edilemedi.");
const QString kMissingConfirmation = QStringLiteral("Fiziksel doğrulama bilgisi eksik.");

HardwareDevice withStatus(const HardwareDevice& device, HardwareDeviceStatus status) {
    HardwareDevice::Changes changes;
    changes.status = status;
    return device.copyWith(changes);
}

// A test's or refresh's outcome; a success clears the last error.
HardwareDevice withOutcome(const HardwareDevice& device, HardwareDeviceStatus status, std::optional<Timestamp> testedAt,
                           QString message, std::optional<QString> error, bool isSuccess) {
    HardwareDevice::Changes changes;
    changes.status = status;
    changes.lastTestedAt = testedAt;
    changes.lastMessage = std::move(message);
    changes.lastError = std::move(error);
    changes.clearLastError = isSuccess;
    return device.copyWith(changes);
}

}  // namespace

HardwareDevicesNotifier::HardwareDevicesNotifier(Services services)
    : StateNotifier(HardwareDevicesState::loading()),
      services_(std::move(services)),
      operations_(std::make_unique<HardwareDeviceOperations>(services_.stores)) {}

HardwareDevicesNotifier::~HardwareDevicesNotifier() = default;

void HardwareDevicesNotifier::dispose() {
    pendingPublication_.reset();
    StateNotifier::dispose();
}

void HardwareDevicesNotifier::startBuild() {
    auto self = shared_from_this();
    std::function<QCoro::Task<void>()> action = [self]() { return self->build(); };
    GuardedTaskRunner::start(&context_, queue_.run<void>(std::move(action)), QStringLiteral("[HardwareDevicesNotifier]"));
}

QCoro::Task<HardwareDeviceList> HardwareDevicesNotifier::future() {
    auto self = shared_from_this();
    if (self->state().isLoading()) {
        // The first load is the queue's first entry: its turn comes after it.
        std::function<QCoro::Task<void>()> nothing = []() -> QCoro::Task<void> { co_return; };
        QCoro::Task<void> turn = self->queue_.run<void>(std::move(nothing));
        co_await std::move(turn);
    }
    const HardwareDevicesState& current = self->state();
    if (current.hasError()) {
        if (current.errorPointer()) std::rethrow_exception(current.errorPointer());
        throw StateError(current.errorMessage());
    }
    co_return current.value().value_or(HardwareDeviceList{});
}

QCoro::Task<void> HardwareDevicesNotifier::build() {
    try {
        HardwareDeviceList devices = firstLocalList();
        if (devices.empty()) {
            QCoro::Task<HardwareDeviceList> restoring = restoreRemoteProfile();
            const HardwareDeviceList restored = co_await std::move(restoring);
            if (!restored.empty()) {
                operations_->restore(restored);
            } else if (!operations_->isMigrated()) {
                operations_->migrate();
                operations_->moveStrayPrinters();
            }
            devices = operations_->loadAll();
        }
        setState(HardwareDevicesState::data(std::move(devices)));
    } catch (const std::exception& error) {
        qWarning().noquote() << "[HardwareDevicesNotifier] first load failed:" << failureText(error);
        setState(HardwareDevicesState::error(failureText(error), std::current_exception()));
    }
}

HardwareDeviceList HardwareDevicesNotifier::firstLocalList() {
    if (!services_.stores.store || !services_.stores.printing) {
        throw StateError(QStringLiteral("Cihaz kayıtları için veritabanı hazır değil."));
    }
    operations_->moveStrayPrinters();
    return operations_->loadAll();
}

QCoro::Task<HardwareDeviceList> HardwareDevicesNotifier::restoreRemoteProfile() {
    if (!services_.profiles) co_return HardwareDeviceList{};
    try {
        QCoro::Task<HardwareDeviceList> restoring = services_.profiles->restore();
        co_return co_await GuardedTaskRunner::guarded(&context_, std::move(restoring));
    } catch (const std::exception& error) {
        // A failed restore counts as an empty profile.
        qDebug().noquote() << "[HardwareDevicesNotifier] restore skipped:" << failureText(error);
    }
    co_return HardwareDeviceList{};
}

QCoro::Task<void> HardwareDevicesNotifier::queued(Step step) {
    auto self = shared_from_this();
    std::function<QCoro::Task<void>()> action = [self, step]() -> QCoro::Task<void> {
        step(*self->operations_);
        self->reloadAndPublish();
        co_return;
    };
    QCoro::Task<void> turn = self->queue_.run<void>(std::move(action));
    co_await std::move(turn);
}

QCoro::Task<void> HardwareDevicesNotifier::save(HardwareDevice device) {
    return queued([device](HardwareDeviceOperations& operations) { operations.save(device); });
}

QCoro::Task<void> HardwareDevicesNotifier::remove(HardwareDevice device) {
    return queued([device](HardwareDeviceOperations& operations) { operations.remove(device); });
}

QCoro::Task<void> HardwareDevicesNotifier::activate(HardwareDevice device) {
    return queued([device](HardwareDeviceOperations& operations) { operations.activate(device); });
}

QCoro::Task<void> HardwareDevicesNotifier::setPrinterRoute(HardwareDevice device, PrintDocumentKind kind) {
    return queued([device, kind](HardwareDeviceOperations& operations) { operations.setPrinterRoute(device, kind); });
}

QCoro::Task<void> HardwareDevicesNotifier::activateSharedPrinter(SharedHardwareDevice shared) {
    return queued([shared](HardwareDeviceOperations& operations) { operations.activateSharedPrinter(shared); });
}

QCoro::Task<void> HardwareDevicesNotifier::updateLabelPrinterDimensions(int widthMm, int heightMm) {
    auto self = shared_from_this();
    std::function<QCoro::Task<void>()> action = [self, widthMm, heightMm]() -> QCoro::Task<void> {
        // Nothing written, nothing to back up.
        if (self->operations_->updateLabelPrinterDimensions(widthMm, heightMm)) self->reloadAndPublish();
        co_return;
    };
    QCoro::Task<void> turn = self->queue_.run<void>(std::move(action));
    co_await std::move(turn);
}

QCoro::Task<HardwareTestResult> HardwareDevicesNotifier::verify(HardwareDevice device) {
    auto self = shared_from_this();
    co_return co_await self->verifyNow(std::move(device));
}

QCoro::Task<HardwareTestResult> HardwareDevicesNotifier::verifyNow(HardwareDevice device) {
    const SteadyClock::time_point start = SteadyClock::now();
    HardwareTestResult result;
    try {
        QCoro::Task<QString> probing = services_.probe->probe(device);
        result.message = co_await std::move(probing);
        result.success = true;
    } catch (const std::exception& error) {
        result.success = false;
        result.message = QStringLiteral("Cihaz doğrulanamadı");
        result.detail = failureText(error);
    }
    result.latency = since(start);
    result.testedAt = operations_->clock().now();
    co_return result;
}

QCoro::Task<HardwareTestResult> HardwareDevicesNotifier::test(HardwareDevice device,
                                                              std::optional<PrintDocumentKind> printKind) {
    auto self = shared_from_this();
    HardwareTestResult result;
    std::function<QCoro::Task<void>()> action = [self, device, printKind, &result]() -> QCoro::Task<void> {
        if (isPrinterType(device.type)) {
            result = co_await self->testPrinter(device, printKind);
        } else {
            result = co_await self->testOther(device);
        }
    };
    QCoro::Task<void> turn = self->queue_.run<void>(std::move(action));
    co_await std::move(turn);
    co_return result;
}

QCoro::Task<HardwareTestResult> HardwareDevicesNotifier::testPrinter(HardwareDevice device,
                                                                     std::optional<PrintDocumentKind> printKind) {
    operations_->savePrinter(withStatus(device, HardwareDeviceStatus::testing));
    showList();
    const SteadyClock::time_point start = SteadyClock::now();
    const PrintDocumentKind kind = device.type == HardwareDeviceType::receiptPrinter
                                       ? PrintDocumentKind::receipt
                                       : printKind.value_or(PrintDocumentKind::productLabel);
    HardwareTestResult result;
    std::exception_ptr failure;
    try {
        if (device.type == HardwareDeviceType::labelPrinter && kind == PrintDocumentKind::receipt) {
            throw ArgumentError(QStringLiteral("Etiket türü geçersiz."));
        }
        const std::shared_ptr<PhysicalPrintTestService> printTests = services_.printTests ? services_.printTests() : nullptr;
        if (!printTests) throw StateError(QStringLiteral("Yazdırma kuyruğu hazır değil."));
        QCoro::Task<PhysicalPrintTestDispatch> dispatching = printTests->dispatch(device.id, kind);
        const PhysicalPrintTestDispatch dispatch = co_await std::move(dispatching);
        result.success = true;
        result.message = kPrintDelivered;
        result.requiresPhysicalConfirmation = true;
        result.physicalJobId = dispatch.jobId;
        result.physicalDeviceId = dispatch.deviceId;
        result.physicalDocumentKind = printingName(dispatch.kind);
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (failure) {
        result = HardwareTestResult{};
        result.message = kPrintNotDelivered;
        result.detail = describe(failure);
    }
    result.latency = since(start);
    result.testedAt = operations_->clock().now();
    operations_->savePrinter(
        withOutcome(device, result.success ? HardwareDeviceStatus::unverified : HardwareDeviceStatus::error,
                    result.testedAt,
                    result.success ? QStringLiteral("Fiziksel çıktı doğrulaması bekleniyor.") : kPrintNotDelivered,
                    result.detail, result.success));
    reloadAndPublish();
    co_return result;
}

QCoro::Task<HardwareTestResult> HardwareDevicesNotifier::testOther(HardwareDevice device) {
    operations_->saveInStore(withStatus(device, HardwareDeviceStatus::testing));
    showList();
    const HardwareTestResult result = co_await verifyNow(device);
    operations_->saveInStore(withOutcome(device, result.success ? HardwareDeviceStatus::ready : HardwareDeviceStatus::error,
                                         result.testedAt, result.message, result.detail, result.success));
    reloadAndPublish();
    co_return result;
}

QCoro::Task<void> HardwareDevicesNotifier::confirmPhysicalPrintTest(HardwareTestResult result, bool isPrintedRight) {
    auto self = shared_from_this();
    std::function<QCoro::Task<void>()> action = [self, result, isPrintedRight]() -> QCoro::Task<void> {
        const std::optional<PrintDocumentKind> kind =
            result.physicalDocumentKind ? printDocumentKindFromName(*result.physicalDocumentKind) : std::nullopt;
        if (!result.requiresPhysicalConfirmation || !result.physicalJobId || !result.physicalDeviceId || !kind) {
            throw StateError(kMissingConfirmation);
        }
        const std::shared_ptr<PhysicalPrintTestService> printTests =
            self->services_.printTests ? self->services_.printTests() : nullptr;
        if (!printTests) throw StateError(QStringLiteral("Yazdırma kuyruğu hazır değil."));
        printTests->confirm({*result.physicalJobId, *result.physicalDeviceId, *kind}, isPrintedRight);
        self->showList();
        co_return;
    };
    QCoro::Task<void> turn = self->queue_.run<void>(std::move(action));
    co_await std::move(turn);
}

QCoro::Task<void> HardwareDevicesNotifier::refreshConnections() {
    auto self = shared_from_this();
    std::function<QCoro::Task<void>()> action = [self]() { return self->refreshNow(); };
    QCoro::Task<void> turn = self->queue_.run<void>(std::move(action));
    co_await std::move(turn);
}

QCoro::Task<void> HardwareDevicesNotifier::refreshNow() {
    const HardwareDeviceList devices = operations_->loadAll();
    for (const HardwareDevice& device : devices) {
        if (device.type == HardwareDeviceType::barcodeScanner || device.connectionType == HardwareConnectionType::cloud) {
            continue;
        }
        const HardwareTestResult result = co_await verifyNow(device);
        const std::optional<QString> lastError = result.success ? std::nullopt : (result.detail ? result.detail : device.lastError);
        if (isPrinterType(device.type)) {
            const HardwareDeviceStatus reached =
                device.status == HardwareDeviceStatus::ready ? HardwareDeviceStatus::ready : HardwareDeviceStatus::unverified;
            // A printer keeps its last test time: only a test print says the paper is right.
            operations_->savePrinter(withOutcome(
                device, result.success ? reached : HardwareDeviceStatus::offline, device.lastTestedAt,
                result.success ? QStringLiteral("Bağlantı erişilebilir. Fiziksel çıktı doğrulaması korunuyor.")
                               : result.message,
                lastError, result.success));
        } else {
            operations_->saveInStore(withOutcome(device,
                                                 result.success ? HardwareDeviceStatus::ready : HardwareDeviceStatus::offline,
                                                 result.testedAt, result.message, lastError, result.success));
        }
    }
    reloadAndPublish();
}

void HardwareDevicesNotifier::showList() { setState(HardwareDevicesState::data(operations_->loadAll())); }

void HardwareDevicesNotifier::reloadAndPublish() {
    HardwareDeviceList devices = operations_->loadAll();
    setState(HardwareDevicesState::data(devices));
    schedulePublication(std::move(devices));
}

void HardwareDevicesNotifier::schedulePublication(HardwareDeviceList devices) {
    if (isDisposed()) return;
    pendingPublication_ = std::move(devices);
    if (isPublishing_) return;
    isPublishing_ = true;
    GuardedTaskRunner::start(&context_, publishLoop(shared_from_this()), QStringLiteral("[HardwareDevicesNotifier]"));
}

QCoro::Task<void> HardwareDevicesNotifier::publishLoop(std::shared_ptr<HardwareDevicesNotifier> self) {
    // Each turn sends the latest list; lists replaced meanwhile are never sent.
    while (self->pendingPublication_ && !self->isDisposed()) {
        HardwareDeviceList devices = std::move(*self->pendingPublication_);
        self->pendingPublication_.reset();
        QCoro::Task<void> publishing = self->backupRemoteProfile(std::move(devices));
        co_await std::move(publishing);
    }
    self->isPublishing_ = false;
}

QCoro::Task<void> HardwareDevicesNotifier::backupRemoteProfile(HardwareDeviceList devices) {
    // Printers of other computers are never backed up or announced.
    std::erase_if(devices, [](const HardwareDevice& device) { return device.connectionType == HardwareConnectionType::cloud; });
    if (services_.profiles) {
        try {
            QCoro::Task<void> backingUp = services_.profiles->backup(devices);
            co_await std::move(backingUp);
        } catch (const std::exception& error) {
            qDebug().noquote() << "[HardwareDevicesNotifier] backup failed:" << failureText(error);
        }
    }
    if (services_.publishPresence) {
        try {
            QCoro::Task<void> announcing = services_.publishPresence(devices);
            co_await std::move(announcing);
            if (services_.presencePublished) services_.presencePublished();
        } catch (const std::exception& error) {
            qDebug().noquote() << "[HardwareDevicesNotifier] presence failed:" << failureText(error);
        }
    }
}

}  // namespace korvala
