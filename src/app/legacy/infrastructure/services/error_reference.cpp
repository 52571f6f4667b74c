/*
 * Hashes the UTF-8 bytes, so three digest bytes become six hex digits, 24 bits, after the prefix.
 */
#include "infrastructure/services/error_reference.h"

#include "platform/crypto.h"

namespace korvala {

QString generateErrorReference(const QString& errorText) {
    const QByteArray digest = crypto::sha256(errorText.toUtf8());
    return QStringLiteral("ERR-") + QString::fromLatin1(digest.left(3).toHex().toUpper());
}

}  // namespace korvala
