/*
 * Sends the counter sounds to one backend shared by the whole process. Each play first checks for
 * a headless run and returns before it touches the backend.
 */
#include "domain/services/sound_feedback_service.h"

#include <QApplication>
#include <QDebug>
#include <QLibrary>

namespace korvala {

namespace {

std::unique_ptr<SoundBackend> platformBackend() {
#ifdef Q_OS_WIN
    return std::make_unique<WindowsMessageBeepBackend>();
#else
    return std::make_unique<ToolkitBeepBackend>();
#endif
}

// Built on first use, whether that comes from a sound or from setBackend.
std::unique_ptr<SoundBackend>& backendSlot() {
    static std::unique_ptr<SoundBackend> backend = platformBackend();
    return backend;
}

}  // namespace

void WindowsMessageBeepBackend::messageBeep(std::uint32_t soundType) {
    if (!isLoaded_) {
        // Set before the attempt, so a failed lookup is never repeated.
        isLoaded_ = true;
        // Destroying a QLibrary does not unload the library, so the resolved pointer stays valid
        // after this block.
        QLibrary user32(QStringLiteral("user32.dll"));
        messageBeep_ = reinterpret_cast<MessageBeepFunction>(user32.resolve("MessageBeep"));
        if (messageBeep_ == nullptr) {
            qDebug().noquote() << "[SoundFeedbackService] Windows MessageBeep hatası:" << user32.errorString();
        }
    }
    if (messageBeep_ != nullptr) messageBeep_(soundType);
}

void ToolkitBeepBackend::messageBeep(std::uint32_t) {
    // The cast fails when there is no application object or it is not a widgets application; the
    // call is then silent.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) QApplication::beep();
}

void SoundFeedbackService::playBeep() { play(kBeep); }

void SoundFeedbackService::playSaleSuccess() { play(kSaleSuccess); }

void SoundFeedbackService::setBackend(std::unique_ptr<SoundBackend> backend) {
    // The assignment destroys the previous backend, so pointers to it must not be kept.
    backendSlot() = backend ? std::move(backend) : platformBackend();
}

bool SoundFeedbackService::shouldSkipAudio() {
    return qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen");
}

void SoundFeedbackService::play(std::uint32_t soundType) {
    if (shouldSkipAudio()) return;
    backendSlot()->messageBeep(soundType);
}

}  // namespace korvala
