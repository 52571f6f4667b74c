#pragma once

#include <QString>
#include <vector>

#include "domain/repositories/customer_entity.h"

namespace korvala {

// The quick collection sheet's rows from the loaded customers: those whose name or phone,
// folded alike with the query (dotted and dotless i, Turkish letters, case), contains it;
// debtors first, each group by balance ascending, so the largest debt leads.
std::vector<CustomerEntity> fastCollectionRows(std::vector<CustomerEntity> customers, const QString& query);

// The route that takes a payment from `customerId`.
QString collectRouteFor(const QString& customerId);

}  // namespace korvala
