#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "domain/hardware/scale_session.h"

namespace korvala {

struct ScaleHardwareState;

struct WeightPreset {
    std::int64_t grams;
    QString label;
};

enum class ScaleStatusTone { green, orange, red };

// Everything the live scale dialog shows, for one state of the scale.
struct LiveScaleView {
    bool isManual = false;
    std::int64_t grams = 0;
    std::int64_t minimumGrams = 1;
    bool canAdd = false;
    QString weightText;
    QString unitPriceText;
    QString totalText;
    QString statusText;
    ScaleStatusTone tone = ScaleStatusTone::orange;
    // Empty when the scale is not connected: no way back to it then.
    QString toggleText;
    QString gramsLabel;
    std::optional<std::int64_t> highlightedPreset;
};

// The rules of weighing one product, without widgets: which readings reach the session,
// typed grams, whether it can be added, and the status line.
class LiveScaleModel {
public:
    struct Product {
        QString id;
        QString name;
        double pricePerKilogram = 0.0;
        std::int64_t minimumWeightGrams = 0;
    };

    // Throws ArgumentError for a blank product id.
    LiveScaleModel(Product product, const Clock& clock);

    static const std::vector<WeightPreset>& presets();
    static QString colorOf(ScaleStatusTone tone);

    // Gives the session the state's reading unless it was given already.
    void consume(const ScaleHardwareState& state);
    LiveScaleView view(const ScaleHardwareState& state) const;
    // The grams to add, or none when they cannot be added yet.
    std::optional<std::int64_t> submitWeight(const ScaleHardwareState& state);

    void toggleManualMode() { isManualMode_ = !isManualMode_; }
    void setGramsText(const QString& text) { gramsText_ = text; }
    void choosePreset(std::int64_t grams) { gramsText_ = QString::number(grams); }
    const QString& gramsText() const { return gramsText_; }
    std::int64_t manualGrams() const;
    const ScaleSession& session() const { return session_; }
    const Product& product() const { return product_; }

private:
    bool isManual(const ScaleHardwareState& state) const;
    std::int64_t minimumGrams() const;
    bool canAdd(const ScaleHardwareState& state) const;
    void describeStatus(const ScaleHardwareState& state, LiveScaleView& view) const;

    const Product product_;
    ScaleSession session_;
    bool isManualMode_ = false;
    QString gramsText_;
    std::optional<std::int64_t> lastFedSequence_;
};

}  // namespace korvala
