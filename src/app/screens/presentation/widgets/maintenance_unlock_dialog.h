#pragma once

#include <QDialog>
#include <functional>

#include "infrastructure/migration/maintenance_lock_release.h"

class QLabel;
class QLineEdit;

namespace korvala {

class PosDialogFooter;

// Asks an owner or administrator for the user name, password and a reason, and hands them to
// `lift`; a refusal stays on screen with its message, a lift closes the dialog as accepted.
class MaintenanceUnlockDialog final : public QDialog {
    Q_OBJECT

public:
    using Lift = std::function<MaintenanceReleaseResult(const QString& username, const QString& password,
                                                        const QString& reason)>;

    MaintenanceUnlockDialog(QString lockMessage, Lift lift, QWidget* parent = nullptr);

    QLineEdit* usernameField() const { return username_; }
    QLineEdit* passwordField() const { return password_; }
    QLineEdit* reasonField() const { return reason_; }
    QLabel* errorLabel() const { return error_; }
    PosDialogFooter* footer() const { return footer_; }

    static inline const QString kTitle = QStringLiteral("Bakım kilidini kaldır");

private:
    void submit();

    const Lift lift_;
    QLineEdit* username_;
    QLineEdit* password_;
    QLineEdit* reason_;
    QLabel* error_;
    PosDialogFooter* footer_;
};

}  // namespace korvala
