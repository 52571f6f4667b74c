/*
 * Sorts the permission catalogue into fixed cards and edits an ordered list of codes against them.
 * The cards are shared by every list, so the only state that changes is codes_. A single switch
 * goes from toggle to setOn, while isGroupFull decides in toggleGroup whether a tap removes the
 * card's codes or adds the missing ones.
 */
#include "presentation/controllers/permission_working_list.h"

namespace korvala {

namespace {

PermissionGroup groupOf(const QString& label, const QString& icon, std::vector<Permission> permissions) {
    return PermissionGroup{label, icon, std::move(permissions)};
}

// Called once with false and once with true, it puts each administration permission in exactly one
// of the two cards.
std::vector<Permission> adminCodes(bool isSettings) {
    std::vector<Permission> picked;
    for (Permission permission : Permissions::inCategory(PermissionCategory::admin)) {
        if (Permissions::code(permission).startsWith(QStringLiteral("settings:")) == isSettings) picked.push_back(permission);
    }
    return picked;
}

}  // namespace

const std::vector<PermissionGroup>& PermissionWorkingList::groups() {
    // Built on the first call and kept until the program ends, so references to a card stay valid.
    static const std::vector<PermissionGroup> all = {
        groupOf(QStringLiteral("Satış"), QStringLiteral("₺"), Permissions::inCategory(PermissionCategory::sales)),
        groupOf(QStringLiteral("Sipariş"), QStringLiteral("▤"), Permissions::inCategory(PermissionCategory::orders)),
        groupOf(QStringLiteral("Müşteri"), QStringLiteral("☺"), Permissions::inCategory(PermissionCategory::customers)),
        groupOf(QStringLiteral("Finans / Ödeme"), QStringLiteral("◈"), Permissions::inCategory(PermissionCategory::payments)),
        groupOf(QStringLiteral("Stok"), QStringLiteral("▦"), Permissions::inCategory(PermissionCategory::inventory)),
        groupOf(QStringLiteral("Raporlar"), QStringLiteral("▥"), Permissions::inCategory(PermissionCategory::reports)),
        groupOf(QStringLiteral("Yönetim / Sistem"), QStringLiteral("✪"), adminCodes(false)),
        groupOf(QStringLiteral("Ayarlar"), QStringLiteral("⚙"), adminCodes(true)),
    };
    return all;
}

bool PermissionWorkingList::isGroupFull(const PermissionGroup& group) const {
    for (Permission permission : group.permissions) {
        if (!codes_.contains(Permissions::code(permission))) return false;
    }
    // An empty group passes the loop without a miss, so it is ruled out here and never counts as
    // full.
    return !group.permissions.empty();
}

void PermissionWorkingList::toggle(const QString& code) { setOn(code, !codes_.contains(code)); }

void PermissionWorkingList::setOn(const QString& code, bool isOn) {
    if (isOn) {
        if (!codes_.contains(code)) codes_.append(code);
    } else {
        // Removes every copy, so a code the account listed twice is really off afterwards.
        codes_.removeAll(code);
    }
}

int PermissionWorkingList::unknownCount() const {
    int unknown = 0;
    for (const QString& code : codes_) {
        if (!Permissions::tryFromCode(code)) ++unknown;
    }
    return unknown;
}

QString PermissionWorkingList::counterText() const {
    return QStringLiteral("%1 / %2 yetki aktif").arg(codes_.size()).arg(totalCount());
}

}  // namespace korvala
