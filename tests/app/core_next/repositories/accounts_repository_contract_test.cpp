/*
 * Runs the same user and settings calls against the legacy SQLite repositories and their core
 * twins, each test being instantiated once per Backend value. SetUp asks isCore() which
 * implementation to build and keeps it behind the interface pointer, so the test bodies make the
 * same calls on both. The legacy classes take the gateway and the core ones the context, which
 * ContractTest prepares. Its SetUp therefore has to run first, and the repository is dropped
 * before the base takes the databases down.
 */
#include <gtest/gtest.h>

#include "contract_fixture.h"
#include "core_next/infrastructure/repositories/core_next_settings_repository.h"
#include "core_next/infrastructure/repositories/core_next_user_repository.h"
#include "infrastructure/repositories/sqlite_settings_repository.h"
#include "infrastructure/repositories/sqlite_user_repository.h"
#include "platform/errors.h"

namespace korvala::testing {
namespace {

const QString kHash = QStringLiteral("pbkdf2-sha256$600000$c2FsdA==$a2V5");
const QString kOtherHash = QStringLiteral("pbkdf2-sha256$600000$YmFzaw==$YW5haHRhcg==");

class UserContractTest : public ContractTest {
protected:
    void SetUp() override {
        ContractTest::SetUp();
        if (isCore()) {
            repository_ = std::make_unique<CoreNextUserRepository>(context_);
        } else {
            repository_ = std::make_unique<SqliteUserRepository>(*gateway_, clock_);
        }
    }
    void TearDown() override {
        repository_.reset();
        ContractTest::TearDown();
    }
    // The e-mail is derived from the username, which the e-mail case of the sign-in test relies
    // on. The password hash is no part of this record and goes to insertUser on its own.
    AuthUser user(const QString& id, const QString& name, const QString& username) {
        AuthUser u;
        u.id = id;
        u.name = name;
        u.email = username + QStringLiteral("@ornek.com");
        u.username = username;
        u.role = UserRole::cashier;
        u.permissions = {QStringLiteral("sales:view"), QStringLiteral("sales:create")};
        u.createdAt = clock_.now();
        return u;
    }
    std::unique_ptr<IUserRepository> repository_;
};

TEST_P(UserContractTest, SignInLookupAndHashesAgree) {
    repository_->insertUser(user(QStringLiteral("u1"), QStringLiteral("Ayşe Kasa"), QStringLiteral("ayse")), kHash);
    repository_->insertUser(user(QStringLiteral("u2"), QStringLiteral("Mehmet"), QStringLiteral("mehmet")), kHash);

    // The core lookup ignores letter case; the legacy one matches the user name as stored.
    struct Case {
        QString login;
        std::optional<QString> id;
        // Set where the two backends differ: the legacy run then expects no user, while the core
        // run still expects id.
        bool legacyFindsNone = false;
    };
    // Covers padding with capitals, a login by e-mail, a display name and an unknown name; the
    // last two must find no one on either backend.
    for (const Case& c : std::vector<Case>{{"ayse", "u1"},
                                           {"  AYSE ", "u1", true},
                                           {"mehmet@ornek.com", "u2"},
                                           {"Ayşe Kasa", std::nullopt},
                                           {"nobody", std::nullopt}}) {
        SCOPED_TRACE(c.login.toStdString());
        const auto found = repository_->findByUsername(c.login);
        // Comparing ids as optionals turns a missing user into a failed check instead of a read
        // through an empty result.
        EXPECT_EQ(found ? std::optional<QString>(found->id) : std::nullopt,
                  !isCore() && c.legacyFindsNone ? std::nullopt : c.id);
    }
    const auto found = repository_->findByUsername(QStringLiteral("ayse"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, QStringLiteral("Ayşe Kasa"));
    EXPECT_EQ(found->role, UserRole::cashier);
    EXPECT_EQ(found->permissions, (QStringList{"sales:view", "sales:create"}));

    EXPECT_EQ(repository_->getPasswordHash(QStringLiteral("u1")), kHash);
    repository_->updatePasswordHash(QStringLiteral("u1"), kOtherHash);
    EXPECT_EQ(repository_->getPasswordHash(QStringLiteral("u1")), kOtherHash);
    // An unknown id gives an empty result, not an exception.
    EXPECT_FALSE(repository_->getPasswordHash(QStringLiteral("nobody")));
    // A readable password in place of a hash is refused with ArgumentError, and the count below
    // shows that the hash updates added no user and lost none.
    EXPECT_THROW(repository_->updatePasswordHash(QStringLiteral("u1"), QStringLiteral("açık şifre")), ArgumentError);
    EXPECT_EQ(repository_->count(), 2);
}

TEST_P(UserContractTest, DeactivatedUsersNeverSignIn) {
    repository_->insertUser(user(QStringLiteral("u1"), QStringLiteral("Ayşe"), QStringLiteral("ayse")), kHash);
    // The return value counts the users affected: 1 for u1, and 0 for an id that does not exist,
    // which is not an error.
    EXPECT_EQ(repository_->remove(QStringLiteral("u1")), 1);
    EXPECT_FALSE(repository_->findByUsername(QStringLiteral("ayse")));
    EXPECT_EQ(repository_->remove(QStringLiteral("ghost")), 0);
}

INSTANTIATE_TEST_SUITE_P(BothDatabases, UserContractTest, ::testing::Values(Backend::legacy, Backend::core), backendName);

class SettingsContractTest : public ContractTest {
protected:
    void SetUp() override {
        ContractTest::SetUp();
        if (isCore()) {
            repository_ = std::make_unique<CoreNextSettingsRepository>(context_);
        } else {
            repository_ = std::make_unique<SqliteSettingsRepository>(*gateway_, clock_);
        }
    }
    void TearDown() override {
        repository_.reset();
        ContractTest::TearDown();
    }
    std::unique_ptr<ISettingsRepository> repository_;
};

TEST_P(SettingsContractTest, ARecordSavedIsTheRecordRead) {
    // Starts from what the repository returns before anything is saved, so the fields not set here
    // keep the values it gave.
    Settings record = repository_->getSettings();
    record.businessName = QStringLiteral("Çınar Kırtasiye");
    record.businessPhone = QStringLiteral("0532 000 00 00");
    record.businessTaxId = QStringLiteral("1234567890");
    record.printerIp = QStringLiteral("192.168.1.40");
    record.printerPort = 9101;
    record.paperWidth = 58;
    record.printCopies = 2;
    record.smsEnabled = true;
    repository_->updateSettings(record);
    const Settings read = repository_->getSettings();
    EXPECT_EQ(read.businessName, record.businessName);
    EXPECT_EQ(read.businessPhone, record.businessPhone);
    EXPECT_EQ(read.businessTaxId, record.businessTaxId);
    EXPECT_EQ(read.printerIp, record.printerIp);
    EXPECT_EQ(read.printerPort, 9101);
    EXPECT_EQ(read.paperWidth, 58);
    EXPECT_EQ(read.printCopies, 2);
    EXPECT_TRUE(read.smsEnabled);
}

INSTANTIATE_TEST_SUITE_P(BothDatabases, SettingsContractTest, ::testing::Values(Backend::legacy, Backend::core), backendName);

}  // namespace
}  // namespace korvala::testing
