// The cash panel of a busy day (600 sales and 2 500 movements) inside a year of 100 000 sales,
// on a legacy and on a routed core file: the bare closing report beside the panel's first
// paint (the report read through the providers, the card built and drawn), and one keystroke
// in the counted field to the redrawn difference banner. Prints every figure and ratio.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QFrame>
#include <cstdio>
#include <map>
#include <memory>

#include "bench_median_reporter.h"
#include "bench_end_of_day_shop.h"
#include "config/theme/app_style_sheet.h"
#include "config/theme/pos_color_palette.h"
#include "infrastructure/repositories/end_of_day_repository.h"
#include "presentation/pages/end_of_day_cash_panel.h"
#include "providers/end_of_day_providers.h"

namespace korvala {
namespace {

// From nothing read to the panel drawn: the day's report through its provider, the card built,
// one paint.
void BM_FirstPaint(benchmark::State& state, bool isCore) {
    ProviderContainer& container = shop(isCore).container();
    for (auto _ : state) {
        endOfDayReportProvider.invalidate(container, kDay);
        EndOfDayCashPanel panel(container, kDay);
        panel.resize(720, 700);
        panel.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(panel.grab());
    }
}

// One digit typed or erased in the counted field, and the banner painted again.
void BM_Keystroke(benchmark::State& state, bool isCore) {
    ProviderContainer& container = shop(isCore).container();
    EndOfDayCashPanel panel(container, kDay);
    panel.resize(720, 700);
    panel.show();
    QApplication::processEvents();
    QLineEdit* field = panel.countedField();
    field->setFocus();
    bool isTyping = true;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, isTyping ? Qt::Key_5 : Qt::Key_Backspace, Qt::NoModifier,
                        isTyping ? QStringLiteral("5") : QString());
        QApplication::sendEvent(field, &press);
        panel.banner()->repaint();
        isTyping = !isTyping;
    }
    benchmark::DoNotOptimize(panel.bannerAmount()->text());
}

void registerAll() {
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        benchmark::RegisterBenchmark(("report/bare/" + db).c_str(), BM_BareReport, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("report/panel/" + db).c_str(), BM_FirstPaint, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("keystroke/panel/" + db).c_str(), BM_Keystroke, isCore)->Unit(benchmark::kMillisecond);
    }
}

void printRatios() {
    std::printf("\nload %s\n%-24s %12s %12s %8s %s\n", qPrintable(bench::loadAverage()), "figure", "panel ms", "bare ms", "ratio",
                "goal");
    const auto& figures = bench::medians();
    for (const std::string db : {"legacy", "core"}) {
        const auto bare = figures.find("report/bare/" + db);
        const auto paint = figures.find("report/panel/" + db);
        if (bare != figures.end() && paint != figures.end()) {
            std::printf("%-24s %12.3f %12.3f %8.2f %s\n", ("first_paint/" + db).c_str(), paint->second, bare->second,
                        paint->second / bare->second, "<= 1.5x and <= 300 ms");
        }
        const auto key = figures.find("keystroke/panel/" + db);
        if (key != figures.end()) {
            std::printf("%-24s %12.3f %12s %8s %s\n", ("keystroke/" + db).c_str(), key->second, "-", "-", "<= 16 ms");
        }
    }
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setPalette(korvala::AppStyleSheet::palette(korvala::PosColorPalette::light()));
    korvala::registerAll();
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] { korvala::shops().clear(); });
    return 0;
}
