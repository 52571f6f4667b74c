/*
 * Builds the modal dialogs that add, edit and delete a user account, and runs their saves as
 * coroutines that can outlive the dialog that began them. The add and edit dialogs share one
 * column of fields and one save path: the fields are read, the form object submits them, and the
 * outcome puts messages under the fields, closes the dialog or raises a red notice. The coroutines
 * watch the dialog through a QPointer and share ownership of the form, so after an await the
 * dialog is tested again while the form still exists. The delete dialog reports through one answer
 * callback when it closes.
 */
#include "presentation/pages/settings/widgets/user_dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "domain/utils/password_rule.h"
#include "platform/guarded_task_runner.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_dialog_footer.h"

namespace korvala {

namespace {

// Needs no dialog or parent widget, so a task whose dialog has already gone can still report its
// failure.
void redNotice(const QString& text) {
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = PosFixedColors::dangerRed;
    AppNotificationHost::show(std::move(notice));
}

QLabel* dialogsCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("posRole", QStringLiteral("secondaryText"));
    return label;
}

QLabel* dialogsErrorLine(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(PosFixedColors::dangerRed.name()));
    // Its line stays when it is hidden, so the fields below never move as a message comes or goes.
    QSizePolicy kept = label->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    label->setSizePolicy(kept);
    // The label has no text yet, so one line of height is reserved here. A message that wraps onto
    // a second line still needs more room than this.
    label->setMinimumHeight(label->fontMetrics().lineSpacing());
    label->hide();
    return label;
}

QLineEdit* input(QWidget* parent, const QString& name, const QString& label, const QString& hint = {}) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    // The visible caption is a separate label that is not tied to the field, so the field carries
    // its own name for screen readers.
    field->setAccessibleName(label);
    field->setPlaceholderText(hint);
    field->setMinimumHeight(40);
    return field;
}

