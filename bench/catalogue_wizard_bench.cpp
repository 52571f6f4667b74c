// The catalogue wizard and the catalogue export on a legacy v66 file, each beside its bare floor:
// - the wizard's whole road (analysis and import through CatalogImportWizardPage and its notifier)
//   of a ZIP of 20 000 rows and 2 000 pictures, against the import service's analysis and import
//   called alone on the same file (goal: at most 10 % more), with the longest stall of a 1 ms
//   timer on the UI thread (goal: none over 50 ms);
// - the export of 20 000 products with 2 000 pictures, against a bare read of the products plus a
//   bare libzip write of the same entries (goal: at most 2 times), with the peak resident memory,
//   and the floor any export in a workbook pays: the bare side plus libxlsxwriter's own writes of
//   the same cells and its close;
// - the wizard page's first build, and its rebuild after one option change (goal: at most 16 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <array>
#include <cstdio>
#include <sqlite3.h>
#include <xlsxwriter.h>

#include "bench_median_reporter.h"
#include "catalogue_bench_files.h"
#include "domain/services/catalog_file_reader.h"
#include "domain/services/dataset_import_executor.h"
#include "infrastructure/database/database_manager.h"
#include "platform/known_folders.h"
#include "platform/process_memory.h"
#include "platform/state/provider_container.h"
#include "platform/timestamp.h"
#include "platform/xlsx/xlsx_reader.h"
#include "platform/zip_archive.h"
#include "presentation/pages/settings/catalog_import_wizard_page.h"

namespace korvala {
namespace {

// Both the wizard's ZIP and the export shop are made to this size, and BM_WizardRoad expects
// exactly this many imported rows.
const int kRows = bench::sizedForRun(20000);
const int kPictures = bench::sizedForRun(2000);

QTemporaryDir& scratch() {
    static QTemporaryDir folder;
    return folder;
}

// Made once, at the first call, so the wizard and the bare road import the very same file. Callers
// that time something call it ahead of their loop.
const QString& catalogueArchive() {
    static const QString path = [] {
        const QString file = scratch().filePath(QStringLiteral("katalog.zip"));
        const QByteArray workbook = bench::catalogueWorkbook(scratch().filePath(QStringLiteral("exports")), kRows);
        if (!bench::writeCatalogueArchive(file, bench::catalogueEntries(workbook, kPictures), false)) {
            std::fprintf(stderr, "could not write the catalogue archive\n");
        }
        return file;
    }();
    return path;
}

// Lets the database manager create the file with its schema, then closes it and returns only the
// path. Later users open the file themselves, and exportShop relies on the products table being
// there.
QString freshLegacyDatabase(const QString& folder) {
    DatabaseManagerOptions options;
    options.applicationSupportFolder = [folder] { return folder; };
    options.inMemory = false;
    DatabaseManager manager(std::move(options));
    manager.getDatabase();
    const QString file = manager.getLegacyDatabasePath();
    manager.close();
    return file;
}

// Runs the task to its end on this thread's event loop, the 1 ms ticker and `sample` beside it.
struct Watch {
    // The longest gap between two ticks. The 1 ms interval is part of it, so an idle loop reads
    // about 1 and not 0.
    double worstStallMs = 0;
    // The highest resident memory seen at a tick. A rise that comes and goes between two ticks
    // does not show.
    std::int64_t peakRss = 0;
};
// Wraps the task in a second coroutine that stores its value or its exception and then ends a
// local event loop. The caller gets a plain blocking call, while timers and the page's events go
// on being served. An exception from the task leaves this function as if it had been called
// directly.
template <class T>
T runWatched(QCoro::Task<T> task, Watch& watch) {
    std::optional<T> value;
    std::exception_ptr failure;
    bool isDone = false;
    QEventLoop loop;
    // The coroutine reaches its captured locals through this closure, so the closure needs a name
    // and must live until the coroutine ends; a temporary lambda would be gone at the first
    // suspension. The task comes in as a parameter, which the coroutine's own frame keeps.
    auto capture = [&](QCoro::Task<T> inner) -> QCoro::Task<> {
        try {
            value = co_await std::move(inner);
        } catch (...) {
            // Nobody awaits the wrapping coroutine, so the exception is kept here and thrown again
            // once the loop has ended.
            failure = std::current_exception();
        }
        isDone = true;
        loop.quit();
    };
    QTimer ticker;
    QElapsedTimer sinceTick;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Nanoseconds become milliseconds. If something holds the thread for 30 ms, the next tick
        // is served that much late and records about 30. Taking the maximum keeps the worst gap of
        // the whole run.
        watch.worstStallMs = std::max(watch.worstStallMs, sinceTick.nsecsElapsed() / 1e6);
        watch.peakRss = std::max(watch.peakRss, ProcessMemory::residentBytes());
        // Restarted last, so the time spent reading the memory is not counted in the next gap.
        sinceTick.restart();
    });
    sinceTick.start();
    ticker.start(1);
    // A QCoro task runs from the call itself up to its first suspension, so the clock and the
    // ticker are started before this line.
    QCoro::Task<> captured = capture(std::move(task));
    // A task that never suspended has already called quit, which does nothing to a loop that is
    // not running yet; exec would then wait forever.
    if (!isDone) loop.exec();
    ticker.stop();
    if (failure) std::rethrow_exception(failure);
    // Past the rethrow the task has returned normally, so value is set.
    return std::move(*value);
}

