/*
 * Builds and parses method calls and their answers by placing values of the message codec one
 * after another. No outer length or list frames the parts: one Reader takes them in the order they
 * were written, and requireEnd() refuses anything left over. An empty message stands for "not
 * implemented" and cannot be confused with an envelope, which has at least its kind byte.
 */
#include "platform/channel/standard_method_codec.h"

namespace korvala {

namespace {

constexpr std::uint8_t kSuccessEnvelope = 0;
constexpr std::uint8_t kErrorEnvelope = 1;

// Reads a whole value of whatever kind and only then checks that it is text, so malformed bytes
// are reported by the reader's own error first.
std::string readText(StandardMessageCodec::Reader& reader) {
    EncodableValue value = reader.readValue();
    const auto* text = value.getIf<std::string>();
    if (!text) throw ChannelCodecError(QStringLiteral("codec_expected_text"));
    return *text;
}

void requireEnd(const StandardMessageCodec::Reader& reader) {
    if (!reader.atEnd()) throw ChannelCodecError(QStringLiteral("codec_trailing_bytes"));
}

}  // namespace

MethodResponse MethodResponse::success(EncodableValue value) {
    // Starts out as "not implemented" with empty fields. The factories fill only the fields of
    // their kind, which matters because equality compares all of them.
    MethodResponse response;
    response.kind = Kind::success;
    response.value = std::move(value);
    return response;
}

MethodResponse MethodResponse::error(std::string code, std::string message, EncodableValue details) {
    MethodResponse response;
    response.kind = Kind::error;
    response.errorCode = std::move(code);
    response.errorMessage = std::move(message);
    response.errorDetails = std::move(details);
    return response;
}

QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall& call) const {
    QByteArray out;
    // The name goes out as a full text value with its type byte. Method "go" with a null argument
    // becomes 06 02 67 6F 00.
    StandardMessageCodec::writeValue(out, EncodableValue(call.method));
    StandardMessageCodec::writeValue(out, call.arguments);
    return out;
}

MethodCall StandardMethodCodec::decodeMethodCall(const QByteArray& message) const {
    StandardMessageCodec::Reader reader(message);
    MethodCall call;
    call.method = readText(reader);
    call.arguments = reader.readValue();
    requireEnd(reader);
    return call;
}

QByteArray StandardMethodCodec::encodeSuccessEnvelope(const EncodableValue& value) const {
    QByteArray out;
    // This byte is the envelope kind, not a value type. Success with a null value is 00 00, so it
    // stays distinct from the empty message.
    out.append(static_cast<char>(kSuccessEnvelope));
    StandardMessageCodec::writeValue(out, value);
    return out;
}

QByteArray StandardMethodCodec::encodeErrorEnvelope(const std::string& code, const std::string& message,
                                                    const EncodableValue& details) const {
    QByteArray out;
    out.append(static_cast<char>(kErrorEnvelope));
    StandardMessageCodec::writeValue(out, EncodableValue(code));
    StandardMessageCodec::writeValue(out, EncodableValue(message));
    // Written even when null, as the single byte 00, because decodeEnvelope() expects all three
    // parts.
    StandardMessageCodec::writeValue(out, details);
    return out;
}

QByteArray StandardMethodCodec::encodeResponse(const MethodResponse& response) const {
    switch (response.kind) {
        case MethodResponse::Kind::success:
            return encodeSuccessEnvelope(response.value);
        case MethodResponse::Kind::error:
            return encodeErrorEnvelope(response.errorCode, response.errorMessage, response.errorDetails);
        case MethodResponse::Kind::notImplemented:
            return {};
    }
    return {};
}

MethodResponse StandardMethodCodec::decodeEnvelope(const QByteArray& envelope) const {
    // Has to come before readByte(), which would throw "codec_truncated" on an empty message.
    if (envelope.isEmpty()) return MethodResponse::notImplemented();
    StandardMessageCodec::Reader reader(envelope);
    const std::uint8_t kind = reader.readByte();
    if (kind == kSuccessEnvelope) {
        EncodableValue value = reader.readValue();
        requireEnd(reader);
        return MethodResponse::success(std::move(value));
    }
    if (kind == kErrorEnvelope) {
        // Each part is read in its own statement to keep the wire order: code, message, details.
        std::string code = readText(reader);
        std::string message = readText(reader);
        EncodableValue details = reader.readValue();
        requireEnd(reader);
        return MethodResponse::error(std::move(code), std::move(message), std::move(details));
    }
    // Any kind byte from 2 up ends here.
    throw ChannelCodecError(QStringLiteral("codec_unknown_envelope"));
}

}  // namespace korvala
