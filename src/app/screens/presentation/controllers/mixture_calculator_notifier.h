#pragma once

#include <QColor>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "domain/services/mixture_calculator_service.h"
#include "domain/services/mixture_preset_store.h"
#include "platform/state/state_notifier.h"

namespace korvala {

// One recipe row as typed.
struct MixtureRowState {
    QString id;
    QString name;
    QString ratio;
    QString cost;  // lira per kg

    MixtureIngredientInput toInput(bool isCostEnabled) const;
    bool operator==(const MixtureRowState&) const = default;
};

struct MixtureCalculatorState {
    static inline const QString kCustomPresetId = QStringLiteral("custom");

    std::vector<MixtureRowState> rows;
    QString batchWeight = QStringLiteral("10");
    QString refWeight = QStringLiteral("8,5");
    QString packSize = QStringLiteral("300");
    std::vector<MixturePreset> customPresets;
    // The highlighted preset, or "custom" once the rows no longer follow one.
    QString selectedPresetId = QStringLiteral("ezme_85");
    MixtureCalculationMode mode = MixtureCalculationMode::byBatchWeight;
    WeightUnit batchUnit = WeightUnit::kg;
    WeightUnit refUnit = WeightUnit::kg;
    std::optional<QString> refIngredientId;
    bool isCostEnabled = false;
    bool isPackEnabled = false;
    int nextRowNumber = 1;
    int nextCustomNumber = 1;
    MixtureCalculationResult result;

    // The weight field the mode uses, and its unit.
    const QString& activeWeight() const { return mode == MixtureCalculationMode::byBatchWeight ? batchWeight : refWeight; }
    WeightUnit activeUnit() const { return mode == MixtureCalculationMode::byBatchWeight ? batchUnit : refUnit; }
    bool operator==(const MixtureCalculatorState&) const = default;
};

// The rules of the mixture tab; every change recomputes the whole result. The custom presets
// go through the store (the device's preferences). No widgets.
class MixtureCalculatorNotifier final : public StateNotifier<MixtureCalculatorState> {
public:
    // Starts on "ezme_85" with the stored custom presets loaded.
    explicit MixtureCalculatorNotifier(std::shared_ptr<MixturePresetStore> store);

    static MixtureCalculationResult computeResult(const MixtureCalculatorState& state);
    static const std::vector<QColor>& rowColors();

    void applyPreset(const MixturePreset& preset, bool resetUnitWeight = false);
    void addIngredient(const QString& name, double ratio = 0);
    void removeIngredient(std::size_t position);
    void normalizeAllToHundred();
    void completeMissingToLastRow(double missingPercent);
    // Converts the active weight field between kg and g.
    void switchWeightUnit(WeightUnit unit);
    void setMode(MixtureCalculationMode mode);
    void setReference(const QString& rowId);
    void setActiveWeight(const QString& text);
    // A quick weight chip: the value in the active field's unit.
    void chooseQuickWeight(double value);
    void setPackSize(const QString& text);
    // A pack chip: none turns packing off and keeps the size text.
    void choosePack(std::optional<int> grams);
    // Typed prices stay when the switch goes off, and count again when it comes back.
    void setCostEnabled(bool isEnabled);
    void setRowName(std::size_t position, const QString& text);
    void setRowRatio(std::size_t position, const QString& text);
    void setRowCost(std::size_t position, const QString& text);
    // "Sıfırla": the default recipe, 10 kg, no packs.
    void reset();

    void reloadCustomPresets();
    // Saves the rows under `name` (trimmed; blank saves nothing) and highlights it.
    std::optional<MixturePreset> savePreset(const QString& name);
    void deleteCustomPreset(const QString& id);

    QString summaryText() const;

private:
    void commit(MixtureCalculatorState next);
    MixtureRowState newRow(MixtureCalculatorState& state, const QString& name, double ratio) const;
    void editRow(std::size_t position, QString MixtureRowState::*field, const QString& text);

    const std::shared_ptr<MixturePresetStore> store_;
};

// The preset made of the rows: names trimmed (blank ones numbered), ratios read as typed.
MixturePreset presetFromRows(const std::vector<MixtureRowState>& rows, const QString& label, int customNumber);
// The chip of a reference row: "Fındık (%85)" with the ratio as typed, "Malzeme 2" when blank.
QString referenceChipLabel(const MixtureRowState& row, std::size_t position);
// The quick weights offered for a mode and unit.
std::vector<double> quickWeights(MixtureCalculationMode mode, WeightUnit unit);
// The status banner's text: none when balanced.
struct MixtureStatus {
    QString text;
    bool isMissing = false;  // amber with the completion buttons; else red
    bool canNormalize = false;
};
std::optional<MixtureStatus> mixtureStatus(const MixtureCalculationResult& result);

}  // namespace korvala
