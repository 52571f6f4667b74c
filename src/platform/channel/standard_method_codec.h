#pragma once

#include <QByteArray>
#include <string>

#include "platform/channel/encodable_value.h"
#include "platform/channel/standard_message_codec.h"

namespace korvala {

struct MethodCall {
    std::string method;
    EncodableValue arguments;

    bool operator==(const MethodCall&) const = default;
};

// The answer to one method call as the caller sees it.
struct MethodResponse {
    enum class Kind { success, error, notImplemented };

    Kind kind = Kind::notImplemented;
    EncodableValue value;  // success only
    std::string errorCode;
    std::string errorMessage;
    EncodableValue errorDetails;

    static MethodResponse success(EncodableValue value);
    static MethodResponse error(std::string code, std::string message, EncodableValue details = {});
    static MethodResponse notImplemented() { return {}; }

    bool operator==(const MethodResponse&) const = default;
};

// Method calls and their answers over the value format of StandardMessageCodec.
//   call:            text value (the method name), then one value (the argument)
//   success:         byte 0, then the value
//   error:           byte 1, then text code, text message, one value of details
//   not implemented: the empty message
class StandardMethodCodec {
public:
    QByteArray encodeMethodCall(const MethodCall& call) const;
    // Throws ChannelCodecError when the bytes are not exactly one call.
    MethodCall decodeMethodCall(const QByteArray& message) const;

    QByteArray encodeSuccessEnvelope(const EncodableValue& value) const;
    QByteArray encodeErrorEnvelope(const std::string& code, const std::string& message,
                                   const EncodableValue& details) const;
    QByteArray encodeResponse(const MethodResponse& response) const;
    // Throws ChannelCodecError when the bytes are not exactly one answer.
    MethodResponse decodeEnvelope(const QByteArray& envelope) const;
};

}  // namespace korvala