// The steps must run in this order, each awaited before the next, since the import works on the
// file and the analysis held by the notifier. The path is taken by value so that the coroutine's
// frame owns it across suspensions. A missing result gives -1, which can never equal kRows, so the
// benchmark reports it.
QCoro::Task<int> wizardRoad(CatalogImportWizardNotifier* wizard, QString path) {
    wizard->selectFile(path);
    QCoro::Task<> analysis = wizard->startAnalysis();
    co_await std::move(analysis);
    QCoro::Task<> import = wizard->startImport();
    co_await std::move(import);
    co_return wizard->state().importResult ? wizard->state().importResult->value(QStringLiteral("success")) : -1;
}

// The same two steps without page or notifier. The import is given the path and not the parsed
// rows, so the analysis serves only for its cost and for the check that it found rows.
QCoro::Task<int> bareRoad(DatasetImportExecutor* executor, QString path) {
    QCoro::Task<ParsedCatalogData> analysis = executor->reader().analyzeFile(path, {});
    const ParsedCatalogData parsed = co_await std::move(analysis);
    QCoro::Task<DatasetImportExecutor::Result> import = executor->importFromFile(path, {}, ImportStrategy{}, false);
    const DatasetImportExecutor::Result result = co_await std::move(import);
    co_return parsed.rows.empty() ? -1 : result.value(QStringLiteral("success"));
}

// Kept outside the benchmark because printGoals reads it after the runs. Only the wizard's rounds
// add to it.
Watch& wizardWatch() {
    static Watch watch;
    return watch;
}

ProviderContainer& emptyContainer() {
    static ProviderContainer container;
    return container;
}

// Points the page's analysis and import at the given executor, so the wizard does the same work as
// bareRoad and the difference is the page and its notifier. Leaving and the step after the import
// do nothing here. The page keeps a pointer to the executor, which therefore has to outlive it.
CatalogImportWizardPage::Options pageOver(DatasetImportExecutor& executor) {
    CatalogImportWizardPage::Options options;
    options.leave = [] {};
    options.adjustServices = [&executor](CatalogImportWizardServices& services) {
        // The two services copy this pointer, so they do not depend on the enclosing lambda once
        // it has returned.
        DatasetImportExecutor* const target = &executor;
        services.analyze = [target](QString path, CatalogProgress progress) {
            return target->reader().analyzeFile(std::move(path), std::move(progress));
        };
        services.import = [target](QString path, CatalogProgress progress, ImportStrategy strategy, bool fromCloud) {
            return target->importFromFile(std::move(path), std::move(progress), strategy, fromCloud);
        };
        services.afterImport = [] {};
    };
    return options;
}

