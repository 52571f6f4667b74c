/*
 * Collects the current, new and repeated password in masked fields and sends them through `form_`,
 * which calls the caller's change function. The confirm button starts submit(), which locks the
 * controls while the form is saving and then either shows the refusal in the dialog or closes it
 * and reports success. `form_.isSaving()` is the shared gate: it blocks a second submit and keeps
 * done() from closing the dialog midway. The pairs in `eyes_` tie the fields together, since
 * locking and clearing both walk that list.
 */
#include "presentation/pages/settings/widgets/change_password_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "domain/utils/password_rule.h"
#include "platform/guarded_task_runner.h"
#include "presentation/widgets/pos_dialog_footer.h"

namespace korvala {

// `form_` stores a lambda that uses `this` before the constructor body has run. That works because
// the lambda is merely stored here and is called later, from submit().
ChangePasswordDialog::ChangePasswordDialog(QString userId, ChangePasswordForm::Change change,
                                           std::function<void(bool)> changed, QWidget* parent)
    : QDialog(parent),
      form_(std::move(userId),
            [this, change = std::move(change)](QString current, QString fresh, QString id) {
                // Bound to the dialog, so nothing resumes into it once it is gone.
                return GuardedTaskRunner::guarded(this, change(std::move(current), std::move(fresh), std::move(id)));
            }),
      changed_(std::move(changed)) {
    setObjectName(QStringLiteral("changePasswordDialog"));
    setWindowTitle(QStringLiteral("Şifre Değiştir"));
    setModal(true);
    setProperty("posRole", QStringLiteral("sheet"));
    setMinimumWidth(380);
    setMaximumWidth(480);
    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(22, 20, 22, 20);
    body->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("✱  Şifre Değiştir"), this);
    title->setProperty("posRole", QStringLiteral("sectionTitle"));
    body->addWidget(title);
    // addField() appends to the layout, so the order of these three calls is the order on screen.
    // The layout has to be installed before the first of them.
    current_ = addField(QStringLiteral("Mevcut Şifre"), QStringLiteral("✱"));
    fresh_ = addField(QStringLiteral("Yeni Şifre (%1)").arg(passwordRuleHint), QStringLiteral("•••"));
    repeat_ = addField(QStringLiteral("Yeni Şifre Tekrar"), QStringLiteral("✓"));
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("changePasswordError"));
    error_->setWordWrap(true);
    const PosColorPalette& colors = posColors(this);
    error_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 8px; }")
                              .arg(colors.danger.tint.name(), colors.danger.text.name(), colors.danger.border.name()));
    // A hidden label takes no room in the layout, so the dialog opens without a gap here and has
    // to grow when a message appears.
    error_->hide();
    body->addWidget(error_);
    PosDialogFooterConfig buttons;
    buttons.cancelLabel = QStringLiteral("İptal");
    buttons.confirmLabel = QStringLiteral("Şifreyi Güncelle");
    // reject() ends in done(), so this button passes the same saving check as Esc.
    buttons.onCancel = [this] { reject(); };
    buttons.onConfirm = [this] { submit(); };
    footer_ = new PosDialogFooter(buttons, this);
    body->addSpacing(6);
    body->addWidget(footer_);
    current_->setFocus();
}

// Needs the dialog's layout to be a QVBoxLayout, because the cast below is unchecked. Each field
// made here is also recorded in `eyes_`; one added by other means would be neither locked during a
// change nor emptied on closing.
QLineEdit* ChangePasswordDialog::addField(const QString& label, const QString& symbol) {
    auto* caption = new QLabel(label, this);
    caption->setProperty("posRole", QStringLiteral("secondaryText"));
    layout()->addWidget(caption);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto* icon = new QLabel(symbol, this);
    icon->setFixedWidth(22);
    row->addWidget(icon);
    auto* input = new QLineEdit(this);
    input->setEchoMode(QLineEdit::Password);
    input->setMinimumHeight(40);
    input->setAccessibleName(label);
    row->addWidget(input, 1);
    auto* eye = new QToolButton(this);
    eye->setObjectName(QStringLiteral("passwordEye"));
    eye->setText(QStringLiteral("Göster"));
    eye->setToolTip(QStringLiteral("Şifreyi göster"));
    // Reached by Tab and turned by Space.
    eye->setFocusPolicy(Qt::StrongFocus);
    eye->setMinimumSize(64, 36);
    // The field's echo mode is itself the state, read before it is flipped. A click on a masked
    // field therefore shows the text and relabels the button with the opposite action, "Gizle".
    connect(eye, &QToolButton::clicked, this, [input, eye] {
        const bool isHidden = input->echoMode() == QLineEdit::Password;
        input->setEchoMode(isHidden ? QLineEdit::Normal : QLineEdit::Password);
        eye->setText(isHidden ? QStringLiteral("Gizle") : QStringLiteral("Göster"));
        eye->setToolTip(isHidden ? QStringLiteral("Şifreyi gizle") : QStringLiteral("Şifreyi göster"));
    });
    row->addWidget(eye);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    eyes_.emplace_back(input, eye);
    return input;
}

