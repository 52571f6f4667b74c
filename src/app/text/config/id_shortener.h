#pragma once

#include <QString>

namespace korvala {

// Short, human-readable ids for receipts and screens. Pure and idempotent.
class IdShortener {
public:
    // "sp-000123" → "SP-000123"; "sale-…"/"sale_…" → "S-" + the last 6 characters after the
    // first separator; "order-", "order_", "ord-", "ord_" → "O-…"; "trans-"/"trans_" → "T-…";
    // anything else → its first 8 characters. Always upper case.
    static QString toShortId(const QString& id);
};

}  // namespace korvala
