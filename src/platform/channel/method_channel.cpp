/*
 * Turns method calls into byte messages and back over a messenger. An incoming message is decoded
 * into a call, and the handler gets a MethodResult whose answer is encoded into the messenger's
 * reply. An outgoing call is encoded and sent, and the reply bytes are decoded into a
 * MethodResponse. Both callbacks capture a copy of the codec and never `this`, so an answer that
 * arrives late does not touch a channel that is already gone.
 */
#include "platform/channel/method_channel.h"

namespace korvala {

MethodChannel::MethodChannel(QString name, BinaryMessenger* messenger, StandardMethodCodec codec)
    : name_(std::move(name)), messenger_(messenger), codec_(codec) {}

MethodChannel::~MethodChannel() {
    // A channel that only sends leaves the name alone; clearing it regardless would remove the
    // handler another channel set under the same name.
    if (hasHandler_ && messenger_) messenger_->setMessageHandler(name_, {});
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) {
    if (!messenger_) return;
    if (!handler) {
        messenger_->setMessageHandler(name_, {});
        hasHandler_ = false;
        return;
    }
    const StandardMethodCodec codec = codec_;
    messenger_->setMessageHandler(
        name_, [codec, handler = std::move(handler)](const QByteArray& message, BinaryReply reply) {
            MethodCall call;
            try {
                call = codec.decodeMethodCall(message);
            } catch (const ChannelCodecError&) {
                reply({});
                return;
            }
            auto result = std::make_unique<MethodResult>(
                [codec, reply](const MethodResponse& response) { reply(codec.encodeResponse(response)); });
            // The handler may keep the result to answer later. When it throws instead, the
            // first answer wins: the messenger drops any later one.
            try {
                handler(call, std::move(result));
            } catch (const std::exception& failure) {
                reply(codec.encodeErrorEnvelope("HANDLER_FAILED", failure.what(), {}));
            } catch (...) {
                reply(codec.encodeErrorEnvelope("HANDLER_FAILED", "", {}));
            }
        });
    hasHandler_ = true;
}

void MethodChannel::invokeMethod(const std::string& method, EncodableValue arguments,
                                 MethodResponseCallback onResponse) {
    if (!messenger_) return;
    // Encoding runs before anything is sent, so a text or list above the size limit throws to the
    // caller here and not through `onResponse`.
    const QByteArray message = codec_.encodeMethodCall(MethodCall{method, std::move(arguments)});
    const StandardMethodCodec codec = codec_;
    messenger_->send(name_, message, [codec, onResponse = std::move(onResponse)](const QByteArray& reply) {
        if (!onResponse) return;
        MethodResponse response;
        try {
            // An empty reply is not malformed: it decodes to "not implemented".
            response = codec.decodeEnvelope(reply);
        } catch (const ChannelCodecError& failure) {
            response = MethodResponse::error("MALFORMED_REPLY", failure.message().toStdString());
        }
        onResponse(response);
    });
}

}  // namespace korvala
