#pragma once

#include <QString>

namespace korvala {

enum class AppEnvironment { development, test, production };

// The build's constant configuration. Each value is a build setting (a compile definition);
// the defaults below are for local builds only.
struct EnvironmentConfig {
    AppEnvironment environment = AppEnvironment::production;
    // HTTPS address of the cloud API, its path ending in "/api/v1"; the environment variable
    // KORVALA_API_BASE_URL, when set and not blank, replaces the build's address.
    QString apiBaseUrl;
    QString releaseChannel;
    // Empty turns crash reporting off.
    QString crashReportDsn;
    // HTTPS base addresses of the e-Arşiv portal and its test portal. Never a setting or a
    // synced value: the shop's portal password goes wherever these point. Empty when the
    // override below was refused, and then no portal request is sent.
    QString earsivPortalUrl;
    QString earsivTestPortalUrl;

    static const EnvironmentConfig& current();
    // The value of KORVALA_API_BASE_URL when it is not blank (development, the fake cloud),
    // else the build's address.
    static QString apiBaseUrlFrom(const QString& environmentValue);

    struct PortalAddresses {
        QString production;
        QString test;
        // Why the override was refused; empty when it was taken or not set.
        QString refusal;
    };
    // KORVALA_EARSIV_PORTAL_URL, when set and not blank, replaces both build addresses; it
    // must be https, or http to a loopback host (the tests' fake portal, the stand-in).
    static PortalAddresses earsivPortalUrlsFrom(const QString& environmentValue);

    // The realtime address: wss for an https base (else ws), the API host, the explicit port
    // (else 443 or 80), and the base path without a trailing "/" + "/realtime/live".
    QString wsBaseUrl() const;

    bool operator==(const EnvironmentConfig&) const = default;
};

}  // namespace korvala
