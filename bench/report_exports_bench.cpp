// The report exports beside their bare floors, in one run:
// - the sales workbook of 20 000 sales, built on the worker while a UI-thread timer ticks every
//   5 ms, against the same cells written with bare libxlsxwriter calls (goal: at most 1.3
//   times), and the longest gap between two ticks meanwhile (goal: at most 50 ms);
// - the statement PDF of 500 lines, against the same strings drawn at the same places with bare
//   QPainter::drawText into a QPdfWriter (goal: at most 1.5 times).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <xlsxwriter.h>

#include "bench_median_reporter.h"
#include "domain/services/document_export_service.h"
#include "platform/documents/export_folder.h"

namespace korvala {
namespace {

// Measures two document exports against hand-written equivalents and prints how many times slower
// each export is. Both workbook runs read one shared list of sales and write under one temporary
// folder, while both statement runs start from the same made-up record. The worker run also leaves
// its longest timer gap in a function static. After the runs, printRatios finds the medians by
// their registered names and reads that static, so names and registrations have to agree.
int saleCount() { return bench::sizedForRun(20'000); }

// Built on the first call and kept until exit, so both workbook runs get identical rows. The rows
// depend only on the index, which keeps runs repeatable.
const std::vector<SaleEntity>& sales() {
    static const std::vector<SaleEntity> all = [] {
        std::vector<SaleEntity> made;
        const Timestamp start = Timestamp::fromLocal(2025, 3, 1, 8, 0);
        for (int i = 0; i < saleCount(); ++i) {
            SaleEntity sale;
            sale.id = QStringLiteral("sale-%1").arg(i, 6, 10, QLatin1Char('0'));
            // Every fourth sale has no customer; the others share at most 300 ids, so sale 301
            // belongs to c-1.
            sale.customerId = i % 4 == 0 ? QString() : QStringLiteral("c-%1").arg(i % 300);
            sale.totalAmount = 100 + (i % 997) * 0.25;
            // Every fifth sale is part-paid. Totals run from 100 to 349, so 50 always leaves a
            // debt: sale 5 totals 101.25 and leaves 51.25.
            sale.paidAmount = i % 5 == 0 ? 50 : sale.totalAmount;
            sale.paymentMethod = i % 3 == 0 ? QStringLiteral("card") : QStringLiteral("cash");
            // Sales are one minute apart. The product is taken in 64 bits because a 32-bit int
            // would overflow from index 35 792 on.
            sale.createdAt = start.plusMilliseconds(std::int64_t(i) * 60'000);
            made.push_back(sale);
        }
        return made;
    }();
    return all;
}

// Created on first use and deleted with its contents when the static is destroyed at exit.
QTemporaryDir& scratch() {
    static QTemporaryDir folder;
    return folder;
}

ExportFolder exportFolder() { return ExportFolder(QDir(scratch().path()).filePath(QStringLiteral("exports"))); }

// Keeps the maximum over all iterations and repetitions; nothing sets it back to zero.
double& longestGapMs() {
    static double longest = 0;
    return longest;
}

// Takes the task by value so the coroutine owns it, but done and loop are references and must
// outlive it. The flag is set as well as quitting because quit has no effect on a loop that is not
// yet running.
QCoro::Task<> drive(QCoro::Task<QString> task, bool& done, QEventLoop& loop) {
    co_await std::move(task);
    done = true;
    loop.quit();
}

void BM_SalesWorkbookOnWorker(benchmark::State& state) {
    DocumentExportService exports(exportFolder());
    const std::vector<SaleEntity>& made = sales();  // made before the clock runs
    for (auto _ : state) {
        QElapsedTimer sinceTick;
        double longest = 0;
        QTimer ticker;
        ticker.setInterval(5);
        // Each tick records the time since the one before. With the thread free that is about 5
        // ms; if the thread is held for 40 ms the late tick shows roughly that.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        // Started before the ticker, since reading an unstarted QElapsedTimer gives no meaningful
        // value.
        sinceTick.start();
        ticker.start();
        QEventLoop loop;
        bool done = false;
        QCoro::Task<QString> exporting = exports.exportSalesReportExcel(made, QStringLiteral("Bu Ay"));
        QCoro::Task<> driving = drive(std::move(exporting), done, loop);
        // QCoro tasks start at once, so the export may already be finished here; entering the loop
        // then would wait for a quit that has already passed.
        if (!done) loop.exec();
        ticker.stop();
        // Adds the stretch from the last tick to the end, which no tick measured: a longest tick
        // of 12 ms followed by a 60 ms hold gives 60.
        longestGapMs() = std::max(longestGapMs(), std::max(longest, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6));
    }
}

// The same cells, texts as UTF-8 and numbers, on this thread with nothing around them.
void BM_SalesWorkbookBareLibxlsxwriter(benchmark::State& state) {
    const QByteArray path = QDir(scratch().path()).filePath(QStringLiteral("bare.xlsx")).toUtf8();
    for (auto _ : state) {
        lxw_workbook* workbook = workbook_new(path.constData());
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Satis Raporu");
        worksheet_write_string(sheet, 0, 0, "SATIS RAPORU", nullptr);
        lxw_row_t row = 5;
        for (const SaleEntity& sale : sales()) {
            // The array owns the UTF-8 bytes while constData pointers into them are passed to the
            // C library.
            const QByteArray texts[] = {sale.id.toUtf8(),
                                        QDateTime::fromMSecsSinceEpoch(sale.createdAt.epochMilliseconds())
                                            .toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                                            .toUtf8(),
                                        sale.customerId.toUtf8(), sale.paymentMethod.toUtf8()};
            for (lxw_col_t column = 0; column < 4; ++column) {
                worksheet_write_string(sheet, row, column, texts[column].constData(), nullptr);
            }
            worksheet_write_number(sheet, row, 4, sale.totalAmount, nullptr);
            worksheet_write_number(sheet, row, 5, sale.paidAmount, nullptr);
            worksheet_write_number(sheet, row, 6, sale.totalAmount - sale.paidAmount, nullptr);
            worksheet_write_string(sheet, row, 7, sale.status.toUtf8().constData(), nullptr);
            ++row;
        }
        // Closing writes the file and frees the workbook along with its sheet, so it must come
        // before the read and neither pointer may be used afterwards.
        workbook_close(workbook);
        QFile written(QString::fromUtf8(path));
        written.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(written.readAll());
    }
}

StatementRecord statement() {
    CustomerEntity customer;
    customer.name = QStringLiteral("Kuruyemişçi Şükrü Öğüt");
    customer.phone = QStringLiteral("0532 444 55 66");
    customer.email = QStringLiteral("sukru@ornek.com.tr");
    customer.balance = -6250;
    std::vector<FinancialTransactionEntity> entries;
    const Timestamp start = Timestamp::fromLocal(2024, 1, 1, 9, 0);
    // Even entries are sales of 120.5, split into 20.5 paid and 100 debt; odd ones are collections
    // of 75 with no debt. They are an hour apart, so the last falls on 22 January at 04:00.
    for (int i = 0; i < 500; ++i) {
        FinancialTransactionEntity entry;
        entry.type = i % 2 == 0 ? QStringLiteral("sale") : QStringLiteral("collection");
        entry.amount = i % 2 == 0 ? 120.5 : 75;
        entry.paidAmount = i % 2 == 0 ? 20.5 : 75;
        entry.debtAmount = i % 2 == 0 ? 100 : 0;
        entry.createdAt = start.plusMilliseconds(std::int64_t(i) * 3'600'000);
        entries.push_back(entry);
    }
    return DocumentExportService::statementRecord(customer, entries, QStringLiteral("₺"));
}

void BM_StatementPdf(benchmark::State& state) {
    const StatementRecord record = statement();
    // Taken once, so every iteration builds the document from the same input.
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state) benchmark::DoNotOptimize(DocumentExportService::buildCustomerStatementPdf(record, now));
}

// The statement's own strings at the places its layout gives them, page by page, drawn with no
// layout, no boxes and no rules.
void BM_StatementBareDrawText(benchmark::State& state) {
    // Laid out once, outside the timing, and kept alive because the loop still asks it for fonts.
    const PdfLayout layout = DocumentExportService::layoutCustomerStatementPdf(statement(), QDateTime::currentDateTime(),
                                                                               DocumentExportService::loadFonts());
    std::vector<std::vector<PdfText>> pages;
    for (const PdfPage& page : layout.pages()) {
        pages.emplace_back();
        for (const PdfItem& item : page.items) {
            // Only text items are kept; get_if gives null for the other kinds. A page without text
            // still has its empty list, so the page count matches.
            if (const auto* text = std::get_if<PdfText>(&item)) pages.back().push_back(*text);
        }
    }
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 72 dpi one unit is one point, and with zero margins the origin is the page corner, so
        // baselines are used unscaled. Both are set before the painter opens the writer.
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
        QPainter painter(&writer);
        for (size_t page = 0; page < pages.size(); ++page) {
            // The writer starts on its first page, so a call for page 0 would put a blank page in
            // front.
            if (page > 0) writer.newPage();
            for (const PdfText& text : pages[page]) {
                painter.setFont(layout.font(text.size, text.bold));
                painter.drawText(text.baseline, text.text);
            }
        }
        // Ending the painter completes the PDF; until then bytes holds only part of it.
        painter.end();
        benchmark::DoNotOptimize(bytes);
    }
}

void printRatios() {
    const auto& figures = bench::medians();
    const auto ratio = [&](const char* wrapped, const char* bare, double goal, const char* what) {
        const auto a = figures.find(wrapped);
        const auto b = figures.find(bare);
        // A benchmark left out by a filter has no median, so its row is skipped; the zero check
        // also guards the division.
        if (a == figures.end() || b == figures.end() || b->second <= 0) return;
        // The goal is tested on the unrounded ratio: 1.304 prints as 1.30x and still misses a goal
        // of 1.3.
        std::printf("%-36s %9.3f ms against %9.3f ms bare: %.2fx (goal <= %.1fx)%s\n", what, a->second, b->second,
                    a->second / b->second, goal, a->second / b->second > goal ? "  GOAL MISSED" : "");
    };
    std::printf("\n");
    ratio("reports/sales_workbook_worker", "reports/sales_workbook_bare_libxlsxwriter", 1.3, "sales workbook");
    // Printed even when the worker benchmark did not run, in which case the gap reads 0.000 ms.
    std::printf("%-36s %9.3f ms (goal <= 50 ms)%s\n", "longest UI timer gap meanwhile", longestGapMs(),
                longestGapMs() > 50 ? "  GOAL MISSED" : "");
    ratio("reports/statement_pdf", "reports/statement_bare_draw_text", 1.5, "statement PDF of 500 lines");
    std::printf("sales: %d\n", saleCount());
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Must precede the application object, which picks its platform plugin on construction;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // These names are the lookup keys in printRatios; renaming one here alone makes its ratio row
    // disappear without a message.
    benchmark::RegisterBenchmark("reports/sales_workbook_worker", korvala::BM_SalesWorkbookOnWorker)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("reports/sales_workbook_bare_libxlsxwriter", korvala::BM_SalesWorkbookBareLibxlsxwriter)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("reports/statement_pdf", korvala::BM_StatementPdf)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("reports/statement_bare_draw_text", korvala::BM_StatementBareDrawText)
        ->Unit(benchmark::kMillisecond);
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] {});
    return 0;
}
