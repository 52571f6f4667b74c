#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "domain/models/auth_user.h"
#include "platform/state/state_notifier.h"
#include "presentation/controllers/account_actions.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace korvala {

class FullScreenSettingsPage;
class PosDialogFooter;
class ProviderContainer;
class Router;

// The name dialog over ProfileNameForm: the field, its error and "İptal" / "Kaydet".
class ProfileNameDialog final : public QDialog {
    Q_OBJECT
public:
    // `done` hears the banner once the dialog closed after a save.
    ProfileNameDialog(const QString& name, ProfileNameForm::Update update, std::function<void(QString banner)> saved,
                      QWidget* parent = nullptr);

    QLineEdit* nameField() const { return field_; }
    QLabel* errorLabel() const { return error_; }
    PosDialogFooter* footer() const { return footer_; }
    void submit();
    void done(int result) override;

private:
    ProfileNameForm form_;
    std::function<void(QString)> saved_;
    QLineEdit* field_ = nullptr;
    QLabel* error_ = nullptr;
    PosDialogFooter* footer_ = nullptr;
};

// "Hesabım": the signed-in user's card and the actions on the own account. Keeps no state of
// its own: rebuilt whenever the signed-in user changes. Main thread.
class AccountPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int sideBySideWidth = 860;

    AccountPage(ProviderContainer& container, Router& router, QWidget* parent = nullptr);
    ~AccountPage() override;

    FullScreenSettingsPage* frame() const { return frame_; }
    bool isSideBySide() const { return isSideBySide_; }
    // The dialog opened last while it is shown.
    QDialog* openDialog() const { return dialog_; }

    void showEditNameDialog();
    void confirmAndLogout(const LogoutConfirmation& confirmation);
    void showChangePasswordDialog();
    void showLogoutHistoryDialog();
    // Ends the session with `code`, then the sign-in screen.
    void performLogoutAndRedirect(const QString& code, const QString& reason, std::optional<QString> feedback = std::nullopt);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    QWidget* buildSignedOut();
    QWidget* buildProfileCard(const AuthUser& user);
    QWidget* buildActions(const AuthUser& user);
    int bodyWidth() const;

    ProviderContainer& container_;
    Router& router_;
    FullScreenSettingsPage* frame_ = nullptr;
    std::optional<AuthUser> user_;
    QPointer<QDialog> dialog_;
    std::vector<ListenerSubscription> subscriptions_;
    bool isSideBySide_ = false;
    int placedWidth_ = -1;
};

void registerAccountPage(Router& router, ProviderContainer& container);

}  // namespace korvala
