// The hazelnut controller and the producer documents beside their bare floors, in one run:
// - an escrow intake through HazelnutController (the write, the screens' refresh list, the
//   sync request and the intake event with its re-read of the producer's escrows), against the
//   bare repository call (goal: at most 1.3 times);
// - the producer receipt PDF, against the same strings drawn at the same places with bare
//   QPainter::drawText into a QPdfWriter (goal: at most 1.5 times and at most 100 ms);
// - the purchase workbook of 10 000 cuts, against the same cells written with bare
//   libxlsxwriter calls (goal: at most 1.2 times).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <array>
#include <cstdio>
#include <xlsxwriter.h>

#include "bench_hazelnut_shop.h"
#include "bench_median_reporter.h"
#include "domain/services/hazelnut_mustahsil_export_service.h"
#include "platform/documents/export_folder.h"
#include "platform/documents/pdf_document.h"
#include "presentation/controllers/hazelnut_controller.h"

namespace korvala {
namespace {

// The intakes rotate over these producers, so 200 intakes give each producer four escrows and the
// ledger or escrow list of one producer stays short on both sides.
constexpr int kProducers = 50;
// The iteration count is fixed because each intake adds rows that stay in the file. If the library
// chose the count, the faster side would do more rounds and end up working on a larger file than
// the other.
constexpr int kIntakes = 200;

// The holders are returned by reference so that shop() can fill them on first use and main can
// empty them again. An empty holder means that side has not run yet.
std::array<std::unique_ptr<bench::HazelnutShop>, 2>& shopHolder() {
    static std::array<std::unique_ptr<bench::HazelnutShop>, 2> instances;
    return instances;
}

// A legacy file of producers for each intake run (0: the controller, 1: the bare call), so
// neither starts on the other's rows; each intake is for the next producer.
bench::HazelnutShop& shop(std::size_t which) {
    // This must be a reference: the shop made below has to land in the holder, not in a local
    // pointer that would destroy it on return.
    std::unique_ptr<bench::HazelnutShop>& held = shopHolder()[which];
    if (!held) {
        // The first argument picks the legacy file and the last one the ledger length, the same
        // arguments CutShop forwards in the price cut bench.
        held = std::make_unique<bench::HazelnutShop>(false, std::initializer_list<const char*>{"producer"}, 4);
        SqliteConnection& db = held->manager->getDatabase();
        // Rows p0 to p49 are written once, when the shop is made, and must cover every customer id
        // that intakeOf can produce.
        for (int i = 0; i < kProducers; ++i) {
            db.execute(QStringLiteral("INSERT INTO customers (id, name, created_at, updated_at) VALUES (?, 'Üretici', ?, ?)"),
                       {QStringLiteral("p%1").arg(i), bench::timeOf(0), bench::timeOf(0)});
        }
    }
    return *held;
}

// Builds the same delivery for both intake benchmarks; just the id and the producer change. Index
// 53 goes to producer p3, since 53 % 50 is 3. The weights agree with each other: 510 kg gross less
// 10 kg tare is 500 kg net, so keep that sum when changing one of them.
CustomerHazelnutEscrowEntity intakeOf(const QString& id, int index) {
    CustomerHazelnutEscrowEntity escrow;
    escrow.id = id;
    escrow.customerId = QStringLiteral("p%1").arg(index % kProducers);
    escrow.warehouseId = QStringLiteral("w1");
    escrow.grossKg = 510;
    escrow.sackCount = 10;
    escrow.tareKg = 10;
    escrow.netKg = 500;
    escrow.rendiment = 51;
    escrow.createdAt = SystemClock::instance().now();
    // Copied from createdAt instead of reading the clock again, so a new escrow has two equal
    // times.
    escrow.updatedAt = escrow.createdAt;
    return escrow;
}

void BM_IntakeThroughController(benchmark::State& state) {
    bench::HazelnutShop& s = shop(0);
    // An empty owner with a raw pointer gives a shared_ptr that owns nothing. The shop keeps the
    // repository, and the controller's end does not delete it.
    std::shared_ptr<IHazelnutRepository> repository(std::shared_ptr<void>(), s.repository.get());
    // The publisher, the refresh list and the counter are declared before the controller, so they
    // are destroyed after it and the references its callbacks hold stay valid for its whole life.
    EventPublisher events;
    std::vector<HazelnutRefresh> refreshed;
    int syncs = 0;
    HazelnutControllerParts parts;
    parts.repository = repository;
    parts.refresh = [&refreshed](const HazelnutRefresh& refresh) { refreshed.push_back(refresh); };
    parts.requestSync = [&syncs] { ++syncs; };
    // The same non-owning pointer as for the repository, here to an object on the stack that must
    // never be deleted through it.
    parts.events = [&events] { return std::shared_ptr<EventPublisher>(std::shared_ptr<void>(), &events); };
    // Answers from memory for whatever id is asked, so this callback adds no database read to the
    // controller's time.
    parts.findCustomer = [](const QString& id) -> std::optional<CustomerEntity> {
        CustomerEntity customer;
        customer.id = id;
        customer.name = QStringLiteral("Üretici");
        customer.phone = QStringLiteral("05321112233");
        return customer;
    };
    HazelnutController controller(std::move(parts));
    int index = 0;
    for (auto _ : state) {
        // The escrow is built inside the timed loop here and in the bare benchmark alike, so its
        // cost falls on both sides of the ratio.
        const CustomerHazelnutEscrowEntity escrow = intakeOf(QStringLiteral("ctl-%1").arg(index), index);
        ++index;
        benchmark::DoNotOptimize(controller.addEscrowWithAdvanceSettlement(false, std::nullopt, escrow, false));
        // Delivering inside the loop charges the work behind the intake event to the intake that
        // raised it. Without this call the events would wait, and the figure would leave that work
        // out.
        events.deliverPending();
        // Emptied each round so that the list does not grow over the run; the vector keeps its
        // capacity, so later rounds need not allocate it again.
        refreshed.clear();
    }
    // Expects exactly one sync request for each intake: 200 rounds must leave syncs at 200.
    // Otherwise the run is marked as failed, since its time would not cover the whole path.
    if (syncs != index) state.SkipWithError("a sync request missing");
}

// The floor for the controller: the same repository method with the same settlement arguments, on
// its own file, with no refresh, sync request or event around it.
void BM_IntakeBareRepository(benchmark::State& state) {
    bench::HazelnutShop& s = shop(1);
    int index = 0;
    for (auto _ : state) {
        const CustomerHazelnutEscrowEntity escrow = intakeOf(QStringLiteral("bare-%1").arg(index), index);
        ++index;
        benchmark::DoNotOptimize(s.repository->addEscrowWithAdvanceSettlement(escrow, false, std::nullopt));
    }
}

// The name and address carry letters outside ASCII, so both receipt benchmarks draw such glyphs.
// The values are constant, which keeps the two sides on identical strings.
CustomerEntity receiptProducer() {
    CustomerEntity producer;
    producer.id = QStringLiteral("c1");
    producer.name = QStringLiteral("Şükrü Öğüt Çağlayan");
    producer.phone = QStringLiteral("0532 111 22 33");
    producer.address = QStringLiteral("Çamlık Mah. İnönü Cd. 4, Giresun");
    producer.taxNumber = QStringLiteral("12345678901");
    producer.taxOffice = QStringLiteral("Giresun");
    return producer;
}

HazelnutPriceCutEntity cutOf(int index) {
    HazelnutPriceCutEntity cut;
    // The index is padded with zeros to twelve digits, so index 1 ends in 000000000001 and ids
    // keep one length.
    cut.id = QStringLiteral("9a8b7c6d-1111-4000-8000-%1").arg(index, 12, 10, QLatin1Char('0'));
    cut.customerId = QStringLiteral("c1");
    cut.customerName = QStringLiteral("Şükrü Öğüt Çağlayan");
    cut.customerTaxNumber = QStringLiteral("12345678901");
    cut.customerTaxOffice = QStringLiteral("Giresun");
    cut.customerPhone = QStringLiteral("05321112233");
    // Runs from 1000 to 1499 and then repeats, while the rendiment below runs from 50 to 56, so
    // neighbouring rows hold different numbers.
    cut.cutKg = 1000 + index % 500;
    cut.rendiment = 50 + index % 7;
    cut.basePrice50 = 130;
    cut.effectivePrice = 136.5;
    cut.grossAmount = 168509.25;
    cut.stopajRate = 2;
    cut.stopajAmount = 3370.19;
    cut.borsaRate = 0.2;
    cut.borsaAmount = 337.02;
    cut.totalAmount = 164802.04;
    // Taken by 3 here and by 2 below, so the first four rows already show all four pairings of
    // purchase kind and settlement type.
    cut.isDirectPurchase = index % 3 == 0;
    cut.settlementType = index % 2 == 0 ? QStringLiteral("CASH_PAID") : QStringLiteral("OFFSET_DEBT");
    cut.notes = QStringLiteral("Eylül fiyatı");
    cut.createdAt = Timestamp::fromLocal(2025, 9, 20, 14, 30);
    return cut;
}

Settings receiptShop() {
    Settings settings;
    settings.businessName = QStringLiteral("Yıldız Fındık Ticaret");
    settings.businessPhone = QStringLiteral("0454 000 00 00");
    settings.businessAddress = QStringLiteral("Çarşı Cd. 5, Giresun");
    settings.businessTaxId = QStringLiteral("9876543210");
    return settings;
}

// The input entities are built anew in each round and are part of the time, together with all the
// service does to turn them into PDF bytes.
void BM_ReceiptPdf(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(HazelnutMustahsilExportService::buildMustahsilPdfBytes(
            receiptProducer(), cutOf(1), QStringLiteral("EM-12"), receiptShop(), QStringLiteral("Silo 1")));
    }
}

// The receipt's own strings at the places its layout gives them, drawn with no layout.
void BM_ReceiptBareDrawText(benchmark::State& state) {
    // Fonts and layout are made once, before the loop, so the bare side pays for neither.
    const PdfFontSet fonts = HazelnutMustahsilExportService::loadFonts();
    const PdfLayout layout = HazelnutMustahsilExportService::layoutMustahsilPdf(
        receiptProducer(), cutOf(1), QStringLiteral("EM-12"), receiptShop(), QStringLiteral("Silo 1"), fonts);
    std::vector<PdfText> texts;
    // Takes the text items of the first page and skips the other kinds of item, so the floor holds
    // text drawing alone. front() needs a layout with at least one page.
    for (const PdfItem& item : layout.pages().front().items) {
        if (const auto* text = std::get_if<PdfText>(&item)) texts.push_back(*text);
    }
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one painter unit is one point. With the zero margins below, the
        // layout's baselines can be passed to drawText without scaling or shifting.
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
        QPainter painter(&writer);
        for (const PdfText& text : texts) {
            painter.setFont(layout.font(text.size, text.bold));
            painter.drawText(text.baseline, text.text);
        }
        // Ending the painter completes the PDF in the buffer. It must come before bytes is used,
        // or the document would still lack its end.
        painter.end();
        benchmark::DoNotOptimize(bytes);
    }
}

