#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "domain/services/sale_recorder.h"
#include "platform/timestamp.h"

namespace korvala {

struct ProductEntity;
class ICustomerRepository;
class IOrderRepository;
class IProductRepository;
class ISaleRepository;
struct IndustryTemplate;

// Fills a shop that chose the demo set-up: its sector's products, one customer, one order and
// one cash sale. Keeps no flag: every record is looked up first, so running it again creates
// nothing. Repository failures propagate. The repositories must outlive the seeder.
class DemoDataSeeder {
public:
    static inline const QString demoCustomerId = QStringLiteral("demo-customer-001");
    static inline const QString demoOrderId = QStringLiteral("demo-order-001");
    static inline const QString demoSaleId = QStringLiteral("demo-sale-001");
    static inline const QString demoSaleKey = QStringLiteral("demo-sale-seed-v1");

    DemoDataSeeder(IProductRepository& products, ICustomerRepository& customers, IOrderRepository& orders,
                   ISaleRepository& sales, const Clock& clock = SystemClock::instance());

    // Where the core engine serves sales, they are written by its checkout alone: the demo sale
    // then goes through `recorder` as `actor`'s, replayed by its key instead of sold twice.
    void recordSalesThrough(std::shared_ptr<SaleRecorder> recorder, SaleActor actor);

    // With `catalogSeededByCloud`, the template's starter services are left to the cloud's copy.
    void seed(const QString& businessType, const std::optional<QString>& scope, bool catalogSeededByCloud);

    // The template's products as the seeder writes them, in template order.
    static std::vector<ProductEntity> demoProducts(const IndustryTemplate& chosen, const QString& scope);

private:
    ProductEntity present(const ProductEntity& wanted);
    void seedCustomer(const Timestamp& now);
    void seedOrder(const ProductEntity& product, const Timestamp& now);
    void seedSale(const ProductEntity& product, const Timestamp& now);

    IProductRepository& products_;
    ICustomerRepository& customers_;
    IOrderRepository& orders_;
    ISaleRepository& sales_;
    const Clock& clock_;
    std::shared_ptr<SaleRecorder> recorder_;
    SaleActor actor_;
};

}  // namespace korvala
