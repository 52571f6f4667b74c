#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include "platform/json.h"

namespace korvala {

// The account operations of the sign-up, sign-in and onboarding screens. Each answers the
// cloud's answer body as text (the screens read it their own way) and throws CloudError when
// the cloud refused or could not be reached. Main thread.
class IAccountCloud {
public:
    virtual ~IAccountCloud() = default;

    // `idempotencyKey` stays the same for every retry of one registration.
    virtual QCoro::Task<QString> registerShop(Json body, QString idempotencyKey) = 0;
    virtual QCoro::Task<QString> resendVerification(Json body) = 0;
    virtual QCoro::Task<QString> requestPasswordReset(Json body) = 0;
    // A recovery code or a claim traded for a reset token.
    virtual QCoro::Task<QString> authorizeRecoveryCode(Json body) = 0;
    virtual QCoro::Task<QString> claimRecovery(Json body) = 0;
    virtual QCoro::Task<QString> resetPassword(Json body) = 0;
    // The signed-in user's company.
    virtual QCoro::Task<QString> fetchCompany() = 0;
};

}  // namespace korvala
