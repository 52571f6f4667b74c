// e-Arşiv documents beside their bare floors, in one run:
// - an invoice PDF of 500 lines through GibInvoicePdfService (fonts loaded, the layout, the QR
//   code), against the same cell strings drawn with bare QPainter::drawText onto as many pages
//   of a QPdfWriter (goal: at most 1.5 times and at most 1 s);
// - getInvoices over 500 stored records, against the store's own read of them (goal: at most
//   1.2 times); the rows' plain SQL read, every column taken as text, is printed beside them to
//   show what reading the records' JSON costs.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>

#include "bench_median_reporter.h"
#include "domain/events/event_publisher.h"
#include "domain/services/gib_invoice_pdf_service.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/repositories/sqlite_invoice_repository.h"
#include "infrastructure/services/gib_draft_attempts.h"
#include "infrastructure/services/gib_invoice_service.h"
#include "platform/shared_preferences.h"

namespace korvala {
namespace {

// Times two paths, the drawing of a long invoice PDF and the reading of stored invoices, each
// beside a barer way to the same output or rows. The PDF side builds its lines from one index
// formula, and the page count it leaves in pdfPages sets the pages of the bare drawing, so the
// order of registration matters. The read side shares one database file, filled at the first use
// of store(). printRatios looks the medians up by their registered names, so a name changed in
// main must change there too.
constexpr int kLines = 500;
constexpr int kRecords = 500;

// Works a line out of its index alone, so the invoice and the bare drawing get equal strings
// without sharing a list. Index 5 gives quantity 1 + 5 + 2 * 0.25 = 6.5, unit KGM, price 21.85 and
// VAT 10; index 6 gives 7, C62, 22.22 and 20.
GibInvoiceItem benchLine(int index) {
    GibInvoiceItem line;
    line.name = QStringLiteral("Kavrulmuş Fındık İçi Şekerli Çıtır %1 gr").arg(index);
    line.quantity = 1 + index % 7 + (index % 3) * 0.25;
    line.unit = index % 2 ? QStringLiteral("KGM") : QStringLiteral("C62");
    line.unitPrice = 20 + index * 0.37;
    line.vatRate = index % 5 ? 20 : 10;
    return line;
}

// Stores the lines as maps but sums the totals from the typed items, so the record's totals agree
// with its lines. Records made here share buyer, uuid and invoice number; only the id, the time
// and the number of lines vary with the arguments.
GibInvoiceRecord benchRecord(const QString& id, int lines, Timestamp at) {
    GibInvoiceRecord record;
    record.id = id;
    record.gibUuid = QStringLiteral("3fa85f64-5717-4562-b3fc-2c963f66afa6");
    GibInvoiceRecipient buyer;
    buyer.identifier = QStringLiteral("12345678901");
    buyer.titleOrName = QStringLiteral("Şükrü Öğüt Çağlayan");
    buyer.address = QStringLiteral("Gazi Cd. No: 5");
    buyer.city = QStringLiteral("Giresun");
    record.recipient = buyer.toMap();
    for (int i = 0; i < lines; ++i) {
        const GibInvoiceItem line = benchLine(i);
        record.items.push_back(line.toMap());
        record.totalWithoutVat += line.lineTotalWithoutVat();
        record.totalVat += line.vatAmount();
    }
    record.totalAmount = record.totalWithoutVat + record.totalVat;
    record.status = GibInvoiceStatus::signed_;
    record.invoiceNumber = QStringLiteral("GIB2026000000042");
    record.createdAt = at;
    record.signedAt = at;
    return record;
}

// Called inside the timed loops of the PDF and the layout, so building these few strings is part
// of both figures.
Settings benchSettings() {
    Settings settings;
    settings.businessName = QStringLiteral("Çınar Bakkal & Şarküteri");
    settings.businessAddress = QStringLiteral("İnönü Mah. Atatürk Blv. 12, Giresun");
    return settings;
}

// Holds 0 until BM_InvoicePdf has run; the bare drawing and printRatios read it afterwards through
// the same reference.
int& pdfPages() {
    static int pages = 0;
    return pages;
}

void BM_InvoicePdf(benchmark::State& state) {
    const GibInvoiceRecord record = benchRecord(QStringLiteral("pdf"), kLines, Timestamp::fromLocal(2026, 3, 14, 9));
    for (auto _ : state) {
        benchmark::DoNotOptimize(GibInvoicePdfService::buildInvoicePdfBytes(record, benchSettings()));
    }
    // A second layout after the timed loop, made just to count the pages, so it adds nothing to
    // the PDF figure.
    pdfPages() = static_cast<int>(
        GibInvoicePdfService::layoutInvoice(record, benchSettings(), GibInvoicePdfService::loadFonts()).pages().size());
    state.counters["pages"] = pdfPages();
}

// The layout alone, fonts loaded once: what drawing adds is the rest of the PDF figure.
void BM_InvoiceLayout(benchmark::State& state) {
    const GibInvoiceRecord record = benchRecord(QStringLiteral("pdf"), kLines, Timestamp::fromLocal(2026, 3, 14, 9));
    // Loaded ahead of the loop, unlike in the PDF benchmark, where the call is given no fonts.
    const PdfFontSet fonts = GibInvoicePdfService::loadFonts();
    for (auto _ : state) benchmark::DoNotOptimize(GibInvoicePdfService::layoutInvoice(record, benchSettings(), fonts));
}

// The table's cell strings at fixed places on as many pages, no layout, no edges, no QR.
void BM_InvoiceBareDrawText(benchmark::State& state) {
    QFont font = GibInvoicePdfService::loadFonts().regular;
    font.setPointSizeF(9);
    // With the invoice benchmark filtered out the count is still 0; taking at least 1 keeps the
    // next division valid and puts all rows on one page.
    const int pages = std::max(pdfPages(), 1);
    // Rounds up, so the rows fit on the pages: with 12 pages, (500 + 11) / 12 = 42 rows a page,
    // and 12 * 42 = 504 covers the 500.
    const int perPage = (kLines + pages - 1) / pages;
    // The strings are formatted before the timing starts, so the floor holds the drawing and
    // writing of the PDF but no number formatting.
    std::vector<QStringList> rows;
    for (int i = 0; i < kLines; ++i) {
        const GibInvoiceItem line = benchLine(i);
        // Seven cells a row. In the VAT cell the first percent sign stays and %1 is replaced, so a
        // rate of 20 reads %20.
        rows.push_back({QString::number(i + 1), line.name, GibInvoicePdfService::formatQty(line.quantity),
                        QString::number(line.unitPrice, 'f', 2) + QStringLiteral(" TL"),
                        QStringLiteral("%%1").arg(static_cast<int>(line.vatRate)),
                        QString::number(line.vatAmount(), 'f', 2) + QStringLiteral(" TL"),
                        QString::number(line.lineTotalWithVat(), 'f', 2) + QStringLiteral(" TL")});
    }
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 72 dots an inch one device unit is one point, so the offsets below are points on an
        // A4 page; the last column starts at 30 + 6 * 78 = 498 of about 595.
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
        QPainter painter(&writer);
        painter.setFont(font);
        for (int index = 0; index < kLines; ++index) {
            // The painter already starts on a first page, so row 0 must not open another.
            if (index > 0 && index % perPage == 0) writer.newPage();
            const double y = 40 + (index % perPage) * 14.0;
            for (qsizetype column = 0; column < rows[index].size(); ++column) {
                painter.drawText(QPointF(30 + column * 78.0, y), rows[index][column]);
            }
        }
        // Ending the painter finishes the document into the buffer; before that the bytes are an
        // incomplete PDF.
        painter.end();
        benchmark::DoNotOptimize(bytes);
    }
}

// One legacy file holding 500 records of five lines each.
struct InvoiceStore {
    // Declared first, so it is destroyed last: the service, repository, gateway and manager are
    // gone before the folder with their file is removed.
    QTemporaryDir dir;
    std::unique_ptr<DatabaseManager> manager;
    EventPublisher events;
    std::unique_ptr<DbGatewayImpl> gateway;
    std::shared_ptr<SqliteInvoiceRepository> repository;
    std::unique_ptr<GibInvoiceService> service;

