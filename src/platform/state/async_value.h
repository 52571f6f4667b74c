#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <utility>

namespace korvala {

// What a screen shows of a value that is read asynchronously: loading, the data, or an error.
// Loading and error keep the last data (`previous`), so a list can stay on screen while it is
// read again; `value()` is the data only in the data state.
template <class T>
class AsyncValue {
public:
    enum class Kind { loading, data, error };

    static AsyncValue loading(std::optional<T> previous = std::nullopt) {
        return AsyncValue(Kind::loading, std::move(previous), {}, {});
    }
    static AsyncValue data(T value) { return AsyncValue(Kind::data, std::move(value), {}, {}); }
    static AsyncValue error(QString message, std::exception_ptr error = {}, std::optional<T> previous = std::nullopt) {
        return AsyncValue(Kind::error, std::move(previous), std::move(message), std::move(error));
    }

    Kind kind() const { return kind_; }
    bool isLoading() const { return kind_ == Kind::loading; }
    bool hasError() const { return kind_ == Kind::error; }
    // The data state's value; none while loading or after a failure.
    const std::optional<T>& value() const { return kind_ == Kind::data ? data_ : none_; }
    // The data state's value or the data kept by loading and error.
    const std::optional<T>& latest() const { return data_; }
    const QString& errorMessage() const { return errorMessage_; }
    std::exception_ptr errorPointer() const { return error_; }

    // Loading again, keeping what is shown now.
    [[nodiscard]] AsyncValue toLoading() const { return loading(data_); }
    [[nodiscard]] AsyncValue toError(QString message, std::exception_ptr error = {}) const {
        return AsyncValue::error(std::move(message), std::move(error), data_);
    }

    bool operator==(const AsyncValue& other) const {
        return kind_ == other.kind_ && data_ == other.data_ && errorMessage_ == other.errorMessage_;
    }

private:
    AsyncValue(Kind kind, std::optional<T> data, QString message, std::exception_ptr error)
        : kind_(kind), data_(std::move(data)), errorMessage_(std::move(message)), error_(std::move(error)) {}

    Kind kind_;
    std::optional<T> data_;
    QString errorMessage_;
    std::exception_ptr error_;
    static inline const std::optional<T> none_{};
};

}  // namespace korvala
