#pragma once

#include <QString>
#include <chrono>
#include <optional>

#include "platform/errors.h"
#include "platform/timestamp.h"

namespace korvala {

// Outcome of one probe or test of a registry device.
struct HardwareTestResult {
    bool success = false;
    QString message;
    std::optional<QString> detail;
    std::chrono::microseconds latency{0};
    Timestamp testedAt;
    bool requiresPhysicalConfirmation = false;
    std::optional<QString> physicalJobId;
    std::optional<QString> physicalDeviceId;
    std::optional<QString> physicalDocumentKind;

    bool operator==(const HardwareTestResult&) const = default;
};

// What every device driver throws: an upper-case code and a Turkish message for the user.
// what() and text() give "CODE: message".
class HardwareFailure : public AppError {
public:
    HardwareFailure(QString code, QString message)
        : AppError(code + QStringLiteral(": ") + message), code_(std::move(code)), userMessage_(std::move(message)) {}

    const QString& code() const noexcept { return code_; }
    const QString& userMessage() const noexcept { return userMessage_; }
    const QString& text() const noexcept { return AppError::message(); }

private:
    QString code_;
    QString userMessage_;
};

}  // namespace korvala
