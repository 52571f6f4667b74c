#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace korvala::crypto {

// SHA-256 of the bytes, as 64 lower-case hex characters.
QString sha256Hex(const QByteArray& data);
QByteArray sha256(const QByteArray& data);
QByteArray hmacSha256(const QByteArray& key, const QByteArray& data);
QString hmacSha256Hex(const QByteArray& key, const QByteArray& data);
QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int keyLength);
// Cryptographically strong random bytes; throws StateError when the generator fails.
QByteArray randomBytes(int count);
// Compares in time independent of where the inputs differ.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

// AES-256-GCM with a random 12-byte nonce. Sealed form: nonce | ciphertext | 16-byte tag.
// The key must be 32 bytes (ArgumentError otherwise).
QByteArray aes256GcmSeal(const QByteArray& key, const QByteArray& plaintext, const QByteArray& associatedData = {});
// Empty optional when the sealed bytes are short, damaged or sealed under another key.
std::optional<QByteArray> aes256GcmOpen(const QByteArray& key, const QByteArray& sealed,
                                        const QByteArray& associatedData = {});

// RSA PKCS#1 v1.5 with SHA-256. `publicKeyPem` is a PEM "PUBLIC KEY" or "RSA PUBLIC KEY".
// False on any failure, never throws.
bool rsaSha256Verify(const QByteArray& publicKeyPem, const QByteArray& data, const QByteArray& signature);
// The same check over a SHA-256 digest already computed (32 bytes), so a large file is read once.
bool rsaSha256VerifyDigest(const QByteArray& publicKeyPem, const QByteArray& digest, const QByteArray& signature);

// SHA-256 fed piece by piece, for data that does not fit in memory. Throws StateError when
// OpenSSL cannot start a digest.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void update(const char* data, qsizetype size);
    void update(const QByteArray& data) { update(data.constData(), data.size()); }
    // The 32-byte digest; the stream cannot be fed afterwards.
    QByteArray finish();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// The SHA-256 of a whole file and how many bytes it held, read in pieces; none when the file
// cannot be opened or read to its end.
struct FileDigest {
    QByteArray sha256;
    qint64 size = 0;
};
std::optional<FileDigest> sha256OfFile(const QString& path);

// A Sha256Stream fed on a thread of its own, for bytes that arrive as fast as one thread can
// store them (a download). The pieces are shared, not copied, and must not change after
// update(); update() waits only while more than `maxQueuedBytes` are still unhashed. Throws
// StateError as Sha256Stream does, from finish() for a failure on the thread.
class BackgroundSha256 {
public:
    explicit BackgroundSha256(qsizetype maxQueuedBytes = qsizetype(16) << 20);
    ~BackgroundSha256();
    BackgroundSha256(const BackgroundSha256&) = delete;
    BackgroundSha256& operator=(const BackgroundSha256&) = delete;

    void update(const QByteArray& data);
    // The 32-byte digest once every piece is hashed; nothing can be fed afterwards.
    QByteArray finish();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace korvala::crypto
