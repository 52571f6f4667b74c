/*
 * Guards the edits of one account's permissions and stores the result. Each edit first passes the
 * saving flag and the actor's right to grant, then reaches the working list; save compares the
 * edited list with the account's original permissions before it sends anything. isSaving_ ties
 * these together: while it is set, switches are disabled, edits are dropped and a second save
 * returns an empty outcome.
 */
#include "presentation/controllers/permissions_sheet_model.h"

#include "domain/services/user_access_rules.h"

namespace korvala {

// The list is filled from account_, not from the moved parameter; this works because account_ is
// declared before list_ and so is initialised first.
PermissionsSheetModel::PermissionsSheetModel(AuthUser account, std::optional<AuthUser> actor, UserAccountActions actions)
    : account_(std::move(account)), actor_(std::move(actor)), actions_(std::move(actions)), list_(account_.permissions) {}

bool PermissionsSheetModel::mayAdd(const QString& code) const { return canGrantPermissionCode(actor_, code); }

bool PermissionsSheetModel::isSwitchEnabled(const QString& code) const {
    return !isSaving_ && (list_.contains(code) || mayAdd(code));
}

bool PermissionsSheetModel::isGroupEnabled(const PermissionGroup& group) const {
    if (isSaving_) return false;
    if (list_.isGroupFull(group)) return true;
    for (Permission permission : group.permissions) {
        const QString code = Permissions::code(permission);
        // One missing code the actor may grant is enough, since toggleGroup skips the others.
        if (!list_.contains(code) && mayAdd(code)) return true;
    }
    return false;
}

void PermissionsSheetModel::toggle(const QString& code) { setOn(code, !list_.contains(code)); }

void PermissionsSheetModel::setOn(const QString& code, bool isOn) {
    if (isSaving_ || (isOn && !list_.contains(code) && !mayAdd(code))) return;
    list_.setOn(code, isOn);
}

void PermissionsSheetModel::toggleGroup(const PermissionGroup& group) {
    if (isSaving_) return;
    list_.toggleGroup(group, [this](const QString& code) { return mayAdd(code); });
}

QCoro::Task<UserSaveOutcome> PermissionsSheetModel::save() {
    if (isSaving_) co_return UserSaveOutcome{};
    // Set before the first suspension, so no edit can slip in while the update is under way.
    isSaving_ = true;
    const AuthUser changed = account_.copyWith(AuthUser::Changes().withPermissions(list_.codes()));
    UserSaveOutcome outcome;
    // Only additions are checked, so codes the account already had may stay even when the actor
    // could not grant them.
    if (firstUngrantableAddition(actor_, account_.permissions, changed.permissions)) {
        outcome.kind = UserSaveOutcome::Kind::failed;
        outcome.notice = QStringLiteral("Yetkiler güncellenemedi: ") + ungrantablePermissionText;
    } else {
        const bool isOwn = actor_ && actor_->id == account_.id;
        outcome = co_await user_form_rules::settleSave(updateThenAdopt(actions_, changed, std::nullopt, isOwn),
                                                       QStringLiteral("Yetkiler güncellenemedi: "));
    }
    isSaving_ = false;
    co_return outcome;
}

}  // namespace korvala
