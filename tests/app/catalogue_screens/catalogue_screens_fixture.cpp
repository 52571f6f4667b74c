#include "catalogue_screens_fixture.h"

#include "domain/repositories/product_entity.h"

namespace korvala::testing {

ProductEntity CatalogueScreensTest::catalogueProduct(const QString& id, const QString& name, double price,
                                                   double quantity, std::optional<QString> image) {
    ProductEntity product;
    product.id = id;
    product.name = name;
    product.price = price;
    product.quantity = quantity;
    product.category = QStringLiteral("Kuruyemiş");
    product.brand = QStringLiteral("Karadeniz");
    product.vat = 10;
    product.imageUrl = std::move(image);
    return product;
}

void CatalogueScreensTest::create(const ProductEntity& product) {
    container().read(productRepositoryProvider)->create(product);
}

}  // namespace korvala::testing
