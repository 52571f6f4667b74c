// Contact import at a phone book's largest: a workbook and a vCard file of 20 000 contacts
// parsed on the worker, with the UI thread's longest stall meanwhile; 2 000 ticked contacts
// imported through the customer list beside bare inserts of the same customers, one
// transaction each, on the legacy file and on the core one; a keystroke in the search over
// 20 000 loaded contacts. Prints the figures, their ratios and the goals at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "bench_median_reporter.h"
#include "bench_routed_shop.h"
#include "platform/documents/export_folder.h"
#include "platform/documents/xlsx_workbook_writer.h"
#include "platform/sqlite.h"
#include "presentation/controllers/contact_import_model.h"
#include "presentation/pages/data_transfer/contact_file_parser.h"
#include "providers/data_transfer_services.h"

namespace korvala {
namespace {

// The size actually used comes from bench::sizedForRun, so the loops and result checks below
// compare against these constants and not against literal counts. kImported picks the first
// contacts of the loaded list, so it has to stay at or below kContacts.
const int kContacts = bench::sizedForRun(20'000);
const int kImported = bench::sizedForRun(2'000);

// The 64 pairs of first and last name repeat from i = 64 on, and the number at the end keeps the
// names distinct: 9 gives "İsmail Öztürk9", 0 gives "Ayşe Yılmaz0" and 64 gives "Ayşe Yılmaz64".
QString nameOf(int i) {
    static const char* const first[] = {"Ayşe", "İsmail", "Çağrı", "Gülşen", "Ömer", "Şule", "Ümit", "Işıl"};
    static const char* const last[] = {"Yılmaz", "Öztürk", "Çelik", "Şahin", "Doğan", "Ağaoğlu", "Kılıç", "Ersoy"};
    return QString::fromUtf8(first[i % 8]) + u' ' + QString::fromUtf8(last[(i / 8) % 8]) + QString::number(i);
}
// Padded with zeros to seven digits, so 42 gives "0532 0000042" and two different contacts do not
// share a number.
QString phoneOf(int i) { return QStringLiteral("0532 %1").arg(i, 7, 10, QChar(u'0')); }

// Writes the same contacts into both formats, so the two parse figures are for equal content. The
// temporary folder goes with this object, so the paths hold only while it lives.
struct Files {
    QTemporaryDir dir;
    QString workbook;
    QString vcard;

    Files() {
        XlsxWorkbookWriter writer{ExportFolder(dir.filePath(QStringLiteral("out")))};
        const int sheet = writer.addSheet(QStringLiteral("Rehber"));
        writer.writeText(sheet, 0, 0, QStringLiteral("Ad Soyad"));
        writer.writeText(sheet, 0, 1, QStringLiteral("Telefon"));
        writer.writeText(sheet, 0, 2, QStringLiteral("E-posta"));
        QByteArray cards;
        for (int i = 0; i < kContacts; ++i) {
            // Row 0 holds the headings, so contact i sits on row i + 1.
            writer.writeText(sheet, i + 1, 0, nameOf(i));
            writer.writeText(sheet, i + 1, 1, phoneOf(i));
            writer.writeText(sheet, i + 1, 2, QStringLiteral("kisi%1@ornek.com").arg(i));
            // N takes the whole name as its first component and leaves the other four empty, while
            // FN repeats it as the display name. vCard lines end in CRLF.
            cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + nameOf(i).toUtf8() + ";;;;\r\nFN:" + nameOf(i).toUtf8() +
                     "\r\nTEL;TYPE=CELL:" + phoneOf(i).toUtf8() + "\r\nEMAIL:kisi" + QByteArray::number(i) +
                     "@ornek.com\r\nEND:VCARD\r\n";
        }
        workbook = dir.filePath(QStringLiteral("rehber.xlsx"));
        vcard = dir.filePath(QStringLiteral("rehber.vcf"));
        // Both QFile objects are local, so they flush and close when the constructor returns,
        // before a parse opens the paths.
        QFile book(workbook);
        book.open(QIODevice::WriteOnly);
        book.write(writer.toBytes());
        QFile card(vcard);
        card.open(QIODevice::WriteOnly);
        card.write(cards);
    }
};

// Built on the first call, which BM_Parse makes ahead of its loop, so writing the files stays out
// of the measured time. The second parse benchmark reuses them.
Files& files() {
    static Files made;
    return made;
}

// Lets a plain benchmark function wait for a coroutine: a wrapper awaits the task, stores its
// result and quits a local event loop. The optional spares T a default constructor and also tells
// whether the result is already there.
template <class T>
T finish(QCoro::Task<T> task) {
    std::optional<T> value;
    QEventLoop loop;
    // The lambda captures nothing and gets everything as parameters, so the coroutine does not
    // depend on the lambda object after a suspension. The two references stay valid because finish
    // returns only once the value is set.
    auto wrapper = [](QCoro::Task<T> inner, std::optional<T>& out, QEventLoop& quit) -> QCoro::Task<> {
        out = co_await std::move(inner);
        quit.quit();
    };
    QCoro::Task<> running = wrapper(std::move(task), value, loop);
    // A task that never suspends has already set the value and called quit by now. Entering the
    // loop then would wait for a quit that has passed.
    if (!value) loop.exec();
    return std::move(*value);
}

// The worst gap over both parse benchmarks, in milliseconds, so one printed line covers the
// workbook and the vCard.
double longestStallMs = 0;

// The parse on its worker while a 1 ms timer measures the longest gap between two of its ticks.
void BM_Parse(benchmark::State& state, bool isWorkbook) {
    const QString path = isWorkbook ? files().workbook : files().vcard;
    double stall = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        QElapsedTimer gap;
        // The timer belongs to the calling thread and ticks only while finish runs its event loop
        // there. Anything that holds that thread up delays the next tick and widens the gap.
        QTimer tick;
        tick.setInterval(1);
        gap.start();
        QObject::connect(&tick, &QTimer::timeout, [&] {
            stall = std::max(stall, static_cast<double>(gap.nsecsElapsed()) / 1e6);
            gap.restart();
        });
        tick.start();
        clock.start();
        const LoadedContacts loaded = finish(loadContactFile(path));
        // The benchmark is registered with UseManualTime, so this value in seconds is what counts,
        // and setting up the timer is left out.
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        tick.stop();
        // A parse that drops or adds records is reported as an error and not as a good time.
        if (static_cast<int>(loaded.records.size()) != kContacts) state.SkipWithError("contacts lost");
    }
    longestStallMs = std::max(longestStallMs, stall);
    state.counters["stall_ms"] = stall;
}

// Hands ready-made records to the model through the calls of a load, in their order, so neither
// the import nor the keystroke figure includes parsing a file.
ContactImportModel loadedModel() {
    std::vector<ContactRecord> records;
    records.reserve(kContacts);
    for (int i = 0; i < kContacts; ++i) records.push_back({nameOf(i), phoneOf(i), QString()});
    ContactImportModel model;
    model.loadContacts();
    model.beginLoad();
    model.finishLoad({QStringLiteral("rehber.vcf"), std::move(records)});
    return model;
}

void BM_Import(benchmark::State& state, bool isCore) {
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration gets a new shop, so the import does not meet customers from an earlier
        // one. Building it, filling the model and ticking the contacts all happen with the clock
        // stopped.
        bench::RoutedShop shop(isCore, false);
        ContactImportModel model = loadedModel();
        for (int i = 0; i < kImported; ++i) model.toggle(i);
        ContactImportSink sink = makeContactImportSink(*shop.container);
        state.ResumeTiming();
        const ContactImportOutcome outcome = finish(model.importSelected(std::move(sink)));
        state.PauseTiming();
        if (outcome.imported != kImported) state.SkipWithError("not every contact came in");
        // Delivers events still queued after the import while the shop and the model exist,
        // outside the measured time.
        QCoreApplication::processEvents();
        // The clock has to run again here, because the next iteration begins with PauseTiming and
        // the loop itself stops the clock at its end.
        state.ResumeTiming();
    }
}

// No transaction is opened around the loop, so SQLite commits each insert by itself.
void BM_BareImport(benchmark::State& state, bool isCore) {
    for (auto _ : state) {
        state.PauseTiming();
        bench::RoutedShop shop(isCore, false);
        SqliteConnection& db = isCore ? *shop.core->targetDb() : shop.manager->getDatabase();
        // The two files have different customers tables, but both statements take id, name and
        // phone in that order, so one loop serves both. The remaining columns are constants in the
        // SQL.
        const QString insert =
            isCore ? QStringLiteral("INSERT INTO customers (id, name, email, phone, updated_at) VALUES (?, ?, '', ?, 0)")
                   : QStringLiteral("INSERT INTO customers (id, name, email, phone, balance, created_at, updated_at) "
                                    "VALUES (?, ?, '', ?, 0, '2026-01-01T00:00:00.000', '2026-01-01T00:00:00.000')");
        state.ResumeTiming();
        for (int i = 0; i < kImported; ++i) db.execute(insert, {QStringLiteral("c-%1").arg(i), nameOf(i), phoneOf(i)});
    }
}

void BM_Keystroke(benchmark::State& state) {
    ContactImportModel model = loadedModel();
    int turn = 0;
    // The text alternates between "ayş" on odd turns and "ay" on even ones, so no call repeats the
    // text set just before it, and the search narrows and widens in turn.
    for (auto _ : state) model.setSearchText(++turn % 2 ? QStringLiteral("ayş") : QStringLiteral("ay"));
    benchmark::DoNotOptimize(model.visible().size());
}

// A benchmark without a median, for example one left out by a filter, reads as 0.
double ms(const std::string& name) {
    const auto found = bench::medians().find(name);
    // Every figure here is registered in milliseconds.
    return found == bench::medians().end() ? 0.0 : found->second;
}

void printFigures() {
    // These keys repeat the names registered in main, so renaming a benchmark means changing both
    // places.
    const double workbook = ms("parse/workbook");
    const double vcard = ms("parse/vcard");
    const double keystroke = ms("keystroke");
    std::printf("\n%-44s %12s %12s\n", "figure", "measured", "goal");
    std::printf("%-44s %9.1f ms %12s%s\n", "parse 20 000 (workbook, worker)", workbook, "<= 1000 ms", workbook > 1000 ? "  MISSED" : "");
    std::printf("%-44s %9.1f ms %12s%s\n", "parse 20 000 (vCard, worker)", vcard, "<= 1000 ms", vcard > 1000 ? "  MISSED" : "");
    std::printf("%-44s %9.1f ms %12s%s\n", "longest UI stall while parsing", longestStallMs, "<= 50 ms",
                longestStallMs > 50 ? "  MISSED" : "");
    for (const char* engine : {"legacy", "core"}) {
        const double imported = ms(std::string("import/controller/") + engine);
        const double bare = ms(std::string("import/bare/") + engine);
        // A missing bare figure would divide by zero, so the ratio becomes 0 then. With 2400 ms
        // against 1200 ms it is 2.00x.
        const double ratio = bare > 0 ? imported / bare : 0;
        std::printf("%-44s %9.1f ms %12s\n", (std::string("import 2 000 through addCustomer, ") + engine).c_str(), imported, "");
        std::printf("%-44s %9.1f ms %12s\n", (std::string("bare inserts, one transaction each, ") + engine).c_str(), bare, "");
        std::printf("%-44s %11.2fx %12s%s\n", (std::string("import / bare, ") + engine).c_str(), ratio, "<= 3x",
                    ratio > 3 ? "  MISSED" : "");
    }
    std::printf("%-44s %9.3f ms %12s%s\n", "keystroke over 20 000 contacts", keystroke, "<= 16 ms",
                keystroke > 16 ? "  MISSED" : "");
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Qt chooses its platform plugin while the application object is constructed, so this must
    // come first. Offscreen lets the bench run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using namespace korvala;
    benchmark::RegisterBenchmark("parse/workbook", BM_Parse, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("parse/vcard", BM_Parse, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
    for (const bool isCore : {false, true}) {
        const std::string name = isCore ? "core" : "legacy";
        // A fixed count of one keeps the library from repeating the import to reach its minimum
        // time, since each repetition would need another shop and another loaded model.
        benchmark::RegisterBenchmark(("import/controller/" + name).c_str(), BM_Import, isCore)->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark(("import/bare/" + name).c_str(), BM_BareImport, isCore)->Unit(benchmark::kMillisecond)->Iterations(1);
    }
    benchmark::RegisterBenchmark("keystroke", BM_Keystroke)->Unit(benchmark::kMillisecond);
    bench::runWithMedians(argc, argv, printFigures, [] {});
    return 0;
}
