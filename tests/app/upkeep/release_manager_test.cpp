/*
 * Follows an application update from the version check through download and verification to the
 * launch of the installer and the dialog that offers it. A fake service supplies the release data,
 * a local HTTPS server the installer, and an in-process channel plays the native side that starts
 * it. Quitting and opening files are replaced by callbacks that record their arguments, so the
 * tests can assert what would have happened. The fixtures build on one another: release manager,
 * then downloads over TLS, then the dialog. The last test checks the file permissions of
 * everything written along the way.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSslConfiguration>
#include <sys/stat.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "infrastructure/printing/print_asset_encoder.h"
#include "infrastructure/security/secret_key_source.h"
#include "infrastructure/services/file_saver_helper.h"
#include "platform/documents/export_folder.h"
#include "infrastructure/services/release_manager_service.h"
#include "presentation/controllers/update_offer_notifier.h"
#include "presentation/widgets/update_dialog.h"
#include "infrastructure/services/release_version.h"
#include "platform/channel/binary_messenger.h"
#include "platform/channel/method_channel.h"
#include "platform/crypto.h"
#include "release_signing.h"
#include "upkeep_fixture.h"
#include "support/fake_http_server.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

using std::chrono::milliseconds;

const QString kConnection = QStringLiteral("Bağlantı kurulamadı. İnternet bağlantınızı kontrol edin.");

// Parts are compared as numbers, so 1.10.0 is above 1.9.9 although text order would say otherwise.
// A leading v or V and the build after "+" do not count: v1.5.3 equals 1.5.3+411. Missing parts
// are zero, which makes 1.2 equal to 1.2.0 but lower than 1.2.0.1.
TEST(ReleaseVersionTest, comparesPartByPartAsNumbers) {
    struct Case {
        const char* offered;
        const char* current;
        int expected;
    };
    const std::vector<Case> cases = {
        {"1.10.0", "1.9.9", 1},  {"1.9.9", "1.10.0", -1}, {"v1.5.3", "1.5.3+411", 0}, {"V2.0", "1.99.99", 1},
        {"1.5.3+500", "1.5.3+411", 0}, {"1.2", "1.2.0", 0}, {"1.2.0.1", "1.2", 1}, {"10.0.0", "9.0.0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.offered) + " vs " + c.current);
        const auto offered = ReleaseVersion::parse(QString::fromLatin1(c.offered));
        const auto current = ReleaseVersion::parse(QString::fromLatin1(c.current));
        // Both must have parsed before the comparison dereferences them; ASSERT stops the test
        // here if one did not.
        ASSERT_TRUE(offered && current);
        EXPECT_EQ(offered->compare(*current), c.expected);
    }
    // Refused as a whole, not read up to the first bad character. The list includes digits outside
    // ASCII, hence fromUtf8 below, and a part of ten digits.
    for (const char* bad : {"", "v", "+411", "1..2", "1.x", "1.0-beta", "1 .2", "1.2.", "١.٢", "1234567890.1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ReleaseVersion::parse(QString::fromUtf8(bad)).has_value());
    }
}

class ReleaseManagerTest : public UpkeepTest {
protected:
    void SetUp() override {
        UpkeepTest::SetUp();
        installer_ = file(QStringLiteral("KorvalaSetup.exe"));
        installerBytes_ = QByteArray("MZ korvala installer ") + QByteArray(5000, 'x');
        ASSERT_TRUE(writeFile(installer_, installerBytes_));
        // Signs the raw bytes of the file. The digest below is their hex text, so any change to
        // installerBytes_ has to happen before these two lines.
        signature_ = key_.sign(installerBytes_);
        sha_ = crypto::sha256Hex(installerBytes_);
    }

    // Returns a new set of options per call, so a test can change one field without affecting
    // others. The callbacks capture the fixture and write into quits_ and opened_.
    ReleaseManagerOptions options() {
        ReleaseManagerOptions options;
        options.publicKeyPem = key_.publicKeyPem();
        options.releaseChannel = QStringLiteral("beta");
        options.updatesFolder = file(QStringLiteral("KorvalaUpdates"));
        options.messenger = &messenger_;
        options.quit = [this](milliseconds delay) { quits_.push_back(delay); };
        // The path is recorded before the answer is given, so an attempt that fails still appears
        // in opened_.
        options.openWithDefaultProgram = [this](const QString& path) {
            opened_.append(path);
            return isOpenable_;
        };
        options.runningProgramPath = QStringLiteral("/opt/korvala/korvalaos");
        // Short enough that the 1500 ms delay of the "silence" case runs into it, without slowing
        // the whole suite.
        options.checkTimeLimit = milliseconds(500);
        return options;
    }
    std::unique_ptr<ReleaseManagerService> service(ReleaseManagerOptions chosen) {
        return std::make_unique<ReleaseManagerService>(client_, std::move(chosen));
    }
    // The runner's side of the channel, answering every call with `answer`.
    void answerChannelWith(std::optional<MethodResponse> answer) {
        // No answer means no handler on the channel at all, which differs from a handler that
        // replies "not implemented".
        if (!answer) {
            runner_.setMethodCallHandler({});
            return;
        }
        // The answer is captured by value because the handler is called long after this function
        // has returned. The three kinds exclude one another, so a call gets exactly one reply.
        runner_.setMethodCallHandler([this, answer](const MethodCall& call, std::unique_ptr<MethodResult> result) {
            calls_.push_back(call);
            if (answer->kind == MethodResponse::Kind::success) result->success(answer->value);
            if (answer->kind == MethodResponse::Kind::error) result->error(answer->errorCode, answer->errorMessage);
            if (answer->kind == MethodResponse::Kind::notImplemented) result->notImplemented();
        });
    }

    ReleaseSigningKey key_;
    QString installer_;
    QByteArray installerBytes_;
    QString signature_;
    QString sha_;
    // Declared before runner_, whose initialiser takes its address.
    InProcessBinaryMessenger messenger_;
    MethodChannel runner_{QStringLiteral("korvala/windows_updater"), &messenger_};
    std::vector<MethodCall> calls_;
    std::vector<milliseconds> quits_;
    QStringList opened_;
    bool isOpenable_ = true;
};

TEST_F(ReleaseManagerTest, checkForUpdatesReadsTheOfferOrSaysWhyNot) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool isUpdateAvailable;
        // Empty means that the check did not fail; the expected isCheckFailed is derived from it.
        QString failure;
    };
    const Json offer{{"version", "1.10.0"}, {"notes", "Hızlı satış düzeltmeleri"},
                     {"download_url", "https://cdn.example/KorvalaSetup.exe"}, {"sha256", toStd(QString(64, u'a'))},
                     {"signature", "c2ln"}, {"forced", true}};
    // Returns a function instead of setting the release directly, so the change happens when its
    // case runs and not while the table is built.
    auto release = [this](Json body) { return [this, body] { upkeep_.latestRelease() = body; }; };
    // Two kinds of "no update" are kept apart. An answer that arrives but offers nothing usable,
    // such as an older version, a number or "yeni", gives no offer and no failure. An error
    // status, silence or an oversized answer is a failed check with a message. The oversized
    // answer is valid JSON with a newer version, so its size alone is the reason for the refusal.
    const std::vector<Case> cases = {
        {"newer", release(offer), true, {}},
        {"equal", release(Json{{"version", "1.9.9"}}), false, {}},
        {"older", release(Json{{"version", "v1.9.8+77"}}), false, {}},
        {"server error", [this] { upkeep_.failWith(FakeUpkeepService::Endpoint::release, 503); }, false,
         QStringLiteral("Sunucu yanıt vermedi (503).")},
        {"not found", [this] { upkeep_.failWith(FakeUpkeepService::Endpoint::release, 404); }, false,
         QStringLiteral("Sunucu yanıt vermedi (404).")},
        {"silence", [this] { upkeep_.delay(FakeUpkeepService::Endpoint::release, milliseconds(1500)); }, false,
         kConnection},
        {"version missing", release(Json{{"notes", "x"}}), false, {}},
        {"version not a text", release(Json{{"version", 2}}), false, {}},
        {"version no version", release(Json{{"version", "yeni"}}), false, {}},
        {"not an object", [this] { upkeep_.answerRaw(FakeUpkeepService::Endpoint::release, "[\"1.10.0\"]"); }, false, {}},
        {"an answer over 1 MB",
         [this] { upkeep_.answerRaw(FakeUpkeepService::Endpoint::release, "{\"version\":\"1.10.0\",\"pad\":\"" + QByteArray(1024 * 1024, ' ') + "\"}"); },
         false, QStringLiteral("Sunucu yanıtı çok büyük (en çok 1 MB); yanıt alınmadı.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The service is shared by the cases, so its status, raw answer and delay are reset before
        // the case arranges its own. Without this, a 503 from one row would decide the next.
        upkeep_.failWith(FakeUpkeepService::Endpoint::release, std::nullopt);
        upkeep_.answerRaw(FakeUpkeepService::Endpoint::release, std::nullopt);
        upkeep_.delay(FakeUpkeepService::Endpoint::release, milliseconds(0));
        c.arrange();
        // The current version is 1.9.9+12, which makes "1.9.9" equal and "v1.9.8+77" older.
        const UpdateInfo info = runTask(service(options())->checkForUpdates(
            QStringLiteral("company-1"), QStringLiteral("1.9.9+12"), QStringLiteral("device-7"), QStringLiteral("tok")));
        EXPECT_EQ(info.isUpdateAvailable, c.isUpdateAvailable);
        EXPECT_EQ(info.isCheckFailed, !c.failure.isEmpty());
        EXPECT_EQ(info.failureMessage, c.failure);
        if (c.isUpdateAvailable) {
            EXPECT_EQ(info.version, QStringLiteral("1.10.0"));
            EXPECT_EQ(info.notes, QStringLiteral("Hızlı satış düzeltmeleri"));
            EXPECT_EQ(info.downloadUrl, QStringLiteral("https://cdn.example/KorvalaSetup.exe"));
            EXPECT_EQ(info.signature, QStringLiteral("c2ln"));
            EXPECT_TRUE(info.isForced);
        }
    }
    // Looks at the first request of the loop; the cases pass the same arguments. The token belongs
    // in the authorization header, the other values in the query.
    const HttpRequestRecord request =
        cloud_.requestsTo("GET", ReleaseManagerService::kLatestMetadataPath).front();
    EXPECT_EQ(request.query.queryItemValue(QStringLiteral("channel")), QStringLiteral("beta"));
    EXPECT_EQ(request.query.queryItemValue(QStringLiteral("current_version")), QStringLiteral("1.9.9+12"));
    EXPECT_EQ(request.query.queryItemValue(QStringLiteral("device_id")), QStringLiteral("device-7"));
    EXPECT_EQ(request.query.queryItemValue(QStringLiteral("company_id")), QStringLiteral("company-1"));
    EXPECT_EQ(request.header("authorization"), "Bearer tok");
}

QStringList releaseLines;
void captureReleaseLine(QtMsgType, const QMessageLogContext&, const QString& line) { releaseLines << line; }

// Runs two paths that write to the log, an unreadable version and an error status, with a token
// that is easy to search for.
TEST_F(ReleaseManagerTest, theAccessTokenStaysOutOfTheLog) {
    releaseLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureReleaseLine);
    upkeep_.answerRaw(FakeUpkeepService::Endpoint::release, "{\"version\": 7}");
    runTask(service(options())->checkForUpdates(std::nullopt, QStringLiteral("1.0.0"), QStringLiteral("d"),
                                                QStringLiteral("tok-secret-77")));
    upkeep_.failWith(FakeUpkeepService::Endpoint::release, 500);
    runTask(service(options())->checkForUpdates(std::nullopt, QStringLiteral("1.0.0"), QStringLiteral("d"),
                                                QStringLiteral("tok-secret-77")));
    // Put back before the checks, so that their outcome cannot leave the capturing handler
    // installed.
    qInstallMessageHandler(previous);
    // An empty log would make the next check pass without proving anything.
    EXPECT_FALSE(releaseLines.isEmpty());
    EXPECT_TRUE(releaseLines.filter(QStringLiteral("tok-secret-77")).isEmpty());
}

TEST_F(ReleaseManagerTest, aRefusedConnectionIsAConnectionFailure) {
    // The test relies on nothing listening on port 1 of the local machine, so the connection is
    // refused immediately instead of timing out.
    auto closed = std::make_shared<ApiClient>(QStringLiteral("http://127.0.0.1:1/api/v1"));
    ReleaseManagerService unreachable(closed, options());
    const UpdateInfo info =
        runTask(unreachable.checkForUpdates(std::nullopt, QStringLiteral("1.0.0"), QStringLiteral("d"), std::nullopt));
    // Compares the complete result, so a refused connection must not carry leftovers of an offer
    // either.
    EXPECT_EQ(info, UpdateInfo::failed(kConnection));
}

TEST_F(ReleaseManagerTest, installUpdateRunsOnlyAVerifiedInstaller) {
    const MethodResponse launched = MethodResponse::success(EncodableValue("launched"));
    struct Case {
        const char* name;
        std::optional<MethodResponse> channel;  // none: no handler
        // What the default program callback answers, for the rows that fall back to it.
        bool isOpenable;
        std::function<std::optional<QString>()> sha;
        std::function<std::optional<QString>()> signature;
        InstallResult expected;
        // False for the rows that must be stopped by verification before the channel is used, and
        // for the row without a handler, where nobody records the call.
        bool isChannelCalled;
        // The delays passed to quit: 100 ms after a launch through the channel, 600 ms after the
        // default program opened the file, and none when the installation did not start.
        std::vector<milliseconds> quits;
    };
    auto none = [] { return std::optional<QString>(); };
    auto goodSignature = [this] { return std::optional<QString>(signature_); };
    // Upper case on purpose: the digest has to match regardless of letter case, while sha_ itself
    // is what the crypto helper returns.
    auto goodSha = [this] { return std::optional<QString>(sha_.toUpper()); };
    // The signature is required and the digest optional: "launched" passes without a digest, "hash
    // only" is refused. A digest that is given must still be right, even beside a good signature.
    // The reply matters as well: "cancelled" or an unknown text ends the attempt, whereas an error
    // reply or a missing handler leads to the default program.
    const std::vector<Case> cases = {
        {"launched", launched, true, none, goodSignature, InstallResult::success, true, {milliseconds(100)}},
        {"launched, hash too", launched, true, goodSha, goodSignature, InstallResult::success, true, {milliseconds(100)}},
        {"cancelled", MethodResponse::success(EncodableValue("cancelled")), true, none, goodSignature,
         InstallResult::openFileFailed, true, {}},
        {"other text", MethodResponse::success(EncodableValue("started?")), true, none, goodSignature,
         InstallResult::openFileFailed, true, {}},
        {"error answer, default program opens", MethodResponse::error("SHELL_EXECUTE_FAILED", "ShellExecuteExW failed: 2"),
         true, none, goodSignature, InstallResult::success, true, {milliseconds(600)}},
        {"error answer, default program fails", MethodResponse::error("SHELL_EXECUTE_FAILED", "x"), false, none,
         goodSignature, InstallResult::openFileFailed, true, {}},
        {"no handler, default program opens", std::nullopt, true, none, goodSignature, InstallResult::success, false,
         {milliseconds(600)}},
        {"bad signature", launched, true, none, [this] { return std::optional<QString>(key_.sign("other bytes")); },
         InstallResult::openFileFailed, false, {}},
        {"hash only", launched, true, goodSha, none, InstallResult::openFileFailed, false, {}},
        {"nothing", launched, true, none, none, InstallResult::openFileFailed, false, {}},
        {"signature not Base64", launched, true, none, [] { return std::optional<QString>(QStringLiteral("@@@!")); },
         InstallResult::openFileFailed, false, {}},
        {"digest of the wrong length", launched, true, [] { return std::optional<QString>(QStringLiteral("abc123")); },
         goodSignature, InstallResult::openFileFailed, false, {}},
        {"digest differs", launched, true, [] { return std::optional<QString>(QString(64, u'0')); }, goodSignature,
         InstallResult::openFileFailed, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorders belong to the fixture, so they are emptied per case; the counts below
        // would otherwise add up.
        calls_.clear();
        quits_.clear();
        opened_.clear();
        answerChannelWith(c.channel);
        isOpenable_ = c.isOpenable;
        const InstallResult result = runTask(service(options())->installUpdate(installer_, c.sha(), c.signature()));
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(quits_, c.quits);
        if (!c.isChannelCalled) {
            EXPECT_TRUE(calls_.empty());
        } else {
            ASSERT_EQ(calls_.size(), 1u);
            EXPECT_EQ(calls_.front().method, "launchInstaller");
            // The arguments are compared exactly, including the order of the switches and the
            // quotes around the log path. Changing a switch in the service means changing it here.
            const EncodableValue expected(EncodableMap{
                {EncodableValue("installerPath"), EncodableValue(installer_)},
                {EncodableValue("parameters"),
                 EncodableValue(QStringLiteral("/SILENT /SP- /NOCANCEL /CLOSEAPPLICATIONS /FORCECLOSEAPPLICATIONS "
                                               "/NORESTART /LOG=\"%1\"")
                                    .arg(file(QStringLiteral("korvala_inno_install.log"))))}});
            EXPECT_EQ(calls_.front().arguments, expected);
        }
        const bool isFallback = c.channel && c.channel->kind == MethodResponse::Kind::error;
        // One attempt with the default program is expected after an error reply, even when opening
        // fails, and when there is no handler but the signature is good. In the other rows the
        // file must not be opened at all.
        EXPECT_EQ(opened_.size(), (isFallback || (!c.channel && c.signature() == signature_)) ? 1 : 0);
    }
}

TEST_F(ReleaseManagerTest, installUpdateRefusesEmptyFilesMissingKeysAndCommandLineCharacters) {
    // The channel would accept every launch, so a refusal below can only come from the service's
    // own checks.
    answerChannelWith(MethodResponse::success(EncodableValue("launched")));
    const QString empty = file(QStringLiteral("empty.exe"));
    ASSERT_TRUE(writeFile(empty, {}));
    // The signature is valid for zero bytes, so the file is refused for being empty and not for a
    // mismatch.
    EXPECT_EQ(runTask(service(options())->installUpdate(empty, std::nullopt, key_.sign({}))),
              InstallResult::openFileFailed);
    // Digest and signature are both correct here; without a public key the signature cannot be
    // checked, and a matching digest does not replace it.
    ReleaseManagerOptions keyless = options();
    keyless.publicKeyPem.clear();
    EXPECT_EQ(runTask(service(keyless)->installUpdate(installer_, sha_, signature_)), InstallResult::openFileFailed);

    const QString forbidden = QStringLiteral("\r\n\"&|<>^%!") + QChar(u'\0');
    for (const QChar c : forbidden) {
        // Traces the character code, because several of these characters would not be readable in
        // the output.
        SCOPED_TRACE(QString::number(c.unicode()).toStdString());
        const QString named = file(QStringLiteral("Korvala") + c + QStringLiteral("Setup.exe"));
        // A file name cannot contain a null character, so for that one no file is created and just
        // the path is passed.
        if (!c.isNull()) {
            ASSERT_TRUE(writeFile(named, installerBytes_));
        }
        EXPECT_EQ(runTask(service(options())->installUpdate(named, std::nullopt, signature_)),
                  InstallResult::openFileFailed);
        // The path of the running program is held to the same rule. The installer is the good one
        // here, so the odd program path is the sole difference from a launch that succeeds.
        ReleaseManagerOptions oddProgram = options();
        oddProgram.runningProgramPath = QStringLiteral("/opt/kor") + c + QStringLiteral("vala/korvalaos");
        EXPECT_EQ(runTask(service(oddProgram)->installUpdate(installer_, std::nullopt, signature_)),
                  InstallResult::openFileFailed);
    }
    // Checked once after the loop: none of the attempts may have reached the channel, the default
    // program or the quit callback.
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_TRUE(quits_.empty());
}

class ReleaseDownloadTest : public ReleaseManagerTest {
protected:
    void SetUp() override {
        ReleaseManagerTest::SetUp();
        // Without TLS support in Qt the HTTPS server cannot be used, so the tests are skipped
        // instead of failing.
        if (!QSslSocket::supportsSsl()) {
            GTEST_SKIP() << "no TLS backend";
        }
        ASSERT_TRUE(downloads_.listen());
        saved_ = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = saved_;
        // Adds the test server's root certificate to a copy of the default configuration, so its
        // HTTPS connections pass normal certificate verification.
        trusting.addCaCertificate(QSslCertificate(downloads_.certificates().rootCertificate, QSsl::Pem));
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    void TearDown() override {
        // The default configuration is global to the process; leaving the extra certificate in it
        // would affect later tests.
        QSslConfiguration::setDefaultConfiguration(saved_);
        ReleaseManagerTest::TearDown();
    }
    // The signature covers installerBytes_ whatever the URL serves. Tests that download other
    // bytes still succeed, because downloadUpdate goes by the digest and the signature is checked
    // in installUpdate.
    UpdateInfo offerFor(const QString& url, const QString& sha) {
        UpdateInfo offer;
        offer.isUpdateAvailable = true;
        offer.version = QStringLiteral("2.0.0");
        offer.downloadUrl = url;
        offer.sha256 = sha;
        offer.signature = signature_;
        return offer;
    }
    // Hidden files are included, so a partial download kept under a dotted name would be seen. A
    // folder that does not exist gives an empty list.
    QStringList updatesFolderEntries() const {
        return QDir(file(QStringLiteral("KorvalaUpdates"))).entryList(QDir::Files | QDir::Hidden);
    }

    FakeReleaseDownloads downloads_;
    QSslConfiguration saved_;
};

TEST_F(ReleaseDownloadTest, theInstallerArrivesInTheUpdatesFolderUnderASafeName) {
    // Three mebibytes plus 17 bytes, 3145745 in all, so the file does not end on a round block
    // boundary.
    const QByteArray big(3 * 1024 * 1024 + 17, 'k');
    downloads_.serve(QStringLiteral("/r/Korvala Setup(2).exe"), big);
    qint64 lastReceived = 0;
    const QString path = runTask(service(options())->downloadUpdate(
        offerFor(downloads_.url(QStringLiteral("/r/Korvala%20Setup(2).exe")), crypto::sha256Hex(big).toUpper()),
        [&](qint64 received, qint64) { lastReceived = received; }));
    // The name comes from the decoded last part of the URL, without the space and the parentheses:
    // "Setup(2).exe" ends up as "Setup2.exe".
    EXPECT_EQ(path, QDir(file(QStringLiteral("KorvalaUpdates"))).filePath(QStringLiteral("KorvalaSetup2.exe")));
    EXPECT_EQ(readFile(path), big);
    // The last progress report has to equal the full size, so a progress bar reaches its end.
    EXPECT_EQ(lastReceived, big.size());
    // Exactly one entry: no temporary file stays beside the finished installer.
    EXPECT_EQ(updatesFolderEntries(), QStringList{"KorvalaSetup2.exe"});
}

TEST_F(ReleaseDownloadTest, aRefusedOrFailedDownloadLeavesNoFile) {
    downloads_.serve(QStringLiteral("/r/setup.exe"), installerBytes_);
    downloads_.serve(QStringLiteral("/r/..."), installerBytes_);
    struct Case {
        const char* name;
        QString url;
        QString sha;
        // Tells whether the server must have been contacted. What can be judged from the offer,
        // such as a missing address or a digest of the wrong length, is refused before a request
        // is made; a differing digest or a missing file shows up after one.
        bool isRequested;
    };
    const std::vector<Case> cases = {
        {"plain http", QStringLiteral("http://127.0.0.1:%1/r/setup.exe").arg(cloud_.server().port()), sha_, false},
        {"no address", QString(), sha_, false},
        {"name of dots only", downloads_.url(QStringLiteral("/r/...")), sha_, false},
        {"digest differs", downloads_.url(QStringLiteral("/r/setup.exe")), QString(64, u'0'), true},
        {"digest of the wrong length", downloads_.url(QStringLiteral("/r/setup.exe")), QStringLiteral("abc"), false},
        {"missing file", downloads_.url(QStringLiteral("/r/gone.exe")), sha_, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = downloads_.requestCount();
        EXPECT_THROW(runTask(service(options())->downloadUpdate(offerFor(c.url, c.sha))), AppError);
        EXPECT_EQ(downloads_.requestCount() > before, c.isRequested);
        // Holds after a completed transfer with the wrong digest too, so the received bytes must
        // have been removed or never given a place in the folder.
        EXPECT_TRUE(updatesFolderEntries().isEmpty());
    }
}

TEST_F(ReleaseDownloadTest, aDownloadedInstallerThenRunsThroughTheChannel) {
    downloads_.serve(QStringLiteral("/r/setup.exe"), installerBytes_);
    answerChannelWith(MethodResponse::success(EncodableValue("launched")));
    // One service instance does both steps, as the path returned by the download is handed
    // straight to the installation.
    auto manager = service(options());
    const UpdateInfo offer = offerFor(downloads_.url(QStringLiteral("/r/setup.exe")), sha_);
    const QString path = runTask(manager->downloadUpdate(offer));
    EXPECT_EQ(runTask(manager->installUpdate(path, offer.sha256, offer.signature)), InstallResult::success);
    ASSERT_EQ(calls_.size(), 1u);
}

TEST_F(ReleaseManagerTest, theOfferKeepsTheLastAnswerThroughAFailedCheck) {
    upkeep_.latestRelease() = Json{{"version", "2.0.0"}, {"download_url", "https://cdn.example/a.exe"}};
    // Counts how often the notifier asks for its inputs, to show that it reads them anew per check
    // and does not keep the first set.
    int inputsRead = 0;
    UpdateOfferNotifier offers(std::shared_ptr<ReleaseManagerService>(service(options())), [&] {
        ++inputsRead;
        return UpdateCheckInputs{QStringLiteral("company-1"), QStringLiteral("1.5.3+411"), QStringLiteral("d-1"),
                                 std::nullopt};
    });
    runTask(offers.checkNow());
    EXPECT_TRUE(offers.state().isUpdateAvailable);
    EXPECT_EQ(offers.state().version, QStringLiteral("2.0.0"));

    upkeep_.failWith(FakeUpkeepService::Endpoint::release, 502);
    // onResume returns no task to wait for, so the test waits for the second request and then for
    // the recorded result.
    offers.onResume();
    ASSERT_TRUE(cloud_.server().waitForRequests(2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return offers.lastCheck().isCheckFailed; }, 60'000));
    EXPECT_EQ(offers.lastCheck(), UpdateInfo::failed(QStringLiteral("Sunucu yanıt vermedi (502).")));
    // The notifier keeps two things: lastCheck holds the failure, while state still holds the
    // offer from the last answer that arrived.
    EXPECT_EQ(offers.state().version, QStringLiteral("2.0.0"));

    upkeep_.failWith(FakeUpkeepService::Endpoint::release, std::nullopt);
    // 1.5.3 equals the current 1.5.3+411, so this successful answer withdraws the offer that the
    // failed check had left standing.
    upkeep_.latestRelease() = Json{{"version", "1.5.3"}};
    runTask(offers.checkNow());
    EXPECT_FALSE(offers.state().isUpdateAvailable);
    // One read for each of the two checkNow calls and one for onResume.
    EXPECT_EQ(inputsRead, 3);
    offers.dispose();
}

class UpdateDialogTest : public ReleaseDownloadTest {
protected:
    // Saves a picture of the widget in the build folder for viewing; nothing compares it. A
    // failing ASSERT in here leaves this helper, not the calling test.
    void grabTo(QWidget& widget, const QString& name) {
        const QString folder = korvala::testing::buildPath(QStringLiteral("upkeep_screens"));
        QDir().mkpath(folder);
        ASSERT_TRUE(widget.grab().save(QDir(folder).filePath(name)));
    }
    // The served bytes always match the digest, so the download succeeds and the signature passed
    // in decides whether the installation does.
    UpdateInfo servedOffer(const QString& signature, bool isForced = false) {
        downloads_.serve(QStringLiteral("/r/KorvalaSetup-2.0.0.exe"), installerBytes_);
        UpdateInfo offer = offerFor(downloads_.url(QStringLiteral("/r/KorvalaSetup-2.0.0.exe")), sha_);
        offer.signature = signature;
        offer.isForced = isForced;
        offer.notes = QStringLiteral(
            "• Terazi bağlantısı koptuğunda satış ekranı donmuyor.\n• Ürün arama Türkçe harflerle (İ, ı, Ş, ğ) "
            "doğru sıralanıyor.\n• Gün sonu raporunda kuruş yuvarlaması düzeltildi.");
        return offer;
    }
    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 60'000); }
};

TEST_F(UpdateDialogTest, installingDownloadsVerifiesAndAcceptsOnceStarted) {
    answerChannelWith(MethodResponse::success(EncodableValue("launched")));
    UpdateDialog dialog(service(options()), servedOffer(signature_));
    dialog.resize(560, 420);
    dialog.show();
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("updateTitle"))->text(), QStringLiteral("Yeni sürüm hazır: 2.0.0"));
    grabTo(dialog, QStringLiteral("update_dialog_offered.png"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("updateInstall")), Qt::LeftButton);
    // The click starts an asynchronous chain of download, verification and launch. A dialog's
    // result starts out as Rejected, so Accepted can only come from the finished chain.
    ASSERT_TRUE(waitFor([&] { return dialog.result() == QDialog::Accepted; }));
    EXPECT_EQ(dialog.notifier().state().phase, UpdateDialogState::Phase::started);
    ASSERT_EQ(calls_.size(), 1u);
    // A delay of 100 ms is the one used after a launch through the channel, so the default program
    // was not involved.
    EXPECT_EQ(quits_, std::vector<milliseconds>{milliseconds(100)});
}

TEST_F(UpdateDialogTest, aRefusedInstallerSaysSoAndAForcedOfferCannotBeDismissed) {
    answerChannelWith(MethodResponse::success(EncodableValue("launched")));
    // Signed over different bytes: the download goes through and the refusal comes at the
    // installation step.
    UpdateDialog dialog(service(options()), servedOffer(key_.sign("something else"), true));
    dialog.resize(560, 420);
    dialog.show();
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("updateLater"))->isVisible());
    // Escape rejects a QDialog by default, so a forced offer has to block that key in addition to
    // hiding the button.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("updateInstall")), Qt::LeftButton);
    // Waits for the phase and not for the result, because the dialog stays open after a failure
    // and offers another try.
    ASSERT_TRUE(waitFor([&] { return dialog.notifier().state().phase == UpdateDialogState::Phase::failed; }));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("updateStatus"))->text(), UpdateDialogNotifier::kInstallFailed);
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("updateInstall"))->text(), QStringLiteral("Tekrar dene"));
    // The channel stands ready to launch, so an empty list shows that verification stopped the
    // installer before it.
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(dialog.isVisible());
    grabTo(dialog, QStringLiteral("update_dialog_refused_forced.png"));
}

TEST_F(UpdateDialogTest, anOptionalOfferClosesWithLater) {
    UpdateDialog dialog(service(options()), servedOffer(signature_));
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("updateLater")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Rejected is also the initial result of a dialog, so it is the closed window that proves the
    // click worked.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(downloads_.requestCount(), 0);
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

// The umask a shop's machine usually has, whatever the test runner's is.
class ExportsUmask {
public:
    // With 022, new files would normally get 0644 and new folders 0755. The 0600 and 0700 expected
    // below therefore have to be requested by the code itself and cannot come from a strict umask
    // of the test runner.
    ExportsUmask() : previous_(::umask(022)) {}
    ~ExportsUmask() { ::umask(previous_); }
    // A copy would set the previous mask a second time, possibly in the middle of another scope.
    ExportsUmask(const ExportsUmask&) = delete;
    ExportsUmask& operator=(const ExportsUmask&) = delete;

private:
    const mode_t previous_;
};

// Writes a mode as octal digits, so a failed comparison can be read. For 0600, which is 384: 384 /
// 64 = 6, 384 / 8 % 8 = 0 and 384 % 8 = 0, giving "0600". Negative values stand apart as "-1".
std::string exportModeText(int mode) {
    if (mode < 0) return "-1";
    return "0" + std::to_string(mode / 64) + std::to_string(mode / 8 % 8) + std::to_string(mode % 8);
}

// What the application writes for itself beside its databases: an export shared from the
// temporary folder, the key file, the logo kept for offline printing and a downloaded
// installer. Each is the user's alone, and so is each folder made for them.
TEST_F(ReleaseDownloadTest, ExportsKeysLogoCopiesAndInstallersAreTheUsersAloneAndSoAreTheirFolders) {
    // Has to be in force before the first file or folder is created.
    const ExportsUmask umask;
    // Left open by an older version.
    const QString updates = file(QStringLiteral("KorvalaUpdates"));
    ASSERT_TRUE(QDir().mkpath(updates));
    // chmod sets the mode directly, without the umask. The folder starts at 0755, and the download
    // has to tighten it to 0700 although it did not create it.
    ASSERT_EQ(::chmod(QFile::encodeName(updates).constData(), 0755), 0);
    ASSERT_TRUE(QDir().mkpath(KnownFolders::applicationSupport()));
    ASSERT_TRUE(writeFile(PrintAssetEncoder::diskCopyImagePath(), "older logo"));
    // The older copy is readable by others, so writing new content into it is not enough; its mode
    // has to change to 0600 too.
    ASSERT_EQ(::chmod(QFile::encodeName(PrintAssetEncoder::diskCopyImagePath()).constData(), 0644), 0);
    // The temporary folder must not exist yet, so that the export creates the folders it needs and
    // their modes are its own doing.
    ASSERT_FALSE(QFileInfo::exists(KnownFolders::temporary()));

    const QString exported = FileSaverHelper::saveAndShareFile("tablo", nullptr, QStringLiteral("Satışlar.xlsx"));
    // Two folder levels are missing here, "keys" and "device". Both are in the table below, as a
    // mode set on the innermost one alone would leave the other open.
    const QString keyFile = file(QStringLiteral("keys/device/secure_storage.key"));
    ASSERT_TRUE(KeyFileSecretKeySource(keyFile).key());
    FakeHttpServer logos;
    ASSERT_TRUE(logos.listen());
    ScriptedResponse logo;
    logo.headers = {{"Content-Type", "image/png"}};
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    picture.save(&png, "PNG");
    logo.body = png.data();
    logos.script("GET", QStringLiteral("/logo.png"), logo);
    // Drops what is cached so far, so the logo is fetched from the server above and the copies on
    // disk are written.
    PrintAssetEncoder::resetCaches();
    ASSERT_TRUE(QCoro::waitFor(PrintAssetEncoder::loadLogo(logos.url(QStringLiteral("/logo.png")).toString())));
    PrintAssetEncoder::resetCaches();
    const QByteArray installer(4096, 'k');
    downloads_.serve(QStringLiteral("/r/KorvalaSetup.exe"), installer);
    const QString downloaded = runTask(service(options())->downloadUpdate(
        offerFor(downloads_.url(QStringLiteral("/r/KorvalaSetup.exe")), crypto::sha256Hex(installer))));

    const struct {
        const char* name;
        QString path;
        int mode;
    } written[] = {
        {"export folder", ExportFolder::defaultPath(), 0700},
        {"exported file", exported, 0600},
        {"key folder", file(QStringLiteral("keys")), 0700},
        {"key folder below it", QFileInfo(keyFile).absolutePath(), 0700},
        {"key file", keyFile, 0600},
        {"logo kept for offline printing, over an open older copy", PrintAssetEncoder::diskCopyImagePath(), 0600},
        {"reference of the kept logo", PrintAssetEncoder::diskCopyUrlPath(), 0600},
        {"updates folder left open", updates, 0700},
        {"downloaded installer", downloaded, 0600},
    };
    for (const auto& entry : written) {
        SCOPED_TRACE(entry.name);
        // An empty path would mean that its step produced nothing, and a mode check on it would
        // say little about the reason.
        ASSERT_FALSE(entry.path.isEmpty());
        EXPECT_EQ(exportModeText(fileMode(entry.path)), exportModeText(entry.mode)) << entry.path.toStdString();
    }
    // The content is the new picture, so the older copy was replaced and not merely given a new
    // mode.
    EXPECT_EQ(readFile(PrintAssetEncoder::diskCopyImagePath()), png.data());
}

}  // namespace
}  // namespace korvala::testing
