#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// The Turkish label of a logout code (trimmed and upper-cased first; none counts as empty).
QString logoutCodeLabel(const std::optional<QString>& code);
// Local "yyyy-MM-dd HH:mm:ss"; empty for none.
QString logoutTimeText(const std::optional<Timestamp>& time);

struct LogoutHistoryRow {
    QString label;
    // Empty when the record has no time or one that does not parse.
    QString time;
    QString reason;
    // Empty when absent.
    QString details;
    bool operator==(const LogoutHistoryRow&) const = default;
};

// What the logout history dialog shows, read once when it opens.
struct LogoutHistoryView {
    // The box of the last logout, only with a reason.
    std::optional<QString> lastReason;
    // "Zaman: <time> • <label>" of the parts there are; empty for neither.
    QString lastLine;
    std::vector<LogoutHistoryRow> rows;

    static LogoutHistoryView of(const std::optional<QString>& lastReason, const std::optional<QString>& lastCode,
                                const std::optional<Timestamp>& lastTime, const std::vector<Json>& history);
};

}  // namespace korvala
