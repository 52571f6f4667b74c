#include "runner/engine_window.h"

#include <QDebug>
#include <QDir>
#include <QTimer>

#include "platform/app_host.h"
#include "platform/channel/binary_messenger.h"
#include "platform/channel/method_channel.h"
#include "platform/elevated_launcher.h"
#include "runner/plugin_registry.h"
#include "runner/updater_channel.h"

namespace korvala {

EngineProject EngineProject::besideProgram(const QString& programFolder, QStringList entryArguments) {
    const QString data = QDir(programFolder).filePath(QStringLiteral("data"));
    return {data, QDir(data).filePath(QStringLiteral("app.so")), std::move(entryArguments)};
}

EngineWindow::EngineWindow(EngineProject project, std::unique_ptr<ElevatedLauncher> launcher)
    : project_(std::move(project)), launcher_(std::move(launcher)) {}

EngineWindow::~EngineWindow() { destroyWindow(); }

bool EngineWindow::onCreate() {
    if (!startApplication()) {
        onDestroy();
        return false;
    }
    // The entry has built its widgets; they paint with the first show, on the next turn of
    // the event loop, so a slow start shows no empty window.
    QTimer::singleShot(0, this, &EngineWindow::showFirstScreen);
    return true;
}

bool EngineWindow::startApplication() {
    library_.setFileName(project_.libraryPath);
    if (!library_.load()) {
        qWarning().noquote() << "[EngineWindow] application library not loaded:" << library_.errorString();
        return false;
    }
    const auto entry = reinterpret_cast<AppEntryFunction>(library_.resolve(kAppEntrySymbol));
    if (!entry) {
        qWarning().noquote() << "[EngineWindow] application entry not found:" << library_.errorString();
        return false;
    }

    messenger_ = std::make_unique<InProcessBinaryMessenger>();
    plugins_ = std::make_unique<PluginRegistry>(messenger_.get());
    RegisterRunnerPlugins(*plugins_);
    updaterChannel_ = std::make_unique<MethodChannel>(QString::fromLatin1(kUpdaterChannelName), messenger_.get());
    updaterChannel_->setMethodCallHandler([this](const MethodCall& call, std::unique_ptr<MethodResult> result) {
        HandleUpdaterCall(call, std::move(result), *launcher_, this);
    });

    host_ = new QWidget(this);
    host_->setObjectName(QStringLiteral("engineHost"));
    setContentWidget(host_);
    const AppHost appHost{host_, messenger_.get(), project_.entryArguments};
    try {
        return entry(&appHost) == 0;
    } catch (const std::exception& error) {
        // The entry promises not to throw; a broken library still must not crash us.
        qWarning().noquote() << "[EngineWindow] application entry threw:" << error.what();
        return false;
    } catch (...) {
        qWarning().noquote() << "[EngineWindow] application entry threw";
        return false;
    }
}

void EngineWindow::showFirstScreen() {
    if (!messenger_) return;  // destroyed before the first turn
    show();
    emit firstScreenShown();
}

void EngineWindow::onDestroy() {
    // The channel first so no call reaches a half-gone application, then the application's
    // widgets, then what they used.
    updaterChannel_.reset();
    setContentWidget(nullptr);
    delete host_;
    host_ = nullptr;
    plugins_.reset();
    messenger_.reset();
}

}  // namespace korvala
