#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/product_entity.h"
#include "domain/repositories/sale_entity.h"

namespace korvala {

class EventPublisher;

// Checks and moves product stock for sales and orders. Opens no transaction: its writes join
// the caller's, which is what keeps a check and the following move consistent. Publishes one
// StockChangedEvent per move (held until commit by the caller's runner).
class InventoryService {
public:
    // Product id → quantity, in the order the ids first appear.
    using QuantityMap = std::vector<std::pair<QString, double>>;

    // Both must outlive the service.
    InventoryService(IProductRepository& products, EventPublisher& events) : products_(products), events_(events) {}

    // Throws ProductNotFoundException or InsufficientStockException for the first failing product.
    // Answers the products it read, for a decreaseStock of the same lines in the same transaction.
    std::vector<ProductEntity> verifyStockAvailability(const std::vector<SaleItemInput>& lines);
    void decreaseStock(const std::vector<SaleItemInput>& lines);
    // `read`: verifyStockAvailability's answer for these lines, taken as read, not read again.
    void decreaseStock(const std::vector<SaleItemInput>& lines, const std::vector<ProductEntity>& read);
    void increaseStock(const std::vector<SaleItemInput>& lines);
    // For an edited order: only the extra quantity per product must be in stock.
    void verifyStockDeltaAvailability(const std::vector<SaleItemInput>& newLines,
                                      const std::vector<SaleItemInput>& previousLines);
    void applyStockDelta(const std::vector<SaleItemInput>& newLines, const std::vector<SaleItemInput>& previousLines);

    // New minus previous quantity per product; previous products first.
    static QuantityMap computeNetDeltas(const std::vector<SaleItemInput>& newLines,
                                        const std::vector<SaleItemInput>& previousLines);

private:
    void moveStocks(const std::vector<IProductRepository::StockMove>& moves,
                    const std::vector<ProductEntity>* read = nullptr);

    IProductRepository& products_;
    EventPublisher& events_;
};

}  // namespace korvala
