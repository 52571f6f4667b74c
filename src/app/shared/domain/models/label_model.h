#pragma once

#include <QString>
#include <optional>

#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// The content of one product (shelf) label, as the print queue stores it in a label job.
struct LabelModel {
    QString productName;
    double weight = 1;
    double price = 0;
    std::optional<QString> barcode;
    QString qrData;
    Timestamp timestamp;
    // Whether `timestamp` is written in UTC with "Z" rather than as local time.
    bool isUtcTimestamp = false;
    std::optional<QString> batchNo;
    std::optional<QString> brand;
    QString unit = QStringLiteral("adet");
    std::optional<QString> shelfCode;
    std::optional<QString> businessName;
    QString origin = QStringLiteral("TÜRKİYE");
    std::optional<int> vat;
    std::optional<double> unitPrice;

    // The fourteen keys in field order; absent values as null.
    Json toMap() const;
    // Throws ArgumentError naming the key for a missing required field, a value of the wrong
    // kind (a double `vat` included) or a timestamp that is not ISO-8601. Extra keys are ignored.
    static LabelModel fromMap(const Json& map);

    bool operator==(const LabelModel&) const = default;
};

}  // namespace korvala
