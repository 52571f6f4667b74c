/*
 * Keeps the mixture recipe, weights, packs and prices as typed text and recalculates the result
 * after every change. A change copies the current state, edits the copy and passes it to commit,
 * which computes the result from that copy before publishing it, so text and result arrive
 * together. Text is parsed only when a number is needed, and weights reach the service in grams.
 * Editing the rows moves the highlight to "custom", while changing the mode, weight, pack or cost
 * switch leaves it alone. Custom presets go through the store, whose returned list replaces the
 * one in the state.
 */
#include "presentation/controllers/mixture_calculator_notifier.h"

#include <QStringList>
#include <cmath>

#include "config/number_formatting.h"
#include "domain/utils/calculator_numbers.h"
#include "platform/errors.h"

namespace korvala {

using calculator::formatInputNumber;

namespace {

// Both weight fields pass through here before any calculation, so the service sees one unit: "8,5"
// in kg becomes 8500, and "250" in grams stays 250.
double gramsOf(const QString& text, WeightUnit unit) {
    const double value = calculator::parseTurkishNumber(text);
    return unit == WeightUnit::kg ? value * 1000 : value;
}

// Passes on a reference into the built-in list, so that list must be non-empty and must outlive
// the call.
const MixturePreset& defaultPreset() { return builtInMixturePresets().front(); }

// A stable, non-negative number of the label; only the id's uniqueness rests on it.
quint32 labelHash(const QString& label) {
    // An FNV-1a style hash taken over UTF-16 units instead of bytes: xor first, then multiply.
    // Unsigned arithmetic wraps at 32 bits, so an overflow is well defined and the same label
    // gives the same number on every run.
    quint32 hash = 2166136261u;
    for (const QChar c : label) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    // Clearing the top bit keeps the number at or below 2147483647.
    return hash & 0x7fffffffu;
}

}  // namespace

MixtureIngredientInput MixtureRowState::toInput(bool isCostEnabled) const {
    MixtureIngredientInput input{id, name, calculator::parseTurkishNumber(ratio), std::nullopt};
    // With costs switched off the price reads as 0 and the row goes out without one, while the
    // typed text stays in the row.
    const double price = isCostEnabled ? calculator::parseTurkishNumber(cost) : 0;
    if (price > 0) {
        try {
            input.costPerKg = MoneyCents::fromLira(price);
        } catch (const ArgumentError&) {
            // Digits past the kuruş range: no price rather than a wrong one.
        }
    }
    return input;
}

const std::vector<QColor>& MixtureCalculatorNotifier::rowColors() {
    // Seven colours, built once on the first call. The number of rows has no limit here, so a row
    // position must be wrapped before it is used as an index.
    static const std::vector<QColor> colors{QColor(0x11875D), QColor(0xE8BD3F), QColor(0x0284C7), QColor(0x8B5CF6),
                                            QColor(0xF97316), QColor(0xEC4899), QColor(0x0D9488)};
    return colors;
}

MixtureCalculatorNotifier::MixtureCalculatorNotifier(std::shared_ptr<MixturePresetStore> store)
    : StateNotifier(MixtureCalculatorState{}), store_(std::move(store)) {
    // The base class starts with a state that has no rows; this fills them and sets the reference
    // row. The store is read in the next step, so it must not be null.
    applyPreset(defaultPreset());
    reloadCustomPresets();
}

MixtureCalculationResult MixtureCalculatorNotifier::computeResult(const MixtureCalculatorState& state) {
    std::vector<MixtureIngredientInput> inputs;
    inputs.reserve(state.rows.size());
    for (const MixtureRowState& row : state.rows) inputs.push_back(row.toInput(state.isCostEnabled));
    // No pack size is passed while packing is off, even though the size text is kept in the state.
    const std::optional<double> pack = state.isPackEnabled ? std::optional(calculator::parseTurkishNumber(state.packSize)) : std::nullopt;
    // Both weights are passed whatever the mode is; the mode tells the service which one to work
    // from.
    return MixtureCalculatorService::calculate(inputs, state.mode, pack, state.refIngredientId,
                                               gramsOf(state.refWeight, state.refUnit),
                                               gramsOf(state.batchWeight, state.batchUnit));
}

void MixtureCalculatorNotifier::commit(MixtureCalculatorState next) {
    // The result must be computed before the state is moved away, and only through here, or a
    // published state could carry the result of older rows.
    next.result = computeResult(next);
    setState(std::move(next));
}

MixtureRowState MixtureCalculatorNotifier::newRow(MixtureCalculatorState& state, const QString& name, double ratio) const {
    // Advances the counter in the state being edited, so the caller must commit that same state or
    // the next row would get this id again. The price starts empty.
    return MixtureRowState{QStringLiteral("ing_") + QString::number(state.nextRowNumber++), name, formatInputNumber(ratio, 2), {}};
}

void MixtureCalculatorNotifier::applyPreset(const MixturePreset& preset, bool resetUnitWeight) {
    MixtureCalculatorState next = state();
    // The rows go but nextRowNumber does not start over. After rows ing_1 and ing_2, the next
    // preset begins at ing_3, so an old id cannot point at a new row.
    next.rows.clear();
    for (const MixturePresetItem& item : preset.items) next.rows.push_back(newRow(next, item.name, item.ratioPercent));
    next.selectedPresetId = preset.id;
    // The old reference id belonged to a removed row, so the first new row takes over, or none
    // when the preset has no items.
    next.refIngredientId = next.rows.empty() ? std::nullopt : std::optional(next.rows.front().id);
    if (resetUnitWeight) {
        // The default batch of 10 kg in the unit shown (1000 in grams would be one kilogram).
        next.batchWeight = next.batchUnit == WeightUnit::kg ? QStringLiteral("10") : QStringLiteral("10000");
        // The size text, the mode, the reference weight and the cost switch survive a reset.
        next.isPackEnabled = false;
    }
    commit(std::move(next));
}

void MixtureCalculatorNotifier::addIngredient(const QString& name, double ratio) {
    MixtureCalculatorState next = state();
    next.rows.push_back(newRow(next, name, ratio));
    next.selectedPresetId = MixtureCalculatorState::kCustomPresetId;
    // An existing reference is left alone; this matters only when the rows were empty before.
    if (!next.refIngredientId) next.refIngredientId = next.rows.back().id;
    commit(std::move(next));
}

void MixtureCalculatorNotifier::removeIngredient(std::size_t position) {
    // The last remaining row cannot be removed, which keeps front() below valid after the erase.
    if (state().rows.size() <= 1 || position >= state().rows.size()) return;
    MixtureCalculatorState next = state();
    // The id is copied, not referenced, because the erase destroys or overwrites the row that
    // holds it.
    const QString removed = next.rows[position].id;
    next.rows.erase(next.rows.begin() + static_cast<std::ptrdiff_t>(position));
    if (next.refIngredientId == removed) next.refIngredientId = next.rows.front().id;
    next.selectedPresetId = MixtureCalculatorState::kCustomPresetId;
    commit(std::move(next));
}

void MixtureCalculatorNotifier::normalizeAllToHundred() {
    if (state().rows.empty()) return;
    MixtureCalculatorState next = state();
    std::vector<double> ratios;
    for (const MixtureRowState& row : next.rows) ratios.push_back(calculator::parseTurkishNumber(row.ratio));
    const std::vector<double> normalized = MixtureCalculatorService::normalizeToHundred(ratios);
    // Reads one normalized value per row by position, so the service must return as many values as
    // it was given, in the same order.
    for (std::size_t i = 0; i < next.rows.size(); ++i) next.rows[i].ratio = formatInputNumber(normalized[i], 2);
    next.selectedPresetId = MixtureCalculatorState::kCustomPresetId;
    commit(std::move(next));
}

void MixtureCalculatorNotifier::completeMissingToLastRow(double missingPercent) {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // amounts.
    if (state().rows.empty() || !(missingPercent > 0)) return;
    MixtureCalculatorState next = state();
    MixtureRowState& last = next.rows.back();
    // Adds to the last row's own ratio: "10" with 5 missing becomes 15.
    last.ratio = formatInputNumber(calculator::parseTurkishNumber(last.ratio) + missingPercent, 2);
    next.selectedPresetId = MixtureCalculatorState::kCustomPresetId;
    commit(std::move(next));
}

void MixtureCalculatorNotifier::switchWeightUnit(WeightUnit unit) {
    // Returning early keeps the text exactly as typed, without parsing and formatting it again.
    if (unit == state().activeUnit()) return;
    MixtureCalculatorState next = state();
    const bool isBatch = next.mode == MixtureCalculationMode::byBatchWeight;
    // Must be read before the unit is changed below, since activeUnit() looks at the same copy. 10
    // kg gives 10000 grams here, and 250 g becomes 0.25 when switched to kg.
    const double grams = gramsOf(next.activeWeight(), next.activeUnit());
    const QString text = unit == WeightUnit::kg ? formatInputNumber(grams / 1000, 3) : formatInputNumber(grams, 1);
    (isBatch ? next.batchUnit : next.refUnit) = unit;
    (isBatch ? next.batchWeight : next.refWeight) = text;
    commit(std::move(next));
}

void MixtureCalculatorNotifier::setMode(MixtureCalculationMode mode) {
    MixtureCalculatorState next = state();
    // Batch and reference weight each have their own text and unit, so switching back shows the
    // earlier entry again.
    next.mode = mode;
    commit(std::move(next));
}

void MixtureCalculatorNotifier::setReference(const QString& rowId) {
    MixtureCalculatorState next = state();
    next.refIngredientId = rowId;
    commit(std::move(next));
}

void MixtureCalculatorNotifier::setActiveWeight(const QString& text) {
    MixtureCalculatorState next = state();
    (next.mode == MixtureCalculationMode::byBatchWeight ? next.batchWeight : next.refWeight) = text;
    commit(std::move(next));
}

void MixtureCalculatorNotifier::chooseQuickWeight(double value) { setActiveWeight(formatInputNumber(value, 1)); }

void MixtureCalculatorNotifier::setPackSize(const QString& text) {
    MixtureCalculatorState next = state();
    // Changes only the text; packing is turned on and off by choosePack.
    next.packSize = text;
    commit(std::move(next));
}

void MixtureCalculatorNotifier::choosePack(std::optional<int> grams) {
    MixtureCalculatorState next = state();
    next.isPackEnabled = grams.has_value();
    if (grams) next.packSize = QString::number(*grams);
    commit(std::move(next));
}

void MixtureCalculatorNotifier::setCostEnabled(bool isEnabled) {
    MixtureCalculatorState next = state();
    next.isCostEnabled = isEnabled;
    commit(std::move(next));
}

void MixtureCalculatorNotifier::editRow(std::size_t position, QString MixtureRowState::*field, const QString& text) {
    if (position >= state().rows.size()) return;
    MixtureCalculatorState next = state();
    // Setting the same text again must not count as an edit, or it would drop the preset
    // highlight. The member pointer lets name, ratio and price share this rule.
    if (next.rows[position].*field == text) return;
    next.rows[position].*field = text;
    next.selectedPresetId = MixtureCalculatorState::kCustomPresetId;
    commit(std::move(next));
}

void MixtureCalculatorNotifier::setRowName(std::size_t position, const QString& text) {
    editRow(position, &MixtureRowState::name, text);
}
void MixtureCalculatorNotifier::setRowRatio(std::size_t position, const QString& text) {
    editRow(position, &MixtureRowState::ratio, text);
}
void MixtureCalculatorNotifier::setRowCost(std::size_t position, const QString& text) {
    editRow(position, &MixtureRowState::cost, text);
}

void MixtureCalculatorNotifier::reset() { applyPreset(defaultPreset(), true); }

void MixtureCalculatorNotifier::reloadCustomPresets() {
    MixtureCalculatorState next = state();
    next.customPresets = store_->loadCustomPresets();
    // Numbering continues after the stored presets: with three of them the next one saved is
    // number 4.
    next.nextCustomNumber = static_cast<int>(next.customPresets.size()) + 1;
    commit(std::move(next));
}

std::optional<MixturePreset> MixtureCalculatorNotifier::savePreset(const QString& name) {
    const QString label = name.trimmed();
    if (label.isEmpty()) return std::nullopt;
    MixtureCalculatorState next = state();
    // The counter advances in the copy only, so if the store throws, the published state keeps its
    // old number.
    const MixturePreset preset = presetFromRows(next.rows, label, next.nextCustomNumber++);
    next.customPresets = store_->saveCustomPreset(preset);
    next.selectedPresetId = preset.id;
    commit(std::move(next));
    return preset;
}

void MixtureCalculatorNotifier::deleteCustomPreset(const QString& id) {
    MixtureCalculatorState next = state();
    next.customPresets = store_->deleteCustomPreset(id);
    // Only the highlight changes; the rows loaded from the deleted preset stay as they are.
    if (next.selectedPresetId == id) next.selectedPresetId = MixtureCalculatorState::kCustomPresetId;
    commit(std::move(next));
}

// Uses the result of the last commit and calculates nothing itself.
QString MixtureCalculatorNotifier::summaryText() const { return MixtureCalculatorService::buildShareSummary(state().result); }

MixturePreset presetFromRows(const std::vector<MixtureRowState>& rows, const QString& label, int customNumber) {
    MixturePreset preset;
    QStringList parts;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QString name = rows[i].name.trimmed();
        // Numbered by position from 1, as in referenceChipLabel, so a blank second row is "Malzeme
        // 2" in both. Prices are not carried into the preset.
        if (name.isEmpty()) name = QStringLiteral("Malzeme ") + QString::number(i + 1);
        const double ratio = calculator::parseTurkishNumber(rows[i].ratio);
        preset.items.push_back({name, ratio});
        parts << name + QStringLiteral(" %") + formatInputNumber(ratio, 2);
    }
    // Number 4 gives "custom_4_" followed by the label's hash, so equal labels saved under
    // different numbers still get different ids.
    preset.id = QStringLiteral("custom_%1_%2").arg(customNumber).arg(labelHash(label));
    preset.label = label;
    preset.subtitle = parts.join(QStringLiteral(" · "));
    preset.isCustom = true;
    return preset;
}