// The five fields in their order, added to `column`. The role list offers `choices`.
UserFormWidgets buildFields(QWidget* dialog, QVBoxLayout* column, const std::vector<UserRole>& choices, UserRole shown,
                            bool isEdit) {
    // Creation order matters here as well as layout order: no tab order is set, so Qt moves the
    // focus through these widgets in the order they are constructed.
    UserFormWidgets w;
    column->addWidget(dialogsCaption(QStringLiteral("Ad Soyad"), dialog));
    w.name = input(dialog, QStringLiteral("userNameField"), QStringLiteral("Ad Soyad"));
    column->addWidget(w.name);
    w.nameError = dialogsErrorLine(dialog, QStringLiteral("userNameError"));
    column->addWidget(w.nameError);
    column->addWidget(dialogsCaption(QStringLiteral("E-posta"), dialog));
    w.email = input(dialog, QStringLiteral("userEmailField"), QStringLiteral("E-posta"),
                    isEdit ? QString() : QStringLiteral("örn: kasiyer@dukkan.com"));
    column->addWidget(w.email);
    w.emailError = dialogsErrorLine(dialog, QStringLiteral("userEmailError"));
    column->addWidget(w.emailError);
    column->addWidget(dialogsCaption(QStringLiteral("Rol"), dialog));
    w.role = new QComboBox(dialog);
    w.role->setObjectName(QStringLiteral("userRoleField"));
    w.role->setMinimumHeight(40);
    // The role travels as an int in the item data, so the handlers read it back from there and do
    // not depend on the row number or the label.
    for (UserRole role : choices) w.role->addItem(userRoleLabel(role), static_cast<int>(role));
    // With nothing to choose from, the list still shows the current role as its single entry.
    if (choices.empty()) w.role->addItem(userRoleLabel(shown), static_cast<int>(shown));
    // findData gives -1 for a role that is not in the list, which would leave the box blank; max
    // turns that into row 0.
    w.role->setCurrentIndex(std::max(0, w.role->findData(static_cast<int>(shown))));
    column->addWidget(w.role);
    column->addWidget(dialogsCaption(QStringLiteral("Kullanıcı Adı (Opsiyonel)"), dialog));
    w.username = input(dialog, QStringLiteral("userUsernameField"), QStringLiteral("Kullanıcı Adı"), QStringLiteral("örn: kasiyer1"));
    column->addWidget(w.username);
    const QString passwordLabel = isEdit ? QStringLiteral("Yeni Şifre (İsteğe Bağlı)") : QStringLiteral("Şifre (%1)").arg(passwordRuleHint);
    column->addWidget(dialogsCaption(passwordLabel, dialog));
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    w.password = input(dialog, QStringLiteral("userPasswordField"), passwordLabel,
                       isEdit ? QStringLiteral("Değiştirmek istemiyorsanız boş bırakın (%1)").arg(passwordRuleHint.toLower()) : QString());
    w.password->setEchoMode(QLineEdit::Password);
    row->addWidget(w.password, 1);
    w.eye = new QPushButton(QStringLiteral("Göster"), dialog);
    w.eye->setObjectName(QStringLiteral("userPasswordEye"));
    w.eye->setToolTip(QStringLiteral("Şifreyi göster"));
    // Push buttons in a QDialog are auto-default, so without this Enter in a text field could
    // press the button and reveal the password.
    w.eye->setAutoDefault(false);
    w.eye->setMinimumSize(72, 40);
    // `w` is a local that is returned by value, so the lambda copies these two pointers instead of
    // referring to it.
    QLineEdit* password = w.password;
    QPushButton* eye = w.eye;
    QObject::connect(eye, &QPushButton::clicked, dialog, [password, eye] {
        // The state is read back from the echo mode, so there is no separate flag to keep in step.
        // The button's words name what the next press will do.
        const bool isHidden = password->echoMode() == QLineEdit::Password;
        password->setEchoMode(isHidden ? QLineEdit::Normal : QLineEdit::Password);
        eye->setText(isHidden ? QStringLiteral("Gizle") : QStringLiteral("Göster"));
        eye->setToolTip(isHidden ? QStringLiteral("Şifreyi gizle") : QStringLiteral("Şifreyi göster"));
    });
    row->addWidget(eye);
    column->addLayout(row);
    w.passwordError = dialogsErrorLine(dialog, QStringLiteral("userPasswordError"));
    column->addWidget(w.passwordError);
    // Words start with capitals as they are typed, without moving the cursor.
    QLineEdit* name = w.name;
    // textEdited fires for the user's edits but not for setText, so the setText below does not
    // call this handler again, and a stored name filled in by the edit dialog is shown as it was
    // saved.
    QObject::connect(name, &QLineEdit::textEdited, dialog, [name](const QString& text) {
        QString shaped = text;
        for (int i = 0; i < shaped.size(); ++i) {
            // A letter counts as a word start at index 0 or after a space. Pasting "ali irem"
            // gives "Ali İrem": index 0 and index 4 change, and the Turkish locale turns i into İ,
            // not I.
            if ((i == 0 || shaped.at(i - 1).isSpace()) && shaped.at(i).isLower()) {
                shaped.replace(i, 1, QLocale(QLocale::Turkish, QLocale::Turkey).toUpper(shaped.mid(i, 1)));
            }
        }
        if (shaped != text) {
            // setText moves the cursor to the end, which would disturb someone correcting the
            // middle of a name, so the position is read first and put back.
            const int cursor = name->cursorPosition();
            name->setText(shaped);
            name->setCursorPosition(cursor);
        }
    });
    return w;
}

QVBoxLayout* dialogColumn(QDialog* dialog, const QString& name, const QString& title) {
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setProperty("posRole", QStringLiteral("sheet"));
    // The form itself is at most 460 wide; the margins come on top.
    dialog->setMinimumWidth(AddUserDialog::maximumFormWidth);
    // 44 is the left and right margins of 22 each, so the dialog is at most 460 + 44 = 504 wide.
    dialog->setMaximumWidth(AddUserDialog::maximumFormWidth + 44);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(22, 18, 22, 18);
    column->setSpacing(6);
    auto* heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("userDialogTitle"));
    // The edit dialog's title contains the account name, so it must not be read as rich text.
    heading->setTextFormat(Qt::PlainText);
    heading->setProperty("posRole", QStringLiteral("sectionTitle"));
    column->addWidget(heading);
    column->addSpacing(4);
    return column;
}

