/*
 * Turns escaped exceptions into log and telemetry records, and reads text or a cancellation out of
 * caught ones. The terminate handler and guard() both end in logEscaped(), which rethrows the
 * stored exception locally to learn its type. Only the handler's path ends the process; guard()
 * returns false and the program goes on.
 */
#include "infrastructure/bootstrap/error_boundary.h"

#include <QDebug>
#include <cstdlib>

#include "infrastructure/services/error_reference.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/errors.h"

namespace korvala {

namespace {

std::terminate_handler previousHandler = nullptr;
bool installed = false;

[[noreturn]] void terminateAfterLogging() {
    ErrorBoundary::logEscaped(QStringLiteral("terminate"), std::current_exception());
    // A previous handler normally ends the process itself; abort() covers the case where there is
    // none, as a terminate handler must not return.
    if (previousHandler) previousHandler();
    std::abort();
}

}  // namespace

void ErrorBoundary::install() {
    // A second pass would store our own handler as the previous one, and it would then call itself
    // without end.
    if (installed) return;
    previousHandler = std::set_terminate(terminateAfterLogging);
    installed = true;
}

bool ErrorBoundary::isInstalled() { return installed; }

bool ErrorBoundary::guard(const QString& context, const std::function<void()>& action) noexcept {
    try {
        action();
        return true;
    } catch (...) {
        logEscaped(context, std::current_exception());
        return false;
    }
}

void ErrorBoundary::logEscaped(const QString& context, std::exception_ptr error) noexcept {
    // The outer try also covers the logging itself, since a throw from telemetry would break
    // noexcept and terminate the process.
    try {
        // std::terminate can be called with no exception in flight, and rethrowing a null pointer
        // is undefined.
        if (!error) {
            TelemetryService::instance().logError(QStringLiteral("unknown"), QStringLiteral("terminate without an exception"),
                                                  QString(), context);
            return;
        }
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& failure) {
            qDebug().noquote() << "[ErrorBoundary]" << context << failure.what();
            TelemetryService::instance().logError(failure, QString(), context);
        } catch (...) {
            qDebug().noquote() << "[ErrorBoundary]" << context << "non-standard exception";
            TelemetryService::instance().logError(QStringLiteral("unknown"), QStringLiteral("non-standard exception"),
                                                  QString(), context);
        }
    } catch (...) {
        qDebug().noquote() << "[ErrorBoundary] error record dropped";
    }
}

QString ErrorBoundary::errorText(std::exception_ptr error) {
    if (!error) return QStringLiteral("Bilinmeyen hata");
    try {
        std::rethrow_exception(error);
    } catch (const AppError& failure) {
        return failure.message();
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("Bilinmeyen hata");
    }
}

bool ErrorBoundary::isCancellation(std::exception_ptr error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const AppError& failure) {
        return failure.errorCode() == AppErrorCode::cancelled;
    } catch (...) {
        return false;
    }
}

QString ErrorBoundary::generateErrorReference(const QString& errorText) {
    // The namespace is needed: the bare name would find this member and recurse.
    return korvala::generateErrorReference(errorText);
}

}  // namespace korvala
