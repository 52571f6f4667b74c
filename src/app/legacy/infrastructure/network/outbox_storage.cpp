/*
 * Keeps a queue of JSON objects as a string list in the preferences, with a parsed copy in parsed_
 * that both methods share. A caller reads the queue, changes its own copy and hands the whole list
 * back to save(). The copy counts only while its revision equals that of the preferences, so a
 * change made elsewhere leads to a new parse. The functions at the end read a member as text and
 * sort failed sends by status.
 */
#include "infrastructure/network/outbox_storage.h"

#include <map>

#include "infrastructure/sync_v4/sync_value_rules.h"
#include "platform/errors.h"
#include "platform/shared_preferences.h"

namespace korvala {

OutboxStorage::OutboxStorage(std::shared_ptr<SharedPreferences> preferences, QString key, const char* idKey,
                             int maxEntries)
    : preferences_(std::move(preferences)), key_(std::move(key)), idKey_(idKey), maxEntries_(maxEntries) {}

std::vector<Json> OutboxStorage::read() const {
    if (parsed_ && parsed_->revision == preferences_->revision()) return parsed_->entries;
    Parsed fresh;
    fresh.revision = preferences_->revision();
    for (const QString& text : preferences_->getStringList(key_).value_or(QStringList())) {
        std::optional<Json> entry = tryParseJson(text.toUtf8());
        // An entry without the id member could not be told apart from others, so it is left out
        // just like broken JSON.
        if (!entry || !entry->is_object() || SyncValueRules::member(*entry, idKey_) == nullptr) continue;
        fresh.entries.push_back(std::move(*entry));
        fresh.texts.append(text);
    }
    parsed_ = std::move(fresh);
    return parsed_->entries;
}

void OutboxStorage::save(std::vector<Json>& entries) const {
    const size_t keep = static_cast<size_t>(maxEntries_);
    // Entries are oldest first, so the front goes: with a limit of 1000, a list of 1003 loses its
    // first three.
    if (entries.size() > keep) entries.erase(entries.begin(), entries.end() - static_cast<std::ptrdiff_t>(keep));
    // An entry unchanged since it was read keeps its text.
    std::map<QString, qsizetype> known;
    const bool isParsedCurrent = parsed_ && parsed_->revision == preferences_->revision();
    if (isParsedCurrent) {
        // emplace keeps the first index for a repeated id; a later entry that differs fails the
        // comparison below and is written out anew.
        for (qsizetype index = 0; index < qsizetype(parsed_->entries.size()); ++index) known.emplace(idOf(parsed_->entries[size_t(index)]), index);
    }
    QStringList texts;
    texts.reserve(qsizetype(entries.size()));
    for (const Json& entry : entries) {
        const auto found = known.find(idOf(entry));
        const bool isUnchanged = found != known.end() && parsed_->entries[size_t(found->second)] == entry;
        texts.append(isUnchanged ? parsed_->texts[found->second] : dumpJson(entry));
    }
    if (!preferences_->setStringList(key_, texts)) throw StateError(QStringLiteral("outbox_save_failed"));
    // The revision is taken after the write, so the copy matches what this save left behind. A
    // failed write throws before this and leaves parsed_ as it was.
    parsed_ = Parsed{preferences_->revision(), entries, std::move(texts)};
}

QString OutboxStorage::idOf(const Json& entry) const { return outboxText(entry, idKey_); }

QString outboxText(const Json& entry, const char* key) { return SyncValueRules::syncText(entry, key); }

OutboxFailure outboxFailureOf(std::optional<int> status) {
    if (status == 400 || status == 404 || status == 409 || status == 422) return OutboxFailure::permanent;
    if (status == 401 || status == 403) return OutboxFailure::awaitingSession;
    return OutboxFailure::transient;
}

}  // namespace korvala
