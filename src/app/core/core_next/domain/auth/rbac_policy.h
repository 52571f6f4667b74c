#pragma once

#include "core_next/domain/auth/app_role.h"

namespace korvala {

// The fixed role-to-permission table of the core engine.
class RbacPolicy {
public:
    static bool hasPermission(AppRole role, AppPermission permission);
};

}  // namespace korvala
