/*
 * Drives EngineWindow with the application library from the build folder, through creation, first
 * showing, bringing to front and closing, and tests command-line reading on its own. Windows come
 * from engineWindow(), which passes in a launcher that starts nothing. create() returns with the
 * window still hidden, and firstScreenShown follows from the event loop, so tests that need the
 * first screen set up their signal spy before create() and then wait on it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLibraryInfo>
#include <QSignalSpy>
#include <QTest>
#include <optional>

#include "platform/channel/binary_messenger.h"
#include "platform/channel/method_channel.h"
#include "platform/elevated_launcher.h"
#include "runner/command_line.h"
#include "runner/engine_window.h"
#include "runner/plugin_registry.h"
#include "runner/updater_channel.h"
#include "support/test_paths.h"

namespace korvala {
namespace {

class NeverLauncher final : public ElevatedLauncher {
public:
    // Finishes without suspending and reports code 5, which the updater test finds again in its
    // error text.
    QCoro::Task<LaunchOutcome> launch(QString, QString) override { co_return LaunchOutcome::failed(5); }
};

// The application these windows start talks to a cloud on this computer that refuses at once,
// never to the built-in address: a pass still resolving a name outside when the suite ends
// would be cut off there.
const bool kLoopbackCloud = [] {
    // Set while the program's globals are initialised, so it is in place before a test creates its
    // first window.
    qputenv("KORVALA_API_BASE_URL", "http://127.0.0.1:9/api/v1");
    return true;
}();

std::unique_ptr<EngineWindow> engineWindow(EngineProject project) {
    return std::make_unique<EngineWindow>(std::move(project), std::make_unique<NeverLauncher>());
}

EngineProject builtProject(QStringList arguments = {}) {
    return EngineProject::besideProgram(korvala::testing::buildDir(), std::move(arguments));
}

TEST(EngineProjectTest, TheLibraryLiesInTheDataFolderBesideTheProgram) {
    const EngineProject project = EngineProject::besideProgram(QStringLiteral("/opt/korvala"), {QStringLiteral("-x")});
    EXPECT_EQ(project.dataFolder, QStringLiteral("/opt/korvala/data"));
    EXPECT_EQ(project.libraryPath, QStringLiteral("/opt/korvala/data/app.so"));
    EXPECT_EQ(project.entryArguments, QStringList{QStringLiteral("-x")});
}

TEST(EngineWindowTest, ShowsTheApplicationsFirstScreenOnlyAfterItWasBuilt) {
    auto window = engineWindow(builtProject());
    QSignalSpy shown(window.get(), &EngineWindow::firstScreenShown);
    ASSERT_TRUE(window->create(QStringLiteral("Korvala"), QPoint(10, 10), QSize(1280, 720)));
    // create() has already built the host widget with the start screen, as checked below, but
    // showing the window is left to the event loop.
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Korvala"));
    ASSERT_TRUE(window->hostWidget());
    EXPECT_NE(window->hostWidget()->findChild<QLabel*>(QStringLiteral("startScreenTitle")), nullptr);

    // wait() returns early once the signal comes; 60 seconds is only the upper limit. A signal
    // sent during create() would not count, since wait() looks for a new one.
    ASSERT_TRUE(shown.wait(60000));
    EXPECT_TRUE(window->isVisible());
    // As asked for, frame and all within the screen's free area (the test screen is narrower).
    QCoreApplication::processEvents();
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    // The difference is what the window frame adds. With no frame and a free area of 800x800, the
    // wanted 1280x720 becomes 800x720: each side is cut on its own.
    const QSize frame = window->frameGeometry().size() - window->size();
    const QSize fitted = QSize(1280, 720).boundedTo(free.size() - frame);
    EXPECT_TRUE(free.contains(window->frameGeometry()));
    EXPECT_EQ(window->size(), fitted);
    EXPECT_EQ(window->hostWidget()->size(), fitted);
    EXPECT_EQ(window->property("systemTheme").toString(),
              SystemTheme::name(SystemTheme::current()));
}

TEST(EngineWindowTest, RegistersThePluginsInOrderAndOpensTheUpdaterChannel) {
    auto window = engineWindow(builtProject());
    ASSERT_TRUE(window->create(QStringLiteral("Korvala"), QPoint(10, 10), QSize(1280, 720)));
    ASSERT_NE(window->plugins(), nullptr);
    EXPECT_EQ(window->plugins()->pluginNames(),
              (QStringList{"file_selector", "serial_port", "permissions", "crash_reporting", "share_sheet", "sqlite",
                           "link_opener"}));
    for (const QString& name : window->plugins()->pluginNames()) {
        SCOPED_TRACE(name.toStdString());
        // crash_reporting is in the list and has the messenger, but it is the one plugin that
        // stays unregistered.
        EXPECT_EQ(window->plugins()->find(name)->isRegistered(), name != QStringLiteral("crash_reporting"));
        EXPECT_EQ(window->plugins()->find(name)->messenger(), window->messenger());
    }

    // A second channel of the same name on the window's messenger plays the application's side of
    // the call.
    MethodChannel caller(QString::fromLatin1(kUpdaterChannelName), window->messenger());
    std::optional<MethodResponse> answer;
    caller.invokeMethod("launchInstaller", EncodableValue(EncodableMap{{EncodableValue("installerPath"), EncodableValue("/x")}}),
                        [&](const MethodResponse& response) { answer = response; });
    // No event loop runs in between, so the answer must have arrived before invokeMethod returned;
    // an empty optional would fail the comparison.
    EXPECT_EQ(answer, MethodResponse::error("SHELL_EXECUTE_FAILED", "ShellExecuteExW failed: 5"));
}

TEST(EngineWindowTest, FailsWithoutAUsableApplicationLibrary) {
    struct Case {
        const char* name;
        QString libraryPath;
    };
    // The second row names a real shared library of Qt, so failure there has to come from the
    // missing entry and not from a missing file.
    const Case cases[] = {
        {"library missing", QStringLiteral("/nonexistent/data/app.so")},
        {"library without the entry", QLibraryInfo::path(QLibraryInfo::LibrariesPath) + "/libQt6Test.so.6"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EngineProject project = builtProject();
        project.libraryPath = row.libraryPath;
        auto window = engineWindow(project);
        EXPECT_FALSE(window->create(QStringLiteral("Korvala"), QPoint(10, 10), QSize(1280, 720)));
        // Lets queued events run, so a show that was merely postponed would be caught too.
        QCoreApplication::processEvents();
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->messenger(), nullptr);
    }
}

TEST(EngineWindowTest, BringToFrontRestoresAMinimisedWindow) {
    auto window = engineWindow(builtProject());
    QSignalSpy shown(window.get(), &EngineWindow::firstScreenShown);
    ASSERT_TRUE(window->create(QStringLiteral("Korvala"), QPoint(10, 10), QSize(1280, 720)));
    ASSERT_TRUE(shown.wait(60000));
    window->showMinimized();
    // Without this the test could pass on a window that was never minimised.
    ASSERT_TRUE(window->isMinimized());
    window->bringToFront();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
}

TEST(EngineWindowTest, AWindowStillPreparingStaysHiddenWhenAskedToTheFront) {
    auto window = engineWindow(builtProject());
    ASSERT_TRUE(window->create(QStringLiteral("Korvala"), QPoint(10, 10), QSize(1280, 720)));
    // Called without waiting for firstScreenShown, so the window is still preparing; the request
    // must not show it early.
    window->bringToFront();
    EXPECT_FALSE(window->isVisible());
}

TEST(EngineWindowTest, ClosingEndsTheEventLoopWithCodeZeroOnlyWhenAskedTo) {
    for (const bool exitOnClose : {true, false}) {
        SCOPED_TRACE(exitOnClose ? "exit on close" : "stay");
        auto window = engineWindow(builtProject());
        ASSERT_TRUE(window->create(QStringLiteral("Korvala"), QPoint(10, 10), QSize(1280, 720)));
        std::vector<int> exits;
        // The callback stands in for ending the event loop and collects the codes, so a second
        // call would show as well.
        window->setExitOnClose(exitOnClose, [&exits](int code) { exits.push_back(code); });
        // Shown by hand instead of waiting for the first screen: closing needs only a visible
        // window.
        window->show();
        EXPECT_TRUE(window->close());
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(exits, exitOnClose ? std::vector<int>{0} : std::vector<int>{});
    }
}

TEST(CommandLineTest, ForwardsArgumentsAfterTheProgramNameInOrder) {
    struct Case {
        const char* name;
        std::vector<const char*> argv;
        QStringList expected;
    };
    // The two invalid arguments are an encoded surrogate, which UTF-8 forbids, and a byte that
    // never occurs in UTF-8. Each leaves an empty string, so "y" keeps its position as the fourth
    // argument.
    const Case cases[] = {
        {"no arguments", {"korvalaos"}, {}},
        {"in order", {"korvalaos", "--b", "a", "Çağrı İş"}, {"--b", "a", QStringLiteral("Çağrı İş")}},
        {"invalid UTF-8 becomes empty in its place", {"korvalaos", "x", "\xed\xa0\x80", "\xff", "y"}, {"x", "", "", "y"}},
        {"empty argument kept", {"korvalaos", ""}, {""}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReadCommandLineArguments(static_cast<int>(row.argv.size()), row.argv.data()), row.expected);
    }
    // With a count of zero there is not even a program name to skip, and the null array must not
    // be read.
    EXPECT_TRUE(ReadCommandLineArguments(0, nullptr).isEmpty());
}

}  // namespace
}  // namespace korvala
