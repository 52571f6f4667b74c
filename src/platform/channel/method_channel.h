#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "platform/channel/binary_messenger.h"
#include "platform/channel/method_result.h"
#include "platform/channel/standard_method_codec.h"

namespace korvala {

using MethodCallHandler = std::function<void(const MethodCall& call, std::unique_ptr<MethodResult> result)>;
using MethodResponseCallback = std::function<void(const MethodResponse& response)>;

// A named channel of method calls over a messenger. The messenger must outlive the channel;
// the channel removes its handler when it is destroyed, so no call reaches a dead handler.
class MethodChannel {
public:
    MethodChannel(QString name, BinaryMessenger* messenger, StandardMethodCodec codec = {});
    ~MethodChannel();
    MethodChannel(const MethodChannel&) = delete;
    MethodChannel& operator=(const MethodChannel&) = delete;

    const QString& name() const { return name_; }

    // Bytes that are not a method call are answered "not implemented"; a handler that throws
    // is answered with the error "HANDLER_FAILED". An empty handler removes it.
    void setMethodCallHandler(MethodCallHandler handler);

    // Calls the other side; `onResponse` (may be empty) gets the answer once. An answer that
    // cannot be read arrives as the error "MALFORMED_REPLY".
    void invokeMethod(const std::string& method, EncodableValue arguments = {},
                      MethodResponseCallback onResponse = {});

private:
    const QString name_;
    BinaryMessenger* const messenger_;
    const StandardMethodCodec codec_;
    bool hasHandler_ = false;
};

}  // namespace korvala
