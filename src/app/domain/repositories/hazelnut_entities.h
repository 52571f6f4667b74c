#pragma once

#include <QString>
#include <optional>

#include "platform/timestamp.h"

namespace korvala {

// One delivery of a producer held in a warehouse (`customer_hazelnut_escrow`). The warehouse
// and customer names and phone are filled by joined reads and never written back.
struct CustomerHazelnutEscrowEntity {
    QString id;
    std::optional<QString> companyId;
    QString customerId;
    QString warehouseId;
    std::optional<QString> warehouseName;
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    std::optional<QString> receiptNo;
    double grossKg = 0.0;
    int sackCount = 0;
    double tareKg = 0.0;
    double netKg = 0.0;
    double rendiment = 50.0;
    double remainingKg = 0.0;
    QString status = QStringLiteral("active");
    std::optional<QString> notes;
    std::optional<QString> createdBy;
    Timestamp createdAt;
    Timestamp updatedAt;

    bool operator==(const CustomerHazelnutEscrowEntity&) const = default;
};

}  // namespace korvala
