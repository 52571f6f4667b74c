#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

#include "presentation/controllers/user_management_forms.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvala {

class PosDialogFooter;

// The fields the add and edit dialogs share, each with its message line beneath.
struct UserFormWidgets {
    QLineEdit* name = nullptr;
    QLineEdit* email = nullptr;
    QComboBox* role = nullptr;
    QLineEdit* username = nullptr;
    QLineEdit* password = nullptr;
    QPushButton* eye = nullptr;
    QLabel* nameError = nullptr;
    QLabel* emailError = nullptr;
    QLabel* passwordError = nullptr;

    UserFormFields fields() const;
    void showErrors(const UserFormErrors& errors) const;
    UserFormErrors shownErrors() const;
    // From then on each typed change clears the messages of fields that now pass.
    void recheckAsTyped(const std::function<UserFormErrors(const UserFormFields&)>& validate) const;
    void setEnabled(bool isEnabled, bool isRoleEnabled) const;
};

// "Yeni Kullanıcı Ekle" over AddUserForm. Its save runs on under `taskOwner` (the users
// page): closed mid-save, a success still reloads the list and a failure is still told.
class AddUserDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int maximumFormWidth = 460;

    AddUserDialog(std::shared_ptr<AddUserForm> form, std::function<void()> saved, QObject* taskOwner,
                  QWidget* parent = nullptr);

    const UserFormWidgets& widgets() const { return widgets_; }
    PosDialogFooter* footer() const { return footer_; }
    const AddUserForm& form() const { return *form_; }
    void submit();
    // Every field and both actions off, the spinner in place of "Ekle".
    void setBusy(bool isBusy);

private:
    const std::shared_ptr<AddUserForm> form_;
    const std::function<void()> saved_;
    const QPointer<QObject> taskOwner_;
    UserFormWidgets widgets_;
    PosDialogFooter* footer_ = nullptr;
};

// "<ad> Düzenle" over EditUserForm; "Sil" asks through `askDelete`, which answers whether
// the account went.
class EditUserDialog final : public QDialog {
    Q_OBJECT
public:
    using AskDelete = std::function<void(const AuthUser& account, std::function<void(bool isDeleted)> answer)>;

    EditUserDialog(std::shared_ptr<EditUserForm> form, std::function<void()> saved, AskDelete askDelete,
                   QObject* taskOwner, QWidget* parent = nullptr);

    const UserFormWidgets& widgets() const { return widgets_; }
    PosDialogFooter* footer() const { return footer_; }
    // None when the account may not be deleted.
    QPushButton* deleteButton() const { return delete_; }
    const EditUserForm& form() const { return *form_; }
    void submit();
    void setBusy(bool isBusy);

private:
    const std::shared_ptr<EditUserForm> form_;
    const std::function<void()> saved_;
    const AskDelete askDelete_;
    const QPointer<QObject> taskOwner_;
    UserFormWidgets widgets_;
    PosDialogFooter* footer_ = nullptr;
    QPushButton* delete_ = nullptr;
};

// "Kullanıcıyı Sil": "İptal" answers false, "Evet, Sil" deletes and answers true. Neither Esc
// nor "İptal" closes it while the delete runs; a failure leaves it open.
class DeleteUserDialog final : public QDialog {
    Q_OBJECT
public:
    DeleteUserDialog(std::shared_ptr<DeleteUserForm> form, std::function<void(bool isDeleted)> answer,
                     QObject* taskOwner, QWidget* parent = nullptr);

    PosDialogFooter* footer() const { return footer_; }
    void confirm();
    void done(int result) override;

private:
    const std::shared_ptr<DeleteUserForm> form_;
    std::function<void(bool)> answer_;
    const QPointer<QObject> taskOwner_;
    PosDialogFooter* footer_ = nullptr;
};

}  // namespace korvala
