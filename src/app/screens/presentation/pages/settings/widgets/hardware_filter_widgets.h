#pragma once

#include <QWidget>
#include <functional>

#include "presentation/pages/settings/widgets/hardware_formatters.h"

class QPushButton;

namespace korvala {

// A chip with its label and count; selected ones carry the green border and accent fill.
QPushButton* filterChip(const QString& label, int count, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
// "Tümü", "Yazıcılar" and "Satış" in a horizontally scrolling row.
QWidget* deviceFilterBar(DeviceFilter chosen, int all, int printers, int sales, std::function<void(DeviceFilter)> onChange,
                         QWidget* parent = nullptr);

// Refresh and shared printers: two icon buttons from 600 px, else one menu "Yönetici işlemleri".
class DeviceManagerToolbar final : public QWidget {
public:
    static constexpr int wideWidth = 600;
    DeviceManagerToolbar(std::function<void()> onRefresh, std::function<void()> onSharedPrinters, QWidget* parent = nullptr);
    void setWindowWidth(int width);
    bool isCompact() const { return compact_; }

private:
    void arrange();
    std::function<void()> onRefresh_;
    std::function<void()> onShared_;
    bool compact_ = false;
    bool arranged_ = false;
};

}  // namespace korvala