    InvoiceStore() {
        DatabaseManagerOptions options;
        const QString root = dir.path();
        options.applicationSupportFolder = [root] { return root; };
        options.inMemory = false;
        manager = std::make_unique<DatabaseManager>(std::move(options));
        gateway = std::make_unique<DbGatewayImpl>(*manager, events);
        repository = std::make_shared<SqliteInvoiceRepository>(*gateway);
        // One transaction around all the saves, so the fill pays for one commit and not for 500.
        gateway->transaction([&] {
            for (int i = 0; i < kRecords; ++i) {
                // Records lie one minute apart, from midnight to 08:19, so sorting by created_at
                // has no ties.
                repository->saveInvoice(benchRecord(QStringLiteral("rec-%1").arg(i), 5,
                                                    Timestamp::fromLocal(2026, 1, 1).plusMilliseconds(i * 60'000LL)));
            }
        });
        auto preferences = std::make_shared<SharedPreferences>(dir.filePath(QStringLiteral("prefs.json")));
        service = std::make_unique<GibInvoiceService>(nullptr, repository, std::make_shared<GibDraftAttempts>(preferences));
    }
};

// Built at the first call and kept to the end of the process, so the three read benchmarks see the
// same file and rows.
InvoiceStore& store() {
    static InvoiceStore invoices;
    return invoices;
}

void BM_GetInvoices(benchmark::State& state) {
    for (auto _ : state) {
        const std::vector<GibInvoiceRecord> records = store().service->getInvoices();
        if (records.size() != kRecords) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(records);
    }
}

void BM_StoreRead(benchmark::State& state) {
    for (auto _ : state) {
        const std::vector<GibInvoiceRecord> records = store().repository->getAllInvoices(kRecords);
        if (records.size() != kRecords) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(records);
    }
}

void BM_StoreSqlRows(benchmark::State& state) {
    SqliteConnection& db = store().manager->getDatabase();
    for (auto _ : state) {
        std::size_t count = 0;
        for (const SqliteRow& row : db.query(QStringLiteral("SELECT * FROM gib_invoices ORDER BY created_at DESC LIMIT ?"),
                                             {static_cast<std::int64_t>(kRecords)})) {
            // Takes the long JSON text but doesn't parse it; the parsing is what the repository's
            // read adds to this.
            benchmark::DoNotOptimize(row.textOr(QStringLiteral("items_json")));
            ++count;
        }
        if (count != kRecords) state.SkipWithError("wrong count");
    }
}

void printRatios() {
    const auto& figures = bench::medians();
    // Prints nothing when either name has no median, as after a benchmark filter, or when the bare
    // figure could not be divided by. A goal of 0 means the pair is shown for information, without
    // a limit.
    const auto ratio = [&](const char* wrapped, const char* bare, double goal, const char* what) {
        const auto a = figures.find(wrapped);
        const auto b = figures.find(bare);
        if (a == figures.end() || b == figures.end() || b->second <= 0) return;
        std::printf("%-40s %9.2f ms against %9.2f ms bare: %.2fx", what, a->second, b->second, a->second / b->second);
        if (goal > 0) std::printf(" (goal <= %.1fx)", goal);
        std::printf("\n");
    };
    std::printf("\n");
    ratio("earsiv/invoice_pdf_500_lines", "earsiv/pdf_bare_draw_text", 1.5, "invoice PDF of 500 lines");
    ratio("earsiv/get_invoices_500", "earsiv/store_read_500", 1.2, "getInvoices over 500 records");
    ratio("earsiv/store_read_500", "earsiv/store_sql_rows_500", 0, "(the store's read beside its SQL rows)");
    ratio("earsiv/invoice_layout_500_lines", "earsiv/pdf_bare_draw_text", 0, "(the invoice's layout alone)");
    std::printf("invoice PDF pages: %d\n", pdfPages());
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin while it is
    // constructed; offscreen lets fonts and painting work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // The bare PDF takes the page count of the invoice's, so it runs second.
    benchmark::RegisterBenchmark("earsiv/invoice_pdf_500_lines", korvala::BM_InvoicePdf)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("earsiv/pdf_bare_draw_text", korvala::BM_InvoiceBareDrawText)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("earsiv/invoice_layout_500_lines", korvala::BM_InvoiceLayout)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("earsiv/get_invoices_500", korvala::BM_GetInvoices)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("earsiv/store_read_500", korvala::BM_StoreRead)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("earsiv/store_sql_rows_500", korvala::BM_StoreSqlRows)->Unit(benchmark::kMillisecond);
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] {});
    return 0;
}
