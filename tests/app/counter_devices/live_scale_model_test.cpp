/*
 * Tests the dialog's logic without widgets: states made by hand go into consume(), and view()
 * turns the model plus the latest state into texts, tone and button state. Readings are told apart
 * by their sequence number, which the fixture raises for each new one. submitWeight() then yields
 * the grams to add, or nothing.
 */
#include <gtest/gtest.h>

#include "domain/hardware/scale_hardware_notifier.h"
#include "presentation/controllers/live_scale_model.h"
#include "platform/errors.h"
#include "platform/timestamp.h"

namespace korvala {
namespace {

class LiveScaleModelTest : public ::testing::Test {
protected:
    LiveScaleModel model(std::int64_t minimumGrams = 50) {
        return LiveScaleModel({QStringLiteral("urun-1"), QStringLiteral("Kaşar Peyniri"), 80.0, minimumGrams}, clock_);
    }
    // Builds a connected state with a fresh sequence number, so two calls with equal grams still
    // count as two readings.
    ScaleHardwareState reading(std::int64_t grams, bool overload = false) {
        ScaleReading next;
        next.sequence = ++sequence_;
        next.grams = grams;
        next.overload = overload;
        next.receivedAt = clock_.now();
        return ScaleHardwareState{next, std::nullopt, std::nullopt, true};
    }
    // Feeds each state as the dialog's redraw does and describes the last one.
    static QString after(LiveScaleModel& model, const std::vector<ScaleHardwareState>& states) {
        for (const ScaleHardwareState& state : states) model.consume(state);
        const LiveScaleView view = model.view(states.back());
        return QStringLiteral("%1 | %2 | %3 | %4").arg(view.statusText, LiveScaleModel::colorOf(view.tone),
                                                        view.canAdd ? "can add" : "cannot add", view.weightText);
    }

    ManualClock clock_;
    std::int64_t sequence_ = 0;
};

TEST_F(LiveScaleModelTest, StatusLineAndToneInScaleMode) {
    {
        LiveScaleModel m = model();
        EXPECT_EQ(after(m, {reading(1250)}), "Stabil ağırlık bekleniyor… | #F97316 | cannot add | 1,250 kg");
        // The model is the same as in the line above, so 1251 is its third reading, and the third
        // is what makes the weight stable.
        EXPECT_EQ(after(m, {reading(1250), reading(1251)}), "AĞIRLIK STABİL | #11875D | can add | 1,251 kg");
    }
    {
        LiveScaleModel m = model();
        // Overload decides the status whatever the grams say, and a negative weight asks for
        // zeroing. Once the scale is back at 0 the normal waiting text returns, so neither
        // condition sticks.
        EXPECT_EQ(after(m, {reading(9000, true)}), "AŞIRI YÜK! (Ağırlığı azaltın) | #DC2626 | cannot add | 9,000 kg");
        EXPECT_EQ(after(m, {reading(-6)}), "SIFIRLAMA GEREKLİ (Kefeyi boşaltın / dara alın) | #DC2626 | cannot add | -0,006 kg");
        EXPECT_EQ(after(m, {reading(0)}), "Stabil ağırlık bekleniyor… | #F97316 | cannot add | 0,000 kg");
    }
}

TEST_F(LiveScaleModelTest, TheSameReadingInTwoRedrawsIsFedOnce) {
    LiveScaleModel m = model();
    ScaleHardwareState state = reading(300);
    m.consume(state);
    state.rawFrame = QStringLiteral("");
    m.consume(state);
    m.consume(state);
    // Only the raw frame changed between the calls, not the sequence number. Were each redraw
    // counted, one reading would fill the window three times and could pass as stable.
    EXPECT_EQ(m.session().window().size(), 1u);
    EXPECT_EQ(m.session().state(), ScaleSessionState::measuring);
}

TEST_F(LiveScaleModelTest, ManualGrams) {
    struct Case {
        const char* text;
        std::int64_t minimum;
        std::int64_t grams;
        bool canAdd;
    };
    // Dots are thousands separators, so 1.250 means 1250 g, and outer spaces are ignored. Any
    // other character voids the whole entry: 12a gives 0, not 12. A minimum of 0 still needs at
    // least 1 g.
    const std::vector<Case> cases{
        {"", 50, 0, false},        {"0", 50, 0, false},       {"49", 50, 49, false},     {"50", 50, 50, true},
        {"1.250", 50, 1250, true}, {" 1.000.000 ", 50, 1000000, true}, {"12a", 50, 0, false}, {"1,5", 50, 0, false},
        {"1", 0, 1, true},         {"0", 0, 0, false},
    };
    // A default state has no connection, which forces manual mode without toggleManualMode().
    ScaleHardwareState offline;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.text);
        LiveScaleModel m = model(item.minimum);
        m.setGramsText(QString::fromUtf8(item.text));
        const LiveScaleView view = m.view(offline);
        EXPECT_TRUE(view.isManual);
        EXPECT_EQ(view.grams, item.grams);
        EXPECT_EQ(view.canAdd, item.canAdd);
        EXPECT_EQ(view.tone, item.canAdd ? ScaleStatusTone::green : ScaleStatusTone::orange);
        EXPECT_EQ(view.statusText, QStringLiteral("Terazi bağlı değil — Manuel gramaj girin"));
        EXPECT_TRUE(view.toggleText.isEmpty());
        EXPECT_EQ(m.submitWeight(offline), item.canAdd ? std::optional<std::int64_t>(item.grams) : std::nullopt);
    }
}

