/*
 * Declares the implementation of IAccountCloud that turns account operations into requests on a
 * shared ApiClient and returns the response bodies as text.
 */
#pragma once

#include <memory>

#include "domain/services/i_account_cloud.h"

namespace korvala {

class ApiClient;

// The account operations over the shop's HTTP client, which signs them and keeps the session.
class ApiAccountCloud final : public IAccountCloud {
public:
    explicit ApiAccountCloud(std::shared_ptr<ApiClient> client);

    QCoro::Task<QString> registerShop(Json body, QString idempotencyKey) override;
    QCoro::Task<QString> resendVerification(Json body) override;
    QCoro::Task<QString> requestPasswordReset(Json body) override;
    QCoro::Task<QString> authorizeRecoveryCode(Json body) override;
    QCoro::Task<QString> claimRecovery(Json body) override;
    QCoro::Task<QString> resetPassword(Json body) override;
    QCoro::Task<QString> fetchCompany() override;

private:
    // Without a key the request carries none; registerShop is the caller that supplies one.
    QCoro::Task<QString> post(QString path, Json body, std::optional<QString> idempotencyKey = std::nullopt);

    // Shared because each request takes its own reference, which may outlive this object.
    const std::shared_ptr<ApiClient> client_;
};

}  // namespace korvala
