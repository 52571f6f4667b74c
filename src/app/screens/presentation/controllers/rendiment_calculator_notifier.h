#pragma once

#include <QColor>
#include <QString>
#include <optional>

#include "domain/services/rendiment_calculator_service.h"
#include "platform/state/state_notifier.h"

namespace korvala {

// The typed fields of the rendiment tab.
enum class RendimentField { sample, kernel, wrinkled, rotten, waste, moisture, basePrice50, deliveryKg };

// What the rendiment tab shows: the texts as typed, the choices, and the analysis of them.
struct RendimentCalculatorState {
    QString sample = QStringLiteral("250");
    QString kernel = QStringLiteral("135");
    QString wrinkled = QStringLiteral("10");
    QString rotten = QStringLiteral("5");
    QString waste = QStringLiteral("2");
    QString moisture = QStringLiteral("6");
    QString basePrice50;
    QString deliveryKg;
    RendimentInputMode inputMode = RendimentInputMode::fromGrossKernel;
    double wrinkledFactor = 0.5;
    double moistureThreshold = 6;
    // The "Fiyat & Teslimat" card, closed at first.
    bool isPriceOpen = false;
    RendimentResult result;

    const QString& text(RendimentField field) const;
    bool operator==(const RendimentCalculatorState&) const = default;
};

// The rules of the rendiment tab; every change recomputes the whole analysis. No widgets.
class RendimentCalculatorNotifier final : public StateNotifier<RendimentCalculatorState> {
public:
    RendimentCalculatorNotifier();

    static RendimentResult computeResult(const RendimentCalculatorState& state);

    void setText(RendimentField field, const QString& text);
    // Converts the kernel field so that the sample stays the same; the active mode does nothing.
    void switchInputMode(RendimentInputMode mode);
    void setWrinkledFactor(double factor);
    void setMoistureThreshold(double threshold);
    void setPriceOpen(bool isOpen);
    // "Temizle": the opening sample with no kernel weighed; the mode stays.
    void clearInputs();
    // The clipboard text of the analysis shown.
    QString summaryText() const;

private:
    void commit(RendimentCalculatorState next);
};

// Texts and tones of the summary, by the result.
enum class CalculatorTone { green, amber, red, neutral };
struct CalculatorToneText {
    QString text;
    CalculatorTone tone = CalculatorTone::neutral;
    bool operator==(const CalculatorToneText&) const = default;
};
// "Yüksek Nem (+%2,5 fazla · -1,25 randıman)" in red, "Orta Nem …" in amber, none when optimal.
std::optional<CalculatorToneText> moistureBanner(const RendimentResult& result);
// "Yüksek Verim", "Standart Verim" or "Düşük Verim" by the net rendiment.
CalculatorToneText rendimentGrade(double netRendiment);
// "Normal", "Dikkat (>%3)" or "Yüksek (>%5)".
CalculatorToneText rottenLabel(RottenStatus status);

}  // namespace korvala
