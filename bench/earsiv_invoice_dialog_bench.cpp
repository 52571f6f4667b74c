// The create-invoice dialog on a counter, offscreen, in one run:
// - its first build and first drawing for a sale of 100 lines, against the bare line conversion
//   (goal: at most 120 ms);
// - one keystroke in the buyer form to the dialog drawn again, against the identifier check alone (goal:
//   at most 16 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <cstdio>

#include "bench_median_reporter.h"
#include "domain/utils/turkish_tax_id_validator.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/create_gib_invoice_notifier.h"
#include "presentation/controllers/gib_invoice_lines.h"
#include "presentation/widgets/gib/create_gib_invoice_dialog.h"

namespace korvala {
namespace {

// Times the invoice dialog as a cashier meets it, once from construction to its first picture and
// once from a key press to the next picture. Both benchmarks feed it the same sale and customer
// and share one provider container, while two small benchmarks time the conversion and the
// identifier check alone. Here the goals are absolute milliseconds, and printRatios compares the
// wrapped medians with them, finding the figures by the names registered in main.
constexpr int kLines = 100;

SaleEntity benchSale() {
    SaleEntity sale;
    sale.id = QStringLiteral("bench-sale");
    sale.discountAmount = 17.35;
    for (int i = 0; i < kLines; ++i) {
        const bool isWeighed = i % 3 == 0;
        sale.items.push_back(Json{{"product_name", toStd(QStringLiteral("Kavrulmuş Fındık İçi %1").arg(i))},
                                  {"quantity", isWeighed ? 250 + i : 1 + i % 4},
                                  {"unit_price", isWeighed ? 320.0 : 12.5 + i * 0.37},
                                  {"total", isWeighed ? (250 + i) * 0.32 : (1 + i % 4) * (12.5 + i * 0.37)},
                                  {"sale_type", isWeighed ? "weighed" : "piece"},
                                  {"vat", i % 5 ? 20 : 1}});
    }
    return sale;
}

CustomerEntity benchCustomer() {
    CustomerEntity customer;
    customer.id = QStringLiteral("bench-customer");
    customer.name = QStringLiteral("Gülşen Öztürk Gıda Ltd. Şti.");
    // Ten digits, and the keystroke benchmark depends on that length: one digit more makes eleven
    // and turns the recipient from company to person.
    customer.taxNumber = QStringLiteral("1234567890");
    customer.phone = QStringLiteral("5321234567");
    return customer;
}

// Nothing is sent while the dialog is only built and typed into.
CreateGibInvoiceServices benchServices() {
    CreateGibInvoiceServices services;
    services.credentials = [] { return GibCredentials{QStringLiteral("33333301"), QStringLiteral("x"), true, 20}; };
    return services;
}

// One container without overrides for the whole process, so its creation falls on the first dialog
// and not on later ones.
ProviderContainer& benchContainer() {
    static ProviderContainer container{std::vector<ProviderOverride>{}};
    return container;
}

void BM_DialogFirstBuild(benchmark::State& state) {
    const SaleEntity sale = benchSale();
    QWidget window;
    window.resize(1280, 720);
    for (auto _ : state) {
        // Dialog, services and customer are made anew in each iteration, and the dialog's
        // destruction at the end of the body is timed as well; the sale is prepared outside.
        CreateGibInvoiceDialog dialog(&window, benchContainer(), benchServices(), sale, benchCustomer());
        dialog.show();
        // grab() renders the widget at once into a pixmap, so layout and drawing happen here
        // without an event loop.
        benchmark::DoNotOptimize(dialog.grab());
    }
}

void BM_LineConversion(benchmark::State& state) {
    const SaleEntity sale = benchSale();
    for (auto _ : state) {
        const GibInvoiceLines lines = gibInvoiceLinesOf(sale, 20);
        benchmark::DoNotOptimize(lines.totalAmount.value());
    }
}

void BM_KeystrokeToRepaint(benchmark::State& state) {
    QWidget window;
    window.resize(1280, 720);
    // Built once outside the loop, so the figure holds a keystroke and its redraw but no
    // construction.
    CreateGibInvoiceDialog dialog(&window, benchContainer(), benchServices(), benchSale(), benchCustomer());
    dialog.show();
    QLineEdit* field = dialog.identifierField();
    // The cursor goes to the end, so the typed 1 becomes the eleventh digit and the following
    // backspace removes that same digit.
    field->setCursorPosition(field->text().size());
    field->setFocus();
    // Starts at 0 for each new dialog, which holds ten digits; the first step must therefore add.
    int step = 0;
    for (auto _ : state) {
        // Alternately one digit more and one less: the kind flips between company and person.
        const bool isAdding = step++ % 2 == 0;
        QKeyEvent press(QEvent::KeyPress, isAdding ? Qt::Key_1 : Qt::Key_Backspace, Qt::NoModifier,
                        isAdding ? QStringLiteral("1") : QString());
        // Delivered synchronously, so the field has handled the key before the dialog is drawn.
        QCoreApplication::sendEvent(field, &press);
        // What the cashier then sees, drawn.
        benchmark::DoNotOptimize(dialog.grab());
        const GibRecipientType expected = isAdding ? GibRecipientType::individual : GibRecipientType::corporate;
        // Eleven digits must give individual and ten corporate. Without this check a key that went
        // nowhere would yield a fast but empty figure.
        if (dialog.notifier().state().recipientType != expected) {
            state.SkipWithError("the keystroke did not reach the form");
            break;
        }
    }
}

void BM_IdentifierCheck(benchmark::State& state) {
    int step = 0;
    for (auto _ : state) {
        // Alternates ten and eleven digits, the two lengths the typing benchmark switches between.
        const QString identifier = step++ % 2 ? QStringLiteral("12345678901") : QStringLiteral("1234567890");
        benchmark::DoNotOptimize(validateTurkishTaxId(identifier, true, true));
        benchmark::DoNotOptimize(gibRecipientTypeOf(identifier));
    }
}

void printRatios() {
    const auto& figures = bench::medians();
    const auto line = [&](const char* wrapped, const char* bare, double goalMs, const char* what) {
        const auto a = figures.find(wrapped);
        const auto b = figures.find(bare);
        if (a == figures.end() || b == figures.end() || b->second <= 0) return;
        // The verdict compares the wrapped time with the goal; the ratio is information. A 90 ms
        // build over a 0.05 ms conversion prints 1800x and still meets 120 ms.
        std::printf("%-44s %9.3f ms against %9.4f ms bare: %.0fx; goal <= %.0f ms%s\n", what, a->second, b->second,
                    a->second / b->second, goalMs, a->second > goalMs ? " MISSED" : "");
    };
    std::printf("\n");
    line("earsiv/dialog_first_build_100_lines", "earsiv/line_conversion_100_lines", 120,
         "invoice dialog first build, 100 lines");
    line("earsiv/keystroke_to_repaint", "earsiv/identifier_check", 16, "one buyer keystroke to the repaint");
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets need a QApplication; a QGuiApplication would not do for the dialog.
    QApplication application(argc, argv);
    benchmark::RegisterBenchmark("earsiv/dialog_first_build_100_lines", korvala::BM_DialogFirstBuild)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("earsiv/line_conversion_100_lines", korvala::BM_LineConversion)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("earsiv/keystroke_to_repaint", korvala::BM_KeystrokeToRepaint)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("earsiv/identifier_check", korvala::BM_IdentifierCheck)->Unit(benchmark::kMillisecond);
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] {});
    return 0;
}
