#include "config/environment_config.h"

#include <QDebug>
#include <QHostAddress>
#include <QUrl>

#ifndef KORVALA_ENVIRONMENT
#define KORVALA_ENVIRONMENT "production"
#endif
#ifndef KORVALA_API_BASE_URL
#define KORVALA_API_BASE_URL "https://api.korvala.example/api/v1"
#endif
#ifndef KORVALA_RELEASE_CHANNEL
#define KORVALA_RELEASE_CHANNEL "stable"
#endif
#ifndef KORVALA_EARSIV_PORTAL_URL
#define KORVALA_EARSIV_PORTAL_URL "https://earsiv.portal.example"
#endif
#ifndef KORVALA_EARSIV_TEST_PORTAL_URL
#define KORVALA_EARSIV_TEST_PORTAL_URL "https://earsiv-test.portal.example"
#endif
#ifndef KORVALA_CRASH_REPORT_DSN
#define KORVALA_CRASH_REPORT_DSN ""
#endif

namespace korvala {

namespace {

AppEnvironment environmentFromName(const QString& name) {
    if (name == QLatin1String("development")) return AppEnvironment::development;
    if (name == QLatin1String("test")) return AppEnvironment::test;
    return AppEnvironment::production;
}

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString withoutTrailingSlash(QString text) {
    while (text.endsWith(QLatin1Char('/'))) text.chop(1);
    return text;
}

EnvironmentConfig::PortalAddresses portalAddressesAtStart() {
    const QString variable = qEnvironmentVariable("KORVALA_EARSIV_PORTAL_URL");
    EnvironmentConfig::PortalAddresses addresses = EnvironmentConfig::earsivPortalUrlsFrom(variable);
    if (!addresses.refusal.isEmpty()) {
        qWarning().noquote() << "[EnvironmentConfig] KORVALA_EARSIV_PORTAL_URL refused:" << addresses.refusal
                             << "- no e-Arşiv portal request will be sent.";
    }
    return addresses;
}

}  // namespace

EnvironmentConfig::PortalAddresses EnvironmentConfig::earsivPortalUrlsFrom(const QString& environmentValue) {
    const QString overridden = environmentValue.trimmed();
    if (overridden.isEmpty()) {
        return {QStringLiteral(KORVALA_EARSIV_PORTAL_URL), QStringLiteral(KORVALA_EARSIV_TEST_PORTAL_URL), {}};
    }
    const QUrl url(overridden, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool hasHost = url.isValid() && !url.host().isEmpty();
    if (hasHost && (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host())))) {
        const QString base = withoutTrailingSlash(overridden);
        return {base, base, {}};
    }
    const QString shown = url.isValid() ? url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery) : QStringLiteral("?");
    return {{}, {}, QStringLiteral("\"%1\" is neither https nor http to a loopback host").arg(shown)};
}

QString EnvironmentConfig::apiBaseUrlFrom(const QString& environmentValue) {
    const QString overridden = environmentValue.trimmed();
    return overridden.isEmpty() ? QStringLiteral(KORVALA_API_BASE_URL) : overridden;
}

const EnvironmentConfig& EnvironmentConfig::current() {
    static const EnvironmentConfig config = [] {
        const PortalAddresses portal = portalAddressesAtStart();
        return EnvironmentConfig{
            environmentFromName(QStringLiteral(KORVALA_ENVIRONMENT)),
            apiBaseUrlFrom(qEnvironmentVariable("KORVALA_API_BASE_URL")),
            QStringLiteral(KORVALA_RELEASE_CHANNEL),
            QStringLiteral(KORVALA_CRASH_REPORT_DSN),
            portal.production,
            portal.test,
        };
    }();
    return config;
}

QString EnvironmentConfig::wsBaseUrl() const {
    const QUrl base(apiBaseUrl.trimmed());
    const bool secure = base.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    QString path = base.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    QUrl ws;
    ws.setScheme(secure ? QStringLiteral("wss") : QStringLiteral("ws"));
    ws.setHost(base.host());
    ws.setPort(base.port(secure ? 443 : 80));
    ws.setPath(path + QStringLiteral("/realtime/live"));
    return ws.toString();
}

}  // namespace korvala