// Both workbook benchmarks and the printed summary take the row count from here, so they cannot
// disagree about the size that was run.
int workbookCuts() { return bench::sizedForRun(10000); }

// Built on first use and kept for the process, so both workbook benchmarks write the very same
// rows.
const std::vector<HazelnutPriceCutEntity>& cuts() {
    static const std::vector<HazelnutPriceCutEntity> all = [] {
        std::vector<HazelnutPriceCutEntity> made;
        for (int i = 0; i < workbookCuts(); ++i) made.push_back(cutOf(i));
        return made;
    }();
    return all;
}

// One temporary folder for both workbook benchmarks; QTemporaryDir removes it with its contents
// when the static is destroyed at exit.
QTemporaryDir& scratch() {
    static QTemporaryDir folder;
    return folder;
}

void BM_Workbook(benchmark::State& state) {
    const ExportFolder folder(QDir(scratch().path()).filePath(QStringLiteral("exports")));
    for (auto _ : state) {
        benchmark::DoNotOptimize(HazelnutMustahsilExportService::buildMustahsilExcelBytes(cuts(), receiptShop(), folder));
    }
}

// The same cells, texts as UTF-8 and numbers, with nothing around them.
void BM_WorkbookBareLibxlsxwriter(benchmark::State& state) {
    const QByteArray path = QDir(scratch().path()).filePath(QStringLiteral("bare.xlsx")).toUtf8();
    for (auto _ : state) {
        lxw_workbook* workbook = workbook_new(path.constData());
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Mustahsil Listesi");
        // Data starts at the third row, as the library counts rows from 0; the two rows above stay
        // empty here.
        int row = 2;
        for (const HazelnutPriceCutEntity& cut : cuts()) {
            // The order of these six texts is the order of columns 0 to 5. The customer fields are
            // dereferenced without a check, which holds because cutOf sets every one of them.
            const QByteArray texts[] = {QDateTime::fromMSecsSinceEpoch(cut.createdAt.epochMilliseconds())
                                            .toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                                            .toUtf8(),
                                        cut.isDirectPurchase ? QByteArray("Doğrudan Alım") : QByteArray("Emanet Kesim"),
                                        cut.customerName->toUtf8(), cut.customerTaxNumber->toUtf8(),
                                        cut.customerTaxOffice->toUtf8(), cut.customerPhone->toUtf8()};
            for (int column = 0; column < 6; ++column) {
                worksheet_write_string(sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                       texts[column].constData(), nullptr);
            }
            // Ten numbers for columns 6 to 15. Adding one means changing the loop bound below and
            // moving the two text columns at 16 and 17.
            const double numbers[] = {cut.cutKg,       cut.rendiment,    cut.basePrice50, cut.effectivePrice,
                                      cut.grossAmount, cut.stopajRate,   cut.stopajAmount, cut.borsaRate,
                                      cut.borsaAmount, cut.totalAmount};
            for (int index = 0; index < 10; ++index) {
                worksheet_write_number(sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(6 + index),
                                       numbers[index], nullptr);
            }
            const QByteArray way = cut.settlementType == QLatin1String("CASH_PAID") ? QByteArray("Kasadan Nakit Ödeme")
                                                                                   : QByteArray("Borca Mahsup");
            worksheet_write_string(sheet, static_cast<lxw_row_t>(row), 16, way.constData(), nullptr);
            worksheet_write_string(sheet, static_cast<lxw_row_t>(row), 17, cut.notes->toUtf8().constData(), nullptr);
            ++row;
        }
        // Closing writes the file and frees the workbook, so neither workbook nor sheet may be
        // used after it, and the read below has to wait for it.
        workbook_close(workbook);
        // The file is read back so that the bare side also ends with the workbook's bytes in
        // memory, as the service does.
        QFile written(QString::fromUtf8(path));
        written.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(written.readAll());
    }
}

