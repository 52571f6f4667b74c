#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>

namespace korvala {

// Called with the answer to a message; an empty answer means nobody handled it.
using BinaryReply = std::function<void(const QByteArray& reply)>;
// Handles one message; calls `reply` once, now or later.
using BinaryMessageHandler = std::function<void(const QByteArray& message, BinaryReply reply)>;

// Carries byte messages between the runner and the application library by channel name.
// Virtual so the library reaches the runner's one instance through the host it is given.
// Used on the main thread only.
class BinaryMessenger {
public:
    virtual ~BinaryMessenger() = default;

    // Hands `message` to the channel's handler. Without a handler `reply` gets the empty answer
    // at once. `reply` may be empty; it is called at most once.
    virtual void send(const QString& channel, const QByteArray& message, BinaryReply reply = {}) = 0;
    // Replaces the channel's handler; an empty handler removes it.
    virtual void setMessageHandler(const QString& channel, BinaryMessageHandler handler) = 0;
};

// Delivers synchronously within the process. A handler that throws is answered empty, so a
// caller always hears back.
class InProcessBinaryMessenger final : public BinaryMessenger {
public:
    void send(const QString& channel, const QByteArray& message, BinaryReply reply = {}) override;
    void setMessageHandler(const QString& channel, BinaryMessageHandler handler) override;
    bool hasHandler(const QString& channel) const { return handlers_.count(channel) != 0; }

private:
    std::map<QString, BinaryMessageHandler> handlers_;
};

}  // namespace korvala
