/*
 * Keeps one handler per channel name and runs it inside send(), so the reply can arrive before
 * send() returns, or later if the handler kept it.
 */
#include "platform/channel/binary_messenger.h"

#include <memory>

namespace korvala {

void InProcessBinaryMessenger::send(const QString& channel, const QByteArray& message, BinaryReply reply) {
    auto answered = std::make_shared<bool>(false);
    // Copies of a std::function copy its captures, so the flag is shared: every copy a handler
    // keeps sees that the answer is already out.
    BinaryReply once = [answered, reply = std::move(reply)](const QByteArray& answer) {
        if (*answered) return;
        *answered = true;
        if (reply) reply(answer);
    };
    const auto found = handlers_.find(channel);
    if (found == handlers_.end()) {
        once({});
        return;
    }
    // A copy: the handler may replace itself while it runs.
    const BinaryMessageHandler handler = found->second;
    try {
        handler(message, once);
    } catch (...) {
        once({});
    }
}

void InProcessBinaryMessenger::setMessageHandler(const QString& channel, BinaryMessageHandler handler) {
    if (handler) {
        handlers_[channel] = std::move(handler);
    } else {
        handlers_.erase(channel);
    }
}

}  // namespace korvala
