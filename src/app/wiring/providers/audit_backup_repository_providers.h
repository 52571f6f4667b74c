#pragma once

#include <memory>

#include "platform/state/provider.h"

namespace korvala {

class AuditLogService;
class AuditService;
class BackupService;
class IAuditRepository;
class IRecoveryRepository;

// The audit trail, backups and recovery. Defined in repository_providers.cpp.
namespace repository_provider_detail {
std::shared_ptr<IRecoveryRepository> recovery(Ref& ref);
std::shared_ptr<IAuditRepository> audit(Ref& ref);
std::shared_ptr<AuditService> auditService(Ref& ref);
std::shared_ptr<AuditLogService> auditLogService(Ref& ref);
std::shared_ptr<BackupService> backupService(Ref& ref);
}  // namespace repository_provider_detail

inline const Provider<IRecoveryRepository> recoveryRepositoryProvider{
    QStringLiteral("recoveryRepositoryProvider"), repository_provider_detail::recovery};
inline const Provider<IAuditRepository> auditRepositoryProvider{
    QStringLiteral("auditRepositoryProvider"), repository_provider_detail::audit};
// The audit chain of the signed-in user on this device (the id from deviceManagerProvider).
inline const Provider<AuditService> auditServiceProvider{
    QStringLiteral("auditServiceProvider"), repository_provider_detail::auditService};
inline const Provider<AuditLogService> auditLogServiceProvider{
    QStringLiteral("auditLogServiceProvider"), repository_provider_detail::auditLogService};
inline const Provider<BackupService> backupServiceProvider{
    QStringLiteral("backupServiceProvider"), repository_provider_detail::backupService};

}  // namespace korvala
