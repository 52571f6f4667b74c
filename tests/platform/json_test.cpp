#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/json.h"
#include "platform/nesting_limit.h"

namespace korvala {
namespace {

QByteArray nested(int depth, char open = '[', char close = ']') {
    return QByteArray(depth, open) + QByteArray(depth, close);
}

// Every JSON reader shares one depth limit, so nothing read from a file or an answer can
// make a later dump or copy recurse past the stack.
TEST(JsonTest, NestingBeyondTheLimitIsRefusedWhereverItComesFrom) {
    const struct {
        const char* name;
        QByteArray text;
        bool accepted;
    } cases[] = {
        {"arrays at the limit", nested(kMaxNestingDepth), true},
        {"arrays one past", nested(kMaxNestingDepth + 1), false},
        {"objects one past", QByteArray().append(QByteArray("{\"a\":").repeated(kMaxNestingDepth + 1))
                                 .append("1")
                                 .append(QByteArray(kMaxNestingDepth + 1, '}')),
         false},
        {"brackets inside a string", "[\"" + QByteArray(1000, '[') + "\"]", true},
        {"escaped quote keeps the string open", "[\"\\\"" + QByteArray(1000, '{') + "\"]", true},
        {"escaped backslash closes it", "[\"\\\\\"," + nested(kMaxNestingDepth) + "]", false},
        {"100 000 deep", nested(100000), false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(tryParseJson(item.text).has_value(), item.accepted);
        if (item.accepted) {
            EXPECT_NO_THROW(parseJson(item.text));
        } else {
            try {
                parseJson(item.text);
                ADD_FAILURE() << "parsed";
            } catch (const ArgumentError& error) {
                EXPECT_EQ(error.message(), QStringLiteral("json_nesting_too_deep"));
            }
        }
    }
}

}  // namespace
}  // namespace korvala
