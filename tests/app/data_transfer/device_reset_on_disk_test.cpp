/*
 * Runs the device reset against files in a temporary shop and checks what is left on disk, once
 * for each of the two database backends. The reset is followed three ways: to its end, stopped by
 * a step that throws, and cut off by a kill in a child process. After the two broken runs a marker
 * is still on disk, and the application's own start step has to finish the deletion from there.
 * The killed run takes two tests that work together: one launches this same executable again, the
 * other is the body that the child runs.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <iostream>

#include "app/backups/backups_fixture.h"
#include "infrastructure/bootstrap/app_bootstrap.h"
#include "infrastructure/security/secure_token_storage.h"
#include "infrastructure/services/data_reset_service.h"
#include "infrastructure/services/device_reset_marker.h"
#include "platform/shared_preferences.h"
#include "providers/data_transfer_services.h"
#include "providers/product_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala::testing {
namespace {

// Set for the child process only. Its value, "core" or "legacy", has to match the backend the
// child's test runs with, otherwise ResetChildRole skips itself.
const char* const kRoleVariable = "KORVALA_DEVICE_RESET_ROLE";
const QString kChildReady = QStringLiteral("device-reset child at the backups");

// A shop's files in a temporary home: both databases, a backup, a product picture and the
// preferences with a sealed secret. The reset runs the real file steps; the cloud's and the
// session's steps only say that they ran.
class DeviceResetOnDiskTest : public BackupsTest {
protected:
    void SetUp() override {
        BackupsTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(KnownFolders::applicationSupport()));
        preferences_ = std::make_shared<SharedPreferences>(
            QDir(KnownFolders::applicationSupport()).filePath(QStringLiteral("shared_preferences.json")));
        // The user is set after the container has been replaced, on the one that seedShop() and
        // services() then read from.
        container_ = makeContainer(extraOverrides());
        container().read(authServiceProvider)->setCurrentUser(frameUser(UserRole::owner));
    }

    void seedShop() {
        addCustomer(QStringLiteral("c-1"), QStringLiteral("Ayşe"));
        ASSERT_TRUE(writeFile(QDir(backupFolder()).filePath(QStringLiteral("korvala_yedek.db")), "yedek"));
        ASSERT_TRUE(writeFile(imagesFolder() + QStringLiteral("/p-1.jpg"), "resim"));
        preferences_->setString(QStringLiteral("korvala_theme_mode"), QStringLiteral("dark"));
        preferences_->setBool(QStringLiteral("korvala_onboarding_completed_v2"), true);
        container().read(secureTokenStorageProvider)->saveToken(QStringLiteral("auth_access_token"), QStringLiteral("gizli"));
        // This value sits in a notifier's state, so deleting files alone would not clear it.
        container().read(productCategoriesStateProvider.notifier)->setState({QStringLiteral("Kuruyemiş")});
    }
    static QString imagesFolder() { return QDir(KnownFolders::applicationSupport()).filePath(QStringLiteral("product_images")); }

    // The file steps as the application has them, the others logged.
    DataResetServices services() {
        DataResetServices s = makeDataResetServices(container());
        // The name is kept as a bare pointer until the step runs, so pass only string literals
        // here.
        const auto later = [this](const char* name) {
            return [this, name]() -> QCoro::Task<> {
                log.push_back(QString::fromLatin1(name));
                co_return;
            };
        };
        s.logSystemAction = [this](const QString& action, const QString&, const ResetActor&) { log.push_back(action); };
        s.prepareForFactoryReset = later("prepareForFactoryReset");
        s.revokeServerSession = later("revokeServerSession");
        s.logout = [this](QString message) -> QCoro::Task<> {
            log.push_back(QStringLiteral("logout ") + message);
            co_return;
        };
        return s;
    }
    // The services come in by value, so a test can swap single members before handing them over.
    // The returned steps outlive the plan built here and have to own what they use.
    std::vector<DataResetStep> deviceSteps(DataResetServices s) {
        DataResetPlan plan(std::move(s), {});
        return plan.deviceSteps({QStringLiteral("u-owner"), QStringLiteral("Sahip")});
    }

    // Gives bare names, sorted, so a test can compare them with a literal list such as {"marker",
    // "product_images"}. The database files of both backends are looked for, whichever one is
    // running, and a folder counts even when it is empty. The preferences file is not covered, so
    // the tests check it separately.
    QStringList leftOnDisk() {
        QStringList left;
        for (const QString& database : QStringList{manager_->getLegacyDatabasePath(), file(QStringLiteral("core.db"))}) {
            for (const QString& path : DataResetService::databaseFiles(database)) left << QFileInfo(path).fileName();
        }
        if (QFileInfo::exists(backupFolder())) left << QStringLiteral("backups");
        if (QFileInfo::exists(imagesFolder())) left << QStringLiteral("product_images");
        if (QFileInfo::exists(DeviceResetMarker::path())) left << QStringLiteral("marker");
        left.sort();
        return left;
    }

    // The start's own step, as the next start of the application runs it.
    static bool nextStartFinishesAReset() {
        PreAppState state;
        const AppBootstrap bootstrap;
        // Steps are matched by name and the others are passed over. If the step were renamed,
        // nothing would run and the result would be the state's initial value.
        for (const AppBootstrap::Step& step : bootstrap.preAppSteps()) {
            if (step.name == QStringLiteral("unfinishedDeviceReset")) step.body(state);
        }
        return state.isDeviceResetFinished;
    }

    // Filled in the order the replaced steps run; the steps that delete files add nothing to it.
    std::vector<QString> log;
};

TEST_P(DeviceResetOnDiskTest, TheDeviceResetLeavesNothingOfTheShopBehind) {
    seedShop();
    // Without this check, a seeding that wrote nothing would let the empty list below pass.
    ASSERT_FALSE(leftOnDisk().isEmpty());
    runTask(DataResetPlan::run(deviceSteps(services())));
    EXPECT_EQ(leftOnDisk(), QStringList{}) << leftOnDisk().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(preferences_->keys(), QStringList{}) << preferences_->keys().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(SharedPreferences(preferences_->filePath()).keys(), QStringList{}) << "nothing comes back from the file";
    EXPECT_EQ(container().read(secureTokenStorageProvider)->readSecretSync(QStringLiteral("auth_access_token")),
              std::nullopt)
        << "no secret stays in memory";
    EXPECT_TRUE(container().read(productCategoriesStateProvider.notifier)->state().empty());
    EXPECT_EQ(log, (std::vector<QString>{"database_reset", "prepareForFactoryReset", "revokeServerSession",
                                         "logout Cihaz fabrika ayarlarına sıfırlandı."}));
}

TEST_P(DeviceResetOnDiskTest, AFailureAfterTheMarkerIsFinishedByTheNextStart) {
    seedShop();
    DataResetServices s = services();
    // Throwing in place of the deletion keeps the pictures on disk and ends the run there. The
    // databases and backups are gone by then, while the preferences still hold their keys.
    s.clearProductImages = [] { throw StateError(QStringLiteral("Klasör kilitli")); };
    EXPECT_THROW(runTask(DataResetPlan::run(deviceSteps(std::move(s)))), StateError);
    EXPECT_EQ(leftOnDisk(), (QStringList{"marker", "product_images"}));
    EXPECT_FALSE(preferences_->keys().isEmpty());

    // The start step gets nothing from this fixture but a fresh PreAppState, so the marker's paths
    // are checked before it runs.
    const std::optional<DeviceResetMarker> marker = DeviceResetMarker::read();
    ASSERT_TRUE(marker);
    EXPECT_TRUE(marker->databases.contains(manager_->getLegacyDatabasePath()));
    EXPECT_EQ(marker->preferencesFile, preferences_->filePath());

    EXPECT_TRUE(nextStartFinishesAReset());
    EXPECT_EQ(leftOnDisk(), QStringList{});
    EXPECT_FALSE(QFileInfo::exists(preferences_->filePath()));
    EXPECT_FALSE(nextStartFinishesAReset()) << "an ordinary start after it";
}

TEST_P(DeviceResetOnDiskTest, ResetChildRole) {
    if (qEnvironmentVariable(kRoleVariable) != QLatin1String(isCore() ? "core" : "legacy"))
        GTEST_SKIP() << "runs as a child of the killed-reset test";
    DataResetServices s = services();
    // The real step is copied out first; calling s.clearAllBackups from inside its own replacement
    // would recurse.
    const std::function<void()> clearBackups = s.clearAllBackups;
    s.clearAllBackups = [clearBackups] {
        clearBackups();
        // The flush by std::endl matters: SIGKILL ends the process at once, and text still in the
        // buffer would never reach the parent.
        std::cout << kChildReady.toStdString() << std::endl;
        std::raise(SIGKILL);
    };
    runTask(DataResetPlan::run(deviceSteps(std::move(s))));
    ADD_FAILURE() << "the child outlived its kill";
}

TEST_P(DeviceResetOnDiskTest, AResetKilledHalfWayIsFinishedByTheNextStart) {
    // The variable is set in a child, which must not launch a further child.
    if (!qEnvironmentVariable(kChildFolderVariable).isEmpty()) GTEST_SKIP();
    seedShop();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildFolderVariable), path());
    environment.insert(QString::fromLatin1(kRoleVariable), QString::fromLatin1(isCore() ? "core" : "legacy"));
    child.setProcessEnvironment(environment);
    // Only the error output is passed through; standard output stays captured for the kChildReady
    // check below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The leading * covers the suite's prefix, and the ending relies on listBackendName. For core
    // the full name is Backends/DeviceResetOnDiskTest.ResetChildRole/core.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=*DeviceResetOnDiskTest.ResetChildRole/") +
                 QString::fromLatin1(isCore() ? "core" : "legacy")});
    ASSERT_TRUE(child.waitForFinished(60000));
    // A child that skipped, failed or ran to its end would exit normally; only death by a signal
    // counts as a crash here.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(QString::fromUtf8(child.readAllStandardOutput()).contains(kChildReady));
    // Killed after the backups went: the pictures and the preferences are still there.
    EXPECT_EQ(leftOnDisk(), (QStringList{"marker", "product_images"}));
    EXPECT_TRUE(SharedPreferences(preferences_->filePath()).contains(QStringLiteral("korvala_theme_mode")));

    EXPECT_TRUE(nextStartFinishesAReset());
    EXPECT_EQ(leftOnDisk(), QStringList{});
    EXPECT_FALSE(QFileInfo::exists(preferences_->filePath()));
}

INSTANTIATE_TEST_SUITE_P(Backends, DeviceResetOnDiskTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
