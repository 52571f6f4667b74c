#pragma once

#include <QString>

namespace korvala {

// Hashes and checks user passwords, user PINs and the shop's administrator PIN.
//
// Stored form: "pbkdf2-sha256$<iterations>$<salt base64>$<key base64>" (PBKDF2-HMAC-SHA-256,
// 16-byte random salt, 32-byte key). PIN hashes use the same form but derive under a PIN-only
// salt context, so a PIN hash never verifies as a password (and the other way round) even if
// a store hands one over for the other. A PIN stored by older versions as 64 lower-case hex
// characters (plain SHA-256) still verifies and is reported for rehashing.
//
// Pure apart from the random salt; thread-agnostic. Each hash costs `iterations` rounds.
class PasswordHashService {
public:
    static constexpr int defaultIterations = 600'000;

    struct Verification {
        bool isValid = false;
        // True when the stored form is weaker than today's: the caller stores a fresh hash
        // (made from the text the user just typed) after a successful check.
        bool needsRehash = false;
    };

    // Throws ArgumentError when `iterations` is below 1.
    explicit PasswordHashService(int iterations = defaultIterations);

    // Throws ArgumentError "Şifre boş olamaz." for an empty password.
    QString hashPassword(const QString& password) const;
    // Throws ArgumentError "PIN boş olamaz." for an empty PIN.
    QString hashPin(const QString& pin) const;

    // Never throws: an empty input or a stored text that cannot be read is simply not valid.
    Verification verifyPassword(const QString& password, const QString& storedHash) const;
    Verification verifyPin(const QString& pin, const QString& storedHash) const;

private:
    const int iterations_;
};

}  // namespace korvala
