#pragma once

#include <QWidget>
#include <functional>

#include "presentation/controllers/device_editor_notifier.h"

class QLineEdit;

namespace korvala {

struct DeviceEditorDetailsContext {
    DeviceEditorNotifier& notifier;
    // Runs an editor action bound to the sheet.
    std::function<void(QCoro::Task<void>)> start;
    // The sheet's lasting text field for a draft key ("host", "labelWidth", …).
    std::function<QLineEdit*(const QString&)> field;
};

// Step 3: the fields of the chosen type and connection, the discovery buttons and lists, and
// the type's hardware options.
QWidget* buildDeviceEditorDetails(const DeviceEditorState& state, const DeviceEditorDetailsContext& context, QWidget* parent);

}  // namespace korvala
