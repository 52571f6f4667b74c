// The documents platform beside its bare floors, in one run:
// - a PDF of 500 table rows (about 10 pages) through PdfLayout and PdfDocument, against the same
//   strings drawn with bare QPainter::drawText into a QPdfWriter (goal: at most 1.5 times);
// - a workbook of 20 000 rows and 18 columns through XlsxWorkbookWriter, against the same bare
//   libxlsxwriter calls (goal: at most 1.2 times);
// - reading that workbook back whole through XlsxReader, against unzipping its sheet and shared
//   strings with libzip plus one bare QXmlStreamReader pass over each (goal: at most 2 times).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cstdio>
#include <xlsxwriter.h>
#include <zip.h>

#include "bench_median_reporter.h"
#include "platform/documents/export_folder.h"
#include "platform/documents/pdf_document.h"
#include "platform/documents/xlsx_workbook_writer.h"
#include "platform/xlsx/xlsx_reader.h"

namespace korvala {
namespace {

constexpr int kPdfRows = 500;
constexpr int kSheetRows = 20000;
constexpr int kSheetColumns = 18;

// Row 7 gives a name ending in "7 gr", then "1", "27,07" and "161,50". The four cells follow the
// order of kPdfColumns, and both PDF benchmarks draw these same strings.
QStringList pdfRow(int index) {
    return {QStringLiteral("Kavrulmuş Fındık İçi Şekerli Çıtır %1 gr").arg(index), QString::number(1 + index % 7),
            QStringLiteral("%1,%2").arg(20 + index).arg(index % 100, 2, 10, QLatin1Char('0')),
            QStringLiteral("%1,50").arg(140 + index * 3)};
}

const QList<PdfColumn> kPdfColumns = {{QStringLiteral("Ürün"), 4}, {QStringLiteral("Adet"), 1, PdfAlign::right},
                                      {QStringLiteral("Birim (₺)"), 1.4, PdfAlign::right},
                                      {QStringLiteral("Tutar (₺)"), 1.4, PdfAlign::right}};

// The fonts are loaded on the first call and kept. Both PDF benchmarks call this before their
// loops, so loading is not timed and both draw with the same pair.
PdfFontSet benchFonts() {
    // The bundled pair as the build lays it out; the bench runs from a folder of its own.
    const QDir bundled(QStringLiteral(KORVALA_BUILD_DIR "/data/assets/fonts"));
    static const PdfFontSet fonts = loadPdfFonts(
        {}, {bundled.filePath(QStringLiteral("DejaVuSans.ttf")), bundled.filePath(QStringLiteral("DejaVuSans-Bold.ttf"))},
        QStringLiteral("[bench]"));
    if (!fonts.supportsUnicode) std::fprintf(stderr, "bundled font missing: the PDF figures are for the fallback font\n");
    return fonts;
}

// Carries the page count from BM_PdfTable to BM_PdfBareDrawText and to the printed summary. It
// stays 0 until the table benchmark has run.
int& pdfPages() {
    static int pages = 0;
    return pages;
}

void BM_PdfTable(benchmark::State& state) {
    const PdfFontSet fonts = benchFonts();
    for (auto _ : state) {
        // A new document for each iteration, so its construction, the layout and the conversion to
        // bytes are all part of the figure.
        PdfDocument document(fonts);
        document.layout().beginTable(kPdfColumns, {8});
        for (int index = 0; index < kPdfRows; ++index) document.layout().tableRow(pdfRow(index));
        document.layout().endTable();
        benchmark::DoNotOptimize(document.toBytes());
        pdfPages() = static_cast<int>(document.layout().pages().size());
    }
    state.counters["pages"] = pdfPages();
}

// The same strings at fixed places, the same number of pages, no layout and no edges.
void BM_PdfBareDrawText(benchmark::State& state) {
    const PdfFontSet fonts = benchFonts();
    QFont font = fonts.regular;
    font.setPointSizeF(8);
    // Division rounded up, so the rows fit on as many pages as the layout needed: 10 pages give
    // (500 + 9) / 10 = 50 rows each. If the table benchmark did not run, the count is taken as 1
    // and all rows go on a single page.
    const int perPage = (kPdfRows + std::max(pdfPages(), 1) - 1) / std::max(pdfPages(), 1);
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one unit is one point, so the coordinates below are points on the
        // page.
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
        QPainter painter(&writer);
        painter.setFont(font);
        for (int index = 0; index < kPdfRows; ++index) {
            // Starting the painter already opens the first page, so row 0 must not ask for
            // another.
            if (index > 0 && index % perPage == 0) writer.newPage();
            // With 50 rows a page the last one sits at 60 + 49 * 15 = 795, within the 842 points
            // of an A4 page.
            const double y = 60 + (index % perPage) * 15.0;
            const QStringList cells = pdfRow(index);
            for (qsizetype column = 0; column < cells.size(); ++column) {
                painter.drawText(QPointF(43 + column * 120.0, y), cells[column]);
            }
        }
        // Ending the painter completes the PDF in the buffer, so it has to happen before the bytes
        // are used.
        painter.end();
        benchmark::DoNotOptimize(bytes);
    }
}

// Column 0 has a different text in each row, while the other text columns share 40 values: row 3,
// column 2 gives "Kategori 5". The shared strings therefore hold both unique and often repeated
// entries. Both writers call these helpers inside their loops, so the cost of making the values
// falls on both sides.
QString sheetText(int row, int column) {
    return column == 0 ? QStringLiteral("Ürün İçi Ğ Ş %1").arg(row) : QStringLiteral("Kategori %1").arg((row + column) % 40);
}
double sheetNumber(int row, int column) { return row * 1.25 + column; }
// Even columns hold text and odd ones numbers, nine of each in the 18.
bool isTextColumn(int column) { return column % 2 == 0; }

QTemporaryDir& scratch() {
    static QTemporaryDir folder;
    return folder;
}

// Passes the finished workbook from BM_XlsxWriter to the two reading benchmarks. It is empty until
// that one has run, and both readers check for this.
QByteArray& writtenWorkbook() {
    static QByteArray bytes;
    return bytes;
}

void BM_XlsxWriter(benchmark::State& state) {
    const ExportFolder folder(QDir(scratch().path()).filePath(QStringLiteral("exports")));
    for (auto _ : state) {
        XlsxWorkbookWriter writer(folder);
        const int sheet = writer.addSheet(QStringLiteral("Ürünler"));
        for (int row = 0; row < kSheetRows; ++row) {
            for (int column = 0; column < kSheetColumns; ++column) {
                if (isTextColumn(column)) {
                    writer.writeText(sheet, row, column, sheetText(row, column));
                } else {
                    writer.writeNumber(sheet, row, column, sheetNumber(row, column));
                }
            }
        }
        // Producing the bytes belongs to the measured work, as workbook_close does on the bare
        // side. Each iteration replaces the previous workbook.
        writtenWorkbook() = writer.toBytes();
    }
    state.counters["bytes"] = static_cast<double>(writtenWorkbook().size());
}

void BM_XlsxBareLibxlsxwriter(benchmark::State& state) {
    // libxlsxwriter takes the file name as a char pointer. The encoded name is kept in a variable
    // so that the pointer stays valid through all iterations.
    const QByteArray path = QFile::encodeName(QDir(scratch().path()).filePath(QStringLiteral("bare.xlsx")));
    for (auto _ : state) {
        lxw_workbook* workbook = workbook_new(path.constData());
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Ürünler");
        for (int row = 0; row < kSheetRows; ++row) {
            for (int column = 0; column < kSheetColumns; ++column) {
                if (isTextColumn(column)) {
                    // The temporary UTF-8 array lives until the call returns, and libxlsxwriter
                    // keeps its own copy of the string. The null pointer means no cell format.
                    worksheet_write_string(sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                           sheetText(row, column).toUtf8().constData(), nullptr);
                } else {
                    worksheet_write_number(sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                           sheetNumber(row, column), nullptr);
                }
            }
        }
        // Closing writes the file and also frees the workbook with its sheets, so nothing is left
        // to release. The next iteration writes over the same path.
        if (workbook_close(workbook) != LXW_NO_ERROR) state.SkipWithError("workbook_close");
    }
}

void BM_XlsxReader(benchmark::State& state) {
    if (writtenWorkbook().isEmpty()) {
        state.SkipWithError("no workbook written");
        return;
    }
    qint64 cells = 0;
    for (auto _ : state) {
        // Starts from zero in each iteration, so the check after the loop sees one full read: 20
        // 000 * 18 = 360 000 cells.
        cells = 0;
        const XlsxReader reader = XlsxReader::fromBytes(writtenWorkbook());
        reader.readRows(0, [&](const XlsxRow& row) {
            cells += static_cast<qint64>(row.cells.size());
            return true;
        });
    }
    if (cells != static_cast<qint64>(kSheetRows) * kSheetColumns) state.SkipWithError("cells missing");
    state.counters["cells"] = static_cast<double>(cells);
}

// zip_stat reports the unpacked size, so the buffer can be allocated once without filling it
// first. An entry that is not in the archive gives an empty array.
QByteArray bareUnzip(zip_t* archive, const char* name) {
    zip_stat_t status;
    if (zip_stat(archive, name, 0, &status) != 0) return {};
    QByteArray bytes(static_cast<qsizetype>(status.size), Qt::Uninitialized);
    zip_file_t* file = zip_fopen(archive, name, 0);
    if (!file) return {};
    zip_fread(file, bytes.data(), status.size);
    zip_fclose(file);
    return bytes;
}

// Reads each token without looking at its content, as the least a reader must do. atEnd also turns
// true on an XML error, so malformed input ends the loop as well.
qint64 barePass(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    qint64 tokens = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        ++tokens;
    }
    return tokens;
}

