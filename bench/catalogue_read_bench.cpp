// Reading a catalogue file beside its bare floors, in one run:
// - analysing a ZIP of a 20 000-row workbook and 2 000 pictures (preparation, then parsing, each
//   on its worker thread) against reading the file, inflating the workbook entry with libzip and
//   reading its sheet bare with XlsxReader (goal: at most 1.5 times);
// - the longest stall of a 1 ms timer on the UI thread while the analysis runs (goal: none over
//   50 ms);
// - extracting the 2 000 pictures as card images, in pictures per second;
// - the peak memory of analysing a 500 MB archive read from disk (goal: well under its size).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <zip.h>

#include "bench_median_reporter.h"
#include "catalogue_bench_files.h"
#include "domain/services/catalog_file_reader.h"
#include "platform/xlsx/xlsx_reader.h"

namespace korvala {
namespace {

const int kRows = bench::sizedForRun(20000);
const int kPictures = bench::sizedForRun(2000);
// Mebibytes to bytes: 500 becomes 524 288 000. The cast precedes the shift so that larger sizes do
// not overflow an int.
const qint64 kLargeArchiveBytes = static_cast<qint64>(bench::sizedForRun(500)) << 20;

QTemporaryDir& scratch() {
    static QTemporaryDir folder;
    return folder;
}

// Generated once and shared by the normal and the large archive, so both hold the same sheet.
const QByteArray& workbook() {
    static const QByteArray bytes = bench::catalogueWorkbook(scratch().filePath(QStringLiteral("exports")), kRows);
    return bytes;
}

const QString& catalogueArchive() {
    static const QString path = [] {
        const QString file = scratch().filePath(QStringLiteral("katalog.zip"));
        if (!bench::writeCatalogueArchive(file, bench::catalogueEntries(workbook(), kPictures), false)) {
            std::fprintf(stderr, "could not write the catalogue archive\n");
        }
        return file;
    }();
    return path;
}

// Blocks until the task ends, yet keeps the UI event loop turning, and returns its value or throws
// its exception. Meanwhile a 1 ms timer records the longest gap between ticks. The optional
// pointer is only ever raised, so one variable can collect the worst stall over many calls.
template <typename T>
T awaited(QCoro::Task<T> task, double* worstStallMs = nullptr) {
    std::optional<T> value;
    std::exception_ptr failure;
    bool isDone = false;
    QEventLoop loop;
    // The task moves into this coroutine's frame. The references to the locals stay valid because
    // awaited() leaves only once isDone is set.
    auto capture = [&](QCoro::Task<T> inner) -> QCoro::Task<> {
        try {
            value = co_await std::move(inner);
        } catch (...) {
            failure = std::current_exception();
        }
        // Set before quit(), which does nothing if the loop has not been entered. A task that
        // completes at once is then recognised by the flag, and exec() is not called.
        isDone = true;
        loop.quit();
    };
    QTimer ticker;
    QElapsedTimer sinceTick;
    double worst = 0;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        worst = std::max(worst, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    sinceTick.start();
    ticker.start(1);
    capture(std::move(task));
    if (!isDone) loop.exec();
    ticker.stop();
    // Adds the stretch after the last tick, which no timeout has measured.
    worst = std::max(worst, sinceTick.nsecsElapsed() / 1e6);
    if (worstStallMs) *worstStallMs = std::max(*worstStallMs, worst);
    // Thrown only after the stall has been recorded; past this point value is known to be filled.
    if (failure) std::rethrow_exception(failure);
    return std::move(*value);
}

// Static so that it outlives the benchmark state: BM_Analysis raises it and printRatios() reads it
// at the end.
double& worstStall() {
    static double worst = 0;
    return worst;
}

void BM_Analysis(benchmark::State& state) {
    const QString& path = catalogueArchive();
    CatalogFileReader reader(scratch().filePath(QStringLiteral("product_images")));
    size_t rows = 0;
    for (auto _ : state) {
        // The result lives for one iteration, so freeing the parsed rows and pictures is part of
        // the measured time.
        const ParsedCatalogData data = awaited(reader.analyzeFile(path, {}), &worstStall());
        rows = data.rows.size();
        // Guards the comparison: an analysis that missed pictures would have done less work.
        if (data.images.size() != kPictures) state.SkipWithError("pictures missing");
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["worst_stall_ms"] = worstStall();
}

// The floor: the file read, its workbook entry inflated by libzip, the sheet read by the reader.
void BM_BareRead(benchmark::State& state) {
    const QString& path = catalogueArchive();
    size_t rows = 0;
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        zip_error_t error;
        zip_error_init(&error);
        // The 0 means that libzip neither copies nor frees the bytes, so the buffer has to outlive
        // the archive, as it does here by being declared earlier.
        zip_source_t* source = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
        // Once opened, the archive owns the source; discarding the archive releases both.
        zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
        zip_error_fini(&error);
        zip_stat_t status;
        zip_stat_init(&status);
        zip_stat(archive, "katalog.xlsx", 0, &status);
        // The entry's size is taken from the ZIP directory, and the buffer is left unfilled so
        // that the floor does not pay for zeroing memory it overwrites.
        QByteArray inflated(static_cast<qsizetype>(status.size), Qt::Uninitialized);
        zip_file_t* entry = zip_fopen(archive, "katalog.xlsx", 0);
        zip_fread(entry, inflated.data(), status.size);
        zip_fclose(entry);
        zip_discard(archive);
        const XlsxReader reader = XlsxReader::fromBytes(inflated);
        // Reset per iteration, so the counter shows the rows of one pass and not their sum.
        rows = 0;
        reader.readRows(0, [&rows](const XlsxRow& row) {
            // Keeps the compiler from dropping the access to cells that nothing else uses.
            benchmark::DoNotOptimize(row.cells.data());
            ++rows;
            return true;
        });
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_ExtractPictures(benchmark::State& state) {
    const QString& path = catalogueArchive();
    int round = 0;
    for (auto _ : state) {
        // Each round extracts into a root of its own, so no card from an earlier round is already
        // there.
        const QString root = scratch().filePath(QStringLiteral("cards_%1").arg(round++));
        CatalogFileReader reader(root);
        // Kept apart from worstStall(), which is printed as the stall of the analysis alone.
        double stall = 0;
        const PreparedCatalogFile prepared = awaited(reader.prepareFile(path, true, {}), &stall);
        state.counters["worst_stall_ms"] = std::max<double>(state.counters["worst_stall_ms"], stall);
        if (prepared.extractedImagePaths.size() != kPictures) state.SkipWithError("cards missing");
        // Deleting the cards is not part of extracting them, so the clock stands still meanwhile.
        state.PauseTiming();
        QDir(root).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["pictures_per_s"] =
        benchmark::Counter(static_cast<double>(kPictures) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Kilobytes of the process's peak resident set since the last reset.
long peakResidentKb() {
    // Linux only; without this file, or without the line in it, the result is -1.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The line reads like "VmHWM:   81234 kB": dropping six characters, trimming and taking
        // the first word leaves 81234.
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLong();
    }
    return -1;
}

// On Linux, writing 5 sets the peak back to the current resident size. Where the file cannot be
// opened, the old peak simply stays.
void resetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

void BM_LargeArchiveFromDisk(benchmark::State& state) {
    const QString path = scratch().filePath(QStringLiteral("gross.zip"));
    // Built by the first run only; the run with the other limit reads the same file.
    if (!QFile::exists(path)) {
        // Stored filler of pictures that are never inflated in an analysis, beside the workbook.
        QByteArray filler(4 << 20, Qt::Uninitialized);
        // The fixed seed makes the filler, and so the archive's content, the same each time.
        QRandomGenerator random(7);
        random.fillRange(reinterpret_cast<quint32*>(filler.data()), filler.size() / 4);
        std::vector<std::pair<QString, QByteArray>> entries{{QStringLiteral("katalog.xlsx"), workbook()}};
        // With 4 MiB per entry, 500 MiB take 125 entries. All share one filler buffer, so building
        // the list does not need the archive's size in memory. Names start at 1 because the
        // workbook is already in the list.
        for (qint64 written = 0; written < kLargeArchiveBytes; written += filler.size()) {
            entries.emplace_back(QStringLiteral("gorseller/%1.jpg").arg(entries.size()), filler);
        }
        if (!bench::writeCatalogueArchive(path, entries, true)) {
            state.SkipWithError("could not write the large archive");
            return;
        }
    }
    CatalogPreparationLimits limits;
    // The argument is in mebibytes: 1024 gives a limit of 1 GiB, which the 500 MiB archive stays
    // under, and 0 gives a limit that any archive exceeds.
    limits.maxInMemoryArchiveBytes = static_cast<std::uint64_t>(state.range(0)) << 20;
    CatalogFileReader reader(scratch().filePath(QStringLiteral("product_images")), limits);
    // This is the peak so far, which includes building the archive if this run did so, and not the
    // memory in use at the moment.
    const long before = peakResidentKb();
    long peak = 0;
    for (auto _ : state) {
        // Right after the reset the peak equals the current size, so the difference below is what
        // the analysis added. From 80 000 kB to a peak of 182 400 kB is 102 400 kB, shown as 100
        // MB.
        resetPeakResident();
        const long start = peakResidentKb();
        const ParsedCatalogData data = awaited(reader.analyzeFile(path, {}));
        benchmark::DoNotOptimize(data.rows.size());
        peak = std::max(peak, peakResidentKb() - start);
    }
    state.counters["archive_mb"] = static_cast<double>(QFileInfo(path).size()) / (1 << 20);
    state.counters["peak_growth_mb"] = static_cast<double>(peak) / 1024.0;
    state.counters["resident_before_mb"] = static_cast<double>(before) / 1024.0;
}

// Prints the ratio only when both medians exist, for a filter can leave either one out. An
// analysis of 300 ms against 240 ms bare prints 1.25x.
void printRatios() {
    const auto& figures = bench::medians();
    const auto analysis = figures.find("catalogue/analysis/real_time");
    const auto bare = figures.find("catalogue/bare_read/real_time");
    if (analysis != figures.end() && bare != figures.end()) {
        std::printf("\n%-34s %9.1f ms against %9.1f ms bare: %.2fx (goal <= 1.5x)\n", "analysis of the catalogue ZIP",
                    analysis->second, bare->second, analysis->second / bare->second);
    }
    std::printf("%-34s %9.1f ms (goal <= 50 ms)\n", "worst UI-thread stall (analysis)", worstStall());
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Must precede the application object, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // printRatios() looks up this name and the next with "/real_time" appended, so names and
    // lookups have to change together.
    benchmark::RegisterBenchmark("catalogue/analysis", korvala::BM_Analysis)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("catalogue/bare_read", korvala::BM_BareRead)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("catalogue/extract_pictures", korvala::BM_ExtractPictures)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    // Read into memory as shipped (at most 1 GB), and decoded from the file as past that size.
    benchmark::RegisterBenchmark("catalogue/large_archive_peak", korvala::BM_LargeArchiveFromDisk)
        ->Arg(1024)
        ->Arg(0)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] {});
    return 0;
}
