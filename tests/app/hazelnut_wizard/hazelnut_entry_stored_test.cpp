#include <gtest/gtest.h>

#include "hazelnut_wizard_fixture.h"
#include "presentation/controllers/hazelnut_controller.h"
#include "presentation/controllers/hazelnut_settlement_views.h"

namespace korvala::testing {
namespace {

using HazelnutEntryStoredTest = HazelnutWizardTest;

// What the cut step and the settlement preview show is what the pooled cut stores, on either
// file: the unit price (the gross over the kilograms, rounded as stored), the gross, the net
// and the split between debt and till.
TEST_P(HazelnutEntryStoredTest, APoolCutStoresThePriceAndTheSplitTheStepsShowed) {
    warehouse(QStringLiteral("w1"), QStringLiteral("Ana Depo"));
    const CustomerEntity grower = producer(QStringLiteral("c1"), QStringLiteral("Şerife Ağaoğlu"), -5);
    // 2 kg at 50 and 2 kg at 57 for 2.50: a gross of 10.70 over 4 kg lands on a half kuruş.
    escrow(QStringLiteral("e1"), QStringLiteral("c1"), 2, 50, 1);
    escrow(QStringLiteral("e2"), QStringLiteral("c1"), 2, 57, 2);
    HazelnutWizardState& wizard = open(forProducer(grower, HazelnutWizardMode::priceCut));
    runTask(wizard.loadInitialData(), 5000);
    wizard.edit([](HazelnutWizardDialogState& s) {
        s.cutKgText = QStringLiteral("4");
        s.basePriceText = QStringLiteral("2,50");
        s.withholdingRate = 1;
    });
    const HazelnutWizardDialogState& shown = wizard.state();
    ASSERT_EQ(shown.settlementType, "OFFSET_DEBT");
    const CutPoolPreview preview = shown.cutSimResult();
    const MustahsilCalculation deductions = shown.activeMustahsilCalc();
    const HazelnutSettlementPreview settled = HazelnutSettlementPreview::of(shown.customer->balance, deductions.netAmount,
                                                                            shown.settlementType);

    BulkPriceCutRequest request;
    request.customerId = grower.id;
    request.customerName = grower.name;
    request.settlementType = shown.settlementType;
    request.basePrice50 = shown.basePrice50();
    request.requestedKg = shown.cutKg();
    request.stopajRate = shown.withholdingRate;
    request.borsaRate = shown.exchangeFeeRate;
    const BulkPriceCutResult stored = container().read(hazelnutControllerProvider)->cutBulkEscrowPrice(request, true);

    EXPECT_DOUBLE_EQ(preview.unitPrice, 2.68);
    EXPECT_DOUBLE_EQ(stored.effectivePrice, preview.unitPrice);
    EXPECT_EQ(stored.grossAmount.value(), std::llround(preview.total * 100));
    EXPECT_EQ(stored.totalAmount.value(), std::llround(deductions.netAmount * 100));
    EXPECT_EQ(stored.debtOffsetAmount.value(), std::llround(settled.debtOffset * 100));
    EXPECT_EQ(stored.cashPaidAmount.value(), std::llround(settled.cash * 100));
    EXPECT_DOUBLE_EQ(settled.debtOffset, 5);
    EXPECT_DOUBLE_EQ(settled.cash, 10.59 - 5);
}

INSTANTIATE_TEST_SUITE_P(Backends, HazelnutEntryStoredTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
