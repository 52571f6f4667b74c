/*
 * Decides which portal address customer statement links may use and turns a server's token or url
 * into such a link, or none. The base comes from an environment variable when one is set, else
 * from the build's environment, and is worked out once per run. A full server url is kept only
 * when it points at that base's host; otherwise the link is built from the token, and an empty
 * base stops every link.
 */
#include "domain/utils/portal_link_generator.h"

#include <QDebug>
#include <QHostAddress>
#include <QUrl>

#include "config/environment_config.h"

#ifndef KORVALA_CUSTOMER_PORTAL_URL
#define KORVALA_CUSTOMER_PORTAL_URL "https://hesap.korvala.example"
#endif
#ifndef KORVALA_CUSTOMER_TEST_PORTAL_URL
#define KORVALA_CUSTOMER_TEST_PORTAL_URL "https://hesap-test.korvala.example"
#endif

namespace korvala {

namespace {

constexpr int kShortestToken = 24;

bool isLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    // QHostAddress reads only literal IP addresses; a host name gives a null address and no
    // lookup.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString withoutTrailingSlash(QString text) {
    while (text.endsWith(QLatin1Char('/'))) text.chop(1);
    return text;
}

QString buildPortal() {
    switch (EnvironmentConfig::current().environment) {
    case AppEnvironment::development: return QStringLiteral("http://localhost:3001");
    case AppEnvironment::test: return QStringLiteral(KORVALA_CUSTOMER_TEST_PORTAL_URL);
    case AppEnvironment::production: break;
    }
    return QStringLiteral(KORVALA_CUSTOMER_PORTAL_URL);
}

// https on the portal's host; plain http only where the build allows it, and then only on the
// portal's own scheme and port.
bool isOnPortal(const QUrl& url, const QUrl& portal, bool allowsPlainHttp) {
    // Two empty hosts would compare equal, so an empty portal host is refused first.
    if (portal.host().isEmpty() || url.host().compare(portal.host(), Qt::CaseInsensitive) != 0) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    // An unwritten port reads as -1 on both sides, so a portal on port 3001 matches only a url
    // that names 3001.
    return allowsPlainHttp && scheme == portal.scheme().toLower() && url.port() == portal.port();
}

}  // namespace

QString PortalLinkGenerator::portalBaseUrlFrom(const QString& environmentValue, const QString& buildValue) {
    const QString value = environmentValue.trimmed();
    if (value.isEmpty()) return withoutTrailingSlash(buildValue.trimmed());
    const QUrl url(value, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty() &&
        (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopback(url.host())))) {
        return withoutTrailingSlash(value);
    }
    // A set but unacceptable variable gives an empty base rather than the build's value;
    // getPortalBaseUrl logs a warning for it.
    return {};
}

QString PortalLinkGenerator::getPortalBaseUrl() {
    // Runs once, on the first call: a variable or environment changed afterwards has no effect
    // until restart.
    static const QString base = [] {
        const QString variable = qEnvironmentVariable("KORVALA_CUSTOMER_PORTAL_URL");
        const QString chosen = portalBaseUrlFrom(variable, buildPortal());
        if (chosen.isEmpty()) {
            qWarning().noquote() << "[PortalLinkGenerator] KORVALA_CUSTOMER_PORTAL_URL refused: neither https nor "
                                    "http to a loopback host; no statement link will be made.";
        }
        return chosen;
    }();
    return base;
}

std::optional<QString> PortalLinkGenerator::normalizeServerStatementUrl(const std::optional<QString>& token,
                                                                        const std::optional<QString>& url) {
    return normalizeServerStatementUrl(token, url, getPortalBaseUrl(),
                                       EnvironmentConfig::current().environment == AppEnvironment::development);
}

std::optional<QString> PortalLinkGenerator::normalizeServerStatementUrl(const std::optional<QString>& token,
                                                                        const std::optional<QString>& url,
                                                                        const QString& portalBase,
                                                                        bool allowsPlainHttp) {
    if (portalBase.isEmpty()) return std::nullopt;
    const QUrl portal(portalBase);
    const QString address = url.value_or(QString()).trimmed();
    if (!address.isEmpty()) {
        const QUrl parsed(address, QUrl::StrictMode);
        // A path such as "/hesap/abc" parses as valid but has no scheme, so it goes to the prefix
        // test; a full url on another host is dropped and the token is tried.
        if (parsed.isValid() && !parsed.scheme().isEmpty() && !parsed.authority().isEmpty()) {
            if (isOnPortal(parsed, portal, allowsPlainHttp)) return address;
        } else if (address.startsWith(QLatin1String("/hesap/"))) {
            // portalBase must come without a trailing slash, as portalBaseUrlFrom returns it, or
            // the link would hold "//" before the path.
            return portalBase + address;
        }
    }
    const QString trimmedToken = token.value_or(QString()).trimmed();
    if (trimmedToken.size() < kShortestToken) return std::nullopt;
    // Encoding keeps the token one path segment: "a/b" becomes "a%2Fb".
    return portalBase + QStringLiteral("/hesap/") +
           QString::fromLatin1(QUrl::toPercentEncoding(trimmedToken));
}

}  // namespace korvala