QString referenceChipLabel(const MixtureRowState& row, std::size_t position) {
    const QString name = row.name.trimmed();
    if (name.isEmpty()) return QStringLiteral("Malzeme ") + QString::number(position + 1);
    return name + QStringLiteral(" (%") + row.ratio + QStringLiteral(")");
}

std::vector<double> quickWeights(MixtureCalculationMode mode, WeightUnit unit) {
    const bool isBatch = mode == MixtureCalculationMode::byBatchWeight;
    // The values are in the given unit and reach the weight field unconverted through
    // chooseQuickWeight, so each unit needs its own list.
    if (unit == WeightUnit::gram) return isBatch ? std::vector<double>{250, 500, 1000, 2500} : std::vector<double>{250, 500, 1000, 2000};
    return isBatch ? std::vector<double>{1, 5, 10, 25, 50} : std::vector<double>{1, 5, 10, 25};
}

std::optional<MixtureStatus> mixtureStatus(const MixtureCalculationResult& result) {
    if (result.isBalanced) return std::nullopt;
    MixtureStatus status;
    // A result that is not balanced and has nothing missing is treated as an excess. With 15
    // missing the text ends in "eksik"; with 10 too much it ends in "fazla".
    status.isMissing = result.missingPercent > 0;
    status.text = QStringLiteral("Toplam ") + calculator::formatPercent(result.ratioSum) + QStringLiteral(" · ") +
                  calculator::formatPercent(status.isMissing ? result.missingPercent : result.excessPercent) +
                  (status.isMissing ? QStringLiteral(" eksik") : QStringLiteral(" fazla"));
    // Ratios that add up to zero cannot be scaled to a hundred.
    status.canNormalize = result.ratioSum > 0;
    return status;
}

}  // namespace korvala
