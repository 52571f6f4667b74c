/*
 * Exercises SecureTokenStorage over a preferences file and a key file kept in a test folder. A
 * value saved as `x` is sealed with a key from the key source and kept in the preferences as
 * `sec_x`; a plain value under the bare name `x` is the older form. The tests look at the outcome
 * both through the storage and in the preferences or the raw file. Where a result must not come
 * from memory, they build a second storage on the same files. Damaged, moved or unopenable values
 * are expected to read as std::nullopt, not to throw.
 */
#include <QFile>
#include <gtest/gtest.h>

#include "infrastructure/security/secret_key_source.h"
#include "infrastructure/security/secure_token_storage.h"
#include "platform/errors.h"
#include "platform/shared_preferences.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

class SecureTokenStorageTest : public testing::TempDirTest {
protected:
    QString prefsPath() const { return file(QStringLiteral("shared_preferences.json")); }
    QString keyPath() const { return file(QStringLiteral("secure_storage.key")); }

    // These initialisers call file() while the fixture is being constructed, before SetUp() runs,
    // so the base class must know its folder by then.
    SharedPreferences prefs_{file(QStringLiteral("shared_preferences.json"))};
    KeyFileSecretKeySource keys_{file(QStringLiteral("secure_storage.key"))};
};

TEST_F(SecureTokenStorageTest, ValueReadsBackAcrossInstancesAndFileHoldsNoClearText) {
    const QString secret = QStringLiteral("eyJhbGciOi.access-token-Çok-gizli");
    {
        SecureTokenStorage storage(prefs_, keys_);
        storage.saveToken(QStringLiteral("access_token"), secret);
        EXPECT_EQ(storage.readSecretSync(QStringLiteral("access_token")), secret);
    }
    const QByteArray onDisk = testing::readFile(prefsPath());
    EXPECT_FALSE(onDisk.contains(secret.toUtf8()));
    // The key name is spelled with an underscore, so only the secret can match here. This plain
    // ASCII part is still found if the file escapes the Ç, which would hide the whole value from
    // the check above.
    EXPECT_FALSE(onDisk.contains("access-token"));
    EXPECT_TRUE(onDisk.contains("sec_access_token"));

    // A fresh process: no cache, the same key file.
    SharedPreferences reopened(prefsPath());
    KeyFileSecretKeySource keys(keyPath());
    SecureTokenStorage storage(reopened, keys);
    EXPECT_EQ(storage.readSecretSync(QStringLiteral("access_token")), secret);
    const auto permissions = QFile::permissions(keyPath());
    EXPECT_TRUE(permissions & QFileDevice::ReadOwner);
    EXPECT_FALSE(permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                QFileDevice::WriteOther));
}

TEST_F(SecureTokenStorageTest, OlderPlainValueIsSealedOnFirstRead) {
    ASSERT_TRUE(prefs_.setString(QStringLiteral("gib_portal_password"), QStringLiteral("eski-parola-123")));
    SecureTokenStorage storage(prefs_, keys_);

    // The call does two things: it returns the old value and moves it, so the bare name disappears
    // and the `sec_` entry takes its place.
    EXPECT_EQ(storage.loadAndMigrateKey(QStringLiteral("gib_portal_password")), QStringLiteral("eski-parola-123"));
    EXPECT_FALSE(prefs_.contains(QStringLiteral("gib_portal_password")));
    EXPECT_TRUE(prefs_.contains(QStringLiteral("sec_gib_portal_password")));
    EXPECT_FALSE(testing::readFile(prefsPath()).contains("eski-parola-123"));

    SharedPreferences reopened(prefsPath());
    SecureTokenStorage again(reopened, keys_);
    EXPECT_EQ(again.readSecretSync(QStringLiteral("gib_portal_password")), QStringLiteral("eski-parola-123"));
}

