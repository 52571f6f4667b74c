#pragma once

#include <QByteArray>
#include <cstddef>

#include "platform/channel/encodable_value.h"
#include "platform/errors.h"
#include "platform/nesting_limit.h"

namespace korvala {

// Input the codec cannot read: truncated, an unknown type byte, a size beyond the message,
// nesting deeper than kMaxNesting or bytes left over. The message is a lower-case code.
class ChannelCodecError : public AppError {
public:
    using AppError::AppError;
};

// The byte format of every value on a method channel. Each value is one type byte and a body:
//   0 null, 1 true, 2 false,
//   3 int32 (4 bytes) and 4 int64 (8 bytes), little-endian two's complement,
//   5 double: 8 bytes IEEE-754 little-endian, not aligned (readers copy, never cast),
//   6 text: size, then that many UTF-8 bytes (not validated; readers convert leniently),
//   7 byte list: size, then the bytes,
//   8 list: size, then that many values,
//   9 map: size, then that many key, value pairs in order.
// A size is unsigned LEB128 (seven bits a byte, low group first), at most five bytes and at
// most 2^31 - 1. These numbers are a wire format shared by runner and application: never
// renumber them.
class StandardMessageCodec {
public:
    static constexpr int kMaxNesting = kMaxNestingDepth;

    // Reads values from a byte range it does not own; every read is bounds-checked.
    class Reader {
    public:
        explicit Reader(const QByteArray& bytes) : bytes_(bytes) {}
        std::uint8_t readByte();
        std::uint32_t readSize();
        EncodableValue readValue(int depth = 0);
        bool atEnd() const { return position_ == static_cast<std::size_t>(bytes_.size()); }
        std::size_t remaining() const { return static_cast<std::size_t>(bytes_.size()) - position_; }

    private:
        const char* take(std::size_t count);

        const QByteArray& bytes_;
        std::size_t position_ = 0;
    };

    // Appends the encoded value to `out`.
    static void writeValue(QByteArray& out, const EncodableValue& value);
    static void writeSize(QByteArray& out, std::uint32_t size);

    QByteArray encode(const EncodableValue& value) const;
    // The one value of a whole message; throws ChannelCodecError, also for bytes left over.
    EncodableValue decode(const QByteArray& message) const;
};

}  // namespace korvala
