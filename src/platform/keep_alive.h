#pragma once

#include <memory>

namespace korvala {

// A value that borrows what it was built from keeps those alive for as long as it lives; the
// value goes first, then what it borrowed.
template <class T, class... Owners>
std::shared_ptr<T> keeping(std::shared_ptr<T> value, Owners... owners) {
    T* raw = value.get();
    return std::shared_ptr<T>(raw, [value = std::move(value), owners...](T*) mutable { value.reset(); });
}

}  // namespace korvala
