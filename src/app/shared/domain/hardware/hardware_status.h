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

// What every device driver throws: an upper-case code, and message() the Turkish text for the
// user. what() and text() give the text form "CODE: message", which journals and logs keep.
class HardwareFailure : public AppError {
public:
    HardwareFailure(QString code, QString message)
        : AppError(std::move(message)),
          code_(std::move(code)),
          text_(code_ + QStringLiteral(": ") + AppError::message()),
          textUtf8_(text_.toUtf8()) {}

    const QString& code() const noexcept { return code_; }
    const QString& text() const noexcept { return text_; }
    const char* what() const noexcept override { return textUtf8_.constData(); }

private:
    QString code_;
    QString text_;
    QByteArray textUtf8_;
};

}  // namespace korvala
