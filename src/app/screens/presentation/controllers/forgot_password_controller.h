#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "platform/json.h"
#include "platform/state/state_notifier.h"

namespace korvala {

class IAccountCloud;

enum class RecoveryStep { identify = 0, newPassword = 1, done = 2 };
enum class RecoveryMethod { emailLink = 0, recoveryCode = 1 };

// The inputs that carry a form check, by name, for the messages under them.
namespace RecoveryField {
inline const QString identifier = QStringLiteral("identifier");
inline const QString recoveryCode = QStringLiteral("recoveryCode");
inline const QString businessName = QStringLiteral("businessName");
inline const QString taxNumber = QStringLiteral("taxNumber");
inline const QString newPassword = QStringLiteral("newPassword");
inline const QString repeatPassword = QStringLiteral("repeatPassword");
}  // namespace RecoveryField

struct ForgotPasswordState {
    RecoveryStep step = RecoveryStep::identify;
    RecoveryMethod method = RecoveryMethod::emailLink;
    bool isBusy = false;
    bool isNewPasswordHidden = true;
    bool isRepeatHidden = true;
    std::optional<QString> errorMessage;
    std::optional<QString> successMessage;
    // Field name -> message of its failed check; filled when an action validates.
    QMap<QString, QString> fieldErrors;
    bool operator==(const ForgotPasswordState&) const = default;
};

struct RecoveryCodeForm {
    QString identifier;
    QString recoveryCode;
    QString businessName;
    QString taxNumber;
};

// The recovery screen's rules without widgets: four cloud requests and the three steps.
// The reset token lives only in this object (never in the state, a log or a message) and
// is wiped when it goes. Main thread only; every await checks the object still exists.
class ForgotPasswordController final : public QObject, public StateNotifier<ForgotPasswordState> {
    Q_OBJECT
public:
    explicit ForgotPasswordController(std::shared_ptr<IAccountCloud> cloud, QObject* parent = nullptr);
    ~ForgotPasswordController() override;

    void setMethod(RecoveryMethod method);
    void toggleNewPasswordHidden();
    void toggleRepeatHidden();

    QCoro::Task<> sendEmailReset(QString email);
    QCoro::Task<> verifyIdentity(RecoveryCodeForm form);
    QCoro::Task<> claimAdminRecovery(QString requestId, QString claimCode);
    QCoro::Task<> resetPassword(QString newPassword, QString repetition);

    bool hasResetToken() const { return resetToken_.has_value(); }

    static QMap<QString, QString> checkRecoveryForm(const RecoveryCodeForm& form);
    static QMap<QString, QString> checkNewPassword(const QString& newPassword, const QString& repetition);

private:
    void update(const std::function<void(ForgotPasswordState&)>& change);
    // Busy on with the messages cleared (the success message only when `clearsSuccess`).
    bool begin(bool clearsSuccess);
    void finish(const std::function<void(ForgotPasswordState&)>& change);
    using TokenExchange = QCoro::Task<QString> (IAccountCloud::*)(Json body);
    QCoro::Task<std::optional<QString>> requestToken(TokenExchange exchange, Json body);
    void dropToken();

    const std::shared_ptr<IAccountCloud> cloud_;
    std::optional<QString> resetToken_;
};

}  // namespace korvala