// Every round gets its own folder and an empty database, so no round imports over the rows of the
// one before. Making and removing them, and building the page, happen while the timing is paused.
void BM_WizardRoad(benchmark::State& state, bool isWizard) {
    catalogueArchive();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The wizard's rounds use road_1_0, road_1_1 and so on, the bare ones road_0_0 onwards, so
        // the two never share a folder.
        const QString folder = scratch().filePath(QStringLiteral("road_%1_%2").arg(isWizard).arg(round++));
        QDir().mkpath(folder);
        DatasetImportExecutor executor({DatasetImportTarget::Engine::legacy, freshLegacyDatabase(folder)},
                                       QDir(folder).filePath(QStringLiteral("product_images")), SystemClock::instance());
        std::unique_ptr<CatalogImportWizardPage> page;
        if (isWizard) {
            page = std::make_unique<CatalogImportWizardPage>(emptyContainer(), false, pageOver(executor));
            page->resize(1280, 720);
            page->show();
            // Lets the page finish the events that show() queued, such as layout and painting,
            // before the clock starts.
            QApplication::processEvents();
        }
        // Made after the page is up, so building it cannot count as a stall.
        Watch watch;
        state.ResumeTiming();
        const int imported = isWizard ? runWatched(wizardRoad(&page->notifier(), catalogueArchive()), watch)
                                      : runWatched(bareRoad(&executor, catalogueArchive()), watch);
        state.PauseTiming();
        if (imported != kRows) state.SkipWithError("rows missing");
        if (isWizard) wizardWatch().worstStallMs = std::max(wizardWatch().worstStallMs, watch.worstStallMs);
        // The page goes while the executor its services point to is still alive, and before the
        // folder is removed.
        page.reset();
        QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
}

// The shop the export reads: kRows products, the first kPictures with a picture on disk.
struct ExportShop {
    QString folder;
    DatasetImportTarget target;
};
// Built once and shared by the export benchmarks and the page builds. The rows go in through
// sqlite3 directly, into a file whose tables freshLegacyDatabase has already made.
const ExportShop& exportShop() {
    static const ExportShop shop = [] {
        ExportShop made;
        made.folder = scratch().filePath(QStringLiteral("export_shop"));
        QDir().mkpath(made.folder + QStringLiteral("/product_images"));
        made.target = {DatasetImportTarget::Engine::legacy, freshLegacyDatabase(made.folder)};
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(made.target.databasePath).constData(), &db);
        // All rows go in as one transaction; otherwise each insert would be a commit of its own.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        // ?3 is bound once and fills both price columns: 1001 gives price_minor 1001 and price
        // 10.01. Dividing by 100.0 keeps the fraction, which an integer division would drop.
        sqlite3_prepare_v2(db,
                           "INSERT INTO products (id, name, description, brand, price, price_minor, quantity, category, vat, "
                           "is_synced, created_at, updated_at, image_url) VALUES (?1, ?2, 'Yöre', 'Yöre', ?3 / 100.0, ?3, ?4, "
                           "'Kuruyemiş', 20, 0, '2025-01-01T10:00:00.000', '2025-01-01T10:00:00.000', ?5)",
                           -1, &insert, nullptr);
        const QByteArray picture = bench::cataloguePicture(1);
        for (int row = 1; row <= kRows; ++row) {
            const QByteArray id = QByteArray::number(bench::catalogueBarcode(row));
            const QByteArray name = QStringLiteral("Kavrulmuş Fındık İçi %1 gr").arg(row).toUtf8();
            QByteArray image;
            // The first kPictures products name a file that exists on disk. The others carry a web
            // address under .invalid, a reserved ending that never resolves, so no picture can be
            // fetched for them.
            if (row <= kPictures) {
                const QString file = made.folder + QStringLiteral("/product_images/") + QString::fromLatin1(id) + QStringLiteral(".jpg");
                QFile out(file);
                out.open(QIODevice::WriteOnly);
                out.write(picture);
                image = file.toUtf8();
            } else {
                image = QByteArrayLiteral("https://ornek.invalid/") + id + QByteArrayLiteral(".jpg");
            }
            // SQLITE_TRANSIENT makes SQLite copy the text at once, so the binding does not depend
            // on how long this round's byte arrays live.
            sqlite3_bind_text(insert, 1, id.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 3, 1000 + row);
            // Every seventh product has a fractional quantity, the others a whole one from 0 to
            // 49: row 7 gets 1.25, row 8 gets 8, row 50 gets 0.
            sqlite3_bind_double(insert, 4, row % 7 == 0 ? 1.25 : row % 50);
            sqlite3_bind_text(insert, 5, image.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            // The statement has to be reset before it can run again. Old bindings survive a reset,
            // but all five are set anew in each round.
            sqlite3_reset(insert);
        }
        // Finalized before the close, because sqlite3_close refuses a connection that still has
        // open statements.
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return made;
    }();
    return shop;
}

