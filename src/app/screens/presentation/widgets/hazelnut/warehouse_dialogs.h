#pragma once

#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "domain/repositories/hazelnut_entities.h"

class QDialog;
class QObject;
class QToolButton;
class QWidget;

namespace korvala {

class Clock;
class ProviderContainer;
class UuidSource;

// The ids and time a new or edited warehouse takes; default the random ids and the system
// clock. Must outlive the dialogs.
struct WarehouseDialogOptions {
    UuidSource* uuids = nullptr;
    const Clock* clock = nullptr;
};

// The warehouse's four dialogs and the add dialog, each behind its right. `warehouse` is the
// caller's last read; the store checks again against its own row. Each returns the dialog it
// opened over `context`'s window (the form, or the dialog that stops the flow before it), or
// none when the right was refused (the refusal dialog is shown instead). A write that is
// refused keeps the form open with what was typed and says "Hata: " and why. Main thread.
class WarehouseDialogs {
public:
    WarehouseDialogs() = delete;

    static QDialog* showDispatchDialog(QWidget* context, ProviderContainer& container, const WarehouseEntity& warehouse);
    static QDialog* showTransferDialog(QWidget* context, ProviderContainer& container, const WarehouseEntity& warehouse);
    static QDialog* showEditWarehouseDialog(QWidget* context, ProviderContainer& container,
                                            const WarehouseEntity& warehouse, WarehouseDialogOptions options = {});
    // `onDeleted` runs after the warehouse was removed.
    static QDialog* showDeleteWarehouseDialog(QWidget* context, ProviderContainer& container,
                                              const WarehouseEntity& warehouse, std::function<void()> onDeleted = {});
    // "Yeni Depo / Silo Ekle".
    static QDialog* showAddWarehouseDialog(QWidget* context, ProviderContainer& container,
                                           WarehouseDialogOptions options = {});
};

// The "⋮" of a warehouse: each entry (label, value; an empty label is a divider) hands its
// value to `chosen`; the last entry is the red one.
QToolButton* makeWarehouseMenuButton(QWidget* parent, const QString& name, const QString& toolTip,
                                     const std::vector<std::pair<QString, QString>>& entries,
                                     std::function<void(const QString& value)> chosen);
// The router's push of `location`, ended with `anchor`.
void pushWarehouseRoute(QObject* anchor, ProviderContainer& container, const QString& location);

}  // namespace korvala
