// The calculators page offscreen at 1280x720: its first build to its first paint beside an
// empty widget of the same size built and painted; one keystroke in a 30-row mixture to the
// summary card painted again, and one in the rendiment tab, each beside the bare service call of
// the same change. Goals: first build at most 80 ms, a keystroke at most 8 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

#include "config/theme/app_style_sheet.h"
#include "config/theme/pos_color_palette.h"
#include "domain/services/mixture_preset_store.h"
#include "platform/shared_preferences.h"
#include "presentation/controllers/mixture_calculator_notifier.h"
#include "presentation/controllers/rendiment_calculator_notifier.h"
#include "presentation/pages/calculators_page.h"
#include "presentation/widgets/calculators/calculator_number_field.h"
#include "presentation/widgets/calculators/mixture_calculator_tab.h"
#include "presentation/widgets/calculators/mixture_ingredient_row.h"
#include "presentation/widgets/calculators/mixture_summary_card.h"
#include "presentation/widgets/calculators/rendiment_calculator_tab.h"
#include "presentation/widgets/calculators/rendiment_summary_card.h"

namespace korvala {
namespace {

constexpr int kRows = 30;
const QSize kSize(1280, 720);

// One store serves all the pages, made at the first call. The folder is declared before the store,
// so at exit the store is destroyed first and its file's folder after it.
std::shared_ptr<MixturePresetStore> presets() {
    static QTemporaryDir folder;
    static const auto store = std::make_shared<MixturePresetStore>(
        std::make_shared<SharedPreferences>(folder.filePath(QStringLiteral("shared_preferences.json"))));
    return store;
}

// show() leaves layout and expose work in the event queue, which processEvents() runs; repaint()
// then paints at once instead of queueing. When this returns, the page has been laid out and
// drawn.
void showPage(QWidget& page) {
    page.resize(kSize);
    page.show();
    QApplication::processEvents();
    page.repaint();
}

// The page is a local of the loop body, so its destruction is timed along with its building and
// painting. The empty widget's loop below has the same shape, which keeps the two figures
// comparable.
void BM_PageFirstBuild(benchmark::State& state) {
    for (auto _ : state) {
        CalculatorsPage page(presets(), nullptr, 0);
        showPage(page);
    }
}

void BM_EmptyWidgetFirstBuild(benchmark::State& state) {
    for (auto _ : state) {
        QWidget page;
        showPage(page);
    }
}

// sendEvent() hands the event straight to the field and returns when it has been handled, so the
// events can live on the stack and the edit is done on return. The text in the event is what a
// line edit inserts; the key code alone would type nothing.
void typeDigit(QWidget* field, bool isFive) {
    const QString text = isFive ? QStringLiteral("5") : QStringLiteral("6");
    QKeyEvent press(QEvent::KeyPress, isFive ? Qt::Key_5 : Qt::Key_6, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, isFive ? Qt::Key_5 : Qt::Key_6, Qt::NoModifier, text);
    QApplication::sendEvent(field, &release);
}

void BM_MixtureKeystroke30Rows(benchmark::State& state) {
    CalculatorsPage page(presets(), nullptr, 0);
    MixtureCalculatorNotifier& notifier = page.mixtureTab()->notifier();
    // Counts from 2 because the page opens with two rows of its own: 28 more make 30. The check
    // after the loop fails the bench if that starting number changes.
    for (int i = 2; i < kRows; ++i) notifier.addIngredient(QStringLiteral("Malzeme %1").arg(i + 1), 1);
    showPage(page);
    // Taken after the rows are added, so this is the field of the 30th row, the same row that the
    // bare service bench changes.
    CalculatorNumberField* ratio = page.mixtureTab()->rows().back()->ratioField();
    ratio->setFocus();
    bool isFive = false;
    for (auto _ : state) {
        // Alternating 5 and 6 makes each keystroke a real change of value; the same digit twice
        // could leave nothing to recompute.
        isFive = !isFive;
        // With the old text selected, the digit replaces it. Otherwise the field would grow to 5,
        // 56, 565 and each run would measure a different number.
        ratio->selectAll();
        typeDigit(ratio, isFive);
        // Paints the card inside the timed iteration, where update() would only queue the paint.
        page.mixtureTab()->summaryCard()->repaint();
    }
    if (page.mixtureTab()->rows().size() != std::size_t(kRows)) state.SkipWithError("rows missing");
}

// The floor for the mixture keystroke: 30 rows held as text, the last ratio switched between the
// same two digits, and the result computed with no widgets involved. DoNotOptimize keeps the
// compiler from dropping the unused result.
void BM_MixtureServiceSameChange(benchmark::State& state) {
    MixtureCalculatorState recipe;
    for (int i = 0; i < kRows; ++i) recipe.rows.push_back({QStringLiteral("ing_%1").arg(i), QStringLiteral("Malzeme"), QStringLiteral("3"), {}});
    bool isFive = false;
    for (auto _ : state) {
        isFive = !isFive;
        recipe.rows.back().ratio = isFive ? QStringLiteral("5") : QStringLiteral("6");
        benchmark::DoNotOptimize(MixtureCalculatorNotifier::computeResult(recipe));
    }
}

// Same steps as the mixture keystroke, on the moisture field of a page built with 1 instead of 0
// as its last argument.
void BM_RendimentKeystroke(benchmark::State& state) {
    CalculatorsPage page(presets(), nullptr, 1);
    showPage(page);
    CalculatorNumberField* moisture = page.rendimentTab()->field(RendimentField::moisture);
    moisture->setFocus();
    bool isFive = false;
    for (auto _ : state) {
        isFive = !isFive;
        moisture->selectAll();
        typeDigit(moisture, isFive);
        page.rendimentTab()->summaryCard()->repaint();
    }
}

void BM_RendimentServiceSameChange(benchmark::State& state) {
    // The other fields keep their defaults; moisture alone changes.
    RendimentCalculatorState sample;
    bool isFive = false;
    for (auto _ : state) {
        isFive = !isFive;
        sample.moisture = isFive ? QStringLiteral("5") : QStringLiteral("6");
        benchmark::DoNotOptimize(RendimentCalculatorNotifier::computeResult(sample));
    }
}

// The unit matters beyond the display: the reporter compares these figures with goals in
// milliseconds.
BENCHMARK(BM_PageFirstBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyWidgetFirstBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixtureKeystroke30Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixtureServiceSameChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RendimentKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RendimentServiceSameChange)->Unit(benchmark::kMillisecond);

// Prints the usual console table while collecting one figure per benchmark, then sets each page
// figure beside its bare one at the end.
class GoalReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            std::string name = run.run_name.str();
            // Cuts any suffix such as "/repeats:3", so the key is the bare function name that
            // Finalize() looks up.
            name = name.substr(0, name.find('/'));
            // Without repetitions the first plain run is kept. With them, that run is stored first
            // and the median then replaces it: runs of 7, 9 and 8 ms end as 8. Mean and deviation
            // rows have another aggregate name and are passed over.
            if (run.aggregate_name == "median" || (run.aggregate_name.empty() && !figures_.count(name))) {
                figures_[name] = run.GetAdjustedRealTime();
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // The verdict rests on the goal alone; the ratio is there for reading. A page at 6 ms
        // beside a bare 0.5 ms prints 12.0x and meets a goal of 8. The names must match the
        // registered functions exactly, since operator[] adds an unknown name with 0.
        const auto line = [this](const char* what, const char* wrapped, const char* bare, double goal) {
            const double with = figures_[wrapped];
            const double without = figures_[bare];
            std::printf("%-30s %8.3f ms beside %8.3f ms, %6.1fx (goal at most %.0f ms: %s)\n", what, with, without,
                        without > 0 ? with / without : 0.0, goal, with <= goal ? "met" : "missed");
        };
        std::printf("\ncalculators page offscreen at 1280x720\n");
        line("first build to first paint", "BM_PageFirstBuild", "BM_EmptyWidgetFirstBuild", 80);
        line("keystroke, 30-row mixture", "BM_MixtureKeystroke30Rows", "BM_MixtureServiceSameChange", 8);
        line("keystroke, rendiment", "BM_RendimentKeystroke", "BM_RendimentServiceSameChange", 8);
    }

private:
    std::map<std::string, double> figures_;
};

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin when constructed. With
    // "offscreen" no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The page as the application draws it: under its style sheet and palette.
    QApplication::setPalette(korvala::AppStyleSheet::palette(korvala::PosColorPalette::light()));
    app.setStyleSheet(korvala::AppStyleSheet::build(korvala::PosColorPalette::light(), 1.0));
    benchmark::Initialize(&argc, argv);
    korvala::GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
