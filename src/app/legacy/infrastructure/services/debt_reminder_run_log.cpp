/*
 * Turns the outcome of a reminder check into JSON text, stores it in the preferences and reads it
 * back. A caller builds an entry with now(), which stores nothing, and passes it to record(),
 * which overwrites the last check and then decides whether the entry also joins the history list.
 * Reading is lenient: text that does not parse is dropped and odd counts become 0. Writing is
 * strict and throws when the store refuses. One status table serves the stored names, the labels
 * and the parsing.
 */
#include "infrastructure/services/debt_reminder_run_log.h"

#include <cmath>

#include "platform/errors.h"
#include "platform/shared_preferences.h"

namespace korvala {

namespace {

struct StatusRow {
    DebtReminderRunStatus status;
    const char* name;
    const char* label;
};

// The error row must stay at index 7, because rowOf falls back to that position. A row inserted
// above it would silently change the fallback.
const StatusRow kStatuses[] = {
    {DebtReminderRunStatus::disabled, "disabled", "Otomatik hatırlatma kapalı"},
    {DebtReminderRunStatus::outsideWindow, "outsideWindow", "Gönderim saat aralığı dışında"},
    {DebtReminderRunStatus::alreadyDone, "alreadyDone", "Bugün tamamlandı"},
    {DebtReminderRunStatus::noSession, "noSession", "Oturum açık değil"},
    {DebtReminderRunStatus::noneEligible, "noneEligible", "Gönderilecek uygun borçlu yok"},
    {DebtReminderRunStatus::sent, "sent", "Gönderim yapıldı"},
    {DebtReminderRunStatus::partial, "partial", "Bazı mesajlar gönderilemedi"},
    {DebtReminderRunStatus::error, "error", "Hata"},
};

const StatusRow& rowOf(DebtReminderRunStatus status) {
    for (const StatusRow& row : kStatuses) {
        if (row.status == status) return row;
    }
    return kStatuses[7];
}

int countOf(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) return 0;
    const double value = std::trunc(found->get<double>());
    if (!std::isfinite(value) || std::abs(value) > 1e9) return 0;
    return static_cast<int>(value);
}

// These outcomes update the last check but stay out of the history.
bool isQuiet(DebtReminderRunStatus status) {
    return status == DebtReminderRunStatus::disabled || status == DebtReminderRunStatus::outsideWindow ||
           status == DebtReminderRunStatus::alreadyDone;
}

// These outcomes enter the history, but a close repeat of the same one is dropped. sent and
// partial are in neither group, so each such run is added.
bool isSuppressedRepeat(DebtReminderRunStatus status) {
    return status == DebtReminderRunStatus::noSession || status == DebtReminderRunStatus::noneEligible ||
           status == DebtReminderRunStatus::error;
}

}  // namespace

QString debtReminderRunStatusName(DebtReminderRunStatus status) { return QString::fromLatin1(rowOf(status).name); }

// The labels hold Turkish letters, so they are decoded as UTF-8; the names are plain ASCII.
QString debtReminderRunStatusLabel(DebtReminderRunStatus status) { return QString::fromUtf8(rowOf(status).label); }

DebtReminderRunStatus parseDebtReminderRunStatus(const QString& name) {
    for (const StatusRow& row : kStatuses) {
        if (name == QLatin1String(row.name)) return row.status;
    }
    return DebtReminderRunStatus::error;
}

Json DebtReminderRunRecord::toJson() const {
    Json object{{"at", toStd(at.toLocalIso())},
                {"status", toStd(debtReminderRunStatusName(status))},
                {"eligible", eligible},
                {"sent", sent},
                {"failed", failed}};
    // The key is left out when there is no detail, which fromJson reads back as no detail.
    if (detail) object["detail"] = toStd(*detail);
    return object;
}

std::optional<DebtReminderRunRecord> DebtReminderRunRecord::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto at = value.find("at");
    if (at == value.end() || !at->is_string()) return std::nullopt;
    const std::optional<Timestamp> time = Timestamp::parse(fromStd(at->get<std::string>()));
    if (!time) return std::nullopt;
    DebtReminderRunRecord record;
    record.at = *time;
    record.status = parseDebtReminderRunStatus(jsonString(value, "status"));
    record.eligible = countOf(value, "eligible");
    record.sent = countOf(value, "sent");
    record.failed = countOf(value, "failed");
    const auto detail = value.find("detail");
    if (detail != value.end() && !detail->is_null()) {
        // A detail that is no string is kept as its JSON text, so the number 42 becomes "42".
        record.detail = detail->is_string() ? fromStd(detail->get<std::string>()) : fromStd(detail->dump());
    }
    return record;
}

DebtReminderRunLog::DebtReminderRunLog(std::shared_ptr<SharedPreferences> preferences, const Clock& clock)
    : preferences_(std::move(preferences)), clock_(clock) {}

DebtReminderRunRecord DebtReminderRunLog::now(DebtReminderRunStatus status, int eligible, int sent, int failed,
                                              std::optional<QString> detail) const {
    return {clock_.now(), status, eligible, sent, failed, std::move(detail)};
}

void DebtReminderRunLog::record(const DebtReminderRunRecord& entry) {
    // Written before the filters below, so the last check is current even when the history stays
    // as it was.
    if (!preferences_->setString(kLastCheckKey, dumpJson(entry.toJson()))) {
        throw StateError(QStringLiteral("debt_reminder_last_check_not_stored"));
    }
    if (isQuiet(entry.status)) return;
    const std::vector<DebtReminderRunRecord> history = readHistory();
    if (!history.empty() && isSuppressedRepeat(entry.status)) {
        const DebtReminderRunRecord& newest = history.front();
        const bool isSame = newest.status == entry.status && newest.detail == entry.detail && newest.sent == entry.sent;
        // Only the newest entry is compared, and the window is six hours. An error at 09:00 with
        // the same detail at 11:00 is dropped, while one at 15:00 is added because the difference
        // is no longer below the window. Another outcome in between also lets the repeat in.
        if (isSame && entry.at.microseconds() - newest.at.microseconds() < kRepeatWindowMicros) return;
    }
    QStringList stored{dumpJson(entry.toJson())};
    // The new entry takes the first place, so at most 39 older ones follow and the list stays
    // newest first, which the front() above relies on. Entries that readHistory skipped as damaged
    // disappear with this rewrite.
    for (const DebtReminderRunRecord& old : history) {
        if (stored.size() >= kHistoryLimit) break;
        stored.append(dumpJson(old.toJson()));
    }
    if (!preferences_->setStringList(kHistoryKey, stored)) {
        throw StateError(QStringLiteral("debt_reminder_history_not_stored"));
    }
}

std::vector<DebtReminderRunRecord> DebtReminderRunLog::readHistory() const {
    std::vector<DebtReminderRunRecord> history;
    for (const QString& text : preferences_->getStringList(kHistoryKey).value_or(QStringList())) {
        const std::optional<Json> value = tryParseJson(text.toUtf8());
        if (!value) continue;
        if (std::optional<DebtReminderRunRecord> record = DebtReminderRunRecord::fromJson(*value)) {
            history.push_back(std::move(*record));
        }
    }
    return history;
}

std::optional<DebtReminderRunRecord> DebtReminderRunLog::readLastCheck() const {
    const std::optional<QString> text = preferences_->getString(kLastCheckKey);
    if (!text) return std::nullopt;
    const std::optional<Json> value = tryParseJson(text->toUtf8());
    if (!value) return std::nullopt;
    return DebtReminderRunRecord::fromJson(*value);
}

}  // namespace korvala
