/*
 * Checks and moves product stock for sale lines, through the product repository. A new sale is
 * checked with `verifyStockAvailability` and then written by `decreaseStock`; an edited one works
 * on the net difference between its new and previous lines, checked by
 * `verifyStockDeltaAvailability` and written by `applyStockDelta`. The write methods do not check
 * availability themselves, so the caller has to verify first. Each write ends in `moveStocks`,
 * which publishes the stock events afterwards.
 */
#include "domain/services/inventory_service.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "domain/events/event_publisher.h"
#include "domain/events/ledger_events.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/product_entity.h"
#include "domain/services/service_exceptions.h"

namespace korvala {
namespace {

// Tolerance for sums of fractional quantities: three times 0.1 comes out slightly above 0.3 in
// floating point and must not be refused against a stock of 0.3.
constexpr double stockMargin = 0.0001;

// Keeps one entry per product in order of first appearance, which the index matching in
// `verifyStockAvailability` builds on. The search is linear in the number of distinct products.
void addTo(InventoryService::QuantityMap& map, const QString& productId, double quantity) {
    const auto found = std::find_if(map.begin(), map.end(), [&](const auto& entry) { return entry.first == productId; });
    if (found == map.end()) {
        map.emplace_back(productId, quantity);
    } else {
        found->second += quantity;
    }
}

// Lines without a product id have no stock to check, and zero or negative quantities ask for none.
bool counts(const SaleItemInput& line) { return !line.productId.isEmpty() && line.effectiveQuantity() > 0; }

// Whole stock values show without decimals, others in their shortest form.
QString stockText(double quantity) {
    // The size limit keeps the cast within the range of `long long`, and the finite check keeps
    // infinity and NaN out of it.
    if (std::isfinite(quantity) && quantity == std::trunc(quantity) && std::fabs(quantity) < 1e15) {
        return QString::number(static_cast<long long>(quantity));
    }
    QString text = QString::number(quantity, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}

QString requestedText(const ProductEntity& product, double requested) {
    return QString::number(requested, 'f', product.isWeighed() ? 3 : 1);
}

}  // namespace

// Quantities are added up per product before the check, so two lines of 6 against a stock of 10
// are refused as 12. A missing product is refused even if its stock would not be tracked. The
// products returned can be handed to the `decreaseStock` overload that takes `read`.
std::vector<ProductEntity> InventoryService::verifyStockAvailability(const std::vector<SaleItemInput>& lines) {
    QuantityMap requested;
    for (const SaleItemInput& line : lines) {
        if (counts(line)) addTo(requested, line.productId, line.effectiveQuantity());
    }
    std::vector<QString> ids;
    ids.reserve(requested.size());
    for (const auto& entry : requested) ids.push_back(entry.first);
    std::vector<std::optional<ProductEntity>> found = products_.findByIds(ids);
    std::vector<ProductEntity> read;
    read.reserve(found.size());
    for (size_t i = 0; i < requested.size(); ++i) {
        const auto& [productId, quantity] = requested[i];
        // Relies on `findByIds` answering in the order of `ids`, with an empty optional for an
        // unknown id.
        const std::optional<ProductEntity>& product = found[i];
        if (!product) throw ProductNotFoundException(productId);
        if (product->trackStock && product->quantity + stockMargin < quantity) {
            throw InsufficientStockException(QStringLiteral("Yetersiz stok: \"%1\" için mevcut stok: %2, talep edilen: %3")
                                                 .arg(product->name, stockText(product->quantity),
                                                      requestedText(*product, quantity)));
        }
        // Moved out only after the last check, because `product` refers to this same element.
        read.push_back(std::move(*found[i]));
    }
    return read;
}

void InventoryService::decreaseStock(const std::vector<SaleItemInput>& lines) {
    std::vector<IProductRepository::StockMove> moves;
    for (const SaleItemInput& line : lines) {
        if (line.effectiveQuantity() > 0) moves.push_back({line.productId, -line.effectiveQuantity()});
    }
    moveStocks(moves);
}

// Same moves as the other overload, but the products already read go along to the repository.
void InventoryService::decreaseStock(const std::vector<SaleItemInput>& lines, const std::vector<ProductEntity>& read) {
    std::vector<IProductRepository::StockMove> moves;
    for (const SaleItemInput& line : lines) {
        if (line.effectiveQuantity() > 0) moves.push_back({line.productId, -line.effectiveQuantity()});
    }
    moveStocks(moves, &read);
}

void InventoryService::increaseStock(const std::vector<SaleItemInput>& lines) {
    std::vector<IProductRepository::StockMove> moves;
    for (const SaleItemInput& line : lines) {
        if (line.effectiveQuantity() > 0) moves.push_back({line.productId, line.effectiveQuantity()});
    }
    moveStocks(moves);
}

// Positive means more is needed than before, negative means stock comes back. Going from 5 to 8
// gives 3, a removed line of 5 gives -5, and an unchanged product stays in the map with about 0.
InventoryService::QuantityMap InventoryService::computeNetDeltas(const std::vector<SaleItemInput>& newLines,
                                                                 const std::vector<SaleItemInput>& previousLines) {
    QuantityMap deltas;
    for (const SaleItemInput& line : previousLines) {
        if (counts(line)) addTo(deltas, line.productId, -line.effectiveQuantity());
    }
    for (const SaleItemInput& line : newLines) {
        if (counts(line)) addTo(deltas, line.productId, line.effectiveQuantity());
    }
    return deltas;
}

void InventoryService::verifyStockDeltaAvailability(const std::vector<SaleItemInput>& newLines,
                                                    const std::vector<SaleItemInput>& previousLines) {
    for (const auto& [productId, delta] : computeNetDeltas(newLines, previousLines)) {
        // Products whose need shrank or stayed the same are not looked up, so an edit that only
        // returns stock passes even if the product no longer exists.
        if (delta <= stockMargin) continue;
        const auto product = products_.findById(productId);
        if (!product) throw ProductNotFoundException(productId);
        // Only the increase is compared with the current stock: going from 5 to 8 needs 3 more on
        // hand, not 8.
        if (product->trackStock && product->quantity + stockMargin < delta) {
            throw InsufficientStockException(
                QStringLiteral("Yetersiz stok: \"%1\" için mevcut ek stok: %2, ek talep edilen: %3")
                    .arg(product->name, stockText(product->quantity), requestedText(*product, delta)));
        }
    }
}

void InventoryService::applyStockDelta(const std::vector<SaleItemInput>& newLines,
                                       const std::vector<SaleItemInput>& previousLines) {
    std::vector<IProductRepository::StockMove> moves;
    for (const auto& [productId, delta] : computeNetDeltas(newLines, previousLines)) {
        // The sign flips because a larger sale lowers the stock: a delta of 3 becomes a move of
        // -3. Differences within the margin are rounding residue and cause neither a write nor an
        // event.
        if (delta > stockMargin || delta < -stockMargin) moves.push_back({productId, -delta});
    }
    moveStocks(moves);
}

// The lines' moves as one write (an order's fifty lines are fifty moves), then each one said.
void InventoryService::moveStocks(const std::vector<IProductRepository::StockMove>& moves,
                                  const std::vector<ProductEntity>* read) {
    if (moves.empty()) return;
    if (read) {
        products_.moveStocksOfRead(moves, *read);
    } else {
        products_.moveStocks(moves);
    }
    // Events follow the write, so an exception from the repository leaves nothing announced. There
    // is one event per move, so a product on two lines is announced twice.
    for (const IProductRepository::StockMove& move : moves) {
        StockChangedEvent changed;
        changed.productId = move.productId;
        events_.publish(std::move(changed));
    }
}

}  // namespace korvala
