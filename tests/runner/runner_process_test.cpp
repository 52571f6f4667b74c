#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/sqlite.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace korvala {
namespace {

const QString kBuildDir = korvala::testing::buildDir();

// Runs the built program as a user would, with a home, data and runtime folder of its own.
class RunnerProcessTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        for (const char* folder : {"home", "data", "config", "cache", "runtime"}) {
            ASSERT_TRUE(QDir().mkpath(file(QString::fromLatin1(folder))));
        }
        QFile::setPermissions(file("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", file("home"));
        environment.insert("XDG_DATA_HOME", file("data"));
        environment.insert("XDG_CONFIG_HOME", file("config"));
        environment.insert("XDG_CACHE_HOME", file("cache"));
        environment.insert("XDG_RUNTIME_DIR", file("runtime"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("KORVALA_RUNNER_REPORT", "1");
        if (!environment.contains("LSAN_OPTIONS")) {
            const QString suppressions = korvala::testing::testsPath(QStringLiteral("lsan.supp"));
            environment.insert("LSAN_OPTIONS", "suppressions=" + QFileInfo(suppressions).absoluteFilePath());
        }
        return environment;
    }

    std::unique_ptr<QProcess> start(const QString& program, const QStringList& arguments = {}) const {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = environment();
        // A closed local port: the start must not need the cloud.
        env.insert("KORVALA_API_BASE_URL", "http://127.0.0.1:9");
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }

    // The program starts under the sanitizers while ctest runs every other suite beside it: a
    // start can take a minute on a loaded machine.
    static constexpr int kStartLimitMs = 90000;

    // Collects standard output until a line equals `expected` or the time is up.
    static bool waitForLine(QProcess& process, const QByteArray& expected, QByteArray& seen,
                            int timeoutMs = kStartLimitMs) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeoutMs) {
            while (process.canReadLine()) {
                const QByteArray line = process.readLine().trimmed();
                seen += line + '\n';
                if (line == expected) return true;
            }
            if (process.state() == QProcess::NotRunning) return false;
            process.waitForReadyRead(200);
        }
        return false;
    }

    static void stop(QProcess& process) {
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

TEST_F(RunnerProcessTest, ShowsItsWindowAndSendsASecondStartToIt) {
    const QString program = QDir(kBuildDir).filePath(QStringLiteral("korvalaos"));
    ASSERT_TRUE(QFileInfo(program).isExecutable());
    const QString oldData = file("data/" KORVALA_OLD_COMPANY_FOLDER "/Korvala OS");
    const QString target = file("data/Korvala");
    // The database makes the old folder one worth moving; the application rebuilds a file it
    // cannot read, so the move is checked on a file the application never writes at start.
    ASSERT_TRUE(testing::writeFile(oldData + "/databases/korvala_pos.db", "eski"));
    ASSERT_TRUE(testing::writeFile(oldData + "/product_images/eski.txt", "eski"));
    auto first = start(program);
    QByteArray seen;
    // The size asked for, within the free area of the program's screen, the same as this one's.
    const QSize fitted = QSize(1280, 720).boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size());
    const QByteArray shown = QStringLiteral("shown %1x%2 Korvala").arg(fitted.width()).arg(fitted.height()).toUtf8();
    ASSERT_TRUE(waitForLine(*first, shown, seen)) << seen.toStdString()
                                                                   << first->readAllStandardError().toStdString();
    // The first start moved the old data before its window came.
    EXPECT_EQ(testing::readFile(target + "/product_images/eski.txt"), "eski");
    EXPECT_EQ(testing::readFile(target + "/.appdata_migrated_v1"), "v1");

    // A second start must not move anything, even when the move would otherwise run again.
    ASSERT_TRUE(QFile::remove(target + "/.appdata_migrated_v1"));
    ASSERT_TRUE(testing::writeFile(oldData + "/product_images/yeni.txt", "yeni"));

    // The holder answers from its event loop, which its own start may still hold past the
    // second start's short wait on a loaded machine: that start then ends unanswered, and the
    // user's next one is answered.
    QByteArray answer;
    for (int attempt = 0; attempt < 5 && answer != "second-instance activated"; ++attempt) {
        auto second = start(program);
        ASSERT_TRUE(second->waitForFinished(kStartLimitMs));
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
        answer = second->readAllStandardOutput().trimmed();
    }
    EXPECT_EQ(answer, QByteArray("second-instance activated"));
    EXPECT_TRUE(waitForLine(*first, "activated", seen)) << seen.toStdString();
    EXPECT_TRUE(QFileInfo::exists(oldData + "/product_images/yeni.txt"));
    EXPECT_FALSE(QFileInfo::exists(target + "/product_images/yeni.txt"));
    EXPECT_FALSE(QFileInfo::exists(target + "/.appdata_migrated_v1"));

    stop(*first);
}

TEST_F(RunnerProcessTest, StartsOnAFreshHomeUnderXvfbAndRecoversAfterAKill) {
    const QString program = QDir(kBuildDir).filePath(QStringLiteral("korvalaos"));
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    QByteArray seen;
    auto first = start(program);
    ASSERT_TRUE(waitForLine(*first, "app ready", seen)) << seen.toStdString()
                                                        << first->readAllStandardError().toStdString();
    // Nobody signed in yet: the first settled route is the sign-in page.
    EXPECT_TRUE(waitForLine(*first, "route /login", seen)) << seen.toStdString();
    const QString support = file("data/Korvala");
    EXPECT_TRUE(QFileInfo::exists(support + "/app_running.lock"));
    first->kill();
    first->waitForFinished(10000);

    // A send the killed process was in the middle of.
    {
        SqliteConnection db(support + "/databases/korvala_pos.db");
        db.execute(QStringLiteral("INSERT INTO sync_outbox_v4 (mutation_id, entity_type, entity_id, operation, payload, "
                                  "state, attempts, created_at) VALUES ('m1', 'product', 'p1', 'UPSERT', '{}', 'SENDING', "
                                  "1, '2026-01-01T10:00:00.000')"));
    }
    auto second = start(program);
    ASSERT_TRUE(waitForLine(*second, "app ready", seen)) << seen.toStdString();
    QString state;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kStartLimitMs) {
        SqliteConnection db(support + "/databases/korvala_pos.db", SqliteConnection::OpenMode::ReadOnly);
        state = db.queryText(QStringLiteral("SELECT state FROM sync_outbox_v4 WHERE mutation_id = 'm1'")).value_or("");
        if (state == QLatin1String("PENDING")) break;
        second->waitForReadyRead(200);
    }
    EXPECT_EQ(state, QStringLiteral("PENDING"));
    stop(*second);

