/*
 * Turns cloud answers into optional values: a non-object, a missing member or a null reads as
 * none, so callers test one case.
 */
#include "presentation/controllers/auth_answer_text.h"

namespace korvala {

std::optional<QString> answerMemberText(const Json& answer, const char* key) {
    if (!answer.is_object()) return std::nullopt;
    const auto member = answer.find(key);
    if (member == answer.end() || member->is_null()) return std::nullopt;
    // Strings are taken out before the dump, which would put them in quotes.
    if (member->is_string()) return fromStd(member->get<std::string>());
    return dumpJson(*member);
}

std::optional<Json> answerJson(const QString& body) { return tryParseJson(body.toUtf8()); }

}  // namespace korvala
