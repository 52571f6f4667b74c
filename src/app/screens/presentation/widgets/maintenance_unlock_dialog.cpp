/*
 * Collects a user name, a password and a reason and passes them to a callback given at
 * construction, so no checking is done here. The footer's confirm button runs submit(), which
 * calls that callback directly and waits for its result. The result either closes the dialog as
 * accepted or puts its message in the red label; cancelling rejects the dialog without calling the
 * callback.
 */
#include "presentation/widgets/maintenance_unlock_dialog.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "presentation/widgets/pos_dialog_footer.h"

namespace korvala {

MaintenanceUnlockDialog::MaintenanceUnlockDialog(QString lockMessage, Lift lift, QWidget* parent)
    : QDialog(parent), lift_(std::move(lift)) {
    setObjectName(QStringLiteral("maintenanceUnlockDialog"));
    setWindowTitle(kTitle);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    auto* title = new QLabel(kTitle, this);
    title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16pt;"));
    layout->addWidget(title);
    auto* explanation = new QLabel(lockMessage + QStringLiteral("\nKilidi yalnızca işletme sahibi veya yönetici kaldırabilir; "
                                                                "önce iki veritabanı dosyası denetlenir."),
                                   this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    auto* form = new QFormLayout();
    username_ = new QLineEdit(this);
    username_->setObjectName(QStringLiteral("maintenanceUsername"));
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("maintenancePassword"));
    password_->setEchoMode(QLineEdit::Password);
    reason_ = new QLineEdit(this);
    reason_->setObjectName(QStringLiteral("maintenanceReason"));
    reason_->setPlaceholderText(QStringLiteral("Örn. kesim yarıda kaldı, dosyalar kontrol edildi"));
    form->addRow(QStringLiteral("Kullanıcı adı"), username_);
    form->addRow(QStringLiteral("Şifre"), password_);
    form->addRow(QStringLiteral("Neden"), reason_);
    layout->addLayout(form);

    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("maintenanceError"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #DC2626;"));
    // A hidden label takes no room in the layout, so the dialog opens without a gap above the
    // footer.
    error_->hide();
    layout->addWidget(error_);

    PosDialogFooterConfig footer;
    footer.cancelLabel = QStringLiteral("Vazgeç");
    footer.onCancel = [this] { reject(); };
    footer.confirmLabel = kTitle;
    footer.onConfirm = [this] { submit(); };
    footer.isDestructive = true;
    footer_ = new PosDialogFooter(footer, this);
    layout->addWidget(footer_);
    // The dialog is not shown yet; Qt remembers this child and gives it the focus once the window
    // is active.
    username_->setFocus();
}

// The fields go out exactly as typed, empty ones included, so refusing them is up to the callback.
// `lift_` must not be empty, since calling an empty std::function throws.
void MaintenanceUnlockDialog::submit() {
    const MaintenanceReleaseResult result = lift_(username_->text(), password_->text(), reason_->text());
    if (result.isLifted) {
        accept();
        return;
    }
    // A second try types the password again.
    password_->clear();
    // User name and reason stay filled in.
    error_->setText(result.message);
    error_->show();
}

}  // namespace korvala
