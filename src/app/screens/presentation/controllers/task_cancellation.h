#pragma once

#include <exception>

#include "platform/errors.h"

namespace korvala {

// The guarded await ended because its owner is gone: nothing after it may touch the owner.
inline bool isTaskCancellation(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const StateError& error) {
        return error.errorCode() == AppErrorCode::cancelled;
    } catch (...) {
        return false;
    }
}

}  // namespace korvala
