#include "infrastructure/network/outbox_storage.h"

#include "infrastructure/sync_v4/sync_value_rules.h"
#include "platform/errors.h"
#include "platform/shared_preferences.h"

namespace korvala {

OutboxStorage::OutboxStorage(std::shared_ptr<SharedPreferences> preferences, QString key, const char* idKey,
                             int maxEntries)
    : preferences_(std::move(preferences)), key_(std::move(key)), idKey_(idKey), maxEntries_(maxEntries) {}

std::vector<Json> OutboxStorage::read() const {
    std::vector<Json> entries;
    for (const QString& text : preferences_->getStringList(key_).value_or(QStringList())) {
        std::optional<Json> entry = tryParseJson(text.toUtf8());
        if (!entry || !entry->is_object() || SyncValueRules::member(*entry, idKey_) == nullptr) continue;
        entries.push_back(std::move(*entry));
    }
    return entries;
}

void OutboxStorage::save(std::vector<Json>& entries) const {
    const size_t keep = static_cast<size_t>(maxEntries_);
    if (entries.size() > keep) entries.erase(entries.begin(), entries.end() - static_cast<std::ptrdiff_t>(keep));
    QStringList texts;
    for (const Json& entry : entries) texts.append(dumpJson(entry));
    if (!preferences_->setStringList(key_, texts)) throw StateError(QStringLiteral("outbox_save_failed"));
}

QString OutboxStorage::idOf(const Json& entry) const { return outboxText(entry, idKey_); }

QString outboxText(const Json& entry, const char* key) { return SyncValueRules::syncText(entry, key); }

OutboxFailure outboxFailureOf(std::optional<int> status) {
    if (status == 400 || status == 404 || status == 409 || status == 422) return OutboxFailure::permanent;
    if (status == 401 || status == 403) return OutboxFailure::awaitingSession;
    return OutboxFailure::transient;
}

}  // namespace korvala
