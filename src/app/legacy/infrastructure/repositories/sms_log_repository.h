#pragma once

#include <memory>
#include <vector>

#include "domain/repositories/i_sms_log_repository.h"

namespace korvala {

class DatabaseManager;

// sms_logs on the legacy file. Each write is one statement on the manager's connection,
// issued only when the write gate lets writes through (no maintenance lock, no files being
// replaced); a refused or failed write is one warning line. Main thread only.
class SmsLogRepository final : public ISmsLogRepository {
public:
    explicit SmsLogRepository(DatabaseManager& manager) : manager_(manager) {}

    void insertLog(const SmsLogEntry& entry) override;
    void updateStatus(const QString& id, SmsLogStatus status, const std::optional<QString>& errorMessage = {},
                      const std::optional<Timestamp>& sentAt = {}) override;
    void resetStuckJobs() override;
    std::optional<Timestamp> getLastReminderDate(const QString& phone) override;
    std::map<QString, Timestamp> getLastReminderDates() override;
    // The newest 200 reminder rows (one customer or the bulk run), newest first; an unreadable
    // table is one debug line and no row.
    std::vector<SmsLogEntry> getReminderLogs();
    // The digits a number is matched by: its last ten, or all of them when fewer.
    static QString reminderDigits(const QString& phone);

private:
    DatabaseManager& manager_;
};

}  // namespace korvala
