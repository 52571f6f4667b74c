// One job of 500 product labels at 50 x 30 mm and 203 dpi, rendered through the printer-font
// engine and through the canvas engine. The time per label is the total divided by 500.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "domain/models/label_model.h"
#include "infrastructure/printing/tspl_product_label_renderer.h"
#include "platform/json.h"

namespace korvala {
namespace {

constexpr int labelsPerJob = 500;

PrintJobRecord jobOfLabels(bool isTextEngine) {
    Json labels = Json::array();
    for (int index = 0; index < labelsPerJob; ++index) {
        LabelModel label;
        label.productName = QStringLiteral("Kavrulmuş Fındık İçi %1 gr").arg(100 + index);
        label.price = 24.5 + index;
        label.barcode = QStringLiteral("869%1").arg(index, 10, 10, QLatin1Char('0'));
        label.qrData = QStringLiteral("product|") + *label.barcode;
        label.timestamp = Timestamp::fromLocal(2026, 12, 19, 10, 0);
        label.brand = QStringLiteral("Karadeniz");
        label.businessName = QStringLiteral("Korvala Kuruyemiş");
        labels.push_back(label.toMap());
    }
    const Json payload = {{"labels", labels}, {"labelWidthMm", 50}, {"labelHeightMm", 30}, {"labelGapMm", 2},
                          {"labelDpi", 203}, {"printableWidthDots", 400}, {"autoDetectGap", true}};
    PrintJobRecord job;
    job.kind = PrintDocumentKind::productLabel;
    job.rendererVersion = QStringLiteral("tspl-product-v1");
    job.payloadJson = dumpJson(payload);
    job.designSnapshotJson = isTextEngine ? QStringLiteral(R"({"engine": "legacy", "showBrand": true})")
                                          : QStringLiteral(R"({"showBrand": true})");
    job.capabilitySnapshotJson = QStringLiteral("{}");
    job.transportSnapshotJson = QStringLiteral(R"({"kind": "tcp", "config": {}})");
    return job;
}

void renderJob(benchmark::State& state, bool isTextEngine) {
    const PrintJobRecord job = jobOfLabels(isTextEngine);
    const TsplProductLabelRenderer renderer;
    for (auto _ : state) benchmark::DoNotOptimize(renderer.render(job));
    state.counters["time_per_label"] = benchmark::Counter(static_cast<double>(state.iterations()) * labelsPerJob,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ProductLabelsTextEngine(benchmark::State& state) { renderJob(state, true); }
void BM_ProductLabelsCanvasEngine(benchmark::State& state) { renderJob(state, false); }

BENCHMARK(BM_ProductLabelsTextEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductLabelsCanvasEngine)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
