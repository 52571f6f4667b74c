#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "presentation/controllers/hazelnut_settlement_views.h"
#include "presentation/controllers/hazelnut_wizard_state.h"

namespace korvala {

// What the payment step shows, read from the state at every render. Pure; no widget.
namespace hazelnut_payment_step {

// From this width the choices and the summary stand side by side (12 : 10).
constexpr int kSideBySideMinWidth = 720;

struct PurchaseSummary {
    // "1.234,5 kg • 52.0 Randıman".
    QString headline;
    // Where the nuts come from: the warehouse, the pool or the escrow.
    QString source;
    // None until there is a net payable.
    std::optional<QString> payable;
};
PurchaseSummary purchaseSummary(const HazelnutWizardDialogState& state);

// Direct purchase only: "52.0R Birim Fiyat: 67.60 ₺/kg" once a price above 0 is typed.
std::optional<QString> unitPriceLine(const HazelnutWizardDialogState& state);
// Direct purchase only, with open advances.
std::optional<QString> advanceNotice(const HazelnutWizardDialogState& state);

enum class OptionTone { accent, cash, info };
struct PaymentOption {
    QString title;
    QString subtitle;
    QString settlementType;
    std::optional<QString> badge;
    OptionTone tone = OptionTone::cash;
    bool isSelected = false;

    bool operator==(const PaymentOption&) const = default;
};
// The debt card only for a producer who owes (below -0.009), then cash and account credit.
std::vector<PaymentOption> paymentOptions(const HazelnutWizardDialogState& state);

// The producer's balance the preview starts from: 0 without a producer.
double currentBalance(const HazelnutWizardDialogState& state);

}  // namespace hazelnut_payment_step

}  // namespace korvala
