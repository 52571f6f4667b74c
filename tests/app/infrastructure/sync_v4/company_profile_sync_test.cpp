/*
 * Tests the two-way sync of a shop profile between the settings row of a local SQLite file and a
 * fake HTTP cloud. syncCompanyProfile() pulls while the dirty flag is unset and pushes once it is
 * set. The flag and the last known version live in preferences, so a test arranges row,
 * preferences and cloud record before it runs a sync. A pull weighs the local name and both
 * versions before writing; a push handles the logo, sends a PATCH with the server's version and
 * clears the flag on success. The requests recorded by the fake cloud show what was sent.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "app/infrastructure/database/legacy_db_fixture.h"
#include "app/infrastructure/network/outbox_test_support.h"
#include "infrastructure/database/db_executor_impl.h"
#include "infrastructure/sync_v4/company_profile_sync.h"
#include "infrastructure/sync_v4/sync_value_rules.h"

namespace korvala::testing {
namespace {

const QString kCompanyPath = QStringLiteral("/api/v1/company");
const QString kLogoPath = QStringLiteral("/api/v1/company/logo");

// Encodes a real 4 by 4 picture, because the logo rules look at the content: a text file named
// .png is refused further down.
QByteArray pngBytes() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A fresh legacy file (schema 66, its seeded settings row) and a client signed in to the cloud.
class CompanyProfileSyncTest : public LegacyDbTest {
protected:
    // The order matters: the base class supplies file() and db(), and the cloud must be listening
    // before its base URL is handed to the client. The sync gets a callback instead of the
    // executor itself, so executor_ is looked up at the time of use and must still exist then.
    void SetUp() override {
        LegacyDbTest::SetUp();
        ASSERT_TRUE(cloud_.listen());
        client_ = std::make_shared<ApiClient>(cloud_.baseUrl(), std::chrono::seconds(20));
        client_->setJwtToken(cloud_.issueToken());
        preferences_ = std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
        executor_ = std::make_unique<DbExecutorImpl>(db());
        sync_ = std::make_unique<CompanyProfileSync>(client_, preferences_, [this]() -> DbExecutor& { return *executor_; },
                                                      clock_);
    }

    // Column -> text; nullopt writes NULL.
    void setLocal(std::initializer_list<std::pair<const char*, std::optional<QString>>> columns) {
        DbValues values;
        for (const auto& [name, value] : columns) {
            values.emplace_back(QString::fromLatin1(name), value ? SqliteValue(*value) : SqliteValue());
        }
        // The condition matches whatever rows there are, here the single settings row. With the
        // row deleted this changes nothing.
        executor_->update(QStringLiteral("settings"), values, QStringLiteral("1 = 1"));
    }
    // Reads the row afresh on each call, so it sees what a sync has just written. It needs a
    // settings row, since front() on an empty result is undefined.
    QString local(const char* column) {
        return executor_->rawQuery(QStringLiteral("SELECT * FROM settings LIMIT 1")).front().textOr(QString::fromLatin1(column));
    }
    void markDirty() { preferences_->setBool(CompanyProfileSync::kDirtyKey, true); }
    // A flag that was never stored counts as not dirty.
    bool isDirty() const { return preferences_->getBool(CompanyProfileSync::kDirtyKey).value_or(false); }
    std::optional<std::int64_t> knownVersion() const { return preferences_->getInt(CompanyProfileSync::kVersionKey); }
    // Bodies of the PATCH requests so far, oldest first, including those the cloud answered with
    // an error. The list grows over a test, so loops compare against an earlier size or take the
    // last entry.
    QList<Json> patches() const {
        QList<Json> bodies;
        for (const HttpRequestRecord& request : cloud_.requestsTo("PATCH", kCompanyPath)) bodies.append(parseJson(request.body));
        return bodies;
    }
    // Runs the push with a filled local profile and the given stored logo.
    bool pushWithLogo(const QString& logo) {
        // The filled name and the dirty flag together make syncCompanyProfile() take the push
        // path.
        setLocal({{"business_name", "Yerel Dükkan"}, {"business_logo", logo}});
        markDirty();
        return runTask(sync_->syncCompanyProfile());
    }

    ManualClock clock_{Timestamp::fromUtc(2026, 6, 1, 12)};
    FakeCloud cloud_;
    std::shared_ptr<ApiClient> client_;
    std::shared_ptr<SharedPreferences> preferences_;
    std::unique_ptr<DbExecutorImpl> executor_;
    std::unique_ptr<CompanyProfileSync> sync_;
};

TEST_F(CompanyProfileSyncTest, pullFollowsTheVersionAndNameRules) {
    struct Case {
        const char* name;
        const char* localName;
        // Without a value the preference is absent, which is the state of a device that has not
        // synced yet.
        std::optional<std::int64_t> storedVersion;
        const char* server;  // merged into the cloud's record
        bool result;
        std::optional<std::int64_t> versionAfter;
        const char* nameAfter;
    };
    // A placeholder or empty local name takes the server profile whatever the versions say: stored
    // 9 against server 3 still ends at 3. With a filled name a stored version is needed and the
    // server's must be higher, so 4 against 5 updates while 5 against 5 and 6 against 5 do not. On
    // first contact version 5 is remembered but nothing is written, and a version of 0 is not
    // stored at all.
    const Case cases[] = {
        {"placeholder takes the server profile", "Korvala OS", std::nullopt, R"({"version":3})", true, 3, "Bulut Bakkal"},
        {"empty local name is a placeholder", "", 9, R"({"version":3})", true, 3, "Bulut Bakkal"},
        {"first contact keeps a filled profile", "Yerel Dükkan", std::nullopt, R"({"version":5})", false, 5,
         "Yerel Dükkan"},
        {"first contact with version 0 stores none", "Yerel Dükkan", std::nullopt, R"({"version":0})", false,
         std::nullopt, "Yerel Dükkan"},
        {"same version changes nothing", "Yerel Dükkan", 5, R"({"version":5})", false, 5, "Yerel Dükkan"},
        {"older server changes nothing", "Yerel Dükkan", 6, R"({"version":5})", false, 6, "Yerel Dükkan"},
        {"newer server updates", "Yerel Dükkan", 4, R"({"version":5})", true, 5, "Bulut Bakkal"},
        {"server placeholder name never replaces a real one", "Yerel Dükkan", 4, R"({"version":5,"name":"Korvala OS"})",
         true, 5, "Yerel Dükkan"},
        {"loose version text", "Yerel Dükkan", 4, R"({"version":" 7 "})", true, 7, "Bulut Bakkal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setLocal({{"business_name", QString::fromUtf8(c.localName)}, {"business_phone", "0 (216) 111"}});
        // The previous case may have stored a version, so it is removed before this case's own is
        // set.
        preferences_->remove(CompanyProfileSync::kVersionKey);
        if (c.storedVersion) preferences_->setInt(CompanyProfileSync::kVersionKey, *c.storedVersion);
        // update() overwrites only the keys it is given, so a name set by one case would carry
        // over into the next without this reset.
        cloud_.company()["name"] = "Bulut Bakkal";
        cloud_.company().update(parseJson(QByteArray(c.server)));
        EXPECT_EQ(runTask(sync_->syncCompanyProfile()), c.result);
        EXPECT_EQ(knownVersion(), c.versionAfter);
        EXPECT_EQ(local("business_name"), QString::fromUtf8(c.nameAfter));
        // The phone shows whether the merge ran even where the name stays, as in the server
        // placeholder case: the name is kept there but the phone is replaced.
        EXPECT_EQ(local("business_phone"), c.result ? QStringLiteral("0212 000 00 00") : QStringLiteral("0 (216) 111"));
        if (c.result) {
            // The clock stands in June 2026, so this January time can only have come from the
            // server's updated_at.
            EXPECT_EQ(preferences_->getString(CompanyProfileSync::kSyncedAtKey), QStringLiteral("2026-01-01T09:00:00.000Z"));
            EXPECT_EQ(local("updated_at"), QStringLiteral("2026-01-01T09:00:00.000Z"));
        }
    }
    // With the dirty flag unset none of the cases may write to the cloud.
    EXPECT_TRUE(cloud_.requestsTo("PATCH", kCompanyPath).isEmpty());
}

TEST_F(CompanyProfileSyncTest, pullMergesFieldByField) {
    setLocal({{"business_name", "Korvala OS"},
              {"business_address", "Yerel adres"},
              {"business_email", std::nullopt},
              {"currency", ""},
              {"business_logo", "/home/kasa/logo.png"}});
    // Each field probes one merge rule: a blank address, a phone sent as a number, an email with
    // spaces around it, an empty currency, no update time and a logo that is a local path. Keys
    // not named here keep the cloud's own values, such as the city.
    cloud_.company().update(parseJson(QByteArray(
        R"({"address":"  ","phone":2160001122,"email":"  yeni@example.test ","currency":"","updated_at":null,"logo_url":"/etc/passwd"})")));
    EXPECT_TRUE(runTask(sync_->syncCompanyProfile()));
    // Two spaces count as no value, so the local address survives.
    EXPECT_EQ(local("business_address"), QStringLiteral("Yerel adres"));
    // A JSON number is accepted and stored as its digits.
    EXPECT_EQ(local("business_phone"), QStringLiteral("2160001122"));
    EXPECT_EQ(local("business_email"), QStringLiteral("yeni@example.test"));
    // The currency is empty on both sides, so the default sign is filled in.
    EXPECT_EQ(local("currency"), QStringLiteral("₺"));
    EXPECT_EQ(local("business_city"), QStringLiteral("İstanbul"));
    // With updated_at null the clock supplies the time, in local form for the row and in UTC form
    // for the preference.
    EXPECT_EQ(local("updated_at"), clock_.now().toLocalIso());
    EXPECT_EQ(preferences_->getString(CompanyProfileSync::kSyncedAtKey), clock_.now().toUtcIso());
    EXPECT_EQ(local("business_logo"), QStringLiteral("/home/kasa/logo.png"));
}

TEST_F(CompanyProfileSyncTest, aServerLogoIsTakenOnlyAsAWebOrDataAddress) {
    const struct {
        const char* server;
        const char* stored;
    } cases[] = {
        {"https://cdn.example.test/l.png", "https://cdn.example.test/l.png"},
        {"http://cdn.example.test/l.png", "http://cdn.example.test/l.png"},
        {"data:image/png;base64,iVBORw0KGgo=", "data:image/png;base64,iVBORw0KGgo="},
        {"/etc/passwd", "yerel.png"},
        {"file:///etc/passwd", "yerel.png"},
        {"C:\\Windows\\logo.png", "yerel.png"},
        {"data:text/html,<b>", "yerel.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        // The placeholder name is set again each round, because it makes the pull go ahead
        // whatever version an earlier round stored.
        setLocal({{"business_name", "Korvala OS"}, {"business_logo", "yerel.png"}});
        cloud_.company()["logo_url"] = c.server;
        // A refused logo does not fail the pull: the result is still true and only the stored logo
        // stays as it was. A data address passes as an image but not as text/html.
        EXPECT_TRUE(runTask(sync_->syncCompanyProfile()));
        EXPECT_EQ(local("business_logo"), QString::fromLatin1(c.stored));
    }
}

TEST_F(CompanyProfileSyncTest, pullWithoutAnswerOrRowChangesNothing) {
    cloud_.setCompanyNull(true);
    setLocal({{"business_name", "Korvala OS"}});
    EXPECT_FALSE(runTask(sync_->syncCompanyProfile()));
    EXPECT_EQ(local("business_name"), QStringLiteral("Korvala OS"));

    cloud_.route("GET", kCompanyPath, [](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
        return ScriptedResponse::json(200, R"(["not","a","record"])");
    });
    // A reply of the wrong shape leaves a pull as an exception, unlike a push, which logs its
    // errors and returns false. No version may be stored on the way out.
    EXPECT_THROW(runTask(sync_->syncCompanyProfile()), SyncFormatError);
    EXPECT_FALSE(knownVersion().has_value());

    executor_->deleteRows(QStringLiteral("settings"), QStringLiteral("1 = 1"));
    // Without a settings row there is nothing to fill or send, so both the pull and the push must
    // stop before making a request. The unchanged count proves it.
    const qsizetype before = cloud_.requests().size();
    EXPECT_FALSE(runTask(sync_->syncCompanyProfile()));
    markDirty();
    EXPECT_FALSE(runTask(sync_->pushCompanyProfile()));
    EXPECT_EQ(cloud_.requests().size(), before);
}

TEST_F(CompanyProfileSyncTest, pushSendsTheLocalProfileWithTheServerVersion) {
    setLocal({{"business_name", "  Yerel Dükkan  "},
              {"business_phone", " 0216 "},
              {"business_tax_id", " 1234567890 "},
              {"business_email", std::nullopt},
              {"business_logo", ""}});
    // No version is stored on the client, so the 4 in the body below can only come from asking the
    // server first.
    cloud_.company()["version"] = 4;
    markDirty();
    EXPECT_TRUE(runTask(sync_->syncCompanyProfile()));
    ASSERT_EQ(patches().size(), 1);
    // The comparison is exact, so an extra key fails too. Name and tax number are trimmed while
    // the phone keeps its spaces. The NULL email and the empty logo are left out of the body,
    // whereas other empty fields are sent as "".
    EXPECT_EQ(patches()[0], parseJson(QByteArray(R"({"expected_version":4,"force":true,"name":"Yerel Dükkan",
        "phone":" 0216 ","address":"","tax_number":"1234567890","owner_name":"","city":"","district":"","type":"",
        "currency":"₺"})")));
    EXPECT_FALSE(cloud_.requestsTo("PATCH", kCompanyPath)[0].header("idempotency-key").size());
    EXPECT_FALSE(isDirty());
    // Expected version 4 was accepted and the saved record became 5; the client must remember the
    // new number, or its next pull would see its own save as news.
    EXPECT_EQ(knownVersion(), 5);
    EXPECT_EQ(preferences_->getString(CompanyProfileSync::kSyncedAtKey), jsonString(cloud_.company(), "updated_at"));
    EXPECT_EQ(cloud_.company()["name"], "Yerel Dükkan");
}

TEST_F(CompanyProfileSyncTest, aConflictIsRetriedOnceWithTheFreshVersion) {
    struct Case {
        const char* name;
        QByteArray conflictBody;
        bool isTaxNumberSent;
    };
    const Case cases[] = {
        {"tax number held by another company", R"({"code":"TAX_NUMBER_CONFLICT"})", false},
        {"plain version conflict", R"({"code":"VERSION_CONFLICT"})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases have already added PATCH requests, so mid(before) later picks out just
        // this one's.
        const qsizetype before = patches().size();
        setLocal({{"business_name", "Yerel Dükkan"}, {"business_tax_id", "1234567890"}});
        // In the second case the client still remembers 10 from the first, yet expected_version
        // must be 3: the server's current version counts, not the stored one.
        cloud_.company()["version"] = 3;
        const QByteArray conflictBody = c.conflictBody;
        bool isFirst = true;
        // Another device saves meanwhile: the retry must carry the version read after the 409.
        cloud_.route("PATCH", kCompanyPath, [&, conflictBody](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
            // std::exchange returns the old value and clears it, so just the first PATCH gets the
            // 409. For the retry, nullopt hands the request to the fake cloud's normal handling,
            // which accepts version 9 and moves to 10.
            if (!std::exchange(isFirst, false)) return std::nullopt;
            cloud_.company()["version"] = 9;
            return ScriptedResponse::json(409, conflictBody);
        });
        markDirty();
        EXPECT_TRUE(runTask(sync_->syncCompanyProfile()));
        const QList<Json> sent = patches().mid(before);
        ASSERT_EQ(sent.size(), 2);
        EXPECT_EQ(sent[0]["expected_version"], 3);
        EXPECT_TRUE(sent[0].contains("tax_number"));
        EXPECT_EQ(sent[1]["expected_version"], 9);
        // The tax number is dropped from the retry only when it was the cause of the conflict;
        // after a plain version conflict the full profile goes out again.
        EXPECT_EQ(sent[1].contains("tax_number"), c.isTaxNumberSent);
        EXPECT_EQ(knownVersion(), 10);
        EXPECT_FALSE(isDirty());
    }
}

TEST_F(CompanyProfileSyncTest, aFailedPushKeepsTheDirtyFlag) {
    struct Case {
        const char* name;
        // Prepares a cloud of the case's own, so that a scripted route or a null company cannot
        // leak into the next case.
        std::function<void(FakeCloud&)> arrange;
        const char* line;
    };
    // Covers a failure at each stage: the read before the PATCH, the PATCH itself, its single
    // retry and the parsing of a 200 answer. A 200 alone is thus not enough to clear the flag.
    const Case cases[] = {
        {"PATCH answered 500",
         [](FakeCloud& cloud) {
             cloud.route("PATCH", kCompanyPath, [](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
                 return ScriptedResponse::json(500, "{}");
             });
         },
         "[SyncV4] Company PATCH failed with status 500: HTTP Request failed with status code 500"},
        {"retry after 409 fails too",
         [](FakeCloud& cloud) {
             cloud.route("PATCH", kCompanyPath, [](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
                 return ScriptedResponse::json(409, R"({"code":"VERSION_CONFLICT"})");
             });
         },
         "[SyncV4] Retry company PATCH failed: ApiException: HTTP Request failed with status code 409"},
        {"company answered null", [](FakeCloud& cloud) { cloud.setCompanyNull(true); },
         "[SyncV4] Server unreachable for company sync. Preserving local dirty state."},
        {"PATCH answer not JSON",
         [](FakeCloud& cloud) {
             cloud.route("PATCH", kCompanyPath, [](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
                 return ScriptedResponse::json(200, "<html>");
             });
         },
         "[SyncV4] Error pushing dirty company profile: invalid_json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCloud cloud;
        ASSERT_TRUE(cloud.listen());
        c.arrange(cloud);
        auto client = std::make_shared<ApiClient>(cloud.baseUrl());
        client->setJwtToken(cloud.issueToken());
        CompanyProfileSync sync(client, preferences_, [this]() -> DbExecutor& { return *executor_; }, clock_);
        setLocal({{"business_name", "Yerel Dükkan"}});
        // A known version of 1 makes it visible if a failed push stores another one.
        preferences_->setInt(CompanyProfileSync::kVersionKey, 1);
        markDirty();
        // Created before the sync runs so that it catches the lines logged meanwhile.
        DebugLines lines;
        EXPECT_FALSE(runTask(sync.syncCompanyProfile()));
        EXPECT_TRUE(isDirty());
        EXPECT_EQ(knownVersion(), 1);
        EXPECT_EQ(lines.matching(QString::fromUtf8(c.line)).size(), 1);
    }
}

TEST_F(CompanyProfileSyncTest, aLocalLogoIsUploadedFirstWithinTheLimits) {
    const QByteArray png = pngBytes();
    QByteArray atLimit = png;
    // Padding with zero bytes reaches the limit exactly while the picture still decodes, since a
    // PNG reader stops at the end marker. One more byte makes the over-limit file, so the pair
    // tests both sides of the boundary.
    atLimit.append(QByteArray(CompanyProfileSync::kMaxLogoBytes - png.size(), '\0'));
    ASSERT_FALSE(QImage::fromData(atLimit).isNull());
    ASSERT_TRUE(writeFile(file("logo.png"), png));
    ASSERT_TRUE(writeFile(file("at-limit.png"), atLimit));
    ASSERT_TRUE(writeFile(file("over-limit.png"), atLimit + QByteArray(1, '\0')));
    ASSERT_TRUE(writeFile(file("not-image.png"), "just text"));
    struct Case {
        const char* name;
        QString stored;
        // Without a value no upload may take place.
        std::optional<QByteArray> uploaded;
        std::optional<QString> sentLogo;  // none: no logo_url in the body
    };
    // A local file or a data address is uploaded and replaced by the address the cloud returns,
    // and a web address is sent on untouched. A logo that is too large, missing, malformed or not
    // an image is skipped.
    const Case cases[] = {
        {"local file", file("logo.png"), png, QStringLiteral("https://cdn.example.test/logos/%1.png")},
        {"data address", QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()), png,
         QStringLiteral("https://cdn.example.test/logos/%1.png")},
        {"file of exactly 3 MiB", file("at-limit.png"), atLimit, QStringLiteral("https://cdn.example.test/logos/%1.png")},
        {"file of 3 MiB and a byte", file("over-limit.png"), std::nullopt, std::nullopt},
        {"file that is no image", file("not-image.png"), std::nullopt, std::nullopt},
        {"missing file", file("gone.png"), std::nullopt, std::nullopt},
        {"data address without comma", QStringLiteral("data:image/png;base64"), std::nullopt, std::nullopt},
        {"web address", QStringLiteral("https://x.example.test/l.png"), std::nullopt,
         QStringLiteral("https://x.example.test/l.png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype uploadsBefore = cloud_.uploadedLogos().size();
        // True for the refused logos as well: they cost the profile its logo_url but do not stop
        // the push.
        EXPECT_TRUE(pushWithLogo(c.stored));
        EXPECT_EQ(cloud_.uploadedLogos().size() - uploadsBefore, c.uploaded ? 1 : 0);
        if (c.uploaded) {
            EXPECT_EQ(cloud_.uploadedLogos().last(), *c.uploaded);
        }
        const Json body = patches().last();
        ASSERT_EQ(body.contains("logo_url"), c.sentLogo.has_value());
        if (c.sentLogo) {
            // The fake cloud numbers logos by upload, so %1 becomes the count so far: the first
            // three cases expect 1.png, 2.png and 3.png.
            EXPECT_EQ(jsonString(body, "logo_url"), c.sentLogo->contains(QLatin1String("%1"))
                                                        ? c.sentLogo->arg(cloud_.uploadedLogos().size())
                                                        : *c.sentLogo);
        }
    }
    const HttpRequestRecord upload = cloud_.requestsTo("POST", kLogoPath).first();
    EXPECT_TRUE(upload.header("content-type").startsWith("multipart/form-data"));
    // The first upload came from logo.png, so this shows that the name sent is fixed and not taken
    // from the local file.
    EXPECT_TRUE(upload.body.contains(R"(name="logo"; filename="company-logo.png")"));
    EXPECT_TRUE(upload.body.contains("Content-Type: image/png"));
    EXPECT_EQ(upload.header("accept"), "application/json");
    EXPECT_EQ(upload.header("x-sync-protocol-version"), "6");
    EXPECT_EQ(upload.header("authorization"), "Bearer " + client_->jwtToken()->toUtf8());
    EXPECT_TRUE(upload.header("idempotency-key").isEmpty());
}

TEST_F(CompanyProfileSyncTest, aHungLogoUploadEndsWithinTheRequestLimit) {
    ASSERT_TRUE(writeFile(file("logo.png"), pngBytes()));
    cloud_.route("POST", kLogoPath, [](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
        ScriptedResponse hung = ScriptedResponse::json(200, R"({"display_url":"https://late"})");
        // Far longer than the 300 ms limit of the client below, so the time limit ends the request
        // and not the answer.
        hung.delay = std::chrono::seconds(20);
        return hung;
    });
    auto client = std::make_shared<ApiClient>(cloud_.baseUrl(), std::chrono::milliseconds(300));
    client->setJwtToken(cloud_.issueToken());
    // Replaces the fixture's sync, because pushWithLogo() goes through sync_ and the client from
    // SetUp waits up to 20 seconds.
    sync_ = std::make_unique<CompanyProfileSync>(client, preferences_, [this]() -> DbExecutor& { return *executor_; }, clock_);
    DebugLines lines;
    EXPECT_FALSE(pushWithLogo(file("logo.png")));
    EXPECT_TRUE(isDirty());
    // The upload comes before the PATCH, and a timeout there ends the whole push, unlike a refused
    // logo. The profile stays dirty and nothing was sent without its logo.
    EXPECT_TRUE(patches().isEmpty());
    EXPECT_EQ(lines.matching("[SyncV4] Error pushing dirty company profile: ApiException: Ağ bağlantısı zaman aşımına").size(),
              1);
}

}  // namespace
}  // namespace korvala::testing
