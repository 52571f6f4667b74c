/*
 * Applies four pages of pulled changes to one device's database in turn, and after each page
 * compares two readings of customer c-1: the one the repositories give and the one summed from the
 * ledger in full. The pages build on each other, so what a page gives depends on those before it.
 * A last check pins the debt to a known amount, so that two equally wrong readings cannot pass.
 */
#include <gtest/gtest.h>

#include "app/customer_details/ledger_figures_oracle.h"
#include "app/legacy_sync/legacy_sync_fixture.h"
#include "infrastructure/database/customer_ledger_figures.h"

namespace korvala::testing {
namespace {

// Pulled ledger rows on a legacy file: the customer's stored figures must give what the whole
// ledger sums to after each page.
using LegacyLedgerFiguresPullTest = LegacySyncTest;

TEST_F(LegacyLedgerFiguresPullTest, EachPulledPageKeepsTheStoredFiguresAtTheFullSums) {
    // The whole amount goes on account: amount and debt_amount are equal and no paid_amount is
    // sent.
    const auto debt = [](const char* id, double amount, const char* at) {
        return pulledChange("financial_transaction", id,
                                  {{"type", "sale"}, {"customer_id", "c-1"}, {"amount", amount}, {"debt_amount", amount},
                                   {"payment_method", "veresiye"}, {"created_at", at}});
    };
    const std::vector<std::pair<const char*, std::vector<Json>>> pages{
        {"the customer and two sales on account",
         {pulledChange("customer", "c-1", {{"name", "Şule Çelik"}, {"phone", "05321112233"}}),
          debt("ft-1", 120.40, "2026-05-01T10:00:00.000"), debt("ft-2", 80.0, "2026-05-20T10:00:00.000")}},
        {"a collection and a manual debt",
         {pulledChange("financial_transaction", "ft-3",
                             {{"type", "collection"}, {"customer_id", "c-1"}, {"amount", 50.0}, {"paid_amount", 50.0},
                              {"created_at", "2026-05-25T10:00:00.000"}}),
          pulledChange("financial_transaction", "ft-4",
                             {{"type", "manual_debt"}, {"customer_id", "c-1"}, {"amount", 33.33}, {"debt_amount", 33.33},
                              {"created_at", "2026-06-01T10:00:00.000"}})}},
        {"the first sale sent again", {debt("ft-1", 120.40, "2026-05-01T10:00:00.000")}},
        {"the collection deleted", {pulledChange("financial_transaction", "ft-3", Json::object(), "DELETE")}},
    };
    EventPublisher events;
    DbGatewayImpl gateway(device().db(), events);
    SqliteCustomerRepository customers(gateway);
    SqliteFinancialTransactionRepository ledger(gateway, QStringLiteral("device"));
    for (const auto& [name, page] : pages) {
        SCOPED_TRACE(name);
        applyPulledPage(page);
        // Ends the test at once when the stored figures are missing, since the comparison below is
        // about them.
        ASSERT_TRUE(CustomerLedgerFigures::present(device().db()));
        EXPECT_EQ(ledgerFiguresOf(customers, ledger, QStringLiteral("c-1")),
                  ledgerFiguresSummedInFull(device().db(), file(QStringLiteral("full.db")), false, QStringLiteral("c-1")));
    }
    // 120.40 + 80.00 + 33.33 = 233.73, held as 23373. The collection of 50.00 no longer counts
    // after its deletion, and ft-1 counts once although it was sent twice; a second count would
    // give 35413.
    EXPECT_NE(ledgerFiguresOf(customers, ledger, QStringLiteral("c-1")).find("debt=23373"), std::string::npos)
        << "the pulled rows reached the account";
}

}  // namespace
}  // namespace korvala::testing