QToolButton* ChangePasswordDialog::eyeOf(QLineEdit* field) const {
    for (const auto& [input, eye] : eyes_) {
        if (input == field) return eye;
    }
    // Reached for null or for a field that addField() did not create.
    return nullptr;
}

void ChangePasswordDialog::setBusy(bool isBusy) {
    for (const auto& [input, eye] : eyes_) {
        input->setEnabled(!isBusy);
        eye->setEnabled(!isBusy);
    }
    footer_->setBusy(isBusy);
}

void ChangePasswordDialog::submit() {
    if (form_.isSaving()) return;
    // The coroutine takes everything as parameters and captures nothing. Parameters are copied
    // into the coroutine frame, whereas captures would live in `run`, which is gone once submit()
    // returns while the request may still be pending.
    auto run = [](QPointer<ChangePasswordDialog> dialog, QString current, QString fresh,
                  QString repeated) -> QCoro::Task<> {
        QCoro::Task<PasswordChangeOutcome> sending = dialog->form_.submit(std::move(current), std::move(fresh), std::move(repeated));
        // QCoro tasks start at once, so by now the form has either begun saving or already
        // settled. Input refused on the spot thus never locks the controls, and an old message is
        // hidden only when a request is under way. The pointer is tested because the caller's
        // change function has already had a chance to run.
        if (dialog && dialog->form_.isSaving()) {
            dialog->error_->hide();
            dialog->setBusy(true);
        }
        const PasswordChangeOutcome outcome = co_await std::move(sending);
        // The dialog may have been destroyed during the wait, and everything below touches it.
        if (!dialog) co_return;
        dialog->setBusy(false);
        switch (outcome.kind) {
            case PasswordChangeOutcome::Kind::refused:
                dialog->error_->setText(outcome.error);
                dialog->error_->show();
                // Has to follow show(), since a hidden label is left out of the layout's height.
                dialog->fitHeight();
                break;
            case PasswordChangeOutcome::Kind::changedOnServer:
            case PasswordChangeOutcome::Kind::changedLocally: {
                // Copied first because accept() can lead to the dialog's destruction; from there
                // on only locals are used. The callback gets true for changedOnServer and false
                // for changedLocally.
                const std::function<void(bool)> changed = dialog->changed_;
                dialog->accept();
                if (changed) changed(outcome.kind == PasswordChangeOutcome::Kind::changedOnServer);
                break;
            }
            case PasswordChangeOutcome::Kind::ignored:
                break;
        }
    };
    GuardedTaskRunner::start(this, run(QPointer<ChangePasswordDialog>(this), current_->text(), fresh_->text(), repeat_->text()),
                             QStringLiteral("[Account] change password"));
}

void ChangePasswordDialog::fitHeight() {
    // A window's layout grows to its minimum size only; the wrapped message needs its height
    // for the dialog's width, or it and the buttons under it are cut.
    layout()->activate();
    // Wrapped text makes the height depend on the width. If the dialog is 400 wide and 380 high
    // and its content needs 420, it becomes 400 by 420; if 350 is enough, it keeps its 380.
    const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : layout()->totalSizeHint().height();
    if (needed > height()) resize(width(), needed);
}

void ChangePasswordDialog::clearFields() {
    for (const auto& [input, eye] : eyes_) input->clear();
}

// An accepted result passes even while saving. The fields are emptied before QDialog::done() so
// that slots reacting to the close no longer find passwords in them; submit() works on its own
// copies of the texts.
void ChangePasswordDialog::done(int result) {
    // Esc and "İptal" wait while a change is being sent.
    if (result != QDialog::Accepted && form_.isSaving()) return;
    clearFields();
    QDialog::done(result);
}

}  // namespace korvala