    // On a real display too; the time limit ends the program should the display go first.
    // The shell names its id, which the time limit takes over: ending the program, not
    // xvfb-run, lets xvfb-run end its display server as well (-noreset: one resetting as its
    // last client leaves may miss that signal).
    if (!xvfb.isEmpty()) {
        auto onDisplay = start(xvfb, {QStringLiteral("-a"), QStringLiteral("-s"),
                                      QStringLiteral("-screen 0 1280x1024x24 -noreset"), QStringLiteral("sh"),
                                      QStringLiteral("-c"), QStringLiteral("echo \"pid $$\"; exec timeout 30 \"$0\""),
                                      program});
        QByteArray shown;
        EXPECT_TRUE(waitForLine(*onDisplay, "app ready", shown)) << shown.toStdString();
        const qsizetype at = shown.indexOf("pid ");
        const qint64 id = at < 0 ? 0 : shown.mid(at + 4, shown.indexOf('\n', at) - at - 4).toLongLong();
        if (id > 0) ::kill(static_cast<pid_t>(id), SIGTERM);
        if (!onDisplay->waitForFinished(15000)) stop(*onDisplay);
    }
}

TEST_F(RunnerProcessTest, ANewerLegacySchemaShowsTheStartFailureWithItsReference) {
    const QString program = QDir(kBuildDir).filePath(QStringLiteral("korvalaos"));
    ASSERT_TRUE(QDir().mkpath(file("data/Korvala/databases")));
    {
        SqliteConnection db(file("data/Korvala/databases/korvala_pos.db"));
        db.exec(QStringLiteral("CREATE TABLE later_things (id INTEGER PRIMARY KEY); PRAGMA user_version = 99;"));
    }
    auto process = start(program);
    QByteArray seen;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kStartLimitMs && !seen.contains("app start-failed")) {
        process->waitForReadyRead(200);
        seen += process->readAllStandardOutput();
    }
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^app start-failed ERR-[0-9A-F]{6}$"),
                                   QRegularExpression::MultilineOption)
                    .match(QString::fromUtf8(seen))
                    .hasMatch())
        << seen.toStdString();
    EXPECT_FALSE(seen.contains("app ready"));
    stop(*process);
}

TEST_F(RunnerProcessTest, EndsWithCodeOneWithoutTheApplicationLibrary) {
    ASSERT_TRUE(QDir().mkpath(file("bin")));
    const QString program = file("bin/korvalaos");
    ASSERT_TRUE(QFile::copy(QDir(kBuildDir).filePath(QStringLiteral("korvalaos")), program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto process = start(program);
    ASSERT_TRUE(process->waitForFinished(kStartLimitMs));
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process->exitCode(), 1) << process->readAllStandardError().toStdString();
    EXPECT_TRUE(process->readAllStandardOutput().isEmpty());
}

}  // namespace
}  // namespace korvala
