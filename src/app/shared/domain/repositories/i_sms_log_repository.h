#pragma once

#include <QString>
#include <map>
#include <optional>

#include "domain/models/sms_log_entry.h"
#include "platform/timestamp.h"

namespace korvala {

// The sms_logs rows of the notices. Writes never throw: a refused or failed write is a
// warning line and the notice goes on without its row.
class ISmsLogRepository {
public:
    virtual ~ISmsLogRepository() = default;

    // Replaces a row of the same id.
    virtual void insertLog(const SmsLogEntry& entry) = 0;
    // The status; the error message and the sent time only when given. An unknown id changes nothing.
    virtual void updateStatus(const QString& id, SmsLogStatus status, const std::optional<QString>& errorMessage = {},
                              const std::optional<Timestamp>& sentAt = {}) = 0;
    // Rows an interrupted run left "sending" become "interrupted".
    virtual void resetStuckJobs() = 0;
    // When that number was last reminded of its balance (a reminder sent or queued); none when
    // never, or when the number holds no digit. Numbers match by their last ten digits.
    virtual std::optional<Timestamp> getLastReminderDate(const QString& phone) = 0;
    // getLastReminderDate of every number at once, by its matching digits: for a check that
    // asks about thousands of numbers.
    virtual std::map<QString, Timestamp> getLastReminderDates() = 0;
};

}  // namespace korvala
