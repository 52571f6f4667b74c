/*
 * Writes five pages of pulled changes into one device's database and, after each, reads the
 * reports for a day, a month and a year in two ways that must agree: through the report repository
 * and as full sums. Later pages rename, move or delete what earlier ones wrote, so their order
 * matters. The closing checks show that the data was really there to be compared.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/legacy_sync/legacy_sync_fixture.h"
#include "app/reports/report_days_oracle.h"

namespace korvala::testing {
namespace {

// Pulled sales, ledger rows, products and orders on a legacy file: the stored day rows must give
// what every row sums to after each page.
class LegacyReportDaysPullTest : public LegacySyncTest {
protected:
    // Builds a new gateway and repository on each call, so nothing these objects hold is carried
    // from one page to the next.
    void expectTheFullSums() {
        EventPublisher events;
        DbGatewayImpl gateway(device().db(), events);
        SqliteReportRepository reports(gateway, clock);
        // Against the clock below, the month is June 2026 and the year ends on the clock's own
        // day. The pulled dates lie around 1 June, so the single day and the month both start
        // right at the edge being tested.
        const std::vector<std::pair<const char*, DateRange>> periods{{"1 June", DateRange::custom(QDate(2026, 6, 1), QDate(2026, 6, 1))},
                                                                     {"month", DateRange::thisMonth(clock)},
                                                                     {"year", DateRange::custom(QDate(2025, 6, 11), QDate(2026, 6, 10))}};
        for (const auto& [name, range] : periods) {
            SCOPED_TRACE(name);
            EXPECT_EQ(reportFiguresOf(reports, range), reportFiguresSummedInFull(device().db(), file(QStringLiteral("full.db")), range, clock));
        }
    }

    // Fixed at noon on 10 June 2026, so that thisMonth gives the same range whenever the test
    // runs.
    ManualClock clock{Timestamp::fromLocal(2026, 6, 10, 12)};
};

TEST_F(LegacyReportDaysPullTest, EachPulledPageKeepsTheDayRowsAtTheFullSums) {
    const Json tea = Json::array({Json{{"product_id", "p-1"}, {"quantity", 2}, {"unit_price", 10.0}, {"subtotal", 20.0}}});
    // Sale s-2 sits close to a day's edge: 21:30 UTC on 31 May is 00:30 on 1 June in a zone three
    // hours ahead. A row counted on the wrong day would change the one-day figures.
    const std::vector<std::pair<const char*, std::vector<Json>>> pages{
        {"a product and a sale of it",
         {pulledChange("product", "p-1", {{"name", "Çay"}, {"price", 10}, {"quantity", 50}, {"category", "İçecek"}}),
          pulledChange("sale", "s-1", {{"total_amount", 20.0}, {"paid_amount", 20.0}, {"payment_method", "cash"},
                                       {"created_at", "2026-06-01T10:00:00.000Z"}, {"items", tea}})}},
        {"the sale's ledger row and a sale on account the evening before",
         {pulledChange("financial_transaction", "ft-1", {{"type", "sale"}, {"customer_id", ""}, {"amount", 20}, {"paid_amount", 20},
                                                        {"reference_id", "s-1"}, {"created_at", "2026-06-01T10:00:00.000Z"}}),
          pulledChange("sale", "s-2", {{"total_amount", 35.5}, {"paid_amount", 0}, {"payment_method", "veresiye"},
                                       {"created_at", "2026-05-31T21:30:00.000Z"}, {"items", tea}})}},
        {"the product renamed and moved", {pulledChange("product", "p-1", {{"name", "Siyah Çay"}, {"price", 10}, {"category", "Kuru Gıda"}})}},
        {"an order delivered",
         {pulledChange("order", "o-1", {{"order_number", "SP-1"}, {"status", "delivered"}, {"total_amount", 30.0},
                                        {"actual_delivery_date", "2026-06-01T12:00:00.000"},
                                        {"items", Json::array({Json{{"product_id", "p-1"}, {"quantity", 3}, {"unit_price", 10.0}}})}})}},
        {"the first sale deleted", {pulledChange("sale", "s-1", Json::object(), "DELETE")}},
    };
    for (const auto& [name, page] : pages) {
        SCOPED_TRACE(name);
        applyPulledPage(page);
        expectTheFullSums();
    }
    // Equal figures would also come from two empty reports, so the surviving sale is looked up
    // directly.
    EXPECT_EQ(device().db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales WHERE id = 's-2'")), 1);
    EXPECT_GT(device().db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM report_day_products")).value_or(0), 0)
        << "the periods were read from the day rows";
}

}  // namespace
}  // namespace korvala::testing
