/*
 * Supplies the two products of the road's sale and rings that sale up through the driver. The sale
 * adds both to the shop, scans them, takes the weight from the scale and ends in the cash payment,
 * whose result is handed back.
 */
#include "road_fixture.h"

#include "domain/repositories/product_entity.h"

namespace korvala::testing {

ProductEntity roadTea() {
    ProductEntity tea;
    tea.id = kTeaBarcode;
    tea.name = QStringLiteral("Çaykur Rize Çayı 1 kg");
    tea.price = 87.40;
    tea.quantity = 20;
    return tea;
}

ProductEntity roadHazelnut() {
    ProductEntity hazelnut;
    hazelnut.id = kHazelnutBarcode;
    hazelnut.name = QStringLiteral("Giresun Fındık İçi");
    hazelnut.price = 240.00;
    hazelnut.saleType = QStringLiteral("weighed");
    hazelnut.unit = QStringLiteral("kg");
    hazelnut.quantity = 50;
    hazelnut.minimumWeightGrams = 50;
    return hazelnut;
}

std::optional<SaleEntity> ringUpRoadSale(RoadDriver& app, FakeScale& scale) {
    app.addProduct(roadTea());
    app.addProduct(roadHazelnut());
    app.scan(kTeaBarcode);
    EXPECT_EQ(app.cartLines().join(u' '), kTeaBarcode + QStringLiteral("=1"));
    app.scan(kHazelnutBarcode);
    // The reading is sent from inside the call, once the driver asks for it. Without a stable
    // weight there is nothing to pay for, so the sale stops here.
    if (!app.takeStableWeight([&scale] { scale.send(kScaleReading); })) return std::nullopt;
    // The weighed line comes once the dialog's answer is taken, on a later turn.
    const QString cart = QStringList{kTeaBarcode + QStringLiteral("=1"), kHazelnutBarcode + QStringLiteral("=750")}.join(u' ');
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.cartLines().join(u' ') == cart; }, 60'000)) << app.cartLines().join(u' ').toStdString();
    app.shot(QStringLiteral("05_cart"));
    // 300 lira cover the total of 267.40 and leave 32.60 in change.
    return app.payCash(QStringLiteral("300"));
}

}  // namespace korvala::testing
