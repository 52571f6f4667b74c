/*
 * Checks stock rules on a real product table: whether a sale's lines can be met, how much stock a
 * sale takes, and how an edited order moves only its difference. Availability checks refuse by
 * throwing, with messages compared word for word, while stock changes are read back from the
 * table. The edit test also counts the events delivered for each change.
 */
#include <gtest/gtest.h>

#include "legacy_service_fixture.h"
#include "domain/services/service_exceptions.h"

namespace korvala {
namespace {

class InventoryServiceTest : public testing::LegacyServiceTest {};

TEST_F(InventoryServiceTest, AvailabilityAddsUpTheLinesOfOneProduct) {
    struct Case {
        const char* name;
        double stock;
        bool weighed;
        bool tracked;
        std::vector<double> quantities;
        const char* error;
    };
    // Lines of one product are summed before the check, so 3 and 4 fail against 6 though each
    // would fit alone. A shortage of 0.0001 is tolerated and 0.0002 is not. The requested amount
    // is shown with three decimals for weighed goods and one otherwise.
    const Case cases[] = {
        {"3 + 4 against 6", 6, false, true, {3, 4}, "Yetersiz stok: \"Çay\" için mevcut stok: 6, talep edilen: 7.0"},
        {"within the margin", 2.9999, false, true, {3}, nullptr},
        {"beyond the margin", 2.9998, false, true, {3}, "Yetersiz stok: \"Çay\" için mevcut stok: 2.9998, talep edilen: 3.0"},
        {"weighed goods show grams", 1.2, true, true, {1.25}, "Yetersiz stok: \"Çay\" için mevcut stok: 1.2, talep edilen: 1.250"},
        {"untracked products are never short", 0, false, false, {10}, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("p-%1").arg(++n);
        addProduct(id, QStringLiteral("Çay"), 10, c.stock);
        if (c.weighed) setWeighed(id);
        setTrackStock(id, c.tracked);
        std::vector<SaleItemInput> lines;
        for (double quantity : c.quantities) lines.push_back(line(id, quantity, 10));
        if (c.error) {
            try {
                inventory_->verifyStockAvailability(lines);
                ADD_FAILURE() << "accepted";
            } catch (const InsufficientStockException& error) {
                EXPECT_EQ(error.message(), QString::fromUtf8(c.error));
            }
        } else {
            EXPECT_NO_THROW(inventory_->verifyStockAvailability(lines));
        }
    }
    EXPECT_THROW(inventory_->verifyStockAvailability({line(QStringLiteral("missing"), 1, 1)}), ProductNotFoundException);
}

TEST_F(InventoryServiceTest, IntegerQuantityCountsWhenTheDecimalOneIsZero) {
    addProduct(QStringLiteral("p"), QStringLiteral("Kalem"), 5, 10);
    // The decimal quantity is zero here, so the integer one must be used: 10 less 5 leaves 5.
    SaleItemInput item = line(QStringLiteral("p"), 0, 5);
    item.quantity = 5;
    inventory_->decreaseStock({item});
    EXPECT_DOUBLE_EQ(stockOf(QStringLiteral("p")), 5);
}

TEST_F(InventoryServiceTest, DeltaOfAnEditedOrderMovesOnlyTheDifference) {
    struct Case {
        const char* name;
        std::vector<SaleItemInput> before, after;
        double stockAfter;
        size_t events;
    };
    const QString p = QStringLiteral("p");
    const Case cases[] = {
        {"5 to 3 puts 2 back", {line(p, 5, 1)}, {line(p, 3, 1)}, 12, 1},
        {"3 to 3 moves nothing", {line(p, 3, 1)}, {line(p, 3, 1)}, 10, 0},
        {"removed product goes back whole", {line(p, 4, 1)}, {}, 14, 1},
        {"2 to 5 takes 3", {line(p, 2, 1)}, {line(p, 5, 1)}, 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reuses the same product id, so the table is emptied and stock starts at 10
        // again.
        db().execute(QStringLiteral("DELETE FROM products"));
        addProduct(p, QStringLiteral("Defter"), 1, 10);
        // Cleared after the product is added, so only events from the stock change are counted.
        delivered_.clear();
        gateway().transaction([&] {
            // The new lines come first and the old ones second in both calls; swapped, the stock
            // would move the wrong way.
            inventory_->verifyStockDeltaAvailability(c.after, c.before);
            inventory_->applyStockDelta(c.after, c.before);
        });
        EXPECT_DOUBLE_EQ(stockOf(p), c.stockAfter);
        EXPECT_EQ(deliveredEvents().size(), c.events);
    }
    // A tiny extra quantity is not even looked up.
    EXPECT_NO_THROW(inventory_->verifyStockDeltaAvailability({line(QStringLiteral("gone"), 1.00005, 1)},
                                                             {line(QStringLiteral("gone"), 1, 1)}));
    try {
        // The last case left 7 in stock. Going from 10 to 30 asks for 20 more, and the message
        // gives the extra amount, not the full 30.
        inventory_->verifyStockDeltaAvailability({line(p, 30, 1)}, {line(p, 10, 1)});
        ADD_FAILURE() << "accepted";
    } catch (const InsufficientStockException& error) {
        EXPECT_EQ(error.message(), "Yetersiz stok: \"Defter\" için mevcut ek stok: 7, ek talep edilen: 20.0");
    }
}

}  // namespace
}  // namespace korvala
