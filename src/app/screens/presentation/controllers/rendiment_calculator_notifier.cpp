/*
 * Keeps the calculator's typed texts and choices together with the analysis worked out from them.
 * Each setter copies the current state, changes the copy and passes it to commit, which fills in
 * the result and publishes both at once. computeResult parses the texts and hands the numbers to
 * the calculator service. The free functions at the end turn figures of a result into labels with
 * a tone.
 */
#include "presentation/controllers/rendiment_calculator_notifier.h"

#include <algorithm>

#include "config/number_formatting.h"
#include "domain/utils/calculator_numbers.h"
#include "platform/errors.h"

namespace korvala {

using calculator::parseTurkishNumber;

namespace {

// Gives text() and setText one shared mapping, so a new field needs a case here. A value outside
// the enum falls through to sample.
QString RendimentCalculatorState::*memberOf(RendimentField field) {
    switch (field) {
        case RendimentField::sample: return &RendimentCalculatorState::sample;
        case RendimentField::kernel: return &RendimentCalculatorState::kernel;
        case RendimentField::wrinkled: return &RendimentCalculatorState::wrinkled;
        case RendimentField::rotten: return &RendimentCalculatorState::rotten;
        case RendimentField::waste: return &RendimentCalculatorState::waste;
        case RendimentField::moisture: return &RendimentCalculatorState::moisture;
        case RendimentField::basePrice50: return &RendimentCalculatorState::basePrice50;
        case RendimentField::deliveryKg: return &RendimentCalculatorState::deliveryKg;
    }
    return &RendimentCalculatorState::sample;
}

// The base class takes a finished state before the notifier itself exists, which works because
// computeResult is static. Without that call the opening texts would stand beside a default
// result.
RendimentCalculatorState calculatorInitialState() {
    RendimentCalculatorState state;
    state.result = RendimentCalculatorNotifier::computeResult(state);
    return state;
}

}  // namespace

const QString& RendimentCalculatorState::text(RendimentField field) const { return this->*memberOf(field); }

RendimentCalculatorNotifier::RendimentCalculatorNotifier() : StateNotifier(calculatorInitialState()) {}

RendimentResult RendimentCalculatorNotifier::computeResult(const RendimentCalculatorState& state) {
    RendimentInput input;
    input.sampleGrams = parseTurkishNumber(state.sample);
    input.inputMode = state.inputMode;
    input.kernelGrams = parseTurkishNumber(state.kernel);
    input.wrinkledGrams = parseTurkishNumber(state.wrinkled);
    input.rottenGrams = parseTurkishNumber(state.rotten);
    input.wasteGrams = parseTurkishNumber(state.waste);
    input.wrinkledFactor = state.wrinkledFactor;
    input.moisturePercent = parseTurkishNumber(state.moisture);
    input.moistureThresholdPercent = state.moistureThreshold;
    const double price = parseTurkishNumber(state.basePrice50);
    // A price that parses to zero or less leaves basePrice50 as RendimentInput sets it up. So does
    // a throwing fromLira, since the assignment is then never reached.
    if (price > 0) {
        try {
            input.basePrice50 = MoneyCents::fromLira(price);
        } catch (const ArgumentError&) {
            // Digits past the kuruş range: as if no price were typed.
        }
    }
    input.deliveryKg = parseTurkishNumber(state.deliveryKg);
    return RendimentCalculatorService::calculate(input);
}

void RendimentCalculatorNotifier::commit(RendimentCalculatorState next) {
    // The result has to be worked out before setState, or listeners would get the new texts beside
    // the old analysis.
    next.result = computeResult(next);
    setState(std::move(next));
}

void RendimentCalculatorNotifier::setText(RendimentField field, const QString& text) {
    RendimentCalculatorState next = state();
    next.*memberOf(field) = text;
    commit(std::move(next));
}

void RendimentCalculatorNotifier::switchInputMode(RendimentInputMode mode) {
    // Repeating the active mode must not convert again: with 15 of wrinkled and rotten, a second
    // pass to separateSoundKernel would take a kernel of 120 down to 105.
    if (mode == state().inputMode) return;
    RendimentCalculatorState next = state();
    const double kernel = parseTurkishNumber(next.kernel);
    const double others = parseTurkishNumber(next.wrinkled) + parseTurkishNumber(next.rotten);
    // With 135, 10 and 5 this gives 135 - 15 = 120, and switching back gives 120 + 15 = 135. When
    // the others outweigh the kernel it stops at zero, so 10 against 15 becomes 0 and comes back
    // as 15.
    const double converted = mode == RendimentInputMode::separateSoundKernel ? std::max(0.0, kernel - others) : kernel + others;
    next.kernel = calculator::formatInputNumber(converted, 1);
    next.inputMode = mode;
    commit(std::move(next));
}

void RendimentCalculatorNotifier::setWrinkledFactor(double factor) {
    RendimentCalculatorState next = state();
    next.wrinkledFactor = factor;
    commit(std::move(next));
}

void RendimentCalculatorNotifier::setMoistureThreshold(double threshold) {
    RendimentCalculatorState next = state();
    next.moistureThreshold = threshold;
    commit(std::move(next));
}

void RendimentCalculatorNotifier::setPriceOpen(bool isOpen) {
    RendimentCalculatorState next = state();
    next.isPriceOpen = isOpen;
    commit(std::move(next));
}

void RendimentCalculatorNotifier::clearInputs() {
    // Starting from the current state keeps inputMode and isPriceOpen, which are not set below. A
    // fresh state would reset both.
    RendimentCalculatorState next = state();
    next.sample = QStringLiteral("250");
    next.kernel = next.wrinkled = next.rotten = next.waste = QStringLiteral("0");
    next.moisture = QStringLiteral("6");
    next.basePrice50.clear();
    next.deliveryKg.clear();
    next.wrinkledFactor = 0.5;
    next.moistureThreshold = 6;
    commit(std::move(next));
}

QString RendimentCalculatorNotifier::summaryText() const {
    return RendimentCalculatorService::buildShareSummary(state().result);
}

std::optional<CalculatorToneText> moistureBanner(const RendimentResult& result) {
    // Closes the bracket that the labels below open with "(+", so the two parts have to change
    // together. The text is dropped when the status is optimal.
    const QString figures = calculator::formatPercent(result.excessMoisturePercent) + QStringLiteral(" fazla · -") +
                            NumberFormatting::toTurkishQuantity(result.moistureDeduction, 2) + QStringLiteral(" randıman)");
    switch (result.moistureStatus) {
        case MoistureStatus::optimal: return std::nullopt;
        case MoistureStatus::elevated: return CalculatorToneText{QStringLiteral("Orta Nem (+") + figures, CalculatorTone::amber};
        case MoistureStatus::critical: return CalculatorToneText{QStringLiteral("Yüksek Nem (+") + figures, CalculatorTone::red};
    }
    return std::nullopt;
}

CalculatorToneText rendimentGrade(double netRendiment) {
    // The lower bounds are inclusive and tested from the top down: 50 is green, 49.9 and 48 are
    // amber, 47.9 is red.
    if (netRendiment >= 50) return {QStringLiteral("Yüksek Verim"), CalculatorTone::green};
    if (netRendiment >= 48) return {QStringLiteral("Standart Verim"), CalculatorTone::amber};
    return {QStringLiteral("Düşük Verim"), CalculatorTone::red};
}

// The limits are mere wording here, since the status arrives already decided; if the deciding
// limits change, these texts must follow.
CalculatorToneText rottenLabel(RottenStatus status) {
    switch (status) {
        case RottenStatus::normal: return {QStringLiteral("Normal"), CalculatorTone::green};
        case RottenStatus::warning: return {QStringLiteral("Dikkat (>%3)"), CalculatorTone::amber};
        case RottenStatus::high: return {QStringLiteral("Yüksek (>%5)"), CalculatorTone::red};
    }
    return {QStringLiteral("Normal"), CalculatorTone::green};
}

}  // namespace korvala
