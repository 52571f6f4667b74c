#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "platform/timestamp.h"

namespace korvala {

// The shop's profile row in "business_profile" (one row).
struct BusinessProfile {
    std::optional<std::int64_t> id;  // none until stored
    QString name;
    QString ownerName;
    QString type;
    QString phone;
    std::optional<QString> email;
    std::optional<QString> taxNumber;
    QString city;
    QString district;
    QString currency = QStringLiteral("₺");
    bool taxIncluded = true;
    std::optional<QString> logoPath;
    Timestamp createdAt;
    std::optional<Timestamp> updatedAt;  // none when new

    bool operator==(const BusinessProfile&) const = default;
};

}  // namespace korvala