// The save of the add and edit dialogs. It outlives a dialog closed meanwhile: a success still
// runs `saved` (the list reloads), a failure is still told.
template <typename Dialog, typename Form>
QCoro::Task<> runSave(QPointer<Dialog> dialog, std::shared_ptr<Form> form, std::function<void()> saved, UserFormFields fields) {
    // A QCoro task starts running when it is called, so submit has reached its first suspension or
    // its end by the next line. A submit that ended without waiting leaves isSaving false, and the
    // dialog is then not switched to busy.
    QCoro::Task<UserSaveOutcome> saving = form->submit(std::move(fields));
    if (dialog && form->isSaving()) dialog->setBusy(true);
    const UserSaveOutcome outcome = co_await std::move(saving);
    // The dialog may have been destroyed during the await, so the pointer tested before it says
    // nothing now.
    if (dialog) {
        dialog->setBusy(false);
        // Runs for each kind of outcome, so a message from an earlier attempt disappears when this
        // outcome has none for that field.
        dialog->widgets().showErrors(outcome.errors);
    }
    switch (outcome.kind) {
        case UserSaveOutcome::Kind::saved:
            // Called whether or not the dialog still exists, on the coroutine's own copy of the
            // callback. It runs outside code, so the dialog is tested once more before it is
            // accepted.
            if (saved) saved();
            if (dialog) dialog->accept();
            break;
        case UserSaveOutcome::Kind::failed: redNotice(outcome.notice); break;
        case UserSaveOutcome::Kind::invalid:
        case UserSaveOutcome::Kind::ignored: break;
    }
}

}  // namespace

// The role is not part of this snapshot: it reaches the form through selectRole at the moment it
// is picked.
UserFormFields UserFormWidgets::fields() const {
    return UserFormFields{name->text(), email->text(), username->text(), password->text()};
}

void UserFormWidgets::showErrors(const UserFormErrors& errors) const {
    const auto show = [](QLabel* line, const std::optional<QString>& message) {
        line->setText(message.value_or(QString()));
        // The hidden state is what shownErrors reads back, so a line without a message has to be
        // hidden and not just emptied.
        line->setVisible(message.has_value());
    };
    show(nameError, errors.name);
    show(emailError, errors.email);
    show(passwordError, errors.password);
}

UserFormErrors UserFormWidgets::shownErrors() const {
    // isHidden rather than !isVisible: a line that is switched on counts as shown even while the
    // dialog around it is not on screen.
    const auto shown = [](const QLabel* line) { return line->isHidden() ? std::nullopt : std::optional(line->text()); };
    return UserFormErrors{shown(nameError), shown(emailError), shown(passwordError)};
}

void UserFormWidgets::recheckAsTyped(const std::function<UserFormErrors(const UserFormFields&)>& validate) const {
    // Captures `this`, so it must be called on the struct where it finally lives, as the dialogs
    // do with widgets_, and not on a temporary or one that is copied afterwards. Messages already
    // shown are the starting point, so a field that has no message yet does not gain one while the
    // user types.
    const auto recheck = [this, validate] { showErrors(shownErrors().stillStanding(validate(fields()))); };
    // textChanged also fires for setText, so the name is checked again after its capitals are put
    // in. The username has no message line and is left out.
    for (QLineEdit* field : {name, email, password}) QObject::connect(field, &QLineEdit::textChanged, field, recheck);
}

void UserFormWidgets::setEnabled(bool isEnabled, bool isRoleEnabled) const {
    for (QWidget* field : std::initializer_list<QWidget*>{name, email, username, password, eye}) field->setEnabled(isEnabled);
    role->setEnabled(isEnabled && isRoleEnabled);
}

