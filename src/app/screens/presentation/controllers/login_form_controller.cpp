#include "presentation/controllers/login_form_controller.h"

#include <QDateTime>
#include <QPointer>

#include "domain/utils/contact_checks.h"
#include "domain/exceptions/cloud_error.h"
#include "domain/services/i_account_cloud.h"
#include "infrastructure/services/auth_service.h"
#include "infrastructure/services/auth_service_user_ops.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/app_auth_notifier.h"
#include "presentation/controllers/auth_answer_text.h"

namespace korvala {

namespace {

constexpr int kHistoryShown = 5;

}  // namespace

QString LoginFormController::errorText(const AppException& error) {
    switch (error.kind()) {
        case AppExceptionKind::authentication: return error.message();
        case AppExceptionKind::validation: return QStringLiteral("Invalid input: ") + error.message();
        case AppExceptionKind::unknown: return QStringLiteral("An unexpected error occurred");
    }
    return QStringLiteral("An unexpected error occurred");
}

namespace {

bool loginHasText(const std::optional<QString>& text) { return text && !text->isEmpty(); }

QDateTime loginLocalOf(const Timestamp& time) { return QDateTime::fromMSecsSinceEpoch(time.epochMilliseconds()).toLocalTime(); }

}  // namespace

LoginFormController::LoginFormController(std::shared_ptr<AppAuthNotifier> auth, std::shared_ptr<AuthService> service,
                                         std::shared_ptr<IAccountCloud> cloud, QObject* parent)
    : QObject(parent),
      StateNotifier<LoginFormState>(LoginFormState{}),
      auth_(std::move(auth)),
      service_(std::move(service)),
      cloud_(std::move(cloud)) {
    authSubscription_ = auth_->addListener([this](const AppState<AuthUser>&) { onAuthState(); }, false);
}

LoginFormController::~LoginFormController() { authSubscription_.cancel(); }

void LoginFormController::update(const std::function<void(LoginFormState&)>& change) {
    LoginFormState next = state();
    change(next);
    setState(std::move(next));
}

RememberedCredentials LoginFormController::load() {
    RememberedCredentials remembered;
    if (const auto name = auth_->getRememberedUsername(); loginHasText(name)) remembered.identifier = *name;
    if (const auto password = auth_->getRememberedPassword(); loginHasText(password)) remembered.password = *password;
    const bool isRememberMe = auth_->isRememberMeEnabled();
    update([&](LoginFormState& next) {
        next.isRememberMe = isRememberMe;
        next.lastLogoutReason = auth_->getLastLogoutReason();
        next.lastLogoutTime = auth_->getLastLogoutTime();
        next.lastLogoutCode = auth_->getLastLogoutCode();
        next.lastLogoutDetails = auth_->getLastLogoutDetails();
        next.isReasonBoxShown = loginHasText(next.lastLogoutReason) && next.lastLogoutCode != QStringLiteral("MANUAL_LOGOUT");
    });
    return remembered;
}

RememberedCredentials LoginFormController::shownAfterLoad(const RememberedCredentials& remembered,
                                                         const QString& typedIdentifier, const QString& typedPassword) {
    RememberedCredentials shown{typedIdentifier, typedPassword};
    if (shown.identifier.isEmpty()) shown.identifier = remembered.identifier;
    if (shown.password.isEmpty() && shown.identifier == remembered.identifier) shown.password = remembered.password;
    return shown;
}

QString LoginFormController::cleanIdentifier(const QString& identifier) {
    QString line = identifier;
    line.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\t'), QLatin1Char(' '));
    return line.trimmed();
}

void LoginFormController::handleLogin(const QString& identifier, const QString& password) {
    if (state().isBusy) return;
    const QString name = cleanIdentifier(identifier);
    if (name.isEmpty() || password.isEmpty()) {
        update([](LoginFormState& next) { next.errorMessage = missingFields; });
        return;
    }
    update([](LoginFormState& next) {
        next.isBusy = true;
        next.errorMessage.reset();
        next.resendMessage.reset();
    });
    // The outcome comes back through the notifier's state, not through this task.
    GuardedTaskRunner::start(this, auth_->login(name, password, state().isRememberMe), QStringLiteral("login form"));
}

void LoginFormController::onAuthState() {
    const AppState<AuthUser>& auth = auth_->state();
    if (auth.isSuccess()) {
        if (state().isBusy) update([](LoginFormState& next) { next.isBusy = false; });
        emit signedIn();
        return;
    }
    const AppException* error = auth.errorOrNull();
    if (!error || !state().isBusy) return;
    const QString message = errorText(*error);
    update([&](LoginFormState& next) {
        next.isBusy = false;
        next.errorMessage = message;
    });
}

bool LoginFormController::isVerificationError() const {
    const QString message = state().errorMessage.value_or(QString()).toLower();
    return message.contains(QStringLiteral("e-posta")) && message.contains(QStringLiteral("doğrula"));
}

QCoro::Task<> LoginFormController::resendVerification(QString identifier) {
    // Unicode lower case, so a typed "I" stays "i" in the address.
    const QString address = cleanIdentifier(identifier).toLower();
    if (!isPlausibleEmail(address)) {
        update([](LoginFormState& next) { next.resendMessage = resendNeedsAddress; });
        co_return;
    }
    if (state().isResending) co_return;
    update([](LoginFormState& next) {
        next.isResending = true;
        next.resendMessage.reset();
    });
    const QPointer<LoginFormController> self(this);
    QString result;
    try {
        const Json body{{"email", toStd(address)}};
        const std::optional<Json> answer = answerJson(co_await cloud_->resendVerification(body));
        if (!answer) throw ArgumentError(QStringLiteral("invalid_json"));
        result = answerMemberText(*answer, "message").value_or(QString());
        if (result.isEmpty()) result = resendSent;
    } catch (const CloudError& failure) {
        const std::optional<Json> answer = failure.body() ? answerJson(*failure.body()) : std::nullopt;
        result = (answer ? answerMemberText(*answer, "message") : std::nullopt).value_or(resendFailed);
    } catch (const std::exception&) {
        result = resendFailed;
    }
    if (!self) co_return;
    update([&](LoginFormState& next) {
        next.resendMessage = result;
        next.isResending = false;
    });
}

void LoginFormController::setRememberMe(bool isOn) {
    update([isOn](LoginFormState& next) { next.isRememberMe = isOn; });
}

void LoginFormController::togglePasswordHidden() {
    update([](LoginFormState& next) { next.isPasswordHidden = !next.isPasswordHidden; });
}

void LoginFormController::closeReasonBox() {
    service_->userOps().clearLastLogoutReason();
    update([](LoginFormState& next) { next.isReasonBoxShown = false; });
}

LogoutDetailsView LoginFormController::detailsView() const {
    const LoginFormState& now = state();
    LogoutDetailsView view;
    view.rows.push_back({QStringLiteral("Neden"), now.lastLogoutReason.value_or(QStringLiteral("-"))});
    view.rows.push_back({QStringLiteral("Hata / Durum Kodu"), now.lastLogoutCode.value_or(QStringLiteral("UNKNOWN"))});
    if (now.lastLogoutTime) view.rows.push_back({QStringLiteral("Zaman"), formatDialogTime(*now.lastLogoutTime)});
    if (loginHasText(now.lastLogoutDetails)) view.rows.push_back({QStringLiteral("Açıklama / Parametreler"), *now.lastLogoutDetails});
    for (const Json& entry : auth_->getLogoutHistory()) {
        if (static_cast<int>(view.history.size()) == kHistoryShown) break;
        if (!entry.is_object()) continue;
        LogoutHistoryLine line;
        line.code = jsonString(entry, "code");
        if (line.code.isEmpty()) line.code = QStringLiteral("LOGOUT");
        if (const auto time = Timestamp::parse(jsonString(entry, "time"))) line.time = formatDialogTime(*time);
        line.reason = jsonString(entry, "reason");
        view.history.push_back(std::move(line));
    }
    return view;
}

QString LoginFormController::formatLogoutTime(const Timestamp& time) {
    return loginLocalOf(time).toString(QStringLiteral("HH:mm (dd.MM.yyyy)"));
}

QString LoginFormController::formatDialogTime(const Timestamp& time) {
    return loginLocalOf(time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace korvala
