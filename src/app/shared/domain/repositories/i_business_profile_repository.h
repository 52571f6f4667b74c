#pragma once

#include <optional>

#include "domain/models/business_profile.h"

namespace korvala {

// The shop's profile. Database failures reach the caller.
class IBusinessProfileRepository {
public:
    virtual ~IBusinessProfileRepository() = default;

    // Inserts the row when none exists, else updates the existing one with `updatedAt` = now.
    virtual void saveProfile(const BusinessProfile& profile) = 0;
    // The stored profile; none before the first save.
    virtual std::optional<BusinessProfile> getProfile() = 0;
};

}  // namespace korvala
