// One job of 500 product labels at 50 x 30 mm and 203 dpi, rendered through the printer-font
// engine and through the canvas engine. The time per label is the total divided by 500.
// An order of 60 items through both order engines, on 50 x 30 mm gap labels (paginated) and on
// 80 mm continuous media, timed per printed page; and 100 sack labels, timed per label.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "domain/models/label_model.h"
#include "infrastructure/printing/tspl_order_label_renderer.h"
#include "infrastructure/printing/tspl_product_label_renderer.h"
#include "platform/json.h"

namespace korvala {
namespace {

// Times the label renderers on print jobs built in memory, with nothing sent to a printer. Each
// benchmark prepares its job records first and then only calls render in the loop, so building the
// payload is not counted. The engine is chosen through the design snapshot of the job, while the
// label size and gap travel in the payload. Counters turn the total into a time per label or per
// page, so their item counts must match what one iteration renders.
constexpr int labelsPerJob = 500;

// Puts all labels into a single job, so one render call covers the whole batch. Names, prices and
// barcodes vary with the index, so no two labels are the same.
PrintJobRecord jobOfLabels(bool isTextEngine) {
    Json labels = Json::array();
    for (int index = 0; index < labelsPerJob; ++index) {
        LabelModel label;
        label.productName = QStringLiteral("Kavrulmuş Fındık İçi %1 gr").arg(100 + index);
        label.price = 24.5 + index;
        // Ten padded digits after the prefix make 13 characters: index 7 gives 8690000000007.
        label.barcode = QStringLiteral("869%1").arg(index, 10, 10, QLatin1Char('0'));
        // Dereferences the barcode, so it has to come after the assignment above.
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
    // The text engine is asked for by name; without an engine key the job goes to the canvas
    // engine. The brand is switched on for both, so they have the same content to draw.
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
    // The rate flag divides the number of labels by the elapsed time and the invert flag turns
    // that into time per label: 10 iterations are 5000 labels, and in 2 s that makes 0.4 ms each.
    state.counters["time_per_label"] = benchmark::Counter(static_cast<double>(state.iterations()) * labelsPerJob,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ProductLabelsTextEngine(benchmark::State& state) { renderJob(state, true); }
void BM_ProductLabelsCanvasEngine(benchmark::State& state) { renderJob(state, false); }

BENCHMARK(BM_ProductLabelsTextEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductLabelsCanvasEngine)->Unit(benchmark::kMillisecond);

// Builds one order whose items differ in name, price and quantity; the quantities run 2, 3, 1 and
// repeat. The itemsCount field is written by hand and must follow the loop bound.
PrintJobRecord orderJob(bool isTextEngine, bool isContinuous) {
    Json items = Json::array();
    for (int index = 1; index <= 60; ++index) {
        items.push_back({{"product_name", QStringLiteral("Kavrulmuş Fındık İçi %1 gr").arg(100 * index).toStdString()},
                         {"quantity", 1 + index % 3},
                         {"unit_price", 24.5 + index}});
    }
    const Json payload = {{"orderNo", "S-2026-0042"}, {"customerName", "Ayşe Yılmaz"}, {"customerPhone", "+905321234567"},
                          {"items", items}, {"note", "Kapıda ödeme; zili çalmayın."}, {"timestamp", "2026-12-19T10:00:00"},
                          {"totalAmount", 4321.5}, {"paymentStatus", "Vadeli"}, {"itemsCount", 60},
                          {"labelWidthMm", isContinuous ? 80 : 50}, {"labelHeightMm", 30},
                          {"labelGapMm", isContinuous ? 0 : 2}, {"labelDpi", 203}, {"qrData", "order|o42|4321.5"}};
    PrintJobRecord job;
    job.kind = PrintDocumentKind::orderLabel;
    job.rendererVersion = QStringLiteral("tspl-order-v1");
    job.payloadJson = dumpJson(payload);
    // The key differs from the one used for product labels: here useCanvas set to false selects
    // the text engine, and an empty design leaves the canvas engine.
    job.designSnapshotJson = isTextEngine ? QStringLiteral(R"({"useCanvas": false})") : QStringLiteral("{}");
    job.capabilitySnapshotJson = QStringLiteral("{}");
    job.transportSnapshotJson = QStringLiteral(R"({"kind": "tcp", "config": {}})");
    return job;
}

void renderOrder(benchmark::State& state, bool isTextEngine, bool isContinuous) {
    const PrintJobRecord job = orderJob(isTextEngine, isContinuous);
    const TsplOrderLabelRenderer renderer;
    // Rendered once before the clock starts, only to count pages by their print command. If the
    // renderer ever writes that command in another form, the count drops to 0 and the time per
    // page loses its meaning.
    const auto pages = static_cast<double>(renderer.render(job).bytes.count("PRINT 1,1"));
    for (auto _ : state) benchmark::DoNotOptimize(renderer.render(job));
    state.counters["pages"] = pages;
    // Iterations times pages: 100 iterations of an order with 8 pages are 800 pages, and in 0.4 s
    // that makes 0.5 ms each.
    state.counters["time_per_page"] = benchmark::Counter(static_cast<double>(state.iterations()) * pages,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The two flags are text engine first, then continuous media; the four wrappers cover each
// combination once.
void BM_OrderTextEngineGapPages(benchmark::State& state) { renderOrder(state, true, false); }
void BM_OrderTextEngineContinuous(benchmark::State& state) { renderOrder(state, true, true); }
void BM_OrderCanvasEngineGapPages(benchmark::State& state) { renderOrder(state, false, false); }
void BM_OrderCanvasEngineContinuous(benchmark::State& state) { renderOrder(state, false, true); }

BENCHMARK(BM_OrderTextEngineGapPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderTextEngineContinuous)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderCanvasEngineGapPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderCanvasEngineContinuous)->Unit(benchmark::kMillisecond);

// Unlike the product labels, every sack is a job of its own, so the figure includes the cost per
// job of 100 render calls.
void BM_SackLabels(benchmark::State& state) {
    std::vector<PrintJobRecord> jobs;
    for (int sack = 1; sack <= 100; ++sack) {
        const Json payload = {{"isSackLabel", true}, {"receiptNo", "EMN-2026-0042"}, {"customerName", "Mehmet Öztürk"},
                              {"sackIndex", sack}, {"totalSacks", 100}, {"rendiment", 52.3}, {"netKg", 6125.0},
                              {"grossKg", 6400.0}, {"tareKg", 275.0}, {"warehouseName", "Ana Depo"},
                              {"timestamp", "2026-12-19T10:00:00"}, {"labelWidthMm", 100}, {"labelHeightMm", 60},
                              {"labelGapMm", 2}, {"labelDpi", 203}};
        // Borrows the kind, renderer version and snapshots of a canvas order job. The payload is
        // then replaced as a whole, so none of the 60 items remain and isSackLabel marks the new
        // content.
        PrintJobRecord job = orderJob(false, false);
        job.payloadJson = dumpJson(payload);
        jobs.push_back(job);
    }
    const TsplOrderLabelRenderer renderer;
    for (auto _ : state) {
        for (const PrintJobRecord& job : jobs) benchmark::DoNotOptimize(renderer.render(job));
    }
    // The 100 is the number of jobs rendered per iteration and must change with the loop that
    // fills them.
    state.counters["time_per_label"] = benchmark::Counter(static_cast<double>(state.iterations()) * 100,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_SackLabels)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Has to precede the application object, which loads the platform plugin in its constructor;
    // offscreen lets the run work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // Takes the benchmark flags out of the arguments, after Qt has already removed its own.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
