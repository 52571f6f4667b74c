#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "domain/hardware/hardware_device.h"
#include "domain/printing/print_enums.h"
#include "presentation/controllers/device_editor_notifier.h"
#include "presentation/controllers/printing_controller.h"
#include "presentation/pages/settings/widgets/hardware_formatters.h"
#include "platform/state/state_notifier.h"

class QVBoxLayout;

namespace korvala {

class DeviceCard;
class DeviceManagerToolbar;
class FullScreenSettingsPage;
class HardwareDevicesNotifier;
class ProviderContainer;
class Router;

// The shop's device centre "Aygıtlar": every registered device with its state, and the
// actions of the registry behind it. Each action ends in a notice and catches its own failure.
class HardwareTestPage final : public QWidget {
public:
    struct Services {
        std::function<std::shared_ptr<HardwareDevicesNotifier>()> registry;
        // Discards the registry's value so that the list loads again.
        std::function<void()> reload;
        std::function<DeviceEditorNotifier::Services()> editorServices;
        // Asks the server anew.
        std::function<QCoro::Task<std::vector<SharedHardwareDevice>>()> sharedDevices;
        std::function<void(QString text, QColor colour)> notify;
        // Dialogs; tests answer them. None from askPrintOutcome is "Sonra doğrularım".
        std::function<QCoro::Task<std::optional<bool>>(QWidget*, HardwareDevice)> askPrintOutcome;
        std::function<QCoro::Task<bool>(QWidget*, HardwareDevice)> confirmDelete;
        std::function<QCoro::Task<std::optional<SharedHardwareDevice>>(QWidget*, std::vector<SharedHardwareDevice>, std::optional<QString> error)>
            chooseShared;
        std::function<void()> back;
        // Receipts whose bytes never left, newest first; unset lists none.
        std::function<std::vector<FailedPrintJobRow>()> failedReceipts;
        // Sends a failed job again on today's route; throws when it is refused.
        std::function<QCoro::Task<PrintJobRecord>(QString jobId)> resendJob;
    };

    explicit HardwareTestPage(Services services, QWidget* parent = nullptr);
    ~HardwareTestPage() override;

    DeviceFilter filter() const { return filter_; }
    void setFilter(DeviceFilter filter);
    FullScreenSettingsPage* frame() const { return frame_; }

    // The page's actions; each catches its own failure.
    QCoro::Task<void> refreshDevices();
    QCoro::Task<void> testDevice(HardwareDevice device);
    QCoro::Task<void> setRoute(HardwareDevice device, PrintDocumentKind kind);
    QCoro::Task<void> activateDevice(HardwareDevice device);
    QCoro::Task<void> deleteDevice(HardwareDevice device);
    QCoro::Task<void> openSharedPrinters();
    QCoro::Task<void> resendJob(QString jobId);
    void openEditor(std::optional<HardwareDevice> device, std::optional<HardwareDeviceType> type);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void render();
    void start(QCoro::Task<void> task);
    void notify(const QString& text, HardwareTone tone);
    void showDevices(const std::vector<HardwareDevice>& devices);
    DeviceCard* card(const HardwareDevice& device, const QString& key, std::map<QString, DeviceCard*>& kept);
    void retire(QWidget* widget);
    void forgetList();
    void resubscribe();
    // The failed receipts' section as the queue holds them now; the old one when unchanged.
    void showFailedReceipts(std::vector<QWidget*>& leaving);

    // One section of the list: its header and its card of device rows.
    struct GroupView {
        QWidget* header = nullptr;
        QWidget* card = nullptr;
        std::vector<DeviceCard*> rows;
    };

    Services services_;
    std::shared_ptr<HardwareDevicesNotifier> registry_;
    ListenerSubscription subscription_;
    FullScreenSettingsPage* frame_ = nullptr;
    DeviceManagerToolbar* toolbar_ = nullptr;
    DeviceFilter filter_ = DeviceFilter::all;
    // The shown list, kept across registry states so that a change rebuilds only the cards
    // whose device differs; the rest are moved as the groups say.
    QPointer<QWidget> list_;
    bool isListDark_ = false;
    QVBoxLayout* listColumn_ = nullptr;
    QWidget* hero_ = nullptr;
    QWidget* filterBar_ = nullptr;
    QWidget* emptyView_ = nullptr;
    QWidget* emptyFilter_ = nullptr;
    QWidget* othersHeader_ = nullptr;
    QWidget* othersCard_ = nullptr;
    QWidget* failedHeader_ = nullptr;
    QWidget* failedCard_ = nullptr;
    std::vector<FailedPrintJobRow> shownFailed_;
    std::vector<QWidget*> shownParts_;
    std::array<int, 3> shownHero_{};
    std::array<int, 5> shownBar_{};
    std::map<HardwareDeviceType, GroupView> groups_;
    std::map<QString, DeviceCard*> cards_;
    // Shared with running actions: they end quietly once the page is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The registry, dialogs and notices of the running app.
HardwareTestPage::Services hardwareTestPageServices(ProviderContainer& container, Router* router);
// Opens the page at "/hardware".
void registerHardwareTestPage(Router& router, ProviderContainer& container);

}  // namespace korvala
