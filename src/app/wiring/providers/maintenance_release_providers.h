#pragma once

#include "infrastructure/migration/maintenance_lock_release.h"
#include "platform/state/provider.h"

namespace korvala {

namespace maintenance_release_detail {
std::shared_ptr<MaintenanceLockRelease> createRelease(Ref& ref);
}  // namespace maintenance_release_detail

// Over the published lock, the routed local users and the legacy audit log.
inline const Provider<MaintenanceLockRelease> maintenanceLockReleaseProvider{
    QStringLiteral("maintenanceLockReleaseProvider"), maintenance_release_detail::createRelease};

}  // namespace korvala
