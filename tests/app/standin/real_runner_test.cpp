#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "standin_process.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

// The built runner on a display of its own, with a fresh home, against the cloud stand-in.
using RealRunnerTest = TempDirTest;

TEST_F(RealRunnerTest, OnAFreshHomeReachesTheSignInPageAgainstTheStandin) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfb.isEmpty()) GTEST_SKIP() << "xvfb-run is not installed (scripts/packages.txt names it)";
    StandinProcess cloud(QStringLiteral("korvala-cloud-standin"), {QStringLiteral("--data"), file("cloud.sqlite")});
    ASSERT_TRUE(cloud.start()) << cloud.errors().toStdString();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"home", "data", "config", "cache", "runtime"}) ASSERT_TRUE(QDir().mkpath(file(folder)));
    QFile::setPermissions(file("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert("HOME", file("home"));
    environment.insert("XDG_DATA_HOME", file("data"));
    environment.insert("XDG_CONFIG_HOME", file("config"));
    environment.insert("XDG_CACHE_HOME", file("cache"));
    environment.insert("XDG_RUNTIME_DIR", file("runtime"));
    environment.remove("QT_QPA_PLATFORM");
    environment.insert("KORVALA_RUNNER_REPORT", "1");
    environment.insert("KORVALA_API_BASE_URL", cloud.address());
    // On a real display the X keyboard library's keymap read trips ASan's strict string check
    // (a bounded strndup); every other check stays on.
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + QStringLiteral(":strict_string_checks=0"));
    if (!environment.contains("LSAN_OPTIONS")) {
        environment.insert(
            "LSAN_OPTIONS",
            "suppressions=" + QFileInfo(QStringLiteral(KORVALA_TESTS_DIR "/lsan.supp")).absoluteFilePath());
    }
    QProcess runner;
    runner.setProcessEnvironment(environment);
    // The shell names its id, which the time limit then takes over: ending that one lets
    // xvfb-run end its display too (a display that resets as its last client leaves may miss
    // that signal, hence -noreset). The limit ends the program should the display go first.
    runner.start(xvfb,
                 {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24 -noreset"),
                  QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo \"pid $$\"; exec timeout 40 \"$0\""),
                  QDir(QStringLiteral(KORVALA_BUILD_DIR)).filePath(QStringLiteral("korvalaos"))});
    ASSERT_TRUE(runner.waitForStarted(10000));
    QByteArray seen;
    bool isAtLogin = false;
    qint64 programId = 0;
    QElapsedTimer waited;
    waited.start();
    while (!isAtLogin && waited.elapsed() < 30000 && runner.state() == QProcess::Running) {
        runner.waitForReadyRead(200);
        while (runner.canReadLine()) {
            const QByteArray line = runner.readLine().trimmed();
            seen += line + '\n';
            if (line.startsWith("pid ")) programId = line.mid(4).toLongLong();
            isAtLogin = isAtLogin || line == "route /login";
        }
    }
    EXPECT_TRUE(isAtLogin) << seen.toStdString() << runner.readAllStandardError().toStdString();
    EXPECT_TRUE(cloud.isRunning());
    ASSERT_GT(programId, 0);
    ::kill(static_cast<pid_t>(programId), SIGTERM);
    EXPECT_TRUE(runner.waitForFinished(15000));
    if (runner.state() != QProcess::NotRunning) {
        runner.kill();
        runner.waitForFinished(5000);
    }
}

}  // namespace
}  // namespace korvala::testing
