// The invoices page offscreen at 1280x720 over 500 stored documents: its first build to the
// first paint beside the bare read of the list provider; one search keystroke to the painted
// list beside filtering the same records alone. Goals: first paint at most 150 ms, a keystroke
// at most 30 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <cstdio>

#include "bench_median_reporter.h"
#include "bench_shops.h"
#include "config/theme/app_style_sheet.h"
#include "config/theme/pos_color_palette.h"
#include "domain/repositories/i_gib_invoice_repository.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/gib_invoices_page_notifier.h"
#include "presentation/pages/gib_invoices_page.h"
#include "providers/database_providers.h"
#include "providers/gib_invoice_providers.h"

namespace korvala {
namespace {

// Four benchmarks share one shop, which is built on first use and holds a provider container over
// a filled store. The first-paint and bare-read loops invalidate the list provider in each
// iteration, so both start from the store. The keystroke and filter loops keep one page or one
// notifier and switch between two queries. main builds the shop before the run, and report then
// looks the medians up by benchmark name, so renaming a benchmark function means changing its key
// there too.
const QSize kSize(1280, 720);

// The container borrows the manager that legacy owns. Members are destroyed in reverse order, so
// keep the container declared last.
struct Shop {
    bench::LegacyShop legacy{nullptr};
    std::unique_ptr<ProviderContainer> container;
};

// Built once by the static initializer and never deleted, so no database or container is torn down
// during static destruction, after main's QApplication has gone.
Shop& shop() {
    static Shop* built = [] {
        auto* s = new Shop;
        DatabaseManager* manager = s->legacy.manager.get();
        // The deleter does nothing because legacy.manager keeps ownership; a default one would
        // delete the manager a second time.
        s->container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseManagerProvider.overrideWithValue(std::shared_ptr<DatabaseManager>(manager, [](DatabaseManager*) {}))});
        const std::shared_ptr<IGibInvoiceRepository> store = s->container->read(gibInvoiceRepositoryProvider);
        const GibInvoiceStatus statuses[] = {GibInvoiceStatus::pendingSms, GibInvoiceStatus::signed_,
                                             GibInvoiceStatus::draft, GibInvoiceStatus::cancelled};
        // Names repeat every four records, so 500 / 4 = 125 records carry Şirin, which is the row
        // count the keystroke benchmark checks.
        const QString names[] = {QStringLiteral("Şirin Işıkoğlu"), QStringLiteral("Gülşen Öztürk Gıda Ltd. Şti."),
                                 QStringLiteral("İnci Çağlayan"), QStringLiteral("Ilgaz Fındıkçılık A.Ş.")};
        for (int i = 0; i < 500; ++i) {
            GibInvoiceRecord record;
            record.id = QStringLiteral("rec-%1").arg(i);
            // The number is padded to twelve digits, so record 7 ends in 000000000007 and each id
            // keeps the length of a UUID.
            record.gibUuid = QStringLiteral("a1b2c3d4-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
            record.status = statuses[i % 4];
            record.invoiceType = i % 3 == 0 ? QStringLiteral("MUSTAHSIL") : QStringLiteral("SATIS");
            GibInvoiceRecipient recipient;
            recipient.titleOrName = names[i % 4] + QStringLiteral(" %1").arg(i);
            recipient.identifier = QStringLiteral("10000000146");
            recipient.phone = QStringLiteral("5321234567");
            record.recipient = recipient.toMap();
            record.items = {GibInvoiceItem{}.toMap()};
            record.totalAmount = 100 + i * 12.5;
            // Records lie one minute apart, so no two share a creation time: record 0 is at 08:00
            // and record 499 at 16:19 the same day.
            record.createdAt = Timestamp::fromLocal(2026, 9, 1, 8, 0).plusMilliseconds(qint64(i) * 60000);
            store->saveInvoice(record);
        }
        return s;
    }();
    return *built;
}

// repaint() draws at once, so the drawing falls inside the timed iteration instead of a later pass
// of the event loop.
void paint(QWidget& page) {
    page.resize(kSize);
    page.show();
    QApplication::processEvents();
    page.repaint();
}

void BM_FirstPaint(benchmark::State& state) {
    for (auto _ : state) {
        shop().container->invalidate(gibInvoiceListProvider);
        // The page lives inside the iteration, so building it, painting it and destroying it are
        // all timed.
        GibInvoicesPage page(*shop().container);
        paint(page);
        // A wrong count ends the benchmark with an error, so a page without its rows can't pass
        // for a fast one.
        if (page.model()->rowCount() != 500) state.SkipWithError("not 500 rows");
    }
}

void BM_BareListRead(benchmark::State& state) {
    for (auto _ : state) {
        shop().container->invalidate(gibInvoiceListProvider);
        const auto list = shop().container->read(gibInvoiceListProvider);
        if (list->size() != 500) state.SkipWithError("not 500 records");
    }
}

// The text goes from ŞIRI to ŞIRIN and back, so it doesn't grow with the number of iterations and
// each key press changes the query.
void BM_SearchKeystroke(benchmark::State& state) {
    GibInvoicesPage page(*shop().container);
    paint(page);
    QLineEdit* field = page.searchField();
    field->setText(QStringLiteral("ŞIRI"));
    field->setFocus();
    bool isAdding = true;
    for (auto _ : state) {
        const Qt::Key key = isAdding ? Qt::Key_N : Qt::Key_Backspace;
        const QString text = isAdding ? QStringLiteral("N") : QString();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        // sendEvent runs the field's handlers before it returns, so the key's work is inside the
        // iteration.
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(field, &release);
        page.repaint();
        if (page.model()->rowCount() != 125) state.SkipWithError("search not applied");
        isAdding = !isAdding;
    }
}

void BM_FilterAlone(benchmark::State& state) {
    // Default services are enough here: the loop just sets a query and reads the visible rows of
    // records handed over before timing.
    GibInvoicesPageNotifier notifier{GibInvoicesServices{}};
    notifier.setRecords(shop().container->read(gibInvoiceListProvider));
    bool isAdding = true;
    for (auto _ : state) {
        notifier.setSearchQuery(isAdding ? QStringLiteral("ŞIRIN") : QStringLiteral("ŞIRI"));
        benchmark::DoNotOptimize(notifier.visibleRows());
        isAdding = !isAdding;
    }
}

BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareListRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterAlone)->Unit(benchmark::kMillisecond);

