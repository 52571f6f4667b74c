/*
 * Gives sync failures a common base with an optional status code and a text form, and generates
 * the plain concrete types from one macro. The conflict type is written out because it also
 * carries an error code. failureText turns any standard exception into a single string, keeping
 * the type and status when it has them.
 */
#pragma once

#include <QString>
#include <optional>

#include "platform/errors.h"

namespace korvala::core_next {

// The closed family of sync wire failures; callers decide by the concrete type.
class SyncException : public AppError {
public:
    SyncException(QString message, std::optional<int> statusCode)
        : AppError(std::move(message)), statusCode_(statusCode) {}
    std::optional<int> statusCode() const { return statusCode_; }
    virtual QString typeName() const = 0;
    // "<type>: <message> (status: <status or null>)", the form carried into results and logs.
    QString toText() const {
        return typeName() + QStringLiteral(": ") + message() + QStringLiteral(" (status: ") +
               (statusCode_ ? QString::number(*statusCode_) : QStringLiteral("null")) + QStringLiteral(")");
    }
    // Network, time-out and server failures may pass by themselves.
    virtual bool isNetworkFamily() const { return false; }

private:
    std::optional<int> statusCode_;
};

// #Name turns the class name into text, so typeName() follows a renamed class. The constructor is
// inherited: SyncTimeoutException("slow", std::nullopt) prints as "SyncTimeoutException: slow
// (status: null)".
#define KORVALA_SYNC_EXCEPTION(Name, network)                                                  \
    class Name : public SyncException {                                                       \
    public:                                                                                    \
        using SyncException::SyncException;                                                    \
        QString typeName() const override { return QStringLiteral(#Name); }                    \
        bool isNetworkFamily() const override { return network; }                              \
    };

KORVALA_SYNC_EXCEPTION(SyncBadRequestException, false)
KORVALA_SYNC_EXCEPTION(SyncUnauthorizedException, false)
KORVALA_SYNC_EXCEPTION(SyncForbiddenException, false)
KORVALA_SYNC_EXCEPTION(SyncProtocolUpgradeRequiredException, false)
KORVALA_SYNC_EXCEPTION(SyncServerException, true)
KORVALA_SYNC_EXCEPTION(SyncTimeoutException, true)
KORVALA_SYNC_EXCEPTION(SyncNetworkException, true)
KORVALA_SYNC_EXCEPTION(SyncFormatException, false)

#undef KORVALA_SYNC_EXCEPTION

class SyncConflictException : public SyncException {
public:
    // The status is fixed at 409, HTTP Conflict, so callers pass only the message and the code.
    // isNetworkFamily() stays false, as inherited.
    SyncConflictException(QString message, std::optional<QString> errorCode)
        : SyncException(std::move(message), 409), errorCode_(std::move(errorCode)) {}
    QString typeName() const override { return QStringLiteral("SyncConflictException"); }
    const std::optional<QString>& errorCode() const { return errorCode_; }

private:
    std::optional<QString> errorCode_;
};

// The text a failure travels under: the family's text form, else the message.
inline QString failureText(const std::exception& error) {
    // The most derived type is tested first. A SyncException is also an AppError, so swapping
    // these two lines would lose the type name and status from the text.
    if (const auto* sync = dynamic_cast<const SyncException*>(&error)) return sync->toText();
    if (const auto* app = dynamic_cast<const AppError*>(&error)) return app->message();
    return QString::fromUtf8(error.what());
}

}  // namespace korvala::core_next
