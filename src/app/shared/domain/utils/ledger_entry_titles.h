#pragma once

#include <QString>

namespace korvala {

// The title of a customer's ledger line that carries no text of its own, one table for both
// databases: the core stores it with the line, the legacy ledger shows it, so a shop reads the
// same words before and after its move. `type` is the legacy ledger's word ("sale",
// "manual_debt", "collection", "payment", "refund", "cancellation"); `isOnAccount` whether a sale
// left a debt; `source` the line's origin ("hazelnut_advance", "hazelnut_price_cut", ...).
QString ledgerEntryTitle(const QString& type, bool isOnAccount, const QString& source = {});

}  // namespace korvala
