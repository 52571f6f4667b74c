/*
 * Answers whether a role may do an action, from one switch without any state.
 */
#include "core_next/domain/auth/rbac_policy.h"

namespace korvala {

bool RbacPolicy::hasPermission(AppRole role, AppPermission permission) {
    switch (role) {
        case AppRole::sysadmin:
        case AppRole::admin:
        case AppRole::owner:
            return true;
        case AppRole::manager:
            // Managers are described by the one thing denied, so a newly added permission is
            // theirs at once, while cashiers and staff must be given it by name.
            return permission != AppPermission::userAndDeviceSettings;
        case AppRole::cashier:
            return permission == AppPermission::createSale || permission == AppPermission::creditSale ||
                   permission == AppPermission::collectDebt;
        case AppRole::staff:
            return permission == AppPermission::createSale;
    }
    return false;
}

}  // namespace korvala
