#include "presentation/controllers/live_scale_model.h"

#include <algorithm>

#include "config/number_formatting.h"
#include "domain/hardware/scale_hardware_notifier.h"

namespace korvala {

LiveScaleModel::LiveScaleModel(Product product, const Clock& clock)
    : product_(std::move(product)), session_(product_.minimumWeightGrams, clock) {
    session_.start(product_.id);
}

const std::vector<WeightPreset>& LiveScaleModel::presets() {
    static const std::vector<WeightPreset> all{
        {100, QStringLiteral("100 gr")}, {250, QStringLiteral("250 gr")}, {500, QStringLiteral("500 gr")},
        {750, QStringLiteral("750 gr")}, {1000, QStringLiteral("1 kg")},  {2000, QStringLiteral("2 kg")}};
    return all;
}

QString LiveScaleModel::colorOf(ScaleStatusTone tone) {
    switch (tone) {
        case ScaleStatusTone::green: return QStringLiteral("#11875D");
        case ScaleStatusTone::orange: return QStringLiteral("#F97316");
        case ScaleStatusTone::red: return QStringLiteral("#DC2626");
    }
    return {};
}

void LiveScaleModel::consume(const ScaleHardwareState& state) {
    if (!state.reading || state.reading->sequence == lastFedSequence_) return;
    lastFedSequence_ = state.reading->sequence;
    session_.addReading(*state.reading);
}

std::int64_t LiveScaleModel::manualGrams() const {
    QString text = gramsText_.trimmed();
    text.remove(u'.');
    bool isNumber = false;
    const std::int64_t grams = text.toLongLong(&isNumber);
    return isNumber ? grams : 0;
}

bool LiveScaleModel::isManual(const ScaleHardwareState& state) const { return isManualMode_ || !state.connected; }

std::int64_t LiveScaleModel::minimumGrams() const { return std::max<std::int64_t>(product_.minimumWeightGrams, 1); }

bool LiveScaleModel::canAdd(const ScaleHardwareState& state) const {
    if (isManual(state)) return manualGrams() >= minimumGrams();
    return session_.state() == ScaleSessionState::stable;
}

LiveScaleView LiveScaleModel::view(const ScaleHardwareState& state) const {
    LiveScaleView view;
    view.isManual = isManual(state);
    view.grams = view.isManual ? manualGrams() : (state.reading ? state.reading->grams : 0);
    view.minimumGrams = minimumGrams();
    view.canAdd = canAdd(state);
    view.weightText = NumberFormatting::toTurkishFixed(double(view.grams) / 1000.0, 3) + QStringLiteral(" kg");
    view.unitPriceText = NumberFormatting::toTurkishCurrency(product_.pricePerKilogram);
    view.totalText = NumberFormatting::toTurkishCurrency(product_.pricePerKilogram * double(view.grams) / 1000.0);
    describeStatus(state, view);
    if (state.connected) view.toggleText = isManualMode_ ? QStringLiteral("Teraziye Dön") : QStringLiteral("Elle Gir");
    view.gramsLabel = QStringLiteral("Ağırlık (Gram) — min %1 gr").arg(view.minimumGrams);
    if (view.isManual) {
        const auto& all = presets();
        const auto preset = std::find_if(all.begin(), all.end(), [&](const WeightPreset& p) { return p.grams == view.grams; });
        if (preset != all.end()) view.highlightedPreset = preset->grams;
    }
    return view;
}

void LiveScaleModel::describeStatus(const ScaleHardwareState& state, LiveScaleView& view) const {
    if (view.isManual) {
        view.statusText = state.connected ? QStringLiteral("Manuel gramaj modu aktif")
                                          : QStringLiteral("Terazi bağlı değil — Manuel gramaj girin");
        view.tone = view.canAdd ? ScaleStatusTone::green : ScaleStatusTone::orange;
        return;
    }
    switch (session_.state()) {
        case ScaleSessionState::stable:
            view.statusText = QStringLiteral("AĞIRLIK STABİL");
            view.tone = ScaleStatusTone::green;
            return;
        case ScaleSessionState::error:
            view.tone = ScaleStatusTone::red;
            view.statusText = state.reading && state.reading->overload
                                  ? QStringLiteral("AŞIRI YÜK! (Ağırlığı azaltın)")
                                  : QStringLiteral("SIFIRLAMA GEREKLİ (Kefeyi boşaltın / dara alın)");
            return;
        case ScaleSessionState::idle:
        case ScaleSessionState::waitingForZero:
        case ScaleSessionState::waitingForWeight:
        case ScaleSessionState::measuring:
        case ScaleSessionState::accepted:
            view.statusText = QStringLiteral("Stabil ağırlık bekleniyor…");
            view.tone = ScaleStatusTone::orange;
            return;
    }
}

std::optional<std::int64_t> LiveScaleModel::submitWeight(const ScaleHardwareState& state) {
    if (!canAdd(state)) return std::nullopt;
    if (isManual(state)) return manualGrams();
    return session_.accept().grams;
}

}  // namespace korvala
