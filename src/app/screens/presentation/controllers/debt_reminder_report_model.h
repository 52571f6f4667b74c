#pragma once

#include <QColor>
#include <QDate>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "domain/models/settings.h"
#include "domain/models/sms_log_entry.h"
#include "infrastructure/services/debt_reminder_run_log.h"
#include "platform/timestamp.h"
#include "providers/debt_reminder_report_provider.h"

// The outgoing-messages report's texts and colours without a widget.
namespace korvala::debt_reminder_report {

inline const QColor green{0x11, 0x87, 0x5D};
inline const QColor red{0xDC, 0x26, 0x26};
inline const QColor amber{0xB8, 0x87, 0x0E};

struct StatusLook {
    QString label;
    QColor colour;
};
// A cloud status; one not listed shows as it came, in amber.
StatusLook messageStatus(const QString& status);
StatusLook logStatus(SmsLogStatus status);
// "WhatsApp", else the channel in capitals.
QString channelLabel(const QString& channel);
// "dd.MM.yyyy HH:mm" in local time.
QString timeText(const Timestamp& at);
// The status's label, the counts when anyone was eligible, the detail; joined by " • ".
QString describe(const DebtReminderRunRecord& record);

struct TodayCounts {
    int sent = 0;
    int failed = 0;
};
// Of the rows created on `today` (local): sent or queued, and failed.
TodayCounts todayCounts(const std::vector<SmsLogEntry>& logs, QDate today);

// The status card's label–value rows; only "Durum" and "Son kontrol" without settings.
std::vector<std::pair<QString, QString>> statusRows(const std::optional<Settings>& settings,
                                                    const std::optional<DebtReminderRunRecord>& lastCheck);

struct FilterChip {
    QString label;
    QString value;
};
std::vector<FilterChip> channelChips();
std::vector<FilterChip> statusChips();

}  // namespace korvala::debt_reminder_report
