#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

class SharedPreferences;

// How one automatic reminder check ended. The names are stored: never rename them.
enum class DebtReminderRunStatus {
    disabled,
    outsideWindow,
    alreadyDone,
    noSession,
    noneEligible,
    sent,
    partial,
    error
};

QString debtReminderRunStatusName(DebtReminderRunStatus status);
// The Turkish text the reminder report shows.
QString debtReminderRunStatusLabel(DebtReminderRunStatus status);
// The member of that exact name; error for any other text.
DebtReminderRunStatus parseDebtReminderRunStatus(const QString& name);

struct DebtReminderRunRecord {
    Timestamp at;
    DebtReminderRunStatus status = DebtReminderRunStatus::error;
    int eligible = 0;
    int sent = 0;    // WhatsApp and SMS counted apart
    int failed = 0;  // customers no channel reached
    std::optional<QString> detail;

    Json toJson() const;
    // None unless an object whose "at" parses as a time.
    static std::optional<DebtReminderRunRecord> fromJson(const Json& value);

    bool operator==(const DebtReminderRunRecord&) const = default;
};

// The last reminder check and the history of the checks that did or tried real work, in the
// computer's preferences file. Never synchronised. Main thread; one check at a time keeps the
// history's read-modify-write from overlapping. Storage failures are thrown to the caller.
class DebtReminderRunLog {
public:
    static inline const QString kLastCheckKey = QStringLiteral("debt_reminder_last_check_v1");
    static inline const QString kHistoryKey = QStringLiteral("debt_reminder_run_history_v1");
    static constexpr int kHistoryLimit = 40;
    // A quiet outcome repeated within this time is not added again.
    static constexpr std::int64_t kRepeatWindowMicros = 21'600'000'000;

    DebtReminderRunLog(std::shared_ptr<SharedPreferences> preferences, const Clock& clock = SystemClock::instance());

    DebtReminderRunRecord now(DebtReminderRunStatus status, int eligible = 0, int sent = 0, int failed = 0,
                              std::optional<QString> detail = std::nullopt) const;
    void record(const DebtReminderRunRecord& entry);
    // Newest first; damaged entries are skipped.
    std::vector<DebtReminderRunRecord> readHistory() const;
    std::optional<DebtReminderRunRecord> readLastCheck() const;

private:
    const std::shared_ptr<SharedPreferences> preferences_;
    const Clock& clock_;
};

}  // namespace korvala