// Read by printGoals after the runs; only the export through the executor adds to it, not the bare
// side or the floor.
std::int64_t& exportPeakRss() {
    static std::int64_t peak = 0;
    return peak;
}

QCoro::Task<QByteArray> exportOf(DatasetImportExecutor* executor) {
    QCoro::Task<QByteArray> writing = executor->exportToZip({});
    QByteArray zip = co_await std::move(writing);
    co_return zip;
}

void BM_ExportThroughExecutor(benchmark::State& state) {
    const ExportShop& shop = exportShop();
    DatasetImportExecutor executor(shop.target, shop.folder + QStringLiteral("/product_images"), SystemClock::instance());
    for (auto _ : state) {
        Watch watch;
        // Runs on the event loop like the wizard's road, here for the memory readings taken at
        // each tick.
        const QByteArray zip = runWatched(exportOf(&executor), watch);
        if (zip.isEmpty()) state.SkipWithError("no archive");
        exportPeakRss() = std::max(exportPeakRss(), watch.peakRss);
    }
}

// Every active product row read with sqlite3 alone.
void readProductsBare(const ExportShop& shop) {
    sqlite3* db = nullptr;
    // Opened read-only, since all export benchmarks share this one file.
    sqlite3_open_v2(QFile::encodeName(shop.target.databasePath).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM products WHERE is_active = 1", -1, &select, nullptr);
    // Adds up the column counts only so that the loop has a result to hand to DoNotOptimize; the
    // values themselves are never taken out of the rows.
    std::int64_t columns = 0;
    while (sqlite3_step(select) == SQLITE_ROW) columns += sqlite3_column_count(select);
    sqlite3_finalize(select);
    sqlite3_close(db);
    benchmark::DoNotOptimize(columns);
}

// The floor: every product row read with sqlite3, then the archive's own entries written by libzip.
void BM_ExportBare(benchmark::State& state) {
    const ExportShop& shop = exportShop();
    std::vector<std::pair<QString, QByteArray>> entries;
    {
        // One real export, made before the timing, supplies the entries, so the bare side writes
        // the same names and contents. The scope frees the executor and the archive before the
        // loop starts.
        DatasetImportExecutor executor(shop.target, shop.folder + QStringLiteral("/product_images"), SystemClock::instance());
        Watch watch;
        const ZipArchive archive = ZipArchive::fromBytes(runWatched(exportOf(&executor), watch), 100000);
        for (const ZipEntry& entry : archive.entries()) entries.emplace_back(entry.name, archive.read(entry, ZipReadLimits{}));
    }
    const QString target = scratch().filePath(QStringLiteral("bare.zip"));
    for (auto _ : state) {
        readProductsBare(shop);
        if (!bench::writeCatalogueArchive(target, entries, true)) state.SkipWithError("libzip failed");
    }
}

// The export's entries and its workbook's cells, taken once from a real export.
struct ExportBytes {
    std::vector<std::pair<QString, QByteArray>> entries;
    // Index in entries of the workbook, the one entry that BM_ExportFloor writes anew each round.
    std::size_t workbookEntry = 0;
    std::vector<QByteArray> header;
    std::vector<std::vector<QByteArray>> texts;  // columns 0-3 and 6 of each product's row
    std::vector<std::array<double, 3>> numbers;  // columns 4, 5 and 7
};

// Takes one real export apart, once. Row 0 of the sheet becomes the header, and each later row is
// split into texts and numbers at the same index: texts[0] and numbers[0] both come from sheet row
// 1.
const ExportBytes& exportBytes() {
    static const ExportBytes bytes = [] {
        ExportBytes made;
        const ExportShop& shop = exportShop();
        DatasetImportExecutor executor(shop.target, shop.folder + QStringLiteral("/product_images"), SystemClock::instance());
        Watch watch;
        const ZipArchive archive = ZipArchive::fromBytes(runWatched(exportOf(&executor), watch), 100000);
        for (const ZipEntry& entry : archive.entries()) {
            // The size is read before the entry is added, so it is the index the entry is about to
            // get: with two entries already in, the workbook becomes number 2.
            if (entry.name.endsWith(QLatin1String(".xlsx"))) made.workbookEntry = made.entries.size();
            made.entries.emplace_back(entry.name, archive.read(entry, ZipReadLimits{}));
        }
        const XlsxReader reader = XlsxReader::fromBytes(made.entries[made.workbookEntry].second);
        reader.readRows(0, [&made](const XlsxRow& row) {
            if (row.index == 0) {
                for (const XlsxCell& cell : row.cells) made.header.push_back(cell.value.text.toUtf8());
                return true;
            }
            // An absent cell gives an empty text here and 0 below, so every product has exactly
            // the five texts and three numbers that bareWorkbook loops over.
            const auto text = [&row](int column) {
                const XlsxCell* cell = row.cell(column);
                return cell ? cell->value.text.toUtf8() : QByteArray();
            };
            const auto number = [&row](int column) {
                const XlsxCell* cell = row.cell(column);
                return cell ? cell->value.number : 0.0;
            };
            made.texts.push_back({text(0), text(1), text(2), text(3), text(6)});
            made.numbers.push_back({number(4), number(5), number(7)});
            return true;
        });
        return made;
    }();
    return bytes;
}

// libxlsxwriter alone, with the export's options: its rows kept on disk, then the close.
QByteArray bareWorkbook(const ExportBytes& bytes, const QString& folder) {
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/floor.xlsx"));
    const QByteArray tmpdir = QFile::encodeName(folder);
    lxw_workbook_options options{};
    // With constant_memory only the current row is held and earlier rows are already on disk, so
    // rows have to be written from top to bottom. Within one row the columns may come in any
    // order, which is why the texts can go before the numbers.
    options.constant_memory = LXW_TRUE;
    // The option is a plain char pointer, hence the cast; tmpdir stays alive until the workbook is
    // closed.
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    lxw_workbook* book = workbook_new_opt(path.constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "market_data_catalog");
    // These lists give each stored value its sheet column: the fifth text goes to column 6 and the
    // third number to column 7. Together they cover columns 0 to 7 once each, and they must match
    // the columns that exportBytes reads.
    static constexpr lxw_col_t kTextColumns[] = {0, 1, 2, 3, 6};
    static constexpr lxw_col_t kNumberColumns[] = {4, 5, 7};
    for (std::size_t column = 0; column < bytes.header.size(); ++column) {
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(column), bytes.header[column].constData(), nullptr);
    }
    for (std::size_t at = 0; at < bytes.texts.size(); ++at) {
        // The header holds row 0, so the first product goes to row 1.
        const auto row = static_cast<lxw_row_t>(at + 1);
        for (std::size_t cell = 0; cell < 5; ++cell) {
            worksheet_write_string(sheet, row, kTextColumns[cell], bytes.texts[at][cell].constData(), nullptr);
        }
        for (std::size_t cell = 0; cell < 3; ++cell) {
            worksheet_write_number(sheet, row, kNumberColumns[cell], bytes.numbers[at][cell], nullptr);
        }
    }
    // The close assembles the file and frees the workbook, so book must not be used after it. An
    // empty result tells the caller that something failed.
    if (workbook_close(book) != LXW_NO_ERROR) return {};
    QFile written(QFile::decodeName(path));
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
}

