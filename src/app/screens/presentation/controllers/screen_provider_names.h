#pragma once

#include <QString>

namespace korvala {

// Providers of the customer, product and dashboard screens, which the sales controllers refresh
// by name: a name that was never built refreshes nothing, so those screens join when they land.
namespace screen_providers {

inline const QString customersController = QStringLiteral("customersControllerProvider");
inline const QString customerDetail = QStringLiteral("customerDetailProvider");
inline const QString customerTransactions = QStringLiteral("customerTransactionsProvider");
inline const QString customerBalanceDetails = QStringLiteral("customerBalanceDetailsProvider");
inline const QString customerLookupMap = QStringLiteral("customerLookupMapProvider");
inline const QString productsController = QStringLiteral("productsControllerProvider");
inline const QString salesProductsController = QStringLiteral("salesProductsControllerProvider");
inline const QString dashboard = QStringLiteral("dashboardProvider");

// A member of a family: "<family>(<argument>)", as ProviderFamily names them.
inline QString familyMember(const QString& family, const QString& argument) {
    return family + QLatin1Char('(') + argument + QLatin1Char(')');
}

}  // namespace screen_providers

}  // namespace korvala
