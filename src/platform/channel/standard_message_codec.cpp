/*
 * Writes a value as a type byte and a body, and reads it back, recursing into lists and maps.
 * Writing appends to the caller's buffer; reading goes through a Reader, where take() alone moves
 * the position, so its bounds check covers each read. Both directions report failure by throwing
 * ChannelCodecError. encode() and decode() handle a message of exactly one value, while the static
 * writers and the Reader also serve formats that put several values in a row, as the method codec
 * does.
 */
#include "platform/channel/standard_message_codec.h"

#include <cstring>
#include <limits>

namespace korvala {

namespace {

// The fixed underlying type lets readValue() cast any byte to this enum, even one that no
// enumerator names.
enum class ValueType : std::uint8_t {
    null = 0,
    trueValue = 1,
    falseValue = 2,
    int32 = 3,
    int64 = 4,
    float64 = 5,
    text = 6,
    bytes = 7,
    list = 8,
    map = 9,
};

constexpr std::uint32_t kMaxSize = std::numeric_limits<std::int32_t>::max();

void writeType(QByteArray& out, ValueType type) { out.append(static_cast<char>(type)); }

// Shifting makes the byte order independent of the machine: the 32-bit value 0x01020304 is
// appended as 04 03 02 01.
template <typename Unsigned>
void writeLittleEndian(QByteArray& out, Unsigned value) {
    for (std::size_t i = 0; i < sizeof(Unsigned); ++i) {
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

template <typename Unsigned>
Unsigned readLittleEndian(const char* bytes) {
    Unsigned value = 0;
    for (std::size_t i = 0; i < sizeof(Unsigned); ++i) {
        // The cast to uint8_t comes first because char may be signed: 0xFF would otherwise widen
        // to all ones and overwrite the higher bytes. Widening before the shift matters as well,
        // since a promoted int cannot be shifted by 32 or more.
        value |= static_cast<Unsigned>(static_cast<std::uint8_t>(bytes[i])) << (8 * i);
    }
    return value;
}

// Compares before narrowing; a size of 2^32 + 5 would otherwise be written as 5.
std::uint32_t checkedSize(std::size_t size) {
    if (size > kMaxSize) throw ChannelCodecError(QStringLiteral("codec_size_too_large"));
    return static_cast<std::uint32_t>(size);
}

}  // namespace

void StandardMessageCodec::writeSize(QByteArray& out, std::uint32_t size) {
    // The loop body runs at least once, so size 0 still writes one byte. Size 300 gives the low
    // group 44 with the continuation bit, 0xAC, and then 300 >> 7 = 2, so the bytes are AC 02.
    do {
        std::uint8_t group = size & 0x7F;
        size >>= 7;
        if (size != 0) group |= 0x80;
        out.append(static_cast<char>(group));
    } while (size != 0);
}

void StandardMessageCodec::writeValue(QByteArray& out, const EncodableValue& value) {
    const auto& variant = value.variant();
    if (std::holds_alternative<std::monostate>(variant)) {
        writeType(out, ValueType::null);
    } else if (const auto* flag = std::get_if<bool>(&variant)) {
        writeType(out, *flag ? ValueType::trueValue : ValueType::falseValue);
    } else if (const auto* int32 = std::get_if<std::int32_t>(&variant)) {
        writeType(out, ValueType::int32);
        // The unsigned cast keeps the two's complement pattern: -2 becomes 0xFFFFFFFE and is
        // written FE FF FF FF.
        writeLittleEndian(out, static_cast<std::uint32_t>(*int32));
    } else if (const auto* int64 = std::get_if<std::int64_t>(&variant)) {
        writeType(out, ValueType::int64);
        writeLittleEndian(out, static_cast<std::uint64_t>(*int64));
    } else if (const auto* number = std::get_if<double>(&variant)) {
        writeType(out, ValueType::float64);
        std::uint64_t bits = 0;
        // Copies the bit pattern, so -0.0 and infinities survive the trip and the integer routine
        // can fix the byte order.
        std::memcpy(&bits, number, sizeof bits);
        writeLittleEndian(out, bits);
    } else if (const auto* text = std::get_if<std::string>(&variant)) {
        writeType(out, ValueType::text);
        writeSize(out, checkedSize(text->size()));
        out.append(text->data(), static_cast<qsizetype>(text->size()));
    } else if (const auto* bytes = std::get_if<EncodableBytes>(&variant)) {
        writeType(out, ValueType::bytes);
        writeSize(out, checkedSize(bytes->size()));
        out.append(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size()));
    } else if (const auto* list = std::get_if<EncodableList>(&variant)) {
        writeType(out, ValueType::list);
        writeSize(out, checkedSize(list->size()));
        for (const auto& element : *list) writeValue(out, element);
    } else if (const auto* map = std::get_if<EncodableMap>(&variant)) {
        writeType(out, ValueType::map);
        writeSize(out, checkedSize(map->size()));
        for (const auto& [key, element] : *map) {
            writeValue(out, key);
            writeValue(out, element);
        }
    }
}

const char* StandardMessageCodec::Reader::take(std::size_t count) {
    // Checks against what is left instead of adding `count` to the position, a sum that could
    // wrap. As the position never passes the end, remaining() cannot wrap either.
    if (count > remaining()) throw ChannelCodecError(QStringLiteral("codec_truncated"));
    // Points into the caller's bytes without copying; readValue() copies them into the value
    // before it returns.
    const char* start = bytes_.constData() + position_;
    position_ += count;
    return start;
}

std::uint8_t StandardMessageCodec::Reader::readByte() { return static_cast<std::uint8_t>(*take(1)); }

std::uint32_t StandardMessageCodec::Reader::readSize() {
    // 64 bits wide because the fifth group is shifted by 28 and can reach bit 34, which 32 bits
    // would lose before the limit check. AC 02 reads as 44 + (2 << 7) = 300.
    std::uint64_t size = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        const std::uint8_t group = readByte();
        size |= static_cast<std::uint64_t>(group & 0x7F) << shift;
        if ((group & 0x80) == 0) {
            // Leaves the loop for the throw below, which also serves a fifth byte that still has
            // its continuation bit set.
            if (size > kMaxSize) break;
            return static_cast<std::uint32_t>(size);
        }
    }
    throw ChannelCodecError(QStringLiteral("codec_size_too_large"));
}

EncodableValue StandardMessageCodec::Reader::readValue(int depth) {
    // The outermost value has depth 0, and depth kMaxNesting itself is still accepted. A nested
    // list can cost as little as two bytes a level, so without this limit a modest message could
    // exhaust the stack.
    if (depth > kMaxNesting) throw ChannelCodecError(QStringLiteral("codec_nesting_too_deep"));
    const auto type = static_cast<ValueType>(readByte());
    switch (type) {
        case ValueType::null:
            return EncodableValue();
        case ValueType::trueValue:
            return EncodableValue(true);
        case ValueType::falseValue:
            return EncodableValue(false);
        case ValueType::int32:
            return EncodableValue(static_cast<std::int32_t>(readLittleEndian<std::uint32_t>(take(4))));
        case ValueType::int64:
            return EncodableValue(static_cast<std::int64_t>(readLittleEndian<std::uint64_t>(take(8))));
        case ValueType::float64: {
            const std::uint64_t bits = readLittleEndian<std::uint64_t>(take(8));
            double number = 0;
            std::memcpy(&number, &bits, sizeof number);
            return EncodableValue(number);
        }
        case ValueType::text: {
            const std::uint32_t size = readSize();
            const char* start = take(size);
            // The length is passed explicitly, so zero bytes inside the text are kept.
            return EncodableValue(std::string(start, size));
        }
        case ValueType::bytes: {
            const std::uint32_t size = readSize();
            const auto* start = reinterpret_cast<const std::uint8_t*>(take(size));
            return EncodableValue(EncodableBytes(start, start + size));
        }
        case ValueType::list: {
            // Every value takes at least one byte: a larger count is a lie, refuse it before
            // reserving memory for it.
            const std::uint32_t size = readSize();
            if (size > remaining()) throw ChannelCodecError(QStringLiteral("codec_truncated"));
            EncodableList list;
            list.reserve(size);
            for (std::uint32_t i = 0; i < size; ++i) list.push_back(readValue(depth + 1));
            return EncodableValue(std::move(list));
        }
        case ValueType::map: {
            const std::uint32_t size = readSize();
            // A pair takes at least two bytes: with 5 bytes left, at most 2 pairs can follow.
            if (size > remaining() / 2) throw ChannelCodecError(QStringLiteral("codec_truncated"));
            EncodableMap map;
            map.reserve(size);
            for (std::uint32_t i = 0; i < size; ++i) {
                // Key and element are read in separate statements because the order in which
                // function arguments are evaluated is not fixed, and the key's bytes come first.
                EncodableValue key = readValue(depth + 1);
                EncodableValue element = readValue(depth + 1);
                map.emplace_back(std::move(key), std::move(element));
            }
            return EncodableValue(std::move(map));
        }
    }
    // Reached for type bytes above 9, which match no case.
    throw ChannelCodecError(QStringLiteral("codec_unknown_type"));
}

QByteArray StandardMessageCodec::encode(const EncodableValue& value) const {
    QByteArray out;
    writeValue(out, value);
    return out;
}

EncodableValue StandardMessageCodec::decode(const QByteArray& message) const {
    Reader reader(message);
    EncodableValue value = reader.readValue();
    // The message must hold one value and nothing more: the bytes 01 01 are refused although each
    // is a valid value.
    if (!reader.atEnd()) throw ChannelCodecError(QStringLiteral("codec_trailing_bytes"));
    return value;
}

}  // namespace korvala
