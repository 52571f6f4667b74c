/*
 * Pins down the binary format used on the channels: single values through the message codec, and
 * calls and answers through the method codec built on the same value encoding. One shared list of
 * sample values goes through the round trips and the truncation test, while fixed byte strings
 * hold the format itself in place. Malformed, too deeply nested and random input must end in a
 * ChannelCodecError or a normal result. The last test covers the equality and map lookup of
 * EncodableValue.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "platform/channel/standard_message_codec.h"
#include "platform/channel/standard_method_codec.h"

namespace korvala {
namespace {

// The name goes into SCOPED_TRACE, so a failure inside a loop tells which sample it was.
struct NamedValue {
    const char* name;
    EncodableValue value;
};

// Samples for the round-trip and truncation tests. A new value kind belongs here, so that those
// tests take it in.
std::vector<NamedValue> everyKind() {
    // Sizes carry seven bits per byte, so 300 entries need two size bytes, and the text of 20000
    // characters below needs three because it exceeds 16383.
    EncodableList longList;
    for (std::int32_t i = 0; i < 300; ++i) longList.emplace_back(i);
    return {
        {"null", EncodableValue()},
        {"true", EncodableValue(true)},
        {"false", EncodableValue(false)},
        {"int32 zero", EncodableValue(std::int32_t{0})},
        {"int32 min", EncodableValue(std::numeric_limits<std::int32_t>::min())},
        {"int32 max", EncodableValue(std::numeric_limits<std::int32_t>::max())},
        {"int64 min", EncodableValue(std::numeric_limits<std::int64_t>::min())},
        {"int64 max", EncodableValue(std::numeric_limits<std::int64_t>::max())},
        {"int64 small", EncodableValue(std::int64_t{-1})},
        {"double", EncodableValue(1234.5625)},
        {"double negative zero", EncodableValue(-0.0)},
        {"double infinity", EncodableValue(std::numeric_limits<double>::infinity())},
        {"double tiny", EncodableValue(std::numeric_limits<double>::denorm_min())},
        {"empty text", EncodableValue("")},
        {"turkish text", EncodableValue(QStringLiteral("Şişli İğdır ĞÜŞİÖÇ ığüşöç ₺"))},
        {"long text", EncodableValue(std::string(20000, 'k'))},
        {"empty bytes", EncodableValue(EncodableBytes{})},
        {"bytes", EncodableValue(EncodableBytes{0x00, 0xFF, 0x7F, 0x80})},
        {"empty list", EncodableValue(EncodableList{})},
        {"long list", EncodableValue(longList)},
        {"empty map", EncodableValue(EncodableMap{})},
        {"nested",
         EncodableValue(EncodableMap{
             {EncodableValue("installerPath"), EncodableValue("/tmp/kurulum.run")},
             {EncodableValue(std::int32_t{7}), EncodableValue(EncodableList{EncodableValue(), EncodableValue(false)})},
             {EncodableValue(EncodableList{EncodableValue(2.5)}),
              EncodableValue(EncodableMap{{EncodableValue("a"), EncodableValue(EncodableBytes{1, 2})}})},
         })},
    };
}

TEST(StandardMessageCodecTest, RoundTripsEveryValueKind) {
    const StandardMessageCodec codec;
    for (const auto& [name, value] : everyKind()) {
        SCOPED_TRACE(name);
        const QByteArray bytes = codec.encode(value);
        const EncodableValue decoded = codec.decode(bytes);
        EXPECT_EQ(decoded, value);
        // The index is compared as well, so an int64 of -1 may not come back as an int32 although
        // the number would fit.
        EXPECT_EQ(decoded.variant().index(), value.variant().index());
    }
}

// Plain equality cannot check these two: -0.0 equals 0.0, and NaN does not even equal itself. The
// sign bit and isnan are read from the decoded double instead.
TEST(StandardMessageCodecTest, KeepsNegativeZeroAndNotANumber) {
    const StandardMessageCodec codec;
    const auto zero = codec.decode(codec.encode(EncodableValue(-0.0)));
    EXPECT_TRUE(std::signbit(*zero.getIf<double>()));
    const auto nan = codec.decode(codec.encode(EncodableValue(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(*nan.getIf<double>()));
}

// The byte format is shared by both deliverables; these bytes must never change.
TEST(StandardMessageCodecTest, WritesTheFixedByteFormat) {
    struct Case {
        const char* name;
        EncodableValue value;
        QByteArray bytes;
    };
    // Each value starts with a type byte, and numbers follow with the lowest byte first: int32 -2
    // is 03, then fe ff ff ff. Text sizes count UTF-8 bytes, so the single letter "ğ" has size 2.
    // A size of 300 is 44 + 2 * 128, written as ac (44 with the continuation bit set) and 02.
    const Case cases[] = {
        {"null", EncodableValue(), QByteArray::fromHex("00")},
        {"true", EncodableValue(true), QByteArray::fromHex("01")},
        {"false", EncodableValue(false), QByteArray::fromHex("02")},
        {"int32", EncodableValue(std::int32_t{-2}), QByteArray::fromHex("03feffffff")},
        {"int64", EncodableValue(std::int64_t{1}), QByteArray::fromHex("040100000000000000")},
        {"double", EncodableValue(1.0), QByteArray::fromHex("05000000000000f03f")},
        {"text", EncodableValue("ğ"), QByteArray::fromHex("0602c49f")},
        {"bytes", EncodableValue(EncodableBytes{0xAB}), QByteArray::fromHex("0701ab")},
        {"list", EncodableValue(EncodableList{EncodableValue()}), QByteArray::fromHex("080100")},
        {"map", EncodableValue(EncodableMap{{EncodableValue(true), EncodableValue(false)}}),
         QByteArray::fromHex("09010102")},
        {"two-byte size", EncodableValue(std::string(300, 'a')), QByteArray::fromHex("06ac02") + QByteArray(300, 'a')},
    };
    const StandardMessageCodec codec;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Compared as hex so that a mismatch prints readable bytes.
        EXPECT_EQ(codec.encode(row.value).toHex(), row.bytes.toHex());
    }
}

// Type and size come before the content, so no shorter prefix of a message is itself a complete
// message. Length 0 is included: for this codec empty input is an error, not null.
TEST(StandardMessageCodecTest, RejectsEveryTruncation) {
    const StandardMessageCodec codec;
    for (const auto& [name, value] : everyKind()) {
        SCOPED_TRACE(name);
        const QByteArray bytes = codec.encode(value);
        for (qsizetype length = 0; length < bytes.size(); ++length) {
            // A copy of exactly `length` bytes, so ASan sees any read past the end.
            const QByteArray prefix(bytes.constData(), length);
            EXPECT_THROW(codec.decode(prefix), ChannelCodecError) << "length " << length;
        }
    }
}

TEST(StandardMessageCodecTest, RejectsMalformedInput) {
    struct Case {
        const char* name;
        QByteArray bytes;
        // The codec puts its error code into message(), and the test compares that text exactly.
        const char* code;
    };
    // In the fifth row the first four size bytes add nothing and the last gives 8 * 2^28 = 2^31,
    // one above the limit. The list row claims 33554431 entries with one byte left, and the map
    // row claims 10 pairs with two bytes left. Such counts have to be refused as truncated.
    const Case cases[] = {
        {"unknown type", QByteArray::fromHex("2a"), "codec_unknown_type"},
        {"trailing byte", QByteArray::fromHex("0000"), "codec_trailing_bytes"},
        {"size longer than five bytes", QByteArray::fromHex("06ffffffffff01"), "codec_size_too_large"},
        {"size above 2^31-1", QByteArray::fromHex("0680808080") + QByteArray::fromHex("08"), "codec_size_too_large"},
        {"list count beyond the message", QByteArray::fromHex("08ffffff0f00"), "codec_truncated"},
        {"map count beyond the message", QByteArray::fromHex("090a0000"), "codec_truncated"},
        {"text size beyond the message", QByteArray::fromHex("0605616263"), "codec_truncated"},
    };
    const StandardMessageCodec codec;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        try {
            codec.decode(row.bytes);
            // Reached only when decode returned without throwing.
            ADD_FAILURE() << "decoded";
        } catch (const ChannelCodecError& error) {
            EXPECT_EQ(error.message(), QString::fromLatin1(row.code));
        }
    }
}

// Each 08 01 opens a list with one entry, so 1000 of them nest 1000 lists around a single null.
// Without a depth limit, input this small could drive a recursive decoder as deep as the sender
// likes.
TEST(StandardMessageCodecTest, RefusesNestingDeeperThanTheLimit) {
    QByteArray deep;
    for (int i = 0; i < 1000; ++i) deep.append(QByteArray::fromHex("0801"));
    deep.append('\x00');
    const StandardMessageCodec codec;
    try {
        codec.decode(deep);
        FAIL() << "decoded";
    } catch (const ChannelCodecError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("codec_nesting_too_deep"));
    }
    // The same shape at exactly kMaxNesting lists must still decode, which fixes the limit as
    // inclusive.
    QByteArray allowed;
    for (int i = 0; i < StandardMessageCodec::kMaxNesting; ++i) allowed.append(QByteArray::fromHex("0801"));
    allowed.append('\x00');
    EXPECT_NO_THROW(codec.decode(allowed));
}

// Random bytes either decode or fail with the codec's error; ASan guards the reads.
TEST(StandardMessageCodecTest, SurvivesRandomInput) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 40);
    const StandardMessageCodec codec;
    const StandardMethodCodec methodCodec;
    for (int round = 0; round < 5000; ++round) {
        QByteArray bytes;
        const int size = length(random);
        // Values are kept to 0 to 11, which covers the type bytes 00 to 09 seen in the format test
        // and gives small sizes. With the full byte range most inputs would already fail at their
        // first byte.
        for (int i = 0; i < size; ++i) bytes.append(static_cast<char>(byte(random) % 12));
        // Each decoder has its own try block, so an error from one does not keep the same bytes
        // from the next. Any other exception type escapes and fails the test.
        try {
            codec.decode(bytes);
        } catch (const ChannelCodecError&) {
        }
        try {
            methodCodec.decodeMethodCall(bytes);
        } catch (const ChannelCodecError&) {
        }
        try {
            methodCodec.decodeEnvelope(bytes);
        } catch (const ChannelCodecError&) {
        }
    }
}

TEST(StandardMethodCodecTest, RoundTripsCallsAndAnswers) {
    const StandardMethodCodec codec;
    for (const auto& [name, value] : everyKind()) {
        SCOPED_TRACE(name);
        // The sample serves as the argument of a call, then as the value of a success and the
        // details of an error.
        const MethodCall call{"launchInstaller", value};
        EXPECT_EQ(codec.decodeMethodCall(codec.encodeMethodCall(call)), call);
        EXPECT_EQ(codec.decodeEnvelope(codec.encodeSuccessEnvelope(value)), MethodResponse::success(value));
        EXPECT_EQ(codec.decodeEnvelope(codec.encodeErrorEnvelope("INVALID_ARGS", "Missing installerPath.", value)),
                  MethodResponse::error("INVALID_ARGS", "Missing installerPath.", value));
    }
    // "Not implemented" has no envelope of its own; it is the empty message, in both directions.
    EXPECT_TRUE(codec.encodeResponse(MethodResponse::notImplemented()).isEmpty());
    EXPECT_EQ(codec.decodeEnvelope({}), MethodResponse::notImplemented());
}

TEST(StandardMethodCodecTest, RejectsWhatIsNotACallOrAnAnswer) {
    const StandardMethodCodec codec;
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // A call is a text followed by exactly one value. 06 01 61 is the name "a" alone, and the last
    // row puts two nulls after it.
    const Case calls[] = {
        {"empty", {}},
        {"name is no text", QByteArray::fromHex("0300000000" "00")},
        {"no argument", QByteArray::fromHex("060161")},
        {"two arguments", QByteArray::fromHex("0601610000")},
    };
    for (const Case& row : calls) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(codec.decodeMethodCall(row.bytes), ChannelCodecError);
    }
    // An answer starts with 00 and one value, or with 01 and then code, message and details. The
    // third row has null in place of the code, and the fourth stops after the message.
    const Case answers[] = {
        {"unknown envelope", QByteArray::fromHex("0200")},
        {"success without value", QByteArray::fromHex("00")},
        {"error code no text", QByteArray::fromHex("0100060100")},
        {"error without details", QByteArray::fromHex("01060141060142")},
        {"success with trailing byte", QByteArray::fromHex("000000")},
    };
    for (const Case& row : answers) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(codec.decodeEnvelope(row.bytes), ChannelCodecError);
    }
}

// The kind counts before the content: the number 1 differs between int32 and int64, and the text
// "1" differs from a byte array holding the same byte.
TEST(EncodableValueTest, EqualityComparesKindAndContent) {
    EXPECT_NE(EncodableValue(std::int32_t{1}), EncodableValue(std::int64_t{1}));
    EXPECT_NE(EncodableValue("1"), EncodableValue(EncodableBytes{'1'}));
    EXPECT_NE(EncodableValue(false), EncodableValue());
    EXPECT_EQ(EncodableValue(EncodableList{EncodableValue("a")}), EncodableValue(EncodableList{EncodableValue("a")}));
    const EncodableValue map(EncodableMap{{EncodableValue("k"), EncodableValue(3.5)}});
    // Asserted rather than expected, because the next line dereferences the pointer.
    ASSERT_NE(map.findInMap(EncodableValue("k")), nullptr);
    EXPECT_EQ(*map.findInMap(EncodableValue("k")), EncodableValue(3.5));
    EXPECT_EQ(map.findInMap(EncodableValue("x")), nullptr);
    // A lookup in a value that is not a map gives nullptr, the same as a missing key.
    EXPECT_EQ(EncodableValue("k").findInMap(EncodableValue("k")), nullptr);
}

}  // namespace
}  // namespace korvala
