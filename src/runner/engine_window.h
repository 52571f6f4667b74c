#pragma once

#include <QLibrary>
#include <QString>
#include <QStringList>
#include <memory>

#include "runner/runner_window.h"

namespace korvala {

class ElevatedLauncher;
class InProcessBinaryMessenger;
class MethodChannel;
class PluginRegistry;

// Where the application library lies and what its entry is given.
struct EngineProject {
    QString dataFolder;      // "data" beside the program
    QString libraryPath;     // "data/app.so"
    QStringList entryArguments;

    static EngineProject besideProgram(const QString& programFolder, QStringList entryArguments);
};

// The main window hosting the application library: loads it, registers the native plugins,
// opens the updater channel, runs the library's entry on the host widget and shows itself
// once the entry has built the first screen.
class EngineWindow : public RunnerWindow {
    Q_OBJECT

public:
    EngineWindow(EngineProject project, std::unique_ptr<ElevatedLauncher> launcher);
    ~EngineWindow() override;

    const EngineProject& project() const { return project_; }
    // Valid between a successful create() and the window's end.
    InProcessBinaryMessenger* messenger() const { return messenger_.get(); }
    const PluginRegistry* plugins() const { return plugins_.get(); }
    QWidget* hostWidget() const { return host_; }

signals:
    // The window became visible with the application's first screen.
    void firstScreenShown();

protected:
    bool onCreate() override;
    void onDestroy() override;

private:
    bool startApplication();
    void showFirstScreen();

    const EngineProject project_;
    const std::unique_ptr<ElevatedLauncher> launcher_;
    std::unique_ptr<InProcessBinaryMessenger> messenger_;
    std::unique_ptr<PluginRegistry> plugins_;
    std::unique_ptr<MethodChannel> updaterChannel_;
    QWidget* host_ = nullptr;
    // Never unloaded: the library's widgets and statics may outlive any point we could pick.
    QLibrary library_;
};

}  // namespace korvala