// `form` must not be null, as it is used at once; `saved` may be empty. Without a `taskOwner` the
// dialog itself is the owner its save is started under.
AddUserDialog::AddUserDialog(std::shared_ptr<AddUserForm> form, std::function<void()> saved, QObject* taskOwner,
                             QWidget* parent)
    : QDialog(parent), form_(std::move(form)), saved_(std::move(saved)), taskOwner_(taskOwner ? taskOwner : this) {
    QVBoxLayout* column = dialogColumn(this, QStringLiteral("addUserDialog"), QStringLiteral("Yeni Kullanıcı Ekle"));
    widgets_ = buildFields(this, column, form_->roleChoices(), form_->shownRole(), false);
    widgets_.recheckAsTyped(&AddUserForm::validate);
    // `activated` fires when the user picks an entry, not for setCurrentIndex, so filling the list
    // does not call selectRole.
    connect(widgets_.role, &QComboBox::activated, this, [this](int index) {
        form_->selectRole(static_cast<UserRole>(widgets_.role->itemData(index).toInt()));
    });
    PosDialogFooterConfig buttons;
    buttons.confirmLabel = QStringLiteral("Ekle");
    buttons.onCancel = [this] { reject(); };
    if (form_->canSubmit()) buttons.onConfirm = [this] { submit(); };
    footer_ = new PosDialogFooter(buttons, this);
    column->addSpacing(8);
    column->addWidget(footer_);
    // Also sets the starting state of the role list, which stays off when there are no choices. It
    // uses footer_, so it has to follow the footer's creation.
    setBusy(false);
    widgets_.name->setFocus();
}

void AddUserDialog::setBusy(bool isBusy) {
    widgets_.setEnabled(!isBusy, !form_->roleChoices().empty());
    footer_->setBusy(isBusy);
}

void AddUserDialog::submit() {
    // Asked again here because submit is public and the constructor asked only once, when it wired
    // the button.
    if (!form_->canSubmit()) return;
    // The fields are read now and passed by value, along with a share of the form and a copy of
    // the callback, so the task does not reach into the dialog for them later.
    GuardedTaskRunner::start(taskOwner_.data(), runSave(QPointer<AddUserDialog>(this), form_, saved_, widgets_.fields()),
                             QStringLiteral("[Users] add"));
}

EditUserDialog::EditUserDialog(std::shared_ptr<EditUserForm> form, std::function<void()> saved, AskDelete askDelete,
                               QObject* taskOwner, QWidget* parent)
    : QDialog(parent),
      form_(std::move(form)),
      saved_(std::move(saved)),
      askDelete_(std::move(askDelete)),
      taskOwner_(taskOwner ? taskOwner : this) {
    const AuthUser& account = form_->account();
    QVBoxLayout* column = dialogColumn(this, QStringLiteral("editUserDialog"), account.name + QStringLiteral(" Düzenle"));
    widgets_ = buildFields(this, column, form_->roleChoices(), form_->selectedRole(), true);
    // Filled before recheckAsTyped is connected, so the stored values do not set off a check.
    widgets_.name->setText(account.name);
    widgets_.email->setText(account.email);
    widgets_.username->setText(account.username.value_or(QString()));
    widgets_.recheckAsTyped(&EditUserForm::validate);
    connect(widgets_.role, &QComboBox::activated, this, [this](int index) {
        form_->selectRole(static_cast<UserRole>(widgets_.role->itemData(index).toInt()));
    });
    auto* actions = new QHBoxLayout;
    // Decided once, at construction. Otherwise delete_ stays null, which is why setBusy tests it.
    if (form_->canDelete()) {
        delete_ = new QPushButton(QStringLiteral("Sil"), this);
        delete_->setObjectName(QStringLiteral("userDeleteButton"));
        delete_->setAutoDefault(false);
        delete_->setMinimumHeight(PosDialogFooter::buttonHeight);
        delete_->setMinimumWidth(76);
        const PosColorPalette& colors = posColors(this);
        delete_->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 700; background: %2; border: 1px solid %3;"
                                              " border-radius: 10px; padding: 0 14px; }"
                                              "QPushButton:disabled { color: %4; }")
                                   .arg(PosFixedColors::dangerRed.name(), colors.danger.tint.name(), colors.danger.border.name(),
                                        colors.textMuted.name()));
        connect(delete_, &QPushButton::clicked, this, [this] {
            if (!askDelete_) return;
            const QPointer<EditUserDialog> self(this);
            // The answer can arrive after this dialog has gone, hence the QPointer. A declined
            // delete leaves the dialog open with its edits.
            askDelete_(form_->account(), [self](bool isDeleted) {
                if (!isDeleted || !self) return;
                // The page leaves the reload to whoever passed an answer callback, so the list is
                // refreshed from here, once.
                if (self->saved_) self->saved_();
                self->accept();
            });
        });
        actions->addWidget(delete_);
    }
    PosDialogFooterConfig buttons;
    buttons.onCancel = [this] { reject(); };
    buttons.onConfirm = [this] { submit(); };
    footer_ = new PosDialogFooter(buttons, this);
    actions->addWidget(footer_, 1);
    column->addSpacing(8);
    column->addLayout(actions);
    setBusy(false);
    widgets_.name->setFocus();
}

