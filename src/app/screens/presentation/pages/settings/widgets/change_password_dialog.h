#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "presentation/controllers/change_password_form.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace korvala {

class PosDialogFooter;

// "Şifre Değiştir" over ChangePasswordForm. Closed only by "İptal" (not while a change is
// sent) or by a finished change; its three fields are emptied whenever it closes.
class ChangePasswordDialog final : public QDialog {
    Q_OBJECT
public:
    // `changed` hears whether the server took the change, once, after the dialog closed.
    ChangePasswordDialog(QString userId, ChangePasswordForm::Change change, std::function<void(bool isOnServer)> changed,
                         QWidget* parent = nullptr);

    QLineEdit* currentField() const { return current_; }
    QLineEdit* newField() const { return fresh_; }
    QLineEdit* repeatField() const { return repeat_; }
    QToolButton* eyeOf(QLineEdit* field) const;
    QLabel* errorBox() const { return error_; }
    PosDialogFooter* footer() const { return footer_; }
    bool isSaving() const { return form_.isSaving(); }

    void submit();
    void done(int result) override;

private:
    QLineEdit* addField(const QString& label, const QString& symbol);
    void setBusy(bool isBusy);
    void clearFields();
    void fitHeight();

    ChangePasswordForm form_;
    std::function<void(bool)> changed_;
    QLineEdit* current_ = nullptr;
    QLineEdit* fresh_ = nullptr;
    QLineEdit* repeat_ = nullptr;
    std::vector<std::pair<QLineEdit*, QToolButton*>> eyes_;
    QLabel* error_ = nullptr;
    PosDialogFooter* footer_ = nullptr;
};

}  // namespace korvala