TEST_F(LiveScaleModelTest, ManualModeWhileConnectedAndBack) {
    LiveScaleModel m = model();
    const ScaleHardwareState state = reading(300);
    m.consume(state);
    EXPECT_EQ(m.view(state).toggleText, QStringLiteral("Elle Gir"));
    m.toggleManualMode();
    m.choosePreset(1000);
    LiveScaleView view = m.view(state);
    EXPECT_EQ(view.statusText, QStringLiteral("Manuel gramaj modu aktif"));
    EXPECT_EQ(view.toggleText, QStringLiteral("Teraziye Dön"));
    EXPECT_EQ(view.highlightedPreset, 1000);
    EXPECT_EQ(view.weightText, QStringLiteral("1,000 kg"));
    EXPECT_EQ(view.totalText, QStringLiteral("₺80,00"));
    EXPECT_EQ(view.gramsLabel, QStringLiteral("Ağırlık (Gram) — min 50 gr"));
    m.toggleManualMode();
    view = m.view(state);
    EXPECT_FALSE(view.isManual);
    // The preset of 1000 no longer counts once scale mode is back; the weight comes from the last
    // reading again.
    EXPECT_EQ(view.grams, 300);
}

TEST_F(LiveScaleModelTest, AStableWeightIsAcceptedOnceAndABlankProductIsRefused) {
    LiveScaleModel m = model();
    ScaleHardwareState state;
    // Three readings are needed before the weight is stable and submitWeight() gives a value.
    for (std::int64_t grams : {1249, 1250, 1251}) {
        state = reading(grams);
        m.consume(state);
    }
    EXPECT_EQ(m.view(state).totalText, QStringLiteral("₺100,08"));
    EXPECT_EQ(m.submitWeight(state), 1251);
    // The accepted weight is used up by the first call, so a second Return on the same reading
    // cannot add the product twice.
    EXPECT_EQ(m.submitWeight(state), std::nullopt);
    // An id of spaces counts as blank and is refused when the model is built, before a weight can
    // be taken for it.
    EXPECT_THROW(LiveScaleModel({QStringLiteral("  "), QStringLiteral("x"), 1.0, 0}, clock_), ArgumentError);
}

}  // namespace
}  // namespace korvala
