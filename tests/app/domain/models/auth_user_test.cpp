/*
 * Checks how AuthUser turns into JSON and back, how edited copies are made and how a permission is
 * looked up. sampleUser() builds a manager with a PIN hash and two permissions, the starting point
 * for the round-trip, copy and permission tests. Writing drops the PIN hash, so a user read back
 * equals the original without it. Reading is lenient about key style and role names but refuses a
 * bad id or a wrong kind of value with ArgumentError.
 */
#include <gtest/gtest.h>

#include "domain/models/auth_user.h"
#include "platform/errors.h"

namespace korvala {
namespace {

AuthUser sampleUser() {
    AuthUser user;
    user.id = "u-1";
    user.companyId = "c-9";
    user.name = "Ayşe Kaya";
    user.email = "ayse@example.com";
    user.username = "ayse";
    user.pinHash = "pbkdf2-sha256$600000$abc$def";
    user.businessCode = "KRV01";
    user.role = UserRole::manager;
    user.permissions = {"sales:view", "orders:edit"};
    // The fraction is in microseconds: 123000 is a whole 123 ms, so the round trip does not hang
    // on finer digits.
    user.createdAt = Timestamp::fromLocal(2025, 1, 31, 14, 30, 5, 123000);
    return user;
}

TEST(AuthUserTest, JsonRoundTripKeepsEverythingButThePinHash) {
    const AuthUser user = sampleUser();
    const Json json = user.toJson();
    EXPECT_FALSE(json.contains("pin"));
    EXPECT_EQ(json["role"], "manager");
    EXPECT_EQ(json["companyId"], "c-9");
    AuthUser expected = user;
    // With the hash cleared, the full comparison also catches one that toJson() wrote under
    // another key and fromJson() read back.
    expected.pinHash.reset();
    EXPECT_EQ(AuthUser::fromJson(json), expected);
}

TEST(AuthUserTest, ReadsSnakeCaseFallbacksAndRefusesBadValues) {
    const AuthUser read = AuthUser::fromJson(Json::parse(
        R"({"id":"u-2","company_id":"c-1","business_code":"B","role":"unknown","created_at":"2025-02-01T10:00:00.000"})"));
    EXPECT_EQ(read.companyId, "c-1");
    EXPECT_EQ(read.businessCode, "B");
    // An unknown role must not gain a cashier's rights; "Owner" is not the exact name either.
    EXPECT_EQ(read.role, UserRole::staff);
    EXPECT_EQ(AuthUser::fromJson(Json::parse(R"({"id":"x","role":"Owner"})")).role, UserRole::staff);
    EXPECT_EQ(AuthUser::fromJson(Json::parse(R"({"id":"x"})")).role, UserRole::staff);
    EXPECT_TRUE(read.permissions.isEmpty());
    // Time text without a trailing Z is read as local time.
    EXPECT_EQ(read.createdAt, Timestamp::fromLocal(2025, 2, 1, 10));
    // companyId wins over company_id.
    EXPECT_EQ(AuthUser::fromJson(Json::parse(R"({"id":"x","companyId":"a","company_id":"b"})")).companyId, "a");

    // The id must be a non-empty string, so a missing, empty or numeric one is refused.
    // Permissions must be a list of strings, and a time that can't be parsed is an error rather
    // than a default.
    for (const char* bad : {R"([])", R"({})", R"({"id":""})", R"({"id":5})", R"({"id":"x","permissions":"sales:view"})",
                            R"({"id":"x","permissions":[1]})", R"({"id":"x","createdAt":"yesterday"})",
                            R"({"id":"x","name":{}})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(AuthUser::fromJson(Json::parse(bad)), ArgumentError);
    }
}

TEST(AuthUserTest, CopyWithReplacesOnlyTheNamedFields) {
    const AuthUser user = sampleUser();
    const AuthUser renamed = user.copyWith(AuthUser::Changes().withName("Ayşe K.").withRole(UserRole::cashier));
    EXPECT_EQ(renamed.name, "Ayşe K.");
    EXPECT_EQ(renamed.role, UserRole::cashier);
    EXPECT_EQ(renamed.companyId, user.companyId);
    EXPECT_EQ(renamed.businessCode, user.businessCode);
    EXPECT_EQ(renamed.pinHash, user.pinHash);
    EXPECT_EQ(renamed.createdAt, user.createdAt);
    EXPECT_EQ(renamed.username, "ayse");

    // The last call on the same field wins: set then clear leaves no username, clear then set
    // leaves "yeni".
    EXPECT_FALSE(user.copyWith(AuthUser::Changes().withUsername("yeni").withoutUsername()).username.has_value());
    EXPECT_EQ(user.copyWith(AuthUser::Changes().withoutUsername().withUsername("yeni")).username, "yeni");
    EXPECT_EQ(user.copyWith(AuthUser::Changes()), user);
}

TEST(AuthUserTest, HasPermissionReadsOnlyTheOwnList) {
    AuthUser owner = sampleUser();
    owner.role = UserRole::owner;
    // Being owner grants nothing here: "sales:create" is refused because it is not in the list,
    // although the owner role has that code by default.
    owner.permissions = {"sales:view"};
    EXPECT_TRUE(owner.hasPermission("sales:view"));
    EXPECT_FALSE(owner.hasPermission("sales:create"));
    EXPECT_FALSE(owner.hasPermission(""));
}

}  // namespace
}  // namespace korvala
