#pragma once

#include <QByteArray>
#include <QString>

namespace korvala {

// What reading an installer once gave: its SHA-256 and whether it may run.
struct InstallerVerification {
    bool isTrusted = false;
    // 64 lower-case hex characters; empty when the file could not be read.
    QString sha256Hex;
    // Why it may not run, for the log (never shown, never a secret).
    QString reason;
};

// Reads the file once in fixed-size pieces (memory stays flat whatever its size) and trusts it
// only when it is not empty, its SHA-256 equals `expectedSha256` (64 hex characters, any
// case; empty: not compared) and `signatureBase64` is a valid RSA PKCS#1 v1.5 SHA-256
// signature of it under `publicKeyPem`. No key, no signature or a signature that is not
// Base64 is never trusted. Never throws.
InstallerVerification verifyInstaller(const QString& path, const QByteArray& publicKeyPem,
                                      const QString& expectedSha256, const QString& signatureBase64);

// True for exactly 64 hex characters.
bool isSha256Hex(const QString& text);

}  // namespace korvala
