/*
 * Checks the stored text form of password and PIN hashes, and what verification makes of correct,
 * wrong, altered and older texts. Hashing yields one string that holds the scheme, round count,
 * salt and hash, so verification needs just that string and the input. A check answers two
 * questions: whether the input matches, and whether the stored text should be replaced by a
 * stronger one. Most tests share one hasher with 1000 rounds.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "domain/services/password_hash_service.h"
#include "platform/crypto.h"
#include "platform/errors.h"

namespace korvala {
namespace {

// Few rounds keep the suite quick; the production count has its own test.
const PasswordHashService hasher(1000);

TEST(PasswordHashServiceTest, ProductionFormat) {
    // Without an argument the service uses its production count, which the second part of the text
    // must show as 600000.
    const PasswordHashService production;
    const QString stored = production.hashPassword("Kasa2025!");
    const QStringList parts = stored.split('$');
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], "pbkdf2-sha256");
    EXPECT_EQ(parts[1], "600000");
    // The parts are Base64, so sizes are checked after decoding: 16 bytes of salt and 32 bytes of
    // hash.
    EXPECT_EQ(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
    EXPECT_EQ(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);
    const auto check = production.verifyPassword("Kasa2025!", stored);
    EXPECT_TRUE(check.isValid);
    EXPECT_FALSE(check.needsRehash);
}

TEST(PasswordHashServiceTest, VerifiesOnlyTheRightPasswordAndAnUnchangedText) {
    const QString password = QString::fromUtf8("Şifre-ğüİ €1");
    const QString stored = hasher.hashPassword(password);
    EXPECT_NE(hasher.hashPassword(password), stored) << "salt must be random";
    EXPECT_TRUE(hasher.verifyPassword(password, stored).isValid);

    // Near misses: a change of case in the first letter, an added trailing space, the last
    // character missing, and no text at all.
    for (const QString& wrong : {QString("şifre-ğüİ €1"), password + " ", password.left(password.size() - 1),
                                 QString()}) {
        SCOPED_TRACE(wrong.toStdString());
        EXPECT_FALSE(hasher.verifyPassword(wrong, stored).isValid);
    }

    QStringList parts = stored.split('$');
    // Swaps one character for A, or for B if it already was A, so the text is sure to change yet
    // stays within the Base64 alphabet.
    const auto flip = [](QString text, int at) {
        text[at] = text[at] == QChar('A') ? QChar('B') : QChar('A');
        return text;
    };
    // The first four alter one part each: rounds, salt, hash, scheme. The rest break the format,
    // with an extra separator, no content, or a round count that is not a number or does not fit
    // 32 bits.
    const QStringList changed = {
        QStringList({parts[0], "1001", parts[2], parts[3]}).join('$'),
        QStringList({parts[0], parts[1], flip(parts[2], 0), parts[3]}).join('$'),
        QStringList({parts[0], parts[1], parts[2], flip(parts[3], 3)}).join('$'),
        QStringList({"pbkdf2-sha1", parts[1], parts[2], parts[3]}).join('$'),
        stored + "$",
        "",
        "pbkdf2-sha256$abc$AAAA$AAAA",
        "pbkdf2-sha256$99999999999$AAAAAAAAAAAAAAAAAAAAAA==$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=",
        "pbkdf2-sha256$1000$!!!$???",
    };
    for (const QString& text : changed) {
        SCOPED_TRACE(text.toStdString());
        // Broken text gives an invalid result and does not throw, so callers need no error
        // handling for damaged rows.
        EXPECT_FALSE(hasher.verifyPassword(password, text).isValid);
    }
}

TEST(PasswordHashServiceTest, PinsAndPasswordsNeverStandInForEachOther) {
    const QString pinHash = hasher.hashPin("1234");
    const QString passwordHash = hasher.hashPassword("1234");
    EXPECT_TRUE(hasher.verifyPin("1234", pinHash).isValid);
    EXPECT_TRUE(hasher.verifyPassword("1234", passwordHash).isValid);
    // The digits are the same, so the refusal comes from the kind of hash: a PIN hash must not
    // open a password check, nor the reverse.
    EXPECT_FALSE(hasher.verifyPassword("1234", pinHash).isValid);
    EXPECT_FALSE(hasher.verifyPin("1234", passwordHash).isValid);
    EXPECT_FALSE(hasher.verifyPin("4321", pinHash).isValid);
}

TEST(PasswordHashServiceTest, OldShaPinVerifiesAndAsksForRehash) {
    // The older PIN form is a bare SHA-256 hex digest with no salt or round count. It still
    // verifies, but asks to be replaced.
    const QString old = crypto::sha256Hex("482913");
    const auto check = hasher.verifyPin("482913", old);
    EXPECT_TRUE(check.isValid);
    EXPECT_TRUE(check.needsRehash);
    EXPECT_FALSE(hasher.verifyPin("482914", old).isValid);
    // The digest is compared as lower-case text; the same digits in upper case do not match.
    EXPECT_FALSE(hasher.verifyPin("482913", old.toUpper()).isValid);
    // The old form was never a password form.
    EXPECT_FALSE(hasher.verifyPassword("482913", old).isValid);
}

TEST(PasswordHashServiceTest, FewerRoundsThanTodayAskForRehash) {
    // Made with 500 rounds and checked by a hasher set to 1000. It matches because the count is
    // read from the stored text, and asks for a rehash because that count is below the hasher's
    // own.
    const QString weak = PasswordHashService(500).hashPassword("parola123");
    const auto check = hasher.verifyPassword("parola123", weak);
    EXPECT_TRUE(check.isValid);
    EXPECT_TRUE(check.needsRehash);
    EXPECT_FALSE(hasher.verifyPassword("parola123", hasher.hashPassword("parola123")).needsRehash);
}

TEST(PasswordHashServiceTest, EmptyInputIsRefused) {
    try {
        (void)hasher.hashPassword("");
        FAIL();
    } catch (const ArgumentError& error) {
        EXPECT_EQ(error.message(), "Şifre boş olamaz.");
    }
    EXPECT_THROW((void)hasher.hashPin(""), ArgumentError);
    // Verifying an empty PIN returns invalid even against the digest of empty text, whereas
    // hashing one throws.
    EXPECT_FALSE(hasher.verifyPin("", crypto::sha256Hex("")).isValid);
    // At least one round is required, and the constructor enforces it.
    EXPECT_THROW(PasswordHashService(0), ArgumentError);
}

}  // namespace
}  // namespace korvala
