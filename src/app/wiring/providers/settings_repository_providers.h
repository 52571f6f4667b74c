#pragma once

#include <memory>

#include "platform/state/provider.h"

namespace korvala {

class IBusinessProfileRepository;
class ISettingsRepository;
class IUserRepository;

// Settings, the business profile and the users. Defined in repository_providers.cpp.
namespace repository_provider_detail {
std::shared_ptr<ISettingsRepository> settings(Ref& ref);
std::shared_ptr<ISettingsRepository> legacySettings(Ref& ref);
std::shared_ptr<IUserRepository> users(Ref& ref);
std::shared_ptr<IBusinessProfileRepository> businessProfile(Ref& ref);
}  // namespace repository_provider_detail

inline const Provider<ISettingsRepository> settingsRepositoryProvider{
    QStringLiteral("settingsRepositoryProvider"), repository_provider_detail::settings};
inline const Provider<IUserRepository> userRepositoryProvider{
    QStringLiteral("userRepositoryProvider"), repository_provider_detail::users};
// Always the legacy gateway's.
inline const Provider<ISettingsRepository> legacySettingsRepositoryProvider{
    QStringLiteral("legacySettingsRepositoryProvider"), repository_provider_detail::legacySettings};
inline const Provider<IBusinessProfileRepository> businessProfileRepositoryProvider{
    QStringLiteral("businessProfileRepositoryProvider"), repository_provider_detail::businessProfile};

}  // namespace korvala