TEST_F(SecureTokenStorageTest, DamagedEntriesReadAsAbsent) {
    struct Case {
        const char* name;
        QString stored;
    };
    // Each entry breaks a different step: text that is no base64 after `v1:`, a valid base64 body
    // of only three bytes, and text with no `v1:` at all.
    const std::vector<Case> cases = {
        {"not base64", QStringLiteral("v1:@@@not base64@@@")},
        {"too short", QStringLiteral("v1:") + QString::fromLatin1(QByteArray("abc").toBase64())},
        {"unknown form", QStringLiteral("plain-looking")},
        {"empty", QString()},
    };
    SecureTokenStorage storage(prefs_, keys_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(prefs_.setString(QStringLiteral("sec_refresh_token"), c.stored));
        EXPECT_EQ(storage.readSecretSync(QStringLiteral("refresh_token")), std::nullopt);
    }

    // One flipped byte of a sealed value fails its tag.
    storage.saveToken(QStringLiteral("refresh_token"), QStringLiteral("r-1"));
    QString sealed = *prefs_.getString(QStringLiteral("sec_refresh_token"));
    // mid(3) drops the three characters of `v1:`, leaving the base64 body.
    QByteArray bytes = QByteArray::fromBase64(sealed.mid(3).toLatin1());
    // XOR with 0x01 flips the lowest bit of the middle byte. Length, prefix and base64 stay valid,
    // so nothing but the seal itself can reject the value.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
    ASSERT_TRUE(prefs_.setString(QStringLiteral("sec_refresh_token"), QStringLiteral("v1:") + QString::fromLatin1(bytes.toBase64())));
    // The first storage saved `r-1` itself and could answer from memory, so a new one has to read
    // the altered entry.
    SecureTokenStorage fresh(prefs_, keys_);
    EXPECT_EQ(fresh.readSecretSync(QStringLiteral("refresh_token")), std::nullopt);
}

TEST_F(SecureTokenStorageTest, SealedValueCannotBeMovedToAnotherKey) {
    SecureTokenStorage storage(prefs_, keys_);
    storage.saveToken(QStringLiteral("access_token"), QStringLiteral("a-1"));
    // The sealed text is copied unchanged and is valid under its own name, so the refusal must
    // come from the name being bound into the seal.
    ASSERT_TRUE(prefs_.setString(QStringLiteral("sec_refresh_token"), *prefs_.getString(QStringLiteral("sec_access_token"))));
    EXPECT_EQ(storage.readSecretSync(QStringLiteral("refresh_token")), std::nullopt);
}

TEST_F(SecureTokenStorageTest, LostKeyFileLeavesValuesAbsentNotBroken) {
    {
        SecureTokenStorage storage(prefs_, keys_);
        storage.saveToken(QStringLiteral("access_token"), QStringLiteral("a-1"));
    }
    ASSERT_TRUE(testing::writeFile(keyPath(), QByteArray("short")));
    // keys_ may already hold the good key, so a new source is needed to meet the five-byte file.
    KeyFileSecretKeySource keys(keyPath());
    SecureTokenStorage storage(prefs_, keys);
    EXPECT_EQ(storage.readSecretSync(QStringLiteral("access_token")), std::nullopt);
    // The unusable key file is set aside under a new name, and saving works again afterwards with
    // another key.
    EXPECT_TRUE(QFile::exists(keyPath() + QStringLiteral(".damaged")));
    storage.saveToken(QStringLiteral("access_token"), QStringLiteral("a-2"));
    EXPECT_EQ(storage.readSecretSync(QStringLiteral("access_token")), QStringLiteral("a-2"));
}

TEST_F(SecureTokenStorageTest, DeleteRemovesBothFormsAndCache) {
    SecureTokenStorage storage(prefs_, keys_);
    storage.saveToken(QStringLiteral("access_token"), QStringLiteral("a-1"));
    ASSERT_TRUE(prefs_.setString(QStringLiteral("access_token"), QStringLiteral("stale")));
    storage.deleteToken(QStringLiteral("access_token"));
    EXPECT_FALSE(prefs_.contains(QStringLiteral("sec_access_token")));
    EXPECT_FALSE(prefs_.contains(QStringLiteral("access_token")));
    // With both entries gone, only a cached `a-1` could still be returned here.
    EXPECT_EQ(storage.readSecretSync(QStringLiteral("access_token")), std::nullopt);
}

TEST_F(SecureTokenStorageTest, SaveFailsWhenNothingCanBeStored) {
    // The key file's folder is a file: no key can be made, so nothing may be stored in clear.
    ASSERT_TRUE(testing::writeFile(file(QStringLiteral("blocked")), QByteArray("x")));
    KeyFileSecretKeySource keys(file(QStringLiteral("blocked/secure_storage.key")));
    SecureTokenStorage storage(prefs_, keys);
    try {
        storage.saveToken(QStringLiteral("access_token"), QStringLiteral("a-1"));
        // FAIL() returns from the test, so the checks after the catch run only when the save
        // threw.
        FAIL() << "expected StateError";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("SharedPreferences failed to persist token for access_token"));
    }
    EXPECT_FALSE(prefs_.contains(QStringLiteral("sec_access_token")));
    EXPECT_FALSE(prefs_.contains(QStringLiteral("access_token")));
}

}  // namespace
}  // namespace korvala
