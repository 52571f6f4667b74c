#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "platform/json.h"

namespace korvala::testing {

// A receipt job's three objects, built from small defaults and edited per case.
struct ReceiptJobInput {
    Json payload;
    Json design;
    Json capabilities;

    Json& document() { return payload["document"]; }
    QByteArray render() const;
};

// The shop, a design like the seeded default and an 80 mm printer with drawer and cutter.
ReceiptJobInput baseReceipt(int paperWidthMm = 80);
// A sale of two items with customer, mixed payment, a number for the barcode and QR data.
ReceiptJobInput saleReceipt(int paperWidthMm = 80);

}  // namespace korvala::testing