// A ratio is printed as 0.0 when the bare figure is zero, which avoids a division by zero. With 90
// ms beside 30 ms it prints 3.0x.
void report() {
    const double first = bench::medians()["BM_FirstPaint"];
    const double read = bench::medians()["BM_BareListRead"];
    const double keystroke = bench::medians()["BM_SearchKeystroke"];
    const double filter = bench::medians()["BM_FilterAlone"];
    std::printf("\ninvoices page offscreen at 1280x720, 500 documents\n");
    std::printf("%-34s %8.3f ms beside the bare list read %8.3f ms, %6.1fx (goal at most 150 ms: %s)\n",
                "first build to first paint", first, read, read > 0 ? first / read : 0.0,
                first <= 150 ? "met" : "missed");
    std::printf("%-34s %8.3f ms beside filtering alone %8.3f ms, %6.1fx (goal at most 30 ms: %s)\n",
                "search keystroke to painted list", keystroke, filter, filter > 0 ? keystroke / filter : 0.0,
                keystroke <= 30 ? "met" : "missed");
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setPalette(korvala::AppStyleSheet::palette(korvala::PosColorPalette::light()));
    app.setStyleSheet(korvala::AppStyleSheet::build(korvala::PosColorPalette::light(), 1.0));
    // The 500 documents are stored before the first timing.
    korvala::shop();
    // Nothing to clean up after the run: the shop is kept until the process ends.
    korvala::bench::runWithMedians(argc, argv, korvala::report, [] {});
    return 0;
}
