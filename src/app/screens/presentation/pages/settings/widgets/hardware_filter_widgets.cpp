/*
 * Provides the controls above the device list: count chips that choose a filter, and a toolbar for
 * refreshing and shared printers. The chips hold no filter state of their own; the caller passes
 * in the chosen filter and the counts, hears of a click through onChange and builds a new bar to
 * show the result. The toolbar does keep state: it remembers whether it is compact and rebuilds
 * its buttons when the reported width crosses the limit.
 */
#include "presentation/pages/settings/widgets/hardware_filter_widgets.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/deferred_rebuild.h"

namespace korvala {

// Label and count form one text, such as "Yazıcılar  3", while the accessible name is the label
// alone. onTap must be callable.
QPushButton* filterChip(const QString& label, int count, bool selected, std::function<void()> onTap, QWidget* parent) {
    auto* chip = new QPushButton(QStringLiteral("%1  %2").arg(label).arg(count), parent);
    chip->setObjectName(QStringLiteral("filterChip"));
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setAccessibleName(label);
    const auto& colours = posColors(parent);
    // The style is picked once from selected. A click toggles the button's checked state but not
    // these colours, so the new look comes with a new chip.
    chip->setStyleSheet(selected ? QStringLiteral("QPushButton{border:1px solid %1;background:%2;color:%3;border-radius:16px;padding:6px 14px;font-weight:600;}")
                                       .arg(hardwareToneHex(HardwareTone::green), colours.accentTint.name(), colours.accent.name())
                                 : QStringLiteral("QPushButton{border:1px solid %1;background:transparent;border-radius:16px;padding:6px 14px;}")
                                       .arg(colours.border.name()));
    QObject::connect(chip, &QPushButton::clicked, chip, [onTap = std::move(onTap)] { onTap(); });
    return chip;
}

QWidget* deviceFilterBar(DeviceFilter chosen, int all, int printers, int sales, std::function<void(DeviceFilter)> onChange,
                         QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("deviceFilterBar"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lets the row grow to the viewport's width, so the stretch at its end can keep the chips to
    // the left. A narrower viewport scrolls sideways.
    scroll->setWidgetResizable(true);
    auto* row = new QWidget(scroll);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const std::vector<std::tuple<DeviceFilter, QString, int>> chips{{DeviceFilter::all, QStringLiteral("Tümü"), all},
                                                                    {DeviceFilter::printers, QStringLiteral("Yazıcılar"), printers},
                                                                    {DeviceFilter::salesHardware, QStringLiteral("Satış"), sales}};
    for (const auto& [filter, label, count] : chips) {
        // A structured binding cannot be captured by a lambda before C++20, hence the plain copy.
        const DeviceFilter value = filter;
        layout->addWidget(filterChip(label, count, chosen == filter, [onChange, value] { onChange(value); }, row));
    }
    layout->addStretch(1);
    scroll->setWidget(row);
    // Must follow the loop, because the size hint depends on the chips: a hint of 32 gives a bar
    // 36 px high.
    scroll->setFixedHeight(row->sizeHint().height() + 4);
    return scroll;
}

DeviceManagerToolbar::DeviceManagerToolbar(std::function<void()> onRefresh, std::function<void()> onSharedPrinters, QWidget* parent)
    : QWidget(parent), onRefresh_(std::move(onRefresh)), onShared_(std::move(onSharedPrinters)) {
    setObjectName(QStringLiteral("deviceManagerToolbar"));
    arrange();
}

// Expects the width of the window, not of the toolbar. 599 gives the single menu and 600 the two
// buttons; while the width stays on one side of the limit nothing is rebuilt, so this can be
// called on every resize.
void DeviceManagerToolbar::setWindowWidth(int width) {
    const bool compact = width < wideWidth;
    if (compact == compact_ && arranged_) return;
    compact_ = compact;
    arrange();
}

// Replaces the whole content for the current mode. On the first call, from the constructor, there
// is nothing to remove and both clean-up steps do nothing.
void DeviceManagerToolbar::arrange() {
    arranged_ = true;
    // Direct children are enough: the compact menu is a child of its button and goes with it.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) discardLater(child);
    // A widget accepts one layout at a time, so the old one must go before the new QHBoxLayout is
    // installed. Deleting a layout does not delete its widgets.
    delete layout();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    if (!compact_) {
        auto* refresh = new QToolButton(this);
        refresh->setObjectName(QStringLiteral("refreshButton"));
        refresh->setText(QStringLiteral("⟳"));
        refresh->setToolTip(QStringLiteral("Bağlantıları yenile"));
        refresh->setAutoRaise(true);
        connect(refresh, &QToolButton::clicked, this, [this] { onRefresh_(); });
        auto* shared = new QToolButton(this);
        shared->setObjectName(QStringLiteral("sharedPrintersButton"));
        shared->setText(QStringLiteral("☁"));
        shared->setToolTip(QStringLiteral("Ortak yazıcılar"));
        shared->setAutoRaise(true);
        connect(shared, &QToolButton::clicked, this, [this] { onShared_(); });
        row->addWidget(refresh);
        row->addWidget(shared);
        return;
    }
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("managerMenuButton"));
    button->setText(QStringLiteral("⋯"));
    button->setToolTip(QStringLiteral("Yönetici işlemleri"));
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    // Both modes call the same two callbacks, unchecked, so both must be set.
    connect(menu->addAction(QStringLiteral("⟳  Bağlantıları yenile")), &QAction::triggered, this, [this] { onRefresh_(); });
    connect(menu->addAction(QStringLiteral("☁  Ortak yazıcılar")), &QAction::triggered, this, [this] { onShared_(); });
    button->setMenu(menu);
    row->addWidget(button);
}

}  // namespace korvala
