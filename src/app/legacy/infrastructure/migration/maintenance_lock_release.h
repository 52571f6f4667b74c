#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace korvala {

class CutoffMaintenanceLock;
class DbGateway;
class IUserRepository;
class SharedPreferences;
class UuidSource;

struct MaintenanceReleaseResult {
    bool isLifted = false;
    // Turkish text for the notice.
    QString message;
};

// The way out of a maintenance lock that an interrupted or unreadable record left on: an owner
// or administrator, checked against the local users (nobody is signed in yet), lifts it once a
// fresh quick check of both database files passes. The lift is audited with the user and the
// reason; until then the lock stays closed. Main thread.
class MaintenanceLockRelease {
public:
    struct Sources {
        std::shared_ptr<CutoffMaintenanceLock> lock;
        std::shared_ptr<SharedPreferences> preferences;
        std::shared_ptr<IUserRepository> users;
        std::shared_ptr<DbGateway> gateway;
        QString legacyDbPath;
        // The core file in use, when there is one.
        std::function<std::optional<QString>()> coreDbPath;
        UuidSource* uuids = nullptr;
    };

    explicit MaintenanceLockRelease(Sources sources);

    MaintenanceReleaseResult lift(const QString& username, const QString& password, const QString& reason) const;

    static inline const QString kAuditAction = QStringLiteral("maintenance_lock_lifted");

private:
    const Sources sources_;
};

}  // namespace korvala
