/*
 * Stores the attempts as one JSON object under a single preference key, mapping each document key
 * to its ETTN and send time. Every call reads that object afresh, and a change writes the whole
 * object back. The set of running keys lives in memory, so a restart drops the holds but keeps the
 * attempts.
 */
#include "infrastructure/services/gib_draft_attempts.h"

#include "platform/errors.h"
#include "platform/json.h"
#include "platform/shared_preferences.h"

namespace korvala {

namespace {

// Absent, unparsable or non-object text counts as no attempts, and the next remember() overwrites
// it.
Json storedAttempts(const SharedPreferences& preferences) {
    const std::optional<QString> text = preferences.getString(GibDraftAttempts::kPreferenceKey);
    std::optional<Json> parsed = text ? tryParseJson(text->toUtf8()) : std::nullopt;
    return parsed && parsed->is_object() ? std::move(*parsed) : Json::object();
}

}  // namespace

GibDraftAttempts::GibDraftAttempts(std::shared_ptr<SharedPreferences> preferences)
    : preferences_(std::move(preferences)) {}

std::optional<GibDraftAttempts::Attempt> GibDraftAttempts::find(const QString& key) const {
    const Json attempts = storedAttempts(*preferences_);
    const auto found = attempts.find(toStd(key));
    if (found == attempts.end() || !found->is_object()) return std::nullopt;
    const QString ettn = jsonString(*found, "ettn");
    const std::optional<Timestamp> sentAt = Timestamp::parse(jsonString(*found, "sent_at"));
    // An entry without an ETTN or a readable time is treated as absent.
    if (ettn.isEmpty() || !sentAt) return std::nullopt;
    return Attempt{ettn, *sentAt};
}

void GibDraftAttempts::remember(const QString& key, const Attempt& attempt) {
    Json attempts = storedAttempts(*preferences_);
    // A later attempt for the same key replaces the earlier one.
    attempts[toStd(key)] = Json{{"ettn", toStd(attempt.ettn)}, {"sent_at", toStd(attempt.sentAt.toLocalIso())}};
    if (!preferences_->setString(kPreferenceKey, dumpJson(attempts))) {
        throw StateError(AppErrorCode::io,
                         QStringLiteral("GİB taslak denemesi kaydedilemedi: ") + preferences_->lastError());
    }
}

void GibDraftAttempts::forget(const QString& key) {
    Json attempts = storedAttempts(*preferences_);
    if (attempts.erase(toStd(key)) == 0) return;
    preferences_->setString(kPreferenceKey, dumpJson(attempts));
}

GibDraftAttempts::Hold::Hold(GibDraftAttempts& owner, QString key) : owner_(owner), key_(std::move(key)) {
    // When the key is already held, the constructor throws and this object's destructor never
    // runs, so the first holder's entry survives.
    if (!owner_.running_.insert(key_).second) {
        throw StateError(QStringLiteral("Bu belge için GİB işlemi zaten sürüyor; lütfen bitmesini bekleyin."));
    }
}

GibDraftAttempts::Hold::~Hold() { owner_.running_.erase(key_); }

}  // namespace korvala
