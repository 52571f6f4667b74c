/*
 * Turns passwords and PINs into self-describing salted hashes and checks typed text against them.
 * Hashing draws a new random salt each time, so equal secrets get different texts; checking parses
 * the stored text and repeats the derivation with the parameters found in it. Both kinds share
 * this path and differ only in the salt context, while PINs have an extra branch for the older
 * plain digest. Unreadable stored text counts as a failed check.
 */
#include "domain/services/password_hash_service.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>
#include <optional>

#include "platform/crypto.h"
#include "platform/errors.h"

namespace korvala {

namespace {

constexpr int saltLength = 16;
constexpr int keyLength = 32;
// A stored count above this is damage or tampering, and would stall the sign-in screen.
constexpr int maximumIterations = 10'000'000;
const char* const scheme = "pbkdf2-sha256";

enum class SecretKind { password, pin };

// The suffix is not part of the stored salt, so hashing and checking must both add it here.
// Changing its text would make every stored PBKDF2 PIN hash fail.
QByteArray derivationSalt(const QByteArray& salt, SecretKind kind) {
    return kind == SecretKind::pin ? salt + QByteArrayLiteral("|korvala-pin") : salt;
}

struct StoredHash {
    int iterations;
    QByteArray salt;
    QByteArray key;
};

std::optional<StoredHash> parseStored(const QString& stored) {
    const QStringList parts = stored.trimmed().split(QLatin1Char('$'));
    // The base64 alphabet has no "$", so a well-formed text splits into exactly four parts.
    if (parts.size() != 4 || parts.at(0) != QLatin1String(scheme)) return std::nullopt;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < 1 || iterations > maximumIterations) return std::nullopt;
    const auto decode = [](const QString& text) -> std::optional<QByteArray> {
        // Strict decoding refuses stray characters, where the default mode would skip them and
        // yield altered bytes.
        const auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!result || result.decoded.isEmpty()) return std::nullopt;
        return result.decoded;
    };
    const auto salt = decode(parts.at(2));
    const auto key = decode(parts.at(3));
    // The key size also sets how many bytes the check derives, so both ends are bounded: a tiny
    // key would match by chance, a huge one would cost extra rounds.
    if (!salt || !key || key->size() < 16 || key->size() > 64) return std::nullopt;
    return StoredHash{iterations, *salt, *key};
}

QString hashSecret(const QString& secret, SecretKind kind, int iterations) {
    const QByteArray salt = crypto::randomBytes(saltLength);
    const QByteArray key = crypto::pbkdf2Sha256(secret.toUtf8(), derivationSalt(salt, kind), iterations, keyLength);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(scheme))
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

PasswordHashService::Verification verifyPbkdf2(const QString& secret, const QString& stored, SecretKind kind,
                                               int currentIterations) {
    const auto parsed = parseStored(stored);
    if (!parsed) return {};
    // Uses the stored count and key size, not the current ones, so existing hashes keep working
    // after the settings change.
    const QByteArray key = crypto::pbkdf2Sha256(secret.toUtf8(), derivationSalt(parsed->salt, kind),
                                                parsed->iterations, static_cast<int>(parsed->key.size()));
    if (!crypto::constantTimeEquals(key, parsed->key)) return {};
    // Example: a hash stored with 100000 rounds, checked by a service set to 600000, is valid and
    // flagged for rehashing. One with more rounds than the current setting is not flagged.
    const bool weaker = parsed->iterations < currentIterations || parsed->key.size() < keyLength ||
                        parsed->salt.size() < saltLength;
    return {true, weaker};
}

bool isLegacyPinHash(const QString& stored) {
    // The current form contains "$", so it can never be taken for this one.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(stored).hasMatch();
}

}  // namespace

PasswordHashService::PasswordHashService(int iterations) : iterations_(iterations) {
    // The upper bound is the one parseStored enforces; a hash made with more rounds could never be
    // verified again.
    if (iterations < 1 || iterations > maximumIterations) {
        throw ArgumentError(QStringLiteral("invalid_hash_iterations"));
    }
}

QString PasswordHashService::hashPassword(const QString& password) const {
    if (password.isEmpty()) throw ArgumentError(QStringLiteral("Şifre boş olamaz."));
    return hashSecret(password, SecretKind::password, iterations_);
}

QString PasswordHashService::hashPin(const QString& pin) const {
    if (pin.isEmpty()) throw ArgumentError(QStringLiteral("PIN boş olamaz."));
    return hashSecret(pin, SecretKind::pin, iterations_);
}

PasswordHashService::Verification PasswordHashService::verifyPassword(const QString& password,
                                                                      const QString& storedHash) const {
    if (password.isEmpty() || storedHash.isEmpty()) return {};
    try {
        return verifyPbkdf2(password, storedHash, SecretKind::password, iterations_);
    } catch (const std::exception&) {
        return {};
    }
}

PasswordHashService::Verification PasswordHashService::verifyPin(const QString& pin, const QString& storedHash) const {
    if (pin.isEmpty() || storedHash.isEmpty()) return {};
    try {
        if (isLegacyPinHash(storedHash)) {
            const bool matches =
                crypto::constantTimeEquals(crypto::sha256Hex(pin.toUtf8()).toLatin1(), storedHash.toLatin1());
            // A rehash is asked for only on a match, since only then is the typed PIN known to be
            // the right one to store.
            return {matches, matches};
        }
        return verifyPbkdf2(pin, storedHash, SecretKind::pin, iterations_);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace korvala
