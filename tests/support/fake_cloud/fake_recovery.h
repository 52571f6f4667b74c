#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <optional>

#include "platform/json.h"
#include "support/fake_cloud/fake_cloud.h"

namespace korvala::testing {

// The cloud's password recovery and verification-mail endpoints, installed on a FakeCloud
// (wire paths under /api/v1/auth/):
//   POST forgot-password {email} -> {"message"} whether or not the address has an account
//   POST recovery/authorize-code {identifier, company_name, tax_number, recovery_code}
//        -> {"reset_token"} for a registered code (each code works once), else 401 {"message"}
//   POST recovery/claim {request_id, claim_code} -> {"reset_token"} once, else 410 {"message"}
//   POST reset-password {token, newPassword} -> {"success": true} for an issued token (then
//        spent), else {"success": false, "message"}
//   POST resend-verification {email} -> {"message"}
// scriptNext() replaces the next answer of one path, for odd answers.
class FakeRecovery {
public:
    explicit FakeRecovery(FakeCloud& cloud);

    void addRecoveryCode(const QString& identifier, const QString& companyName, const QString& taxNumber,
                         const QString& code);
    void addClaim(const QString& requestId, const QString& claimCode);
    // `path` as the client asks it: "/auth/recovery/claim".
    void scriptNext(const QString& path, ScriptedResponse answer);

    // The new passwords accepted, by the token that allowed them.
    const std::map<QString, QString>& newPasswords() const { return newPasswords_; }
    // The bodies sent to `path`, in order.
    QList<Json> bodiesTo(const QString& path) const;

    static QString wirePath(const QString& path);

private:
    void serve(const QString& path, std::function<ScriptedResponse(const Json&)> answer);
    QString issueToken();

    FakeCloud& cloud_;
    std::map<QString, ScriptedResponse> scripted_;
    std::map<QString, QString> codes_;   // key of the four values -> spent flag ("" while usable)
    std::map<QString, bool> claims_;     // request|code -> spent
    std::map<QString, bool> tokens_;     // reset token -> spent
    std::map<QString, QString> newPasswords_;
    int serial_ = 0;
};

}  // namespace korvala::testing
