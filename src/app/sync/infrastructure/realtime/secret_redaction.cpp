/*
 * Masks credentials in a text with three case-by-case patterns, compiled once and applied one
 * after the other.
 */
#include "infrastructure/realtime/secret_redaction.h"

#include <QRegularExpression>

namespace korvala {

QString redactSecrets(const QString& text) {
    // Keeps the parameter name and stops at "&" or white space: "?ticket=abc&x=1" becomes
    // "?ticket=[REDACTED]&x=1".
    static const QRegularExpression query(QStringLiteral("([?&](?:token|ticket)=)[^&\\s]*"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bearer(QStringLiteral("Bearer\\s+\\S+"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression jwt(QStringLiteral("eyJ[A-Za-z0-9_-]*\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+"));
    QString redacted = text;
    redacted.replace(query, QStringLiteral("\\1[REDACTED]"));
    // Runs before the JWT pattern, so a JWT after "Bearer" is replaced whole, as a bearer token.
    redacted.replace(bearer, QStringLiteral("Bearer [REDACTED]"));
    redacted.replace(jwt, QStringLiteral("[JWT_REDACTED]"));
    return redacted;
}

}  // namespace korvala
