#pragma once

#include <QString>
#include <optional>

#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// Stored in sms_logs.status: the wire values never change.
enum class SmsLogStatus { pending, queued, sending, sent, failed, cancelled, interrupted, unknown };

QString wireValue(SmsLogStatus status);
// The member of that exact wire value (case-sensitive); pending for any other text.
SmsLogStatus smsLogStatusFromValue(const QString& text);

// One row of sms_logs: a notice sent or tried, first pending, then with its outcome.
struct SmsLogEntry {
    QString id;
    QString phone;
    QString eventType;
    QString message;
    SmsLogStatus status = SmsLogStatus::pending;
    Timestamp createdAt;
    std::optional<Timestamp> sentAt;
    std::optional<QString> errorMessage;
    int retryCount = 0;

    // The row's columns; times as local ISO-8601 text.
    Json toMap() const;
    // Lenient: a missing or unreadable created_at is `now`, a retry count may be text or a
    // fraction (truncated), anything unreadable is its default.
    static SmsLogEntry fromMap(const Json& row, const Clock& clock = SystemClock::instance());
    QString toString() const;

    bool operator==(const SmsLogEntry&) const = default;
};

}  // namespace korvala
