#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "domain/models/permission.h"

namespace korvala {

// One card of the permissions sheet.
struct PermissionGroup {
    QString label;
    QString icon;
    std::vector<Permission> permissions;
};

// The account's permission codes while the sheet is open: a copy in the account's order that
// every switch edits, nothing stored until a save. Codes no group shows (unknown to this
// version, say) stay untouched and are counted. Pure.
class PermissionWorkingList {
public:
    explicit PermissionWorkingList(QStringList codes) : codes_(std::move(codes)) {}

    // The eight cards: the six categories, then the administration category split into
    // "Yönetim / Sistem" and "Ayarlar" (the "settings:" codes), each in declaration order.
    static const std::vector<PermissionGroup>& groups();
    static int totalCount() { return static_cast<int>(Permissions::all().size()); }

    const QStringList& codes() const { return codes_; }
    bool contains(const QString& code) const { return codes_.contains(code); }
    bool isGroupFull(const PermissionGroup& group) const;
    // A full group loses all its codes; otherwise each missing code that `mayAdd` allows is
    // appended in the group's order, after the entries already there.
    template <typename MayAdd>
    void toggleGroup(const PermissionGroup& group, MayAdd mayAdd);
    // Removes a present code, else appends it.
    void toggle(const QString& code);
    void setOn(const QString& code, bool isOn);
    // Entries no group shows.
    int unknownCount() const;
    // "<n> / 31 yetki aktif", the unknown entries counted.
    QString counterText() const;

private:
    QStringList codes_;
};

template <typename MayAdd>
void PermissionWorkingList::toggleGroup(const PermissionGroup& group, MayAdd mayAdd) {
    if (isGroupFull(group)) {
        for (Permission permission : group.permissions) codes_.removeAll(Permissions::code(permission));
        return;
    }
    for (Permission permission : group.permissions) {
        const QString code = Permissions::code(permission);
        if (!codes_.contains(code) && mayAdd(code)) codes_.append(code);
    }
}

}  // namespace korvala
