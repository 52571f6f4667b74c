#pragma once

#include <QString>

#include "core_next/domain/models/sale_order_entity.h"
#include "platform/sqlite.h"

namespace korvala {

// Reads a stored core sale back with its lines and payment parts. The lines' weighed flag is
// derived from the product's current row. Throws StateError("Satış bulunamadı: <id>") when
// the sale is gone, and StateError for a payment type that names no member.
SaleOrderEntity reconstructSaleOrder(SqliteConnection& connection, const QString& saleId);

}  // namespace korvala
