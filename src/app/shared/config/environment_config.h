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

    static const EnvironmentConfig& current();
    // The value of KORVALA_API_BASE_URL when it is not blank (development, the fake cloud),
    // else the build's address.
    static QString apiBaseUrlFrom(const QString& environmentValue);

    // The realtime address: wss for an https base (else ws), the API host, the explicit port
    // (else 443 or 80), and the base path without a trailing "/" + "/realtime/live".
    QString wsBaseUrl() const;

    bool operator==(const EnvironmentConfig&) const = default;
};

}  // namespace korvala
