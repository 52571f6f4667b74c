#pragma once

#include <QString>
#include <vector>

#include "domain/models/money_cents.h"

namespace korvala {

class IDbTransactionRunner;
class IProductRepository;
class SharedPreferences;
struct ProductEntity;

struct StarterCatalogProduct {
    QString key;
    QString name;
    MoneyCents price;
};

// The service products a new shop opens with: created once per shop, and only into an empty
// product list. The scope is the shop's company id; ids derive from it, so every computer of
// one shop gives its starter products the same ids.
class StarterCatalogService {
public:
    StarterCatalogService() = delete;

    static constexpr double vatRate = 20.0;
    static QString category() { return QStringLiteral("Hizmet"); }
    static const std::vector<StarterCatalogProduct>& products();

    // "starter_catalog_seeded_v1_" + the trimmed scope, or + "local" when it is blank.
    static QString seededFlagKey(const QString& scope);
    // The trimmed scope (its digest's first 16 hex digits past 75 characters, "local" when
    // blank), a colon and the key.
    static QString productId(const QString& scope, const QString& key);
    static ProductEntity productFor(const QString& scope, const StarterCatalogProduct& starter);

    // The number of products created. All of them are written in one transaction of
    // `transactions`, so a failure leaves none and the flag unset; repository failures propagate.
    static int seedIfEmpty(const QString& scope, SharedPreferences& preferences, IProductRepository& products,
                           IDbTransactionRunner& transactions);
};

}  // namespace korvala
