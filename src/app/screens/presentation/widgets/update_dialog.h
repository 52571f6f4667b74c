#pragma once

#include <QDialog>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

#include "infrastructure/services/update_info.h"
#include "platform/state/state_notifier.h"
#include "presentation/controllers/update_dialog_notifier.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace korvala {

class ReleaseManagerService;

// The offered version with its notes, the download's progress and the install. A click outside
// never closes it (it is modal); Escape and the close button only work while nothing runs and
// the update is not forced. Accepted once the installation has started.
class UpdateDialog final : public QDialog {
public:
    UpdateDialog(std::shared_ptr<ReleaseManagerService> releases, UpdateInfo offer, QWidget* parent = nullptr);
    ~UpdateDialog() override;

    UpdateDialogNotifier& notifier() { return *notifier_; }
    void reject() override;

private:
    void render(const UpdateDialogState& state);
    void install();

    std::shared_ptr<UpdateDialogNotifier> notifier_;
    ListenerSubscription subscription_;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* installButton_ = nullptr;
    QPushButton* laterButton_ = nullptr;
};

// Opens the dialog with open() over `context` and awaits its end without a nested event loop;
// true when an installation was started. The device identity and the token are those the
// check used; the download needs neither. A context that goes away closes the dialog: false.
QCoro::Task<bool> showUpdateDialog(QWidget* context, QString deviceIdentity, std::optional<QString> accessToken,
                                   std::shared_ptr<ReleaseManagerService> releases, UpdateInfo offer);

}  // namespace korvala
