#pragma once

#include <QString>
#include <optional>

namespace korvala {

// Addresses of customers' statements on the customer portal.
class PortalLinkGenerator {
public:
    // The portal of this build without a trailing "/": KORVALA_CUSTOMER_PORTAL_URL when it is set
    // and https (or http to a loopback host), else the build's address for its environment.
    static QString getPortalBaseUrl();
    // What a set value of KORVALA_CUSTOMER_PORTAL_URL gives; empty when it is refused.
    static QString portalBaseUrlFrom(const QString& environmentValue, const QString& buildValue);

    // The full statement address for the cloud's answer: an absolute https address on the
    // portal's own host as it comes, a "/hesap/" path on the portal, else a token of 24 or more
    // characters on the portal. An address elsewhere is not trusted: the link goes to the
    // customer, so only the token rule may still give one. Plain http counts only in the
    // local-development build.
    static std::optional<QString> normalizeServerStatementUrl(const std::optional<QString>& token,
                                                              const std::optional<QString>& url);
    static std::optional<QString> normalizeServerStatementUrl(const std::optional<QString>& token,
                                                              const std::optional<QString>& url,
                                                              const QString& portalBase, bool allowsPlainHttp = false);
};

}  // namespace korvala