// The bare side plus the workbook's own making: what a workbook export costs before any of ours.
void BM_ExportFloor(benchmark::State& state) {
    const ExportShop& shop = exportShop();
    const ExportBytes& bytes = exportBytes();
    // A copy, because the workbook entry is replaced in every round while exportBytes() stays
    // constant and shared.
    std::vector<std::pair<QString, QByteArray>> entries = bytes.entries;
    const QString folder = scratch().filePath(QStringLiteral("floor"));
    QDir().mkpath(folder);
    const QString target = scratch().filePath(QStringLiteral("floor.zip"));
    for (auto _ : state) {
        readProductsBare(shop);
        // Only the workbook is made again; the other entries keep the bytes of the real export.
        // Reading the finished file back is part of the timed cost, as the archive is written from
        // memory.
        entries[bytes.workbookEntry].second = bareWorkbook(bytes, folder);
        if (entries[bytes.workbookEntry].second.isEmpty()) state.SkipWithError("libxlsxwriter failed");
        if (!bench::writeCatalogueArchive(target, entries, true)) state.SkipWithError("libzip failed");
    }
}

void BM_WizardFirstBuild(benchmark::State& state) {
    DatasetImportExecutor executor(exportShop().target, scratch().filePath(QStringLiteral("build_images")), SystemClock::instance());
    for (auto _ : state) {
        // The page is local to the round, so its destruction is timed together with its
        // construction and first events.
        CatalogImportWizardPage page(emptyContainer(), false, pageOver(executor));
        page.resize(1280, 720);
        page.show();
        QApplication::processEvents();
    }
}

