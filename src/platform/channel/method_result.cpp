/*
 * Passes the first answer of a method call to a callback, with the destructor as the last resort
 * for a call nobody answered. The constructor notes how many exceptions are in flight, which lets
 * the destructor tell unwinding from an ordinary drop.
 */
#include "platform/channel/method_result.h"

#include <QDebug>

namespace korvala {

MethodResult::MethodResult(Deliver deliver)
    : deliver_(std::move(deliver)), uncaughtAtStart_(std::uncaught_exceptions()) {}

MethodResult::~MethodResult() {
    if (isAnswered_) return;
    try {
        // The counts are compared, not tested for zero: a result created during another unwinding
        // starts at 1, and dropping it normally at 1 still means "not implemented".
        if (std::uncaught_exceptions() > uncaughtAtStart_) {
            answer(MethodResponse::error("HANDLER_FAILED", ""));
        } else {
            answer(MethodResponse::notImplemented());
        }
    } catch (...) {
        // A destructor must not throw; the caller then hears nothing, which beats a crash.
    }
}

void MethodResult::success(EncodableValue value) { answer(MethodResponse::success(std::move(value))); }

void MethodResult::error(std::string code, std::string message, EncodableValue details) {
    answer(MethodResponse::error(std::move(code), std::move(message), std::move(details)));
}

void MethodResult::notImplemented() { answer(MethodResponse::notImplemented()); }

void MethodResult::answer(const MethodResponse& response) {
    if (isAnswered_) {
        qWarning().noquote() << "[MethodResult]" << "second answer dropped";
        return;
    }
    // Set before delivery, so an answer given from inside `deliver_` is dropped and the destructor
    // stays silent if `deliver_` throws.
    isAnswered_ = true;
    if (deliver_) deliver_(response);
}

}  // namespace korvala