void printRatios() {
    const auto& figures = bench::medians();
    const auto ratio = [&](const char* wrapped, const char* bare, double goal, const char* what) {
        const auto a = figures.find(wrapped);
        const auto b = figures.find(bare);
        // A side left out by a filter has no figure, and a zero figure cannot be divided by; in
        // both cases the line is left out and the other ratios still print.
        if (a == figures.end() || b == figures.end() || b->second <= 0) return;
        // For example 2.6 ms against 2.0 ms prints 1.30x. The goal is printed beside the ratio for
        // the reader; missing it does not change the exit code.
        std::printf("%-36s %9.3f ms against %9.3f ms bare: %.2fx (goal <= %.1fx)\n", what, a->second, b->second,
                    a->second / b->second, goal);
    };
    std::printf("\n");
    ratio("hazelnut/intake_controller", "hazelnut/intake_bare_repository", 1.3, "escrow intake");
    ratio("hazelnut/receipt_pdf", "hazelnut/receipt_bare_draw_text", 1.5, "producer receipt PDF");
    // The receipt has a limit in absolute time too, so it is printed even when the bare run is
    // absent.
    if (const auto pdf = figures.find("hazelnut/receipt_pdf"); pdf != figures.end()) {
        std::printf("%-36s %9.3f ms (goal <= 100 ms)\n", "producer receipt PDF alone", pdf->second);
    }
    ratio("hazelnut/workbook", "hazelnut/workbook_bare_libxlsxwriter", 1.2, "workbook of cuts");
    // Shows the size actually run, since sizedForRun decides it and the workbook figures mean
    // little without it.
    std::printf("workbook cuts: %d\n", workbookCuts());
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Must be set before the application object exists, because Qt chooses its platform plugin
    // while constructing it. The offscreen plugin lets the bench run on a machine with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fonts and text drawing with QPainter need a QGuiApplication; a QCoreApplication would not
    // do.
    QGuiApplication application(argc, argv);
    benchmark::RegisterBenchmark("hazelnut/intake_controller", korvala::BM_IntakeThroughController)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(korvala::kIntakes);
    benchmark::RegisterBenchmark("hazelnut/intake_bare_repository", korvala::BM_IntakeBareRepository)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(korvala::kIntakes);
    // No fixed count from here on: these benchmarks leave no growing database behind, so the
    // library may choose how many rounds it needs.
    benchmark::RegisterBenchmark("hazelnut/receipt_pdf", korvala::BM_ReceiptPdf)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("hazelnut/receipt_bare_draw_text", korvala::BM_ReceiptBareDrawText)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("hazelnut/workbook", korvala::BM_Workbook)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("hazelnut/workbook_bare_libxlsxwriter", korvala::BM_WorkbookBareLibxlsxwriter)
        ->Unit(benchmark::kMillisecond);
    // The callback empties the shop holders, so the databases can be closed while the application
    // object still exists instead of during static destruction after main.
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] {
        for (auto& held : korvala::shopHolder()) held.reset();
    });
    return 0;
}
