// The calculators' arithmetic and their number field. The mixture recipe of 30 priced rows and
// the rendiment analysis each run beside a bare loop of as many two-decimal roundings as they
// make, the floor of their work; goal at most 20 µs a call. One keystroke in the calculator
// number field, to its repaint, runs beside the same keystroke in a plain QLineEdit under the
// application's style sheet; goal at most 1.5 times.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <cstdio>
#include <map>

#include "config/theme/app_style_sheet.h"
#include "config/theme/pos_color_palette.h"
#include "domain/services/mixture_calculator_service.h"
#include "domain/services/rendiment_calculator_service.h"
#include "domain/utils/safe_money.h"
#include "presentation/widgets/calculators/calculator_number_field.h"

namespace korvala {
namespace {

constexpr int kRows = 30;
// Roundings of one calculate: three a row and six for the totals, packs and balance.
constexpr int kMixtureRoundings = 3 * kRows + 6;
// Of one rendiment with a price and a delivery: kernel and shell, contribution and effective
// kernel, seven shares, the moisture's three, the delivery's four, the four cleaned weights.
constexpr int kRendimentRoundings = 2 + 2 + 7 + 3 + 4 + 4;

std::vector<MixtureIngredientInput> recipe() {
    std::vector<MixtureIngredientInput> rows;
    for (int i = 0; i < kRows; ++i) {
        rows.push_back({QStringLiteral("ing_%1").arg(i), QStringLiteral("Malzeme %1").arg(i), 100.0 / kRows + (i % 3) * 0.01,
                        MoneyCents(1000 + 37 * i)});
    }
    return rows;
}

RendimentInput sample() {
    RendimentInput input;
    input.sampleGrams = 250;
    input.kernelGrams = 135;
    input.wrinkledGrams = 10;
    input.rottenGrams = 5;
    input.wasteGrams = 2;
    input.moisturePercent = 8.5;
    input.moistureThresholdPercent = 6;
    input.basePrice50 = MoneyCents(10000);
    input.deliveryKg = 1250.5;
    return input;
}

void BM_MixtureCalculate30Rows(benchmark::State& state) {
    const std::vector<MixtureIngredientInput> rows = recipe();
    double batch = 10000;
    for (auto _ : state) {
        batch += 0.5;  // a new keystroke's figure each time
        benchmark::DoNotOptimize(MixtureCalculatorService::calculate(rows, MixtureCalculationMode::byBatchWeight, 300.0,
                                                                     std::nullopt, 0, batch));
    }
}

void BM_RendimentCalculate(benchmark::State& state) {
    RendimentInput input = sample();
    for (auto _ : state) {
        input.kernelGrams = input.kernelGrams == 135 ? 135.5 : 135;
        benchmark::DoNotOptimize(RendimentCalculatorService::calculate(input));
    }
}

void roundings(benchmark::State& state, int count) {
    double value = 1.005;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            value += 0.013;
            benchmark::DoNotOptimize(SafeMoney::round2(value));
        }
    }
}

void BM_BareRoundingsOfMixture(benchmark::State& state) { roundings(state, kMixtureRoundings); }
void BM_BareRoundingsOfRendiment(benchmark::State& state) { roundings(state, kRendimentRoundings); }

// A window holding one field, shown, active and focused, as at the counter.
template <class Field>
struct FieldWindow {
    QWidget window;
    Field* field;

    explicit FieldWindow(Field* made) : field(made) {
        auto* layout = new QHBoxLayout(&window);
        field->setParent(&window);
        layout->addWidget(field);
        window.resize(320, 80);
        window.show();
        QApplication::setActiveWindow(&window);
        field->setFocus();
        field->setText(QStringLiteral("250"));
        QApplication::processEvents();
    }
};

template <class Field>
void keystroke(benchmark::State& state, Field* made) {
    FieldWindow<Field> w(made);
    for (auto _ : state) {
        w.field->selectAll();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
        QApplication::sendEvent(w.field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
        QApplication::sendEvent(w.field, &release);
        w.field->repaint();
    }
    if (w.field->text() != QStringLiteral("5") && state.iterations() > 0) state.SkipWithError("the keystroke did not land");
}

void BM_KeystrokeCalculatorField(benchmark::State& state) {
    keystroke(state, new CalculatorNumberField({QStringLiteral("Numune (kabuklu)"), QStringLiteral("g"), false}));
}
void BM_KeystrokePlainLineEdit(benchmark::State& state) { keystroke(state, new QLineEdit); }

BENCHMARK(BM_MixtureCalculate30Rows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareRoundingsOfMixture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RendimentCalculate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareRoundingsOfRendiment)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeCalculatorField)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokePlainLineEdit)->Unit(benchmark::kMicrosecond);

class GoalReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            std::string name = run.run_name.str();
            name = name.substr(0, name.find('/'));
            if (run.aggregate_name == "median" || (run.aggregate_name.empty() && !figures_.count(name))) {
                figures_[name] = run.GetAdjustedRealTime();
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto figure = [this](const char* name) { return figures_[name]; };
        const double mixture = figure("BM_MixtureCalculate30Rows");
        const double rendiment = figure("BM_RendimentCalculate");
        const double field = figure("BM_KeystrokeCalculatorField");
        const double plain = figure("BM_KeystrokePlainLineEdit");
        std::printf("\nmixture of %d rows:   %8.2f us a call, %8.2f us of bare roundings (goal at most 20 us: %s)\n", kRows,
                    mixture, figure("BM_BareRoundingsOfMixture"), mixture <= 20 ? "met" : "missed");
        std::printf("rendiment analysis:   %8.2f us a call, %8.2f us of bare roundings (goal at most 20 us: %s)\n", rendiment,
                    figure("BM_BareRoundingsOfRendiment"), rendiment <= 20 ? "met" : "missed");
        std::printf("keystroke to repaint: %8.2f us in the number field, %8.2f us in a QLineEdit, %.2fx (goal at most 1.5x: %s)\n",
                    field, plain, plain > 0 ? field / plain : 0.0, plain > 0 && field <= 1.5 * plain ? "met" : "missed");
    }

private:
    std::map<std::string, double> figures_;
};

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Both fields as the application draws them: under its style sheet and palette.
    QApplication::setPalette(korvala::AppStyleSheet::palette(korvala::PosColorPalette::light()));
    app.setStyleSheet(korvala::AppStyleSheet::build(korvala::PosColorPalette::light(), 1.0));
    benchmark::Initialize(&argc, argv);
    korvala::GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
