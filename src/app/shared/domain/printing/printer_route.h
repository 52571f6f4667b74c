#pragma once

#include <QString>
#include <optional>

#include "domain/printing/print_enums.h"
#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// Which printer and design a document kind goes to (`printer_routes`, one row per kind).
struct PrinterRoute {
    PrintDocumentKind kind = PrintDocumentKind::receipt;
    QString deviceId;
    QString designProfileId;
    Timestamp updatedAt;

    [[nodiscard]] PrinterRoute copyWith(const std::optional<QString>& newDeviceId = std::nullopt,
                                        const std::optional<QString>& newDesignProfileId = std::nullopt,
                                        const std::optional<Timestamp>& newUpdatedAt = std::nullopt) const;

    Json toMap() const;
    static PrinterRoute fromMap(const Json& map);

    bool operator==(const PrinterRoute&) const = default;
};

}  // namespace korvala
