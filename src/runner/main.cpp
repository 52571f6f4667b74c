#include <QApplication>
#include <QTextStream>

#include "platform/elevated_launcher.h"
#include "platform/known_folders.h"
#include "platform/single_instance_guard.h"
#include "runner/app_data_migration.h"
#include "runner/command_line.h"
#include "runner/engine_window.h"

namespace {

// Set by the process tests: one line per event on standard output, nothing otherwise.
bool isReporting() { return qEnvironmentVariableIsSet("KORVALA_RUNNER_REPORT"); }

void report(const QString& line) {
    if (!isReporting()) return;
    QTextStream out(stdout);
    out << line << Qt::endl;
}

}  // namespace

int main(int argc, char** argv) {
    // Read before Qt takes its own options out of argv: the application gets every argument.
    const QStringList arguments = korvala::ReadCommandLineArguments(argc, argv);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    korvala::SingleInstanceGuard guard;
    if (guard.acquire() == korvala::SingleInstanceGuard::Outcome::alreadyRunning) {
        const bool isActivated = guard.askRunningInstanceToActivate();
        report(isActivated ? QStringLiteral("second-instance activated") : QStringLiteral("second-instance"));
        return 0;
    }

    korvala::MigrateLegacyAppData(korvala::KnownFolders::roamingData(), korvala::LegacyCompanyFolderNames());

    korvala::EngineWindow window(
        korvala::EngineProject::besideProgram(QCoreApplication::applicationDirPath(), arguments),
        std::make_unique<korvala::ProcessElevatedLauncher>(korvala::ProcessElevatedLauncher::findElevationProgram()));
    if (!window.create(QStringLiteral("Korvala"), QPoint(10, 10), QSize(1280, 720))) return 1;
    window.setExitOnClose(true);

    QObject::connect(&guard, &korvala::SingleInstanceGuard::activationRequested, &window, [&window] {
        window.bringToFront();
        report(QStringLiteral("activated"));
    });
    QObject::connect(&window, &korvala::EngineWindow::firstScreenShown, &window, [&window] {
        report(QStringLiteral("shown %1x%2 %3")
                   .arg(window.width())
                   .arg(window.height())
                   .arg(window.windowTitle()));
    });
    return application.exec();
}
