/*
 * Checks three small parts of the app's configuration layer: how the API base address is chosen
 * and turned into the realtime address, how errors of different types become one AppException, and
 * how AppState picks a branch by its state. The tests share nothing, and most run a table of
 * inputs, tracing the current case so that a failure names it.
 */
#include <gtest/gtest.h>

#include <QUrl>
#include <stdexcept>

#include "config/app_exception.h"
#include "config/app_state.h"
#include "config/environment_config.h"
#include "domain/exceptions/auth_exception.h"
#include "platform/json.h"

namespace korvala {
namespace {

TEST(EnvironmentConfigTest, RealtimeAddressFromTheApiBase) {
    // https becomes wss and http becomes ws. The port is written out even when the base leaves it
    // to the scheme, 443 or 80, while a given one such as 8443 is kept. A trailing slash must not
    // lead to a double one, and a base without a path gets just the realtime path.
    const std::pair<QString, QString> cases[] = {
        {"https://api.example.com/api/v1", "wss://api.example.com:443/api/v1/realtime/live"},
        {"https://api.example.com/api/v1/", "wss://api.example.com:443/api/v1/realtime/live"},
        {"http://127.0.0.1:8080/api/v1", "ws://127.0.0.1:8080/api/v1/realtime/live"},
        {"https://api.example.com:8443/api/v1", "wss://api.example.com:8443/api/v1/realtime/live"},
        {"http://localhost", "ws://localhost:80/realtime/live"},
    };
    for (const auto& [base, expected] : cases) {
        SCOPED_TRACE(base.toStdString());
        EnvironmentConfig config;
        config.apiBaseUrl = base;
        EXPECT_EQ(config.wsBaseUrl(), expected);
    }
}

TEST(EnvironmentConfigTest, TheBuildsApiBaseIsHttpsEndingInApiV1) {
    const QUrl base(EnvironmentConfig::current().apiBaseUrl);
    EXPECT_EQ(base.scheme(), "https");
    EXPECT_TRUE(base.path().endsWith("/api/v1"));
}

// A null value stands for an unset variable and gives the built-in address. Three spaces count as
// blank and give the same; a real address is used with the spaces around it trimmed.
TEST(EnvironmentConfigTest, TheEnvironmentOverridesTheApiBaseWhenNotBlank) {
    const QString built = EnvironmentConfig::apiBaseUrlFrom(QString());
    EXPECT_EQ(EnvironmentConfig::apiBaseUrlFrom(QStringLiteral("   ")), built);
    EXPECT_EQ(EnvironmentConfig::apiBaseUrlFrom(QStringLiteral(" http://127.0.0.1:5001/api/v1 ")),
              QStringLiteral("http://127.0.0.1:5001/api/v1"));
}

TEST(AppExceptionTest, FromMapsEachKindOfError) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        AppExceptionKind kind;
        QString message;
    };
    // An error that is already an AppException keeps its kind and message. ArgumentError counts as
    // a validation error, but StateError and other standard exceptions become unknown with their
    // text kept. The thrown int has no text to take, so a fixed message stands in.
    const Case cases[] = {
        {"auth", std::make_exception_ptr(AuthException("Kullanıcı adı veya şifre hatalı.")),
         AppExceptionKind::authentication, "Kullanıcı adı veya şifre hatalı."},
        {"app passes", std::make_exception_ptr(ValidationException("Geçersiz tutar")), AppExceptionKind::validation,
         "Geçersiz tutar"},
        {"argument", std::make_exception_ptr(ArgumentError("invalid_json")), AppExceptionKind::validation,
         "invalid_json"},
        {"state", std::make_exception_ptr(StateError("database_closed")), AppExceptionKind::unknown, "database_closed"},
        {"std", std::make_exception_ptr(std::runtime_error("boom")), AppExceptionKind::unknown, "boom"},
        {"non-std", std::make_exception_ptr(7), AppExceptionKind::unknown, "unknown_error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AppException mapped = AppException::from(c.error);
        EXPECT_EQ(mapped.kind(), c.kind);
        EXPECT_EQ(mapped.message(), c.message);
    }
    // Text that is not JSON must map to validation, not to unknown as the plain runtime_error
    // above does.
    try {
        (void)parseJson(QByteArray("{not json"));
        // Reached only if nothing was thrown; FAIL() then records the failure and returns from the
        // test.
        FAIL();
    } catch (...) {
        EXPECT_EQ(AppException::from(std::current_exception()).kind(), AppExceptionKind::validation);
    }
    // Valid JSON of the wrong type, a number read as a string, must map to validation too.
    try {
        (void)Json::parse("[1]").at(0).get<std::string>();
        FAIL();
    } catch (...) {
        EXPECT_EQ(AppException::from(std::current_exception()).kind(), AppExceptionKind::validation);
    }
}

TEST(AppStateTest, WhenCallsTheMatchingBranch) {
    // Each branch returns text of its own, so the result shows both which one ran and what it was
    // passed.
    const auto describe = [](const AppState<int>& state) {
        return state.when([] { return QString("loading"); }, [](int v) { return QString("value %1").arg(v); },
                          [](const AppException& e) { return "error " + e.message(); });
    };
    EXPECT_EQ(describe(AppState<int>::loading()), "loading");
    EXPECT_EQ(describe(AppState<int>::success(5)), "value 5");
    EXPECT_EQ(describe(AppState<int>::error(UnknownException("x"))), "error x");
    EXPECT_EQ(AppState<int>::success(5).value(), 5);
    // value() is an optional: an error state gives an empty one instead of throwing.
    EXPECT_FALSE(AppState<int>::error(UnknownException("x")).value().has_value());
}

}  // namespace
}  // namespace korvala
