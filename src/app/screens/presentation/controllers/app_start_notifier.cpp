/*
 * Runs the injected start synchronously and publishes its progress as starting, then ready or
 * failed.
 */
#include "presentation/controllers/app_start_notifier.h"

#include <QDebug>

#include "infrastructure/bootstrap/error_boundary.h"

namespace korvala {

void AppStartNotifier::start() {
    setState(AppStartState{});
    try {
        attempt_();
        setState(AppStartState{AppStartState::Phase::ready, {}, {}});
    } catch (...) {
        const QString text = ErrorBoundary::errorText(std::current_exception());
        ErrorBoundary::logEscaped(QStringLiteral("app_start"), std::current_exception());
        setState(AppStartState{AppStartState::Phase::failed, text, ErrorBoundary::generateErrorReference(text)});
    }
}

// A failing clean-up is only logged, so it cannot block the retry.
void AppStartNotifier::retry() {
    if (!ErrorBoundary::guard(QStringLiteral("app_start_clean_up"), cleanUp_)) {
        qDebug().noquote() << "[AppStartNotifier] clean-up before retry failed; starting anyway";
    }
    start();
}

}  // namespace korvala
