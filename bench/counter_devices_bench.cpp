// Counter devices: scale lines through the cutter and parser, a wedge scan through the
// application's key filter with five screens registered, and the barcode forms of a scan.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include "domain/hardware/scale_frame_parser.h"
#include "domain/services/barcode_standard.h"
#include "domain/services/scale_barcode_parser.h"
#include "platform/timestamp.h"
#include "presentation/mixins/barcode_scanner_mixin.h"

namespace korvala {
namespace {

// Builds its own input (a synthetic byte stream, key events, a few fixed codes) and times the code
// that consumes it. The stream feeds two benchmarks: one cuts and parses it on every pass, the
// other cuts it once beforehand so that only parsing is timed. The key benchmark counts scans on
// its screens and marks the run as failed when the total is off. Widgets need a live QApplication,
// so main creates it before any benchmark runs.
constexpr int kScaleLines = 100'000;

QByteArray scaleStream() {
    QByteArray bytes;
    for (int index = 0; index < kScaleLines; ++index) {
        // Every fourth line starts with US and the rest with ST, so the parser meets both
        // prefixes.
        bytes += index % 4 == 0 ? "US,GS,+  " : "ST,GS,+  ";
        // The weight runs from 0.000 to 19.999 and repeats every 20 000 lines. Index 12345 gives
        // 12.345, so its line is "ST,GS,+  12.345kg" and CR LF.
        bytes += QByteArray::number(index % 20000 / 1000.0, 'f', 3) + "kg\r\n";
    }
    return bytes;
}

// One pass is 100 000 lines, cut from 64-byte chunks as a serial port hands them over.
void BM_ScaleLinesThroughCutterAndParser(benchmark::State& state) {
    const QByteArray bytes = scaleStream();
    const QString unit = QStringLiteral("kg");
    const SystemClock& clock = SystemClock::instance();
    std::int64_t grams = 0;
    for (auto _ : state) {
        // The cutter and the sequence start afresh on each pass, so no leftover bytes or numbering
        // cross from one pass into the next.
        ScaleLineCutter cutter;
        std::int64_t sequence = 0;
        for (qsizetype offset = 0; offset < bytes.size(); offset += 64) {
            // A line is 18 or 19 bytes, so most 64-byte chunks end inside one and the cutter has
            // to hold the start until the next push. mid() stops at the end of the bytes, which
            // makes a short last chunk harmless.
            for (const QString& line : cutter.push(bytes.mid(offset, 64))) {
                if (auto reading = ScaleFrameParser::parse(line, unit, ++sequence, clock)) grams += reading->grams;
            }
        }
    }
    benchmark::DoNotOptimize(grams);
    // An item is one weight line with the empty line its CR LF makes.
    state.SetItemsProcessed(state.iterations() * kScaleLines);
}
BENCHMARK(BM_ScaleLinesThroughCutterAndParser)->Unit(benchmark::kMillisecond);

// The parser alone, on the same weight lines.
void BM_ScaleParserAlone(benchmark::State& state) {
    ScaleLineCutter cutter;
    QStringList lines = cutter.push(scaleStream());
    // The empty lines go before timing, so the item count below is weight lines alone.
    lines.removeAll(QString());
    const QString unit = QStringLiteral("kg");
    std::int64_t grams = 0;
    for (auto _ : state) {
        std::int64_t sequence = 0;
        for (const QString& line : lines) {
            if (auto reading = ScaleFrameParser::parse(line, unit, ++sequence, SystemClock::instance())) grams += reading->grams;
        }
    }
    benchmark::DoNotOptimize(grams);
    state.SetItemsProcessed(state.iterations() * lines.size());
}
BENCHMARK(BM_ScaleParserAlone)->Unit(benchmark::kMillisecond);

class BenchScreen final : public QWidget, public BarcodeScannerMixin {
public:
    BenchScreen() : BarcodeScannerMixin(this, SystemClock::instance()) { initBarcodeScanner(); }
    // Counts the call and keeps the latest code; the benchmark checks only the count.
    void onBarcodeScanned(const QString& code) override {
        ++scans;
        last = code;
    }
    int scans = 0;
    QString last;
};

// Sends the key events of one scan per iteration to the first screen's window, yet expects every
// scan to be counted on all five screens: 10 iterations must leave a total of 50.
void BM_WedgeScanThroughTheKeyFilter(benchmark::State& state) {
    std::vector<std::unique_ptr<BenchScreen>> screens;
    for (int index = 0; index < 5; ++index) {
        screens.push_back(std::make_unique<BenchScreen>());
        screens.back()->resize(200, 50);
        screens.back()->show();
    }
    QCoreApplication::processEvents();
    // windowHandle() is null until the widget has a native window, which show() creates, so this
    // has to come after the loop above.
    QWindow* const window = screens.front()->windowHandle();
    const QString code = QStringLiteral("8690000000011");
    for (auto _ : state) {
        for (const QChar c : code) {
            // Qt's key codes for digits equal their character codes, so '8' (0x38) casts straight
            // to Qt::Key_8. Another alphabet in the code could break this.
            QKeyEvent press(QEvent::KeyPress, Qt::Key(c.unicode()), Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(window, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key(c.unicode()), Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(window, &release);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(window, &enter);
    }
    int scans = 0;
    for (const auto& screen : screens) scans += screen->scans;
    if (scans != 5 * int(state.iterations())) state.SkipWithError("a scan was lost");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WedgeScanThroughTheKeyFilter)->Unit(benchmark::kMicrosecond);

void BM_ScaleBarcodeParseAndLookupCandidates(benchmark::State& state) {
    const QStringList codes{QStringLiteral("2800123012502"), QStringLiteral("8690000000011"),
                            QStringLiteral("0869000000001"), QStringLiteral("2812345012506"),
                            QStringLiteral("869000000001.0")};
    qsizetype candidates = 0;
    for (auto _ : state) {
        for (const QString& code : codes) {
            // A code that is no label, or a label that is not valid, falls through to the general
            // candidates, so each code takes exactly one of the two paths.
            if (const auto label = ScaleBarcodeParser::tryParse(code); label && label->isValid) {
                candidates += label->lookupCandidates.size();
            } else {
                candidates += BarcodeStandard::lookupCandidates(code).size();
            }
        }
    }
    benchmark::DoNotOptimize(candidates);
    state.SetItemsProcessed(state.iterations() * codes.size());
}
BENCHMARK(BM_ScaleBarcodeParseAndLookupCandidates)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // The platform is read when QApplication is constructed, so the default must be set before it.
    // A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
