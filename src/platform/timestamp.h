#pragma once

#include <QByteArrayView>
#include <QString>
#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>

namespace korvala {

// A point in time with microsecond precision (microseconds since the Unix epoch, UTC).
class Timestamp {
public:
    constexpr Timestamp() = default;
    static constexpr Timestamp fromMicroseconds(std::int64_t micros) { return Timestamp(micros); }
    static constexpr Timestamp fromMilliseconds(std::int64_t millis) { return Timestamp(millis * 1000); }
    // Local calendar time (the process's time zone); month 1-12.
    static Timestamp fromLocal(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                               int micros = 0);
    static Timestamp fromUtc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                             int micros = 0);

    constexpr std::int64_t microseconds() const { return micros_; }
    // Rounded down, also before the epoch.
    constexpr std::int64_t epochMilliseconds() const {
        return micros_ >= 0 ? micros_ / 1000 : -((-micros_ + 999) / 1000);
    }

    // "2025-01-31T14:30:05.123" or "2025-01-31T14:30:05.123456" in local time, no zone.
    QString toLocalIso() const;
    // The same in UTC with a trailing "Z".
    QString toUtcIso() const;
    // Local calendar date "yyyy-MM-dd".
    QString toLocalDate() const;

    // Lenient reader of both forms: a date alone, "T" or a space before the time, seconds and
    // fractions optional (up to six digits kept), "Z" or "+hh:mm"/"-hh:mm"/"+hhmm" for a zone;
    // without a zone the text is local time. Surrounding spaces are ignored.
    static std::optional<Timestamp> parse(const QString& text);
    // The same of UTF-8 bytes, without making a text of the forms this system writes.
    static std::optional<Timestamp> parseUtf8(QByteArrayView text);
    // Plain epoch-millisecond or ISO text, whichever it is.
    static std::optional<Timestamp> parseFlexible(const QString& text);

    constexpr Timestamp plusMicroseconds(std::int64_t delta) const { return Timestamp(micros_ + delta); }
    constexpr Timestamp plusMilliseconds(std::int64_t delta) const { return Timestamp(micros_ + delta * 1000); }

    constexpr auto operator<=>(const Timestamp&) const = default;

private:
    constexpr explicit Timestamp(std::int64_t micros) : micros_(micros) {}
    std::int64_t micros_ = 0;
};

// Source of the current time; injected so tests pin it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Timestamp now() const = 0;
};

class SystemClock final : public Clock {
public:
    Timestamp now() const override;
    // The process-wide real clock.
    static const SystemClock& instance();
};

// A clock that stands still until moved.
class ManualClock final : public Clock {
public:
    explicit ManualClock(Timestamp start = Timestamp::fromMilliseconds(1'700'000'000'000)) : now_(start) {}
    Timestamp now() const override { return now_; }
    void set(Timestamp value) { now_ = value; }
    void advanceMilliseconds(std::int64_t millis) { now_ = now_.plusMilliseconds(millis); }

private:
    Timestamp now_;
};

}  // namespace korvala
