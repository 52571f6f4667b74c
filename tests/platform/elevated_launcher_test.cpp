#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>

#include "platform/elevated_launcher.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

using testing::TempDirTest;

class ElevatedLauncherTest : public TempDirTest {
protected:
    // A shell script; `body` may use $RECORD, the file it writes its arguments to.
    QString script(const QString& name, const QByteArray& body, bool isExecutable = true) {
        const QString scriptPath = file(name);
        const QByteArray text = "#!/bin/sh\nRECORD='" + QFile::encodeName(file("record.txt")) + "'\n" + body + "\n";
        EXPECT_TRUE(testing::writeFile(scriptPath, text));
        if (isExecutable) {
            QFile::setPermissions(scriptPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        return scriptPath;
    }

    // Waits for the installer script's record (it runs detached).
    QByteArray waitForRecord() {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000) {
            const QByteArray record = testing::readFile(file("record.txt"));
            if (record.endsWith("end\n")) return record;
            QThread::msleep(20);
        }
        return {};
    }

    // As pkexec does, the installer gets none of the descriptors above 2.
    static constexpr char kElevationStarts[] = "exec \"$@\" 3>&-";
    static constexpr char kRecordingInstaller[] =
        "for a in \"$@\"; do printf '[%s]' \"$a\" >> \"$RECORD\"; done; echo end >> \"$RECORD\"";
};

TEST_F(ElevatedLauncherTest, PlainStartSplitsParametersWithoutAShell) {
    ProcessElevatedLauncher launcher{QString()};
    const QString installer = script(QStringLiteral("kurulum.sh"), kRecordingInstaller);
    EXPECT_EQ(QCoro::waitFor(launcher.launch(installer, QStringLiteral("/S \"C:\\Program Files\\Korvala\" ;touch x $(id)"))),
              LaunchOutcome::started());
    EXPECT_EQ(waitForRecord(), QByteArray("[/S][C:\\Program Files\\Korvala][;touch][x][$(id)]end\n"));
    EXPECT_FALSE(QFile::exists(file("x")));
}

TEST_F(ElevatedLauncherTest, FailuresCarryTheWindowsErrorNumbers) {
    const QString notExecutable = script(QStringLiteral("plain.sh"), "exit 0", false);
    const QString elevationAllows = script(QStringLiteral("pkexec"), kElevationStarts);
    struct Case {
        const char* name;
        QString elevation;
        QString path;
        LaunchOutcome expected;
    };
    const Case cases[] = {
        {"missing file, plain", QString(), file("yok.exe"), LaunchOutcome::failed(kLaunchErrorFileNotFound)},
        {"missing file, elevated", elevationAllows, file("yok.exe"), LaunchOutcome::failed(kLaunchErrorFileNotFound)},
        {"a folder", QString(), path(), LaunchOutcome::failed(kLaunchErrorAccessDenied)},
        {"not executable", QString(), notExecutable, LaunchOutcome::failed(kLaunchErrorAccessDenied)},
        {"elevation program missing", file("no-pkexec"), notExecutable,
         LaunchOutcome::failed(kLaunchErrorFileNotFound)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ProcessElevatedLauncher launcher(row.elevation);
        EXPECT_EQ(QCoro::waitFor(launcher.launch(row.path, QString())), row.expected);
    }
}

TEST_F(ElevatedLauncherTest, ElevatedStartReadsTheUsersDecision) {
    const QString installer = script(QStringLiteral("kurulum.sh"), kRecordingInstaller);
    struct Case {
        const char* name;
        QByteArray elevationBody;
        LaunchOutcome expected;
    };
    const Case cases[] = {
        {"prompt dismissed", "exit 126", LaunchOutcome::cancelled()},
        {"not authorised", "exit 127", LaunchOutcome::failed(kLaunchErrorAccessDenied)},
        {"killed", "kill -9 $$", LaunchOutcome::failed(kLaunchErrorAccessDenied)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ProcessElevatedLauncher launcher(script(QStringLiteral("pkexec"), row.elevationBody));
        EXPECT_EQ(QCoro::waitFor(launcher.launch(installer, QStringLiteral("--quiet"))), row.expected);
        EXPECT_FALSE(QFile::exists(file("record.txt")));
    }
}

TEST_F(ElevatedLauncherTest, ElevatedStartReturnsWhileTheInstallerRuns) {
    // The installer keeps running after its record: "started" must not wait for its end.
    const QString installer =
        script(QStringLiteral("kurulum.sh"), QByteArray(kRecordingInstaller) + "\nsleep 3");
    ProcessElevatedLauncher launcher(script(QStringLiteral("pkexec"), kElevationStarts));
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(QCoro::waitFor(launcher.launch(installer, QStringLiteral("--quiet \"a b\""))), LaunchOutcome::started());
    EXPECT_LT(took.elapsed(), 10000);
    EXPECT_EQ(waitForRecord(), QByteArray("[--quiet][a b]end\n"));
}

TEST_F(ElevatedLauncherTest, APromptNobodyAnswersCountsAsCancelled) {
    const QString installer = script(QStringLiteral("kurulum.sh"), kRecordingInstaller);
    ProcessElevatedLauncher launcher(script(QStringLiteral("pkexec"), "exec sleep 30"), std::chrono::milliseconds(300));
    EXPECT_EQ(QCoro::waitFor(launcher.launch(installer, QString())), LaunchOutcome::cancelled());
}

TEST_F(ElevatedLauncherTest, TheWaitEndsOnTheChildsExitWhileTheEventLoopRuns) {
    const QString installer = script(QStringLiteral("kurulum.sh"), kRecordingInstaller);
    ProcessElevatedLauncher launcher(script(QStringLiteral("pkexec"), "sleep 0.5; exit 126"));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(QCoro::waitFor(launcher.launch(installer, QString())), LaunchOutcome::cancelled());
    // Far below the ten-minute limit, and the loop kept turning while the prompt was open.
    EXPECT_LT(took.elapsed(), 5000);
    EXPECT_GE(ticks, 10);
}

}  // namespace
}  // namespace korvala
