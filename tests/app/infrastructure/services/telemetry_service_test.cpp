/*
 * Tests a JSON-lines telemetry log by writing records through the service and reading the file
 * back, so the checks rest on what reached the disk and not on state held in memory. Services are
 * built on paths in a temporary folder with a hand-set clock, which makes timestamps exact. The
 * process-wide instance and the folder override are shared state, so the test that changes them
 * resets both at its end. Another group of checks covers short error codes derived from a text's
 * digest.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <stdexcept>
#include <sys/stat.h>

#include "infrastructure/services/error_reference.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/errors.h"
#include "platform/known_folders.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

// The log path lies one folder deep, so the service has to create that folder as well as the file.
class TelemetryServiceTest : public testing::TempDirTest {
protected:
    QString logPath() const { return file("telemetry/telemetry_logs.jsonl"); }
    QList<QByteArray> lines() const {
        QList<QByteArray> result = testing::readFile(logPath()).split('\n');
        // Records end in a newline, so splitting leaves an empty piece after the last one:
        // "a\nb\n" gives "a", "b" and "". Dropping it makes the size equal the number of records.
        if (!result.isEmpty() && result.back().isEmpty()) result.pop_back();
        return result;
    }
    // Needs at least one written line, since back() on an empty list is undefined.
    Json lastRecord() const { return parseJson(lines().back()); }

    ManualClock clock_{Timestamp::fromUtc(2025, 3, 1, 9, 30, 0)};
};

TEST_F(TelemetryServiceTest, WritesOneObjectPerLineWithRssFirst) {
    TelemetryService telemetry(logPath(), clock_);
    Json fields = {{"sale_id", "s-1"}, {"items_count", 3}};
    telemetry.logStructured("sale_checkout", TelemetryLevel::warning, fields, QString("corr-1"));
    telemetry.logEvent("catalog_search_slow", {{"time_ms", 12}});

    ASSERT_EQ(lines().size(), 2);
    const Json first = parseJson(lines().at(0));
    // Collected in iteration order, so the test fixes the order within the record and not just the
    // set of keys. A container that sorts its keys would put correlation_id first.
    std::vector<std::string> keys;
    for (auto it = first.begin(); it != first.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"event", "timestamp", "level", "correlation_id", "fields"}));
    EXPECT_EQ(first["event"], "sale_checkout");
    EXPECT_EQ(first["timestamp"], "2025-03-01T09:30:00.000Z");
    EXPECT_EQ(first["level"], "warning");
    EXPECT_EQ(first["correlation_id"], "corr-1");
    // The service adds rss_mb itself, ahead of the caller's fields, even though items_count would
    // sort before it.
    EXPECT_EQ(first["fields"].begin().key(), "rss_mb");
    EXPECT_TRUE(first["fields"]["rss_mb"].is_number());
    EXPECT_GT(first["fields"]["rss_mb"].get<double>(), 0.0);
    EXPECT_EQ(first["fields"]["sale_id"], "s-1");

    const Json second = lastRecord();
    EXPECT_EQ(second["level"], "info");
    EXPECT_TRUE(second["correlation_id"].is_null());
    EXPECT_EQ(second["fields"]["time_ms"], 12);
}

// Appending keeps a file's inode while putting a new file in its place changes it, so comparing
// two results tells them apart. A failed stat gives 0.
ino_t inodeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// The file is the contiguous tail of what was logged, ending with the newest record.
void expectTail(const QList<QByteArray>& written, int newest) {
    ASSERT_FALSE(written.isEmpty());
    const int first = newest - static_cast<int>(written.size()) + 1;
    for (int i = 0; i < written.size(); ++i) {
        ASSERT_EQ(parseJson(written.at(i))["fields"]["n"], first + i) << "line " << i;
    }
}

TEST_F(TelemetryServiceTest, AppendsAndCutsBackToTheLast1000LinesNowAndThen) {
    constexpr int limit = TelemetryService::maxLines;
    // The most lines by which the log may exceed the limit between two cuts.
    constexpr int slack = TelemetryService::trimInterval - 1;
    {
        TelemetryService telemetry(logPath(), clock_);
        for (int i = 0; i < 1250; ++i) {
            telemetry.logEvent("tick", {{"n", i}});
            // Samples the bound at records 0, 37, 74 and so on, since each check reads the whole
            // file.
            if (i % 37 == 0) {
                ASSERT_LE(lines().size(), limit + slack) << "after record " << i;
            }
        }
        const auto written = lines();
        EXPECT_GE(written.size(), limit);
        EXPECT_LE(written.size(), limit + slack);
        expectTail(written, 1249);
    }
    // Between cuts records are only appended to the same file; a cut replaces it.
    TelemetryService telemetry(logPath(), clock_);
    // The first service ended with the block above and left at least limit lines. This one cuts to
    // limit and then appends, which gives limit + 1.
    telemetry.logEvent("tick", {{"n", 1250}});
    ASSERT_EQ(lines().size(), limit + 1) << "a new process cuts before its first record";
    expectTail(lines(), 1250);
    const auto inode = inodeOf(logPath());
    // One record is already in, so these slack - 1 records bring the file to limit + slack with no
    // cut. The one after them is this instance's record number trimInterval: it triggers the cut
    // and is itself the last of the limit lines kept.
    for (int n = 1251; n < 1250 + slack; ++n) telemetry.logEvent("tick", {{"n", n}});
    ASSERT_EQ(lines().size(), limit + slack);
    EXPECT_EQ(inodeOf(logPath()), inode);
    telemetry.logEvent("tick", {{"n", 1250 + slack}});
    ASSERT_EQ(lines().size(), limit);
    expectTail(lines(), 1250 + slack);
}

TEST_F(TelemetryServiceTest, ALogRemovedWhileRunningStartsAfresh) {
    TelemetryService telemetry(logPath(), clock_);
    for (int i = 0; i < 1000; ++i) telemetry.logEvent("old");
    ASSERT_TRUE(QFile::remove(logPath()));
    // The service must cope with the file being gone: through a handle kept on the deleted file
    // this record would be lost, and lines written back from memory would bring "old" records
    // back.
    telemetry.logEvent("new");
    ASSERT_EQ(lines().size(), 1);
    EXPECT_EQ(lastRecord()["event"], "new");
}

TEST_F(TelemetryServiceTest, AnUnwritableLocationNeverReachesTheCaller) {
    // A plain file stands where a parent folder is needed, so neither the folder nor the log can
    // be created.
    ASSERT_TRUE(testing::writeFile(file("not_a_folder"), "x"));
    TelemetryService underAFile(file("not_a_folder/telemetry/telemetry_logs.jsonl"), clock_);
    EXPECT_NO_THROW(underAFile.logEvent("a"));
    EXPECT_NO_THROW(underAFile.logError(std::runtime_error("x"), "", "ctx"));

    // The log path itself is a folder.
    ASSERT_TRUE(QDir().mkpath(file("telemetry/telemetry_logs.jsonl")));
    TelemetryService onAFolder(logPath(), clock_);
    EXPECT_NO_THROW(onAFolder.logStructured("b", TelemetryLevel::critical));

    // A read-only folder (not enforced for root, but must not throw either way).
    const QString readOnly = file("readonly");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    TelemetryService inReadOnly(readOnly + "/telemetry/telemetry_logs.jsonl", clock_);
    EXPECT_NO_THROW(inReadOnly.logEvent("c"));
    // Puts the write bit back, since removing entries from a folder needs it.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(TelemetryServiceTest, SecretFieldsAreNeverWrittenInClear) {
    TelemetryService telemetry(logPath(), clock_);
    // Snake case, camel case and capitalised spellings, with the secret word at the start, middle
    // or end of the key, all have to be recognised.
    const std::vector<std::string> secretKeys = {"token", "access_token", "refreshToken", "password",
                                                 "old_password", "pin", "admin_pin_code", "pinCode",
                                                 "api_key", "sms_api_key", "apiKey", "client_secret",
                                                 "Authorization", "gib_portal_password"};
    Json fields = Json::object();
    // The shared marker lets one search of the raw file find a leak under whichever key. That
    // search is case-sensitive, so the key client_secret does not trip it.
    for (size_t i = 0; i < secretKeys.size(); ++i) fields[secretKeys[i]] = "SECRET-" + std::to_string(i);
    fields["user"] = {{"name", "Ayşe"}, {"password", "SECRET-nested"}};
    // Json::array makes this a list holding one object: masking has to go down through lists as
    // well as nested objects.
    fields["devices"] = Json::array({{{"token", "SECRET-in-array"}, {"id", "d1"}}});
    // "shipping" and "spinner" both contain the letters "pin", so a bare substring match would
    // mask them by mistake.
    fields["shipping"] = "kargo";
    fields["spinner"] = "on";
    telemetry.logStructured("auth_event", TelemetryLevel::error, fields);

    const QByteArray text = testing::readFile(logPath());
    EXPECT_FALSE(text.contains("SECRET")) << text.toStdString();
    const Json written = lastRecord()["fields"];
    for (const auto& key : secretKeys) {
        SCOPED_TRACE(key);
        EXPECT_EQ(written[key], "***");
    }
    EXPECT_EQ(written["user"]["name"], "Ayşe");
    EXPECT_EQ(written["devices"][0]["id"], "d1");
    EXPECT_EQ(written["shipping"], "kargo");
    EXPECT_EQ(written["spinner"], "on");
}

TEST_F(TelemetryServiceTest, LogErrorNamesTheContextTypeAndFirstStackLines) {
    TelemetryService telemetry(logPath(), clock_);
    QStringList stack;
    // The test fixes that the kept part starts at frame 0 and is shorter than these forty lines,
    // not how many are kept.
    for (int i = 0; i < 40; ++i) stack << QString("#%1 frame").arg(i);
    telemetry.logError(ArgumentError("invalid_json"), stack.join('\n'), "sqlite_gateway:query:sales",
                       TelemetryLevel::warning, QString("c-9"));

    const Json record = lastRecord();
    EXPECT_EQ(record["event"], "error:sqlite_gateway:query:sales");
    EXPECT_EQ(record["level"], "warning");
    EXPECT_EQ(record["correlation_id"], "c-9");
    EXPECT_EQ(record["fields"].begin().key(), "rss_mb");
    EXPECT_EQ(record["fields"]["error_type"], "korvala::ArgumentError");
    EXPECT_EQ(record["fields"]["error"], "invalid_json");
    const QString written = fromStd(record["fields"]["stack"].get<std::string>());
    EXPECT_TRUE(written.startsWith("#0 frame"));
    EXPECT_LT(written.split('\n').size(), 40);
}

TEST_F(TelemetryServiceTest, OnlyWarningsAndAboveAreForwarded) {
    TelemetryService telemetry(logPath(), clock_);
    std::vector<std::string> forwarded;
    // Runs inside the logging call, as the list is compared right after the loop without waiting.
    // The record arrives already masked, so "t" is seen as "***".
    telemetry.setForwarder([&](const Json& record) {
        forwarded.push_back(record["event"].get<std::string>());
        EXPECT_EQ(record["fields"]["token"], "***");
    });
    EXPECT_TRUE(telemetry.hasForwarder());
    const std::vector<std::pair<TelemetryLevel, std::string>> cases = {
        {TelemetryLevel::debug, "d"}, {TelemetryLevel::info, "i"}, {TelemetryLevel::warning, "w"},
        {TelemetryLevel::error, "e"}, {TelemetryLevel::critical, "c"}};
    for (const auto& [level, name] : cases) telemetry.logStructured(fromStd(name), level, {{"token", "t"}});
    EXPECT_EQ(forwarded, (std::vector<std::string>{"w", "e", "c"}));

    // A forwarder that throws does not reach the caller.
    telemetry.setForwarder([](const Json&) { throw std::runtime_error("upload queue closed"); });
    EXPECT_NO_THROW(telemetry.logStructured("x", TelemetryLevel::error));
}

TEST_F(TelemetryServiceTest, TheProcessWideServiceWritesUnderDocumentsUntilReplaced) {
    // Redirected before the old instance is dropped, so that the one built by the next instance()
    // call writes inside the temporary folder.
    KnownFolders::overrideRootForTesting(path());
    TelemetryService::setInstance(nullptr);
    const QString expected = QDir(KnownFolders::documents()).filePath("telemetry/telemetry_logs.jsonl");
    EXPECT_EQ(TelemetryService::defaultLogFilePath(), expected);
    TelemetryService::instance().logEvent("started");
    EXPECT_TRUE(QFile::exists(expected));

    TelemetryService::setInstance(std::make_unique<TelemetryService>(logPath(), clock_));
    TelemetryService::instance().logEvent("moved");
    // "started" went to the other file, so a single line here shows that the replacement uses its
    // own path.
    EXPECT_EQ(lines().size(), 1);
    // The replacement was built with the fixture's clock_, so it must not stay installed once this
    // test ends.
    TelemetryService::setInstance(nullptr);
    KnownFolders::overrideRootForTesting({});
}

// Field values may name customers and sales: the log and its folder are the user's alone,
// when first made and after the log is cut back and replaced.
TEST_F(TelemetryServiceTest, LogAndFolderAreTheUsersOnly) {
    const auto inodeOf = [](const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t{0};
    };
    TelemetryService telemetry(logPath(), clock_);
    telemetry.logEvent("tick", {{"n", 0}});
    EXPECT_EQ(testing::fileMode(logPath()), 0600);
    EXPECT_EQ(testing::fileMode(file("telemetry")), 0700);
    const auto first = inodeOf(logPath());
    // Logs until the inode changes. The bound of 5000 makes a log that is never replaced fail the
    // next check instead of looping for ever.
    for (int n = 1; n < 5000 && inodeOf(logPath()) == first; ++n) telemetry.logEvent("tick", {{"n", n}});
    ASSERT_NE(inodeOf(logPath()), first) << "never cut back";
    // A new file does not inherit the mode of the one it replaces, so the mode is checked again
    // after the cut.
    EXPECT_EQ(testing::fileMode(logPath()), 0600);
}

TEST(ErrorReferenceTest, IsStableUpperHexOfTheTextsDigest) {
    // SHA-256("abc") begins ba7816bf.
    EXPECT_EQ(generateErrorReference("abc"), "ERR-BA7816");
    EXPECT_EQ(generateErrorReference("Veritabanı açılamadı"), generateErrorReference("Veritabanı açılamadı"));
    // Six hex digits allow 16,777,216 codes, so distinct texts usually differ but are not bound
    // to.
    EXPECT_NE(generateErrorReference("a"), generateErrorReference("b"));
    EXPECT_TRUE(QRegularExpression("^ERR-[0-9A-F]{6}$").match(generateErrorReference("")).hasMatch());
}

}  // namespace
}  // namespace korvala
