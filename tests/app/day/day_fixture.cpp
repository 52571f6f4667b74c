/*
 * Finds the product through the running application's own container, so startApp must have come
 * before it.
 */
#include "day_fixture.h"

#include "domain/repositories/product_entity.h"

namespace korvala::testing {

double DayTest::stockOf(const QString& id) const {
    const std::optional<ProductEntity> product = app_->container().read(productRepositoryProvider)->findById(id);
    return product ? product->quantity : -1;
}

}  // namespace korvala::testing
