/*
 * Judges an installer in rising order of cost: the text inputs are checked before the file is
 * opened, and one pass over the file then gives the digest used for both the comparison and the
 * signature. A failed check leaves through refused with a short reason code, and a thrown
 * exception ends as a refusal too, so callers only look at the returned value.
 */
#include "infrastructure/services/installer_verifier.h"

#include "platform/crypto.h"

namespace korvala {

namespace {

InstallerVerification refused(QString reason, QString sha256Hex = {}) {
    return InstallerVerification{false, std::move(sha256Hex), std::move(reason)};
}

}  // namespace

bool isSha256Hex(const QString& text) {
    if (text.size() != 64) return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return false;
    }
    return true;
}

InstallerVerification verifyInstaller(const QString& path, const QByteArray& publicKeyPem,
                                      const QString& expectedSha256, const QString& signatureBase64) {
    try {
        if (publicKeyPem.trimmed().isEmpty()) return refused(QStringLiteral("no_release_key"));
        if (signatureBase64.trimmed().isEmpty()) return refused(QStringLiteral("no_signature"));
        // The strict option matters: by default Qt skips characters outside the Base64 alphabet,
        // so damaged text would decode to some other bytes. Trimming first keeps a trailing
        // newline from counting as such an error.
        const auto decoded = QByteArray::fromBase64Encoding(signatureBase64.trimmed().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.isEmpty()) return refused(QStringLiteral("signature_not_base64"));
        if (!expectedSha256.isEmpty() && !isSha256Hex(expectedSha256)) return refused(QStringLiteral("bad_digest_text"));

        const std::optional<crypto::FileDigest> digest = crypto::sha256OfFile(path);
        if (!digest) return refused(QStringLiteral("unreadable"));
        if (digest->size == 0) return refused(QStringLiteral("empty_file"));
        const QByteArray& sha = digest->sha256;
        const QString hex = QString::fromLatin1(sha.toHex());
        // toHex writes lower case, so an expected "AB12..." has to match "ab12..." here.
        if (!expectedSha256.isEmpty() && hex.compare(expectedSha256, Qt::CaseInsensitive) != 0) {
            return refused(QStringLiteral("digest_mismatch"), hex);
        }
        // Takes the digest already computed, so the file is not read a second time and both checks
        // speak of the same bytes.
        if (!crypto::rsaSha256VerifyDigest(publicKeyPem, sha, decoded.decoded)) {
            return refused(QStringLiteral("signature_mismatch"), hex);
        }
        return InstallerVerification{true, hex, {}};
    } catch (const std::exception& error) {
        return refused(QString::fromUtf8(error.what()));
    }
}

}  // namespace korvala