void BM_XlsxBareUnzipAndXmlPass(benchmark::State& state) {
    const QByteArray& bytes = writtenWorkbook();
    if (bytes.isEmpty()) {
        state.SkipWithError("no workbook written");
        return;
    }
    for (auto _ : state) {
        zip_error_t error;
        zip_error_init(&error);
        // The 0 tells libzip that it does not own the buffer, so the workbook bytes must stay
        // unchanged until the archive is closed.
        zip_source_t* source = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
        zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
        zip_error_fini(&error);
        if (!archive) {
            // The archive takes over the source only when opening succeeds. After a failure the
            // source is still ours to free.
            zip_source_free(source);
            state.SkipWithError("zip_open");
            return;
        }
        benchmark::DoNotOptimize(barePass(bareUnzip(archive, "xl/sharedStrings.xml")));
        benchmark::DoNotOptimize(barePass(bareUnzip(archive, "xl/worksheets/sheet1.xml")));
        // Closes the archive without writing anything back and frees the source along with it.
        zip_discard(archive);
    }
}

void printRatios() {
    const auto& figures = bench::medians();
    // Looks up both medians and prints one line. A pair with a missing or zero bare figure is left
    // out, so a filtered run prints only the comparisons it measured.
    const auto ratio = [&](const char* wrapped, const char* bare, double goal, const char* what) {
        const auto a = figures.find(wrapped);
        const auto b = figures.find(bare);
        if (a == figures.end() || b == figures.end() || b->second <= 0) return;
        std::printf("%-34s %9.1f ms against %9.1f ms bare: %.2fx (goal <= %.1fx)\n", what, a->second, b->second,
                    a->second / b->second, goal);
    };
    std::printf("\n");
    ratio("documents/pdf_table", "documents/pdf_bare_draw_text", 1.5, "PDF of 500 rows");
    ratio("documents/xlsx_write", "documents/xlsx_bare_libxlsxwriter", 1.2, "workbook 20000 x 18 written");
    ratio("documents/xlsx_read", "documents/xlsx_bare_unzip_xml", 2.0, "workbook 20000 x 18 read");
    std::printf("PDF pages: %d\n", pdfPages());
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Has to be set before the application object, which loads the platform plugin. The fonts need
    // a QGuiApplication, and offscreen gives one without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // Registered in the order they depend on: the bare PDF takes the page count, the reads the workbook.
    benchmark::RegisterBenchmark("documents/pdf_table", korvala::BM_PdfTable)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("documents/pdf_bare_draw_text", korvala::BM_PdfBareDrawText)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("documents/xlsx_write", korvala::BM_XlsxWriter)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("documents/xlsx_bare_libxlsxwriter", korvala::BM_XlsxBareLibxlsxwriter)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("documents/xlsx_read", korvala::BM_XlsxReader)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("documents/xlsx_bare_unzip_xml", korvala::BM_XlsxBareUnzipAndXmlPass)
        ->Unit(benchmark::kMillisecond);
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] {});
    return 0;
}
