#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <set>

#include "platform/timestamp.h"

namespace korvala {

class SharedPreferences;

// Drafts sent to the e-Arşiv portal whose local record is not saved yet, kept in the shared
// preferences so that an attempt cut short (a lost answer, a time-out, a killed process)
// is finished by the next one with the same ETTN instead of issuing a second document.
// Also the process's one-creation-at-a-time guard per document key. Main thread only.
class GibDraftAttempts {
public:
    static inline const QString kPreferenceKey = QStringLiteral("gib_pending_draft_attempts");

    struct Attempt {
        QString ettn;
        Timestamp sentAt;
    };

    explicit GibDraftAttempts(std::shared_ptr<SharedPreferences> preferences);

    // The attempt kept for the document key ("sale:" + id, "hazelnut_cut:" + id or the ETTN).
    std::optional<Attempt> find(const QString& key) const;
    // Throws StateError when the preferences refuse the write: sending without the note
    // would risk a second document after a crash.
    void remember(const QString& key, const Attempt& attempt);
    void forget(const QString& key);

    // Held while one creation runs; a second one for the same key is refused.
    class Hold {
    public:
        Hold(GibDraftAttempts& owner, QString key);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        GibDraftAttempts& owner_;
        const QString key_;
    };

private:
    const std::shared_ptr<SharedPreferences> preferences_;
    std::set<QString> running_;
};

}  // namespace korvala
