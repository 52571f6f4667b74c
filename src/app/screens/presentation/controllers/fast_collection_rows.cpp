/*
 * Builds the customer list for taking a payment quickly by filtering and sorting its own copy of
 * the loaded customers, and forms the route that collects from one of them.
 */
#include "presentation/controllers/fast_collection_rows.h"

#include <algorithm>

#include "config/turkish_normalization.h"

namespace korvala {

std::vector<CustomerEntity> fastCollectionRows(std::vector<CustomerEntity> customers, const QString& query) {
    const QString folded = TurkishNormalization::normalizeTurkish(query.trimmed());
    // A blank query folds to an empty text and keeps every customer.
    if (!folded.isEmpty()) {
        std::erase_if(customers, [&folded](const CustomerEntity& customer) {
            return !TurkishNormalization::normalizeTurkish(customer.name).contains(folded) &&
                   !TurkishNormalization::normalizeTurkish(customer.phone).contains(folded);
        });
    }
    std::stable_sort(customers.begin(), customers.end(), [](const CustomerEntity& a, const CustomerEntity& b) {
        // Balances from -0.009 up count as no debt, so -500 and -20 come before -0.005, 0 and 30.
        const bool aOwes = a.balance < -0.009;
        const bool bOwes = b.balance < -0.009;
        if (aOwes != bOwes) return aOwes;
        return a.balance < b.balance;
    });
    return customers;
}

QString collectRouteFor(const QString& customerId) {
    return QStringLiteral("/customers/") + customerId + QStringLiteral("/collect");
}

}  // namespace korvala