void BM_WizardRebuild(benchmark::State& state) {
    DatasetImportExecutor executor(exportShop().target, scratch().filePath(QStringLiteral("rebuild_images")), SystemClock::instance());
    CatalogImportWizardPage page(emptyContainer(), false, pageOver(executor));
    page.resize(1280, 720);
    page.show();
    page.notifier().selectFile(catalogueArchive());
    Watch watch;
    // The lambda captures nothing and takes the notifier as a parameter, because the lambda itself
    // is a temporary while its parameters live in the coroutine's frame. It returns an int because
    // runWatched has to store a value. This analysis is set-up and is not timed.
    const int ignored = runWatched([](CatalogImportWizardNotifier* wizard) -> QCoro::Task<int> {
        QCoro::Task<> analysis = wizard->startAnalysis();
        co_await std::move(analysis);
        co_return 0;
    }(&page.notifier()), watch);
    benchmark::DoNotOptimize(ignored);
    QApplication::processEvents();
    // Starts from the page's current options, so that updateStock is the only one that changes.
    CatalogImportOptions options = page.notifier().state().options;
    for (auto _ : state) {
        // Flipped every round, so each call brings a state different from the last one;
        // processEvents then carries out the updates it queued, inside the timing.
        options.updateStock = !options.updateStock;
        page.notifier().setOptions(options);
        QApplication::processEvents();
    }
}