void EditUserDialog::setBusy(bool isBusy) {
    widgets_.setEnabled(!isBusy, !form_->isRoleLocked());
    if (delete_) delete_->setEnabled(!isBusy);
    footer_->setBusy(isBusy);
}

void EditUserDialog::submit() {
    // Keeps a second call from starting another save while the first is still waiting.
    if (form_->isSaving()) return;
    GuardedTaskRunner::start(taskOwner_.data(), runSave(QPointer<EditUserDialog>(this), form_, saved_, widgets_.fields()),
                             QStringLiteral("[Users] edit"));
}

DeleteUserDialog::DeleteUserDialog(std::shared_ptr<DeleteUserForm> form, std::function<void(bool)> answer,
                                   QObject* taskOwner, QWidget* parent)
    : QDialog(parent), form_(std::move(form)), answer_(std::move(answer)), taskOwner_(taskOwner ? taskOwner : this) {
    QVBoxLayout* column = dialogColumn(this, QStringLiteral("deleteUserDialog"), QStringLiteral("Kullanıcıyı Sil"));
    auto* text = new QLabel(form_->question(), this);
    text->setObjectName(QStringLiteral("deleteUserQuestion"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    column->addWidget(text);
    PosDialogFooterConfig buttons;
    buttons.confirmLabel = QStringLiteral("Evet, Sil");
    buttons.isDestructive = true;
    buttons.onCancel = [this] { reject(); };
    buttons.onConfirm = [this] { confirm(); };
    footer_ = new PosDialogFooter(buttons, this);
    column->addSpacing(10);
    column->addWidget(footer_);
}

void DeleteUserDialog::confirm() {
    if (form_->isDeleting()) return;
    // The lambda captures nothing on purpose: captures live in the closure object, which is gone
    // when confirm returns, while parameters are kept in the coroutine's frame until it ends.
    auto run = [](QPointer<DeleteUserDialog> dialog, std::shared_ptr<DeleteUserForm> form) -> QCoro::Task<> {
        QCoro::Task<UserSaveOutcome> deleting = form->confirm();
        if (dialog && form->isDeleting()) dialog->footer_->setBusy(true);
        const UserSaveOutcome outcome = co_await std::move(deleting);
        if (dialog) dialog->footer_->setBusy(false);
        if (outcome.kind == UserSaveOutcome::Kind::failed) redNotice(outcome.notice);
        // accept passes the check in done because its result is Accepted. After a failure the
        // dialog stays open, so the user can try again or cancel.
        if (outcome.kind == UserSaveOutcome::Kind::saved && dialog) dialog->accept();
    };
    GuardedTaskRunner::start(taskOwner_.data(), run(QPointer<DeleteUserDialog>(this), form_), QStringLiteral("[Users] delete"));
}

// accept, reject and Esc all end up in done, so this one override covers the ways of closing the
// dialog.
void DeleteUserDialog::done(int result) {
    if (result != QDialog::Accepted && form_->isDeleting()) return;
    QDialog::done(result);
    // exchange empties answer_ before the call, so a second done, even one made from inside the
    // callback, cannot answer twice. The base call comes first, so the dialog is already closed
    // when the callback acts on the dialog beneath it.
    if (answer_) std::exchange(answer_, {})(result == QDialog::Accepted);
}

}  // namespace korvala
