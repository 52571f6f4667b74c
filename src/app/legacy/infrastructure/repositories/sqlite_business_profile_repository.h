#pragma once

#include "domain/repositories/i_business_profile_repository.h"
#include "platform/timestamp.h"

namespace korvala {

class DbGateway;

// The legacy "business_profile" table. The gateway and clock must outlive the repository.
class SqliteBusinessProfileRepository final : public IBusinessProfileRepository {
public:
    explicit SqliteBusinessProfileRepository(DbGateway& db, const Clock& clock = SystemClock::instance())
        : db_(db), clock_(clock) {}

    // The existing row is the first by id, whatever id the record carries: the table holds
    // one profile, and a stale id must not add a second one.
    void saveProfile(const BusinessProfile& profile) override;
    std::optional<BusinessProfile> getProfile() override;

private:
    DbGateway& db_;
    const Clock& clock_;
};

}  // namespace korvala
