#pragma once

#include <QFrame>
#include <functional>
#include <vector>

#include "domain/hardware/hardware_device.h"
#include "domain/printing/print_enums.h"
#include "presentation/pages/settings/widgets/hardware_formatters.h"

class QMenu;
class QToolButton;

namespace korvala {

QWidget* sectionHeader(const QString& title, QWidget* parent = nullptr);
// A bordered card of rows with a divider between two.
QWidget* groupCard(const std::vector<QWidget*>& rows, QWidget* parent = nullptr);
// Lays a group card out anew with these rows. Rows it held before and not now stay its
// children, hidden; the caller keeps or deletes them.
void setGroupCardRows(QWidget* card, const std::vector<QWidget*>& rows);
QWidget* navRow(const QString& icon, const QString& title, const QString& subtitle, std::function<void()> onTap,
                QWidget* parent = nullptr);
QWidget* iconBadge(const QString& icon, QWidget* parent = nullptr);
// The summary on top of the list.
QWidget* hardwareHero(int total, int ready, int problems, QWidget* parent = nullptr);
QWidget* emptyDevices(std::function<void(HardwareDeviceType)> onAdd, QWidget* parent = nullptr);
QWidget* loadError(const QString& error, std::function<void()> onRetry, QWidget* parent = nullptr);
QString hardwareTypeIcon(HardwareDeviceType type);

struct DeviceCardActions {
    std::function<void()> edit;
    std::function<void()> activate;
    std::function<void(PrintDocumentKind)> route;
    std::function<void()> test;
    std::function<void()> remove;
};

class DeviceCard final : public QFrame {
public:
    DeviceCard(HardwareDevice device, DeviceCardActions actions, QWidget* parent = nullptr);
    const HardwareDevice& device() const { return device_; }
    QToolButton* testButton() const { return test_; }
    QToolButton* menuButton() const { return menuButton_; }
    QMenu* menu() const { return menu_; }
    // Runs a menu item as if chosen.
    void trigger(DeviceMenuAction action);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    HardwareDevice device_;
    DeviceCardActions actions_;
    QToolButton* test_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QMenu* menu_ = nullptr;
};

}  // namespace korvala
