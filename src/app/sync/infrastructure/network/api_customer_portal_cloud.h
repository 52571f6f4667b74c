#pragma once

#include <memory>

#include "domain/services/i_customer_portal_cloud.h"

namespace korvala {

class ApiClient;

// The portal requests over the shop's HTTP client.
class ApiCustomerPortalCloud final : public ICustomerPortalCloud {
public:
    explicit ApiCustomerPortalCloud(std::shared_ptr<ApiClient> client);

    // POST ".../portal/customers/<id>/statement-link" with "{}"; the id is one percent-encoded
    // segment, and an id that would still name another path ("", ".", "..") sends nothing.
    QCoro::Task<std::optional<QString>> statementLink(QString customerId) override;

private:
    const std::shared_ptr<ApiClient> client_;
};

}  // namespace korvala
