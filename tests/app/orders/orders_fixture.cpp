/*
 * Stores product p1 at a price of 50 before each test, through a container with the fetch gate and
 * the screens' sync actions, so the orders built here refer to a product that exists.
 */
#include "orders_fixture.h"

#include "domain/repositories/product_entity.h"
#include "support/list_container_products.h"

namespace korvala::testing {

void OrdersListTest::SetUp() {
    ListContainerTest::SetUp();
    container_ = makeContainer({listFetchGateProvider.overrideWithValue(gate_), syncedScreenActionsOnScreens()});
    container().read(productRepositoryProvider)->create(product(QStringLiteral("p1"), QStringLiteral("Fındık"), 50.0));
}

double OrdersListTest::stockOf(const QString& id) {
    const std::optional<ProductEntity> found = container().read(productRepositoryProvider)->findById(id);
    return found ? found->quantity : -1;
}

}  // namespace korvala::testing
