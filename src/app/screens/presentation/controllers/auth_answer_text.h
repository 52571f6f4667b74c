#pragma once

#include <QString>
#include <optional>

#include "platform/json.h"

namespace korvala {

// A member of a cloud answer as text: a string as it is, a number, truth value, list or
// object as its JSON text. None when `answer` is no object or the member is missing or null.
std::optional<QString> answerMemberText(const Json& answer, const char* key);

// The answer body read as JSON; none when it is not JSON.
std::optional<Json> answerJson(const QString& body);

}  // namespace korvala
