#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/json.h"

namespace korvala {

class SharedPreferences;

// A queue of JSON objects kept as texts under one preferences key, oldest first.
// Contract: read() drops texts that are not JSON objects and entries without `idKey`; they
// disappear from the file at the next save. save() trims `entries` to the newest `maxEntries`,
// so memory matches the file, and throws StateError("outbox_save_failed") when the file could
// not be written. The parsed queue and each entry's text are kept between calls while the
// preferences are unchanged, so a full queue is not parsed and written out anew per entry.
class OutboxStorage {
public:
    OutboxStorage(std::shared_ptr<SharedPreferences> preferences, QString key, const char* idKey, int maxEntries);

    std::vector<Json> read() const;
    void save(std::vector<Json>& entries) const;
    // The entry's id as text ("" when absent).
    QString idOf(const Json& entry) const;
    SharedPreferences& preferences() const { return *preferences_; }

private:
    const std::shared_ptr<SharedPreferences> preferences_;
    const QString key_;
    const char* const idKey_;
    const int maxEntries_;
    struct Parsed {
        std::uint64_t revision = 0;
        std::vector<Json> entries;
        QStringList texts;
    };
    mutable std::optional<Parsed> parsed_;
};

// How an outbox treats a failed send, by the failure's HTTP status.
enum class OutboxFailure {
    permanent,        // 400, 404, 409, 422: the entry can never succeed
    awaitingSession,  // 401, 403: the entry waits for a sign-in, no attempt counted
    transient,        // anything else, also no status: one attempt counted
};
OutboxFailure outboxFailureOf(std::optional<int> status);

// The member as text: strings as they are, other values in JSON form, "" when absent.
QString outboxText(const Json& entry, const char* key);

}  // namespace korvala