void printGoals() {
    for (const bench::PairedFigure& pair : bench::controllerBarePairs()) {
        // A pair with only one side measured is left out, which also keeps the division below from
        // a zero.
        if (pair.controllerMs <= 0 || pair.bareMs <= 0) continue;
        // rfind with position 0 looks only at the start of the name, so this is a prefix test.
        const bool isExport = pair.name.rfind("catalogue_export", 0) == 0;
        // Both sides carry the same wrong unit, so the ratio is right without a correction: 0.0003
        // against 0.00025 is 1.20, shown as 300 and 250 ms.
        const double ratio = pair.controllerMs / pair.bareMs;
        // These runs report in ms, which the pairs take for ns.
        std::printf("\n%-36s %9.1f ms against %9.1f ms bare: %.2fx (goal %s)", pair.name.c_str(), pair.controllerMs * 1e6,
                    pair.bareMs * 1e6, ratio, isExport ? "<= 2x" : "<= 1.10x");
    }
    // Timed on the wall clock, the runs carry "/real_time" after these names.
    const auto named = [](const std::string& prefix) {
        // lower_bound lands on the first key not before the prefix, so "catalogue_export/bare/v66"
        // finds the same name with "/real_time" after it. The second test rejects a neighbour that
        // merely sorts later.
        const auto found = bench::medians().lower_bound(prefix);
        return found != bench::medians().end() && found->first.rfind(prefix, 0) == 0 ? found : bench::medians().end();
    };
    const auto floor = named("catalogue_export/floor/v66");
    const auto bare = named("catalogue_export/bare/v66");
    const auto made = named("catalogue_export/controller/v66");
    // All three runs are needed. With 200 ms bare, 300 ms for the floor and 330 ms for the export,
    // the line reads 1.50x the bare and 1.10x this floor.
    if (floor != bench::medians().end() && bare != bench::medians().end() && made != bench::medians().end() && bare->second > 0) {
        std::printf("\n%-36s %9.1f ms: %.2fx the bare; the export is %.2fx this floor", "export floor (bare + libxlsxwriter)",
                    floor->second, floor->second / bare->second, made->second / floor->second);
    }
    // Stays at 0.0 when no wizard run took place.
    std::printf("\n%-36s %9.1f ms (goal <= 50 ms)", "wizard worst UI-thread stall", wizardWatch().worstStallMs);
    std::printf("\n%-36s %9.1f MB", "export peak resident memory", ProcessMemory::toMegabytes(exportPeakRss()));
    const auto rebuild = named("catalogue_wizard/rebuild_after_option");
    if (rebuild != bench::medians().end()) {
        std::printf("\n%-36s %9.2f ms (goal <= 16 ms)", "rebuild after one option", rebuild->second);
    }
    std::printf("\n");
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Qt chooses its platform plugin while QApplication is constructed, so this has to be set
    // before it. The offscreen plugin lets the pages be shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    korvala::KnownFolders::overrideRootForTesting(korvala::scratch().path());
    using namespace korvala;
    // The last argument is passed on as isWizard. Both roads run a fixed three rounds, so the two
    // sides are measured over the same number of imports.
    benchmark::RegisterBenchmark("catalogue_wizard_road/controller/v66", BM_WizardRoad, true)
        ->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(1);
    benchmark::RegisterBenchmark("catalogue_wizard_road/bare/v66", BM_WizardRoad, false)
        ->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(1);
    // printGoals looks the export runs up by these names and takes the "catalogue_export" prefix
    // for the 2x goal, so a rename has to be made there as well.
    benchmark::RegisterBenchmark("catalogue_export/controller/v66", BM_ExportThroughExecutor)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("catalogue_export/bare/v66", BM_ExportBare)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("catalogue_export/floor/v66", BM_ExportFloor)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("catalogue_wizard/first_build", BM_WizardFirstBuild)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("catalogue_wizard/rebuild_after_option", BM_WizardRebuild)
        ->UseRealTime()->Unit(benchmark::kMillisecond);
    bench::runWithMedians(argc, argv, printGoals, [] {});
    KnownFolders::overrideRootForTesting({});
    return 0;
}
