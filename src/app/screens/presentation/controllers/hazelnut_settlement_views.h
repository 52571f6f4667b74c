#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "domain/services/hazelnut_calculator.h"

namespace korvala {

// How a figure row of the hazelnut cards is coloured; the widgets map it to the palette.
enum class HazelnutRowTone { plain, deduction, accent, credit, info };

struct HazelnutFigureRow {
    QString label;
    QString value;
    HazelnutRowTone tone = HazelnutRowTone::plain;
    bool isBold = false;

    bool operator==(const HazelnutFigureRow&) const = default;
};

struct HazelnutRateChip {
    QString label;
    double value = 0.0;
    bool isSelected = false;

    bool operator==(const HazelnutRateChip&) const = default;
};

// "Kesintisiz" without deductions, else "Stopaj %2 • Borsa %0.1".
QString hazelnutDeductionRateLabel(double withholdingRate, double exchangeFeeRate);

// What the deduction selector shows for a gross amount and the chosen rates. The amounts are
// the calculator's (which clamps the rates); the rates written in the rows are the ones given.
struct MustahsilDeductionView {
    MustahsilCalculation figures;
    QString taxBadge;
    bool isTaxMissing = true;
    std::vector<HazelnutRateChip> withholdingChips;
    std::vector<HazelnutRateChip> exchangeFeeChips;
    // Empty while the gross amount is not above 0.
    std::vector<HazelnutFigureRow> summary;

    static MustahsilDeductionView of(double grossAmount, double withholdingRate, double exchangeFeeRate,
                                     const std::optional<QString>& taxNumber);
};

enum class HazelnutBalanceTone { even, credit, debt };

// How a net payable is settled for a producer whose balance is `currentBalance` (negative: owes
// the shop). The parts are worked out in kuruş by the split the repositories store with, so the
// preview and the stored rows agree to the kuruş.
struct HazelnutSettlementPreview {
    double net = 0.0;
    double debtOffset = 0.0;
    double cash = 0.0;
    double credit = 0.0;
    double balanceAfter = 0.0;
    QString balanceText;
    HazelnutBalanceTone balanceTone = HazelnutBalanceTone::even;
    // "İşlem Tutarı (Net):" first, then only the parts above 0.
    std::vector<HazelnutFigureRow> rows;

    static HazelnutSettlementPreview of(double currentBalance, double netAmount, const QString& settlementType);
};

}  // namespace korvala
