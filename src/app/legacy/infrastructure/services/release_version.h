#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace korvala {

// Release version texts such as "1.10.0", "v1.9.9" or "1.5.3+411": dot-separated whole
// numbers, an optional leading "v"/"V" and an optional "+build" that does not count.
class ReleaseVersion {
public:
    // None for anything else ("", "1..2", "1.x", "1.0-beta").
    static std::optional<ReleaseVersion> parse(const QString& text);

    // Numeric, part by part; missing parts count as 0, so "1.2" equals "1.2.0".
    int compare(const ReleaseVersion& other) const;
    bool isNewerThan(const ReleaseVersion& other) const { return compare(other) > 0; }
    QString toString() const;

private:
    QList<qint64> parts_;
};

}  // namespace korvala
