#pragma once

#include "domain/models/settings.h"

namespace korvala {

// The shop's one settings record. Database failures reach the caller.
class ISettingsRepository {
public:
    virtual ~ISettingsRepository() = default;

    // Fails when the store cannot be read or its record cannot be understood.
    virtual Settings getSettings() = 0;
    // Replaces the single record.
    virtual void updateSettings(const Settings& settings) = 0;
};

}  // namespace korvala
