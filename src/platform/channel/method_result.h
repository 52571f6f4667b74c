#pragma once

#include <exception>
#include <functional>
#include <string>

#include "platform/channel/standard_method_codec.h"

namespace korvala {

// The answer slot of one incoming method call. The first answer goes out; later ones are
// dropped. A result destroyed without an answer answers "not implemented" (or the error
// "HANDLER_FAILED" when an exception is unwinding it), so the caller is never left waiting.
class MethodResult {
public:
    using Deliver = std::function<void(const MethodResponse&)>;

    explicit MethodResult(Deliver deliver);
    ~MethodResult();
    MethodResult(const MethodResult&) = delete;
    MethodResult& operator=(const MethodResult&) = delete;

    void success(EncodableValue value = {});
    void error(std::string code, std::string message, EncodableValue details = {});
    void notImplemented();
    bool isAnswered() const { return isAnswered_; }

private:
    void answer(const MethodResponse& response);

    Deliver deliver_;
    const int uncaughtAtStart_;
    bool isAnswered_ = false;
};

}  // namespace korvala
