#pragma once

#include <QCoro/QCoroTask>
#include <optional>

#include "domain/models/auth_user.h"
#include "presentation/controllers/permission_working_list.h"
#include "presentation/controllers/user_management_forms.h"

namespace korvala {

// The permissions sheet without widgets: the working list, which switches the signed-in user
// may turn on, and the save. A switch that is on may always be turned off. Main thread.
class PermissionsSheetModel final {
public:
    PermissionsSheetModel(AuthUser account, std::optional<AuthUser> actor, UserAccountActions actions);

    const AuthUser& account() const { return account_; }
    const PermissionWorkingList& list() const { return list_; }
    QString title() const { return account_.name + QStringLiteral(" — Yetkiler"); }
    bool isSaving() const { return isSaving_; }
    // Whether the row's switch can be used now.
    bool isSwitchEnabled(const QString& code) const;
    // Whether tapping the header changes anything.
    bool isGroupEnabled(const PermissionGroup& group) const;

    // Each ignored while saving or when the actor may not grant what it would add.
    void toggle(const QString& code);
    void setOn(const QString& code, bool isOn);
    void toggleGroup(const PermissionGroup& group);

    // Stores the list; for the own account the session carries it at once, so the very next
    // guard reads it. A failure keeps the list as edited.
    QCoro::Task<UserSaveOutcome> save();

private:
    bool mayAdd(const QString& code) const;

    const AuthUser account_;
    const std::optional<AuthUser> actor_;
    const UserAccountActions actions_;
    PermissionWorkingList list_;
    bool isSaving_ = false;
};

}  // namespace korvala
