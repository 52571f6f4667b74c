#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "presentation/controllers/device_editor_notifier.h"

class QBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace korvala {

class ProviderContainer;

// The registry, the discovery service and the notices behind the device editor.
DeviceEditorNotifier::Services deviceEditorServices(ProviderContainer& container);
// The account's shared devices, asked of the server anew.
QCoro::Task<std::vector<SharedHardwareDevice>> loadSharedHardwareDevices(ProviderContainer& container);

// The device editor's frame: header, progress, the step, the message line and the action bar.
// Binds widgets to DeviceEditorNotifier; closes itself (through `onClose`) after a save.
class DeviceEditorSheet final : public QWidget {
public:
    DeviceEditorSheet(std::shared_ptr<DeviceEditorNotifier> notifier, bool asDialog, QWidget* parent = nullptr);
    ~DeviceEditorSheet() override;

    // Called with true after a save or an adoption, false when the user closes it.
    std::function<void(bool saved)> onClose;

    DeviceEditorNotifier& notifier() const { return *notifier_; }
    QPushButton* primaryButton() const { return primary_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* testButton() const { return test_; }
    QPushButton* closeButton() const { return close_; }
    QLineEdit* field(const QString& key) const;
    // "stacked", "split" or "row": how the action bar stands at this width.
    QString actionLayout() const { return actionLayout_; }
    // Width and the text scale (the applied font over the base size) decide the action bar.
    double textScale() const { return textScale_; }

    // The text fields, kept across step rebuilds so typing keeps focus.
    struct Fields;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void render(const DeviceEditorState& state);
    void rebuildStep(const DeviceEditorState& state);
    void layoutActions();
    void start(QCoro::Task<void> task);
    QWidget* typeStep(const DeviceEditorState& state);
    QWidget* connectionStep(const DeviceEditorState& state);
    QWidget* detailsStep(const DeviceEditorState& state);

    std::shared_ptr<DeviceEditorNotifier> notifier_;
    const bool asDialog_;
    std::unique_ptr<Fields> fields_;
    ListenerSubscription subscription_;
    QString structureKey_;
    QWidget* stepHolder_ = nullptr;
    QVBoxLayout* stepLayout_ = nullptr;
    QWidget* title_ = nullptr;
    QWidget* subtitle_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* test_ = nullptr;
    QPushButton* primary_ = nullptr;
    QWidget* actionBar_ = nullptr;
    QString actionLayout_;
    double textScale_ = 1.0;
    bool closed_ = false;
};

// Shows the editor as a dialog from 720 px of window width, else as a bottom sheet; `done`
// hears true after a save. Returns the shown sheet.
DeviceEditorSheet* openDeviceEditor(QWidget* window, ProviderContainer& container, std::optional<HardwareDevice> device,
                                    std::optional<HardwareDeviceType> initialType, std::function<void(bool)> done);
// The same over given services (tests).
DeviceEditorSheet* openDeviceEditor(QWidget* window, DeviceEditorNotifier::Services services,
                                    std::optional<HardwareDevice> device, std::optional<HardwareDeviceType> initialType,
                                    std::function<void(bool)> done);

}  // namespace korvala
