#pragma once

#include <QString>
#include <cstdint>

#include "platform/errors.h"
#include "platform/json.h"

namespace korvala {

// An answer of the sync service that cannot be read; nothing of it may be applied.
class SyncFormatError : public AppError {
public:
    using AppError::AppError;
};

// Reading rules for the loosely typed answers of the sync service. A JSON null counts as a
// missing value throughout.
class SyncValueRules {
public:
    SyncValueRules() = delete;

    // Missing: `fallback`; a number: its integer part; a text: the integer it holds once
    // trimmed. Anything else throws SyncFormatError("Sync cursor must be an integer.").
    static std::int64_t parseSyncCursor(const Json* value, std::int64_t fallback);
    // The member `key` of `object` by the cursor rule.
    static std::int64_t cursorOf(const Json& object, const char* key, std::int64_t fallback);
    // The stricter rule of pulled revisions and cursors: missing gives `fallback`; a value
    // that is no whole number of 0 or more throws SyncFormatError("Sync cursor must be an
    // integer."), so nothing of its page is applied.
    static std::int64_t revisionOf(const Json& object, const char* key, std::int64_t fallback);
    // A number: its integer part; anything else read as integer text; unreadable gives 0.
    static std::int64_t syncInt(const Json* value);
    // Any value as text (strings as they are, others in JSON form); missing: `fallback`.
    static QString syncText(const Json& object, const char* key, const QString& fallback = {});
    // The member, or nullptr when `object` lacks it or holds null there.
    static const Json* member(const Json& object, const char* key);
};

}  // namespace korvala
