#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "presentation/controllers/hazelnut_wizard_state.h"

namespace korvala {

// The fields' refusals as the steps show them under the fields; none when the text is valid.
// Pure. Weights read with the decimal point, money with the thousands dot.
namespace hazelnut_wizard_validators {

std::optional<QString> grossWeight(const QString& text, double effectiveTareKg);
// 30 and 80 themselves pass.
std::optional<QString> rendiment(const QString& text);
std::optional<QString> cutKg(const QString& text, double poolRemainingKg);
// The day's base price for yield 50 (cut and direct purchase alike).
std::optional<QString> basePrice(const QString& text);
std::optional<QString> advanceAmount(const QString& text);
std::optional<QString> fixedPrice(const QString& text);
std::optional<QString> discount(const QString& text);

}  // namespace hazelnut_wizard_validators

// Field names of the refusals, as the step bodies name their inputs.
namespace hazelnut_wizard_fields {
inline const QString gross = QStringLiteral("gross");
inline const QString rendiment = QStringLiteral("rendiment");
inline const QString cutKg = QStringLiteral("cutKg");
inline const QString basePrice = QStringLiteral("basePrice");
inline const QString advanceAmount = QStringLiteral("advanceAmount");
inline const QString fixedPrice = QStringLiteral("fixedPrice");
inline const QString discount = QStringLiteral("discount");
}  // namespace hazelnut_wizard_fields

// The refusals of the fields `kind` shows in `state`'s mode, in the order they stand.
std::vector<HazelnutFieldError> validateWizardStep(const HazelnutWizardDialogState& state, WizardStepKind kind);

}  // namespace korvala
