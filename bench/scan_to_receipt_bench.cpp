// The counter page offscreen on a shop of 20 000 products, legacy and core, driven by keys as
// a cashier drives it, in sales of 5 scanned lines paid in cash through the cash dialog:
// - scan: a keyboard-wedge burst (13 digits into the open catalogue search field, then Enter)
//   from the Enter until the cart panel holds the line's view, visible, and the events pending
//   after it (layout, paint, the flow's deferred writes) are processed; beside it the bare
//   getByBarcode of the same code;
// - confirm: the cash dialog's Enter (500 handed over) until a raw TCP printer on 127.0.0.1 has
//   the job's last byte (its connection ended, the bytes checked against the job's rendering);
//   beside it the same sale recorded by the engine and its receipt job rendered to bytes.
// Each figure is the median of 50 sales; the ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <random>

#include "bench_catalogue.h"
#include "bench_median_reporter.h"
#include "bench_routed_shop.h"
#include "config/theme/my_app.h"
#include "domain/models/auth_user.h"
#include "domain/services/sales_service.h"
#include "presentation/controllers/sales_flow_notifier.h"
#include "presentation/pages/sales_page.h"
#include "presentation/widgets/sales/cart_line_view.h"
#include "presentation/widgets/sales/cart_panel.h"
#include "presentation/widgets/sales/cash_payment_dialog.h"
#include "presentation/widgets/sales/catalog_panel.h"
#include "providers/auth_providers.h"
#include "providers/core_next_providers.h"
#include "providers/printing_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sales_providers.h"
#include "providers/shell_providers.h"
#include "providers/sync_providers.h"
#include "support/fake_tcp_printer.h"
#include "support/receipt_printer_route.h"

namespace korvala {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kProducts = 20'000;
constexpr int kSales = 50;
constexpr int kLinesPerSale = 5;
// Every line costs under 100 TL, so five of them leave change.
constexpr double kTendered = 500.0;
const QString kTenderedKeys = QStringLiteral("500");

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "scan_to_receipt_bench: %s\n", what);
    std::abort();
}

AuthUser cashier() {
    AuthUser user;
    user.id = QStringLiteral("user-1");
    user.name = QStringLiteral("Ayşe Kasa");
    user.role = UserRole::cashier;
    user.permissions = {QStringLiteral("sales:create")};
    return user;
}

std::vector<ProviderOverride> counterOverrides() {
    std::vector<ProviderOverride> overrides;
    overrides.push_back(currentUserProvider.overrideWithValue(std::make_shared<const AuthUser>(cashier())));
    // The print tables live in the legacy file on either engine, as the start-up wires them.
    overrides.push_back(printingDbGatewayProvider.overrideWith([](Ref& ref) { return ref.watch(dbGatewayProvider); }));
    // No cloud here: a sale's sync request finds no scheduler.
    overrides.push_back(syncProvider.overrideWith([](Ref&) { return std::shared_ptr<SyncNotifier>(); }));
    return overrides;
}

// One sale as the page rang it up: its codes and the receipt job it queued.
struct SoldSale {
    std::vector<QString> codes;
    QString jobId;
};

// The page in the application's root window over a shop on either engine, its receipts routed
// to a fake raw printer; the catalogue search is open and holds the focus, as for a cashier
// who types or scans codes.
struct Counter : bench::RoutedShop {
    const bool isCore;
    testing::FakeTcpPrinter printer;
    std::unique_ptr<MyApp> root;
    SalesPage* page = nullptr;
    std::mt19937 random{5};
    std::vector<SoldSale> sold;

    explicit Counter(bool core) : RoutedShop(core, true, counterOverrides()), isCore(core) {
        std::mt19937 names(11);
        const std::shared_ptr<IProductRepository> products = container->read(productRepositoryProvider);
        inOneTransaction([&] { bench::createProducts(*products, kProducts, names); });
        if (!printer.listen()) fail("the printer does not listen");
        testing::routeReceiptsToLoopback(*container->read(printingRepositoryProvider), printer.port());
        container->read(activeShellIndexProvider.notifier)->setState(1);

        root = std::make_unique<MyApp>(*container);
        page = new SalesPage(*container);
        root->setContent(page);
        root->resize(1280, 800);
        root->show();
        root->activateWindow();
        if (!QTest::qWaitForWindowActive(root.get())) fail("the window is not active");
        page->searchToggle()->click();
        settle();
        // The first sale reads the catalogue, the settings and starts the print queue; the
        // counter has done that before its first customer.
        ringUp(nextCodes(), [](double) {});
        pay();
    }
    ~Counter() {
        root.reset();
        QCoreApplication::processEvents();
    }

    SalesFlowNotifier& flow() { return *container->read(salesFlowProvider.notifier); }
    QLineEdit* searchField() const { return page->catalogPanel()->searchField(); }

    std::vector<QString> nextCodes() {
        std::vector<QString> codes;
        while (codes.size() < std::size_t(kLinesPerSale)) {
            const QString code = bench::barcodeOf(int(random() % kProducts));
            if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
        }
        return codes;
    }

    // Timers and queued work of the last step run, as they would before the next customer.
    void settle() {
        for (int spin = 0; spin < 200 && flow().state().status == SalesFlowStatus::processing; ++spin) QTest::qWait(5);
        QTest::qWait(20);
    }

    QWindow* keyTarget() {
        // The offscreen platform activates every window it shows, the banner's too, which a
        // desktop keeps from taking the keyboard.
        if (QGuiApplication::focusWindow() != root->windowHandle()) {
            root->activateWindow();
            if (!QTest::qWaitFor([this] { return QGuiApplication::focusWindow() == root->windowHandle(); })) {
                fail("the window does not take the keyboard back");
            }
        }
        if (!searchField()->hasFocus()) searchField()->setFocus();
        QWindow* target = QGuiApplication::focusWindow();
        if (!target) fail("no window has the focus");
        return target;
    }

    // One scan; `report` takes its milliseconds.
    void scan(const QString& code, const std::function<void(double)>& report) {
        QWindow* target = keyTarget();
        for (const QChar c : code) QTest::keyClick(target, c.toLatin1());
        if (searchField()->text() != code) fail("the digits did not reach the search field");
        const Clock::time_point start = Clock::now();
        QTest::keyClick(target, Qt::Key_Return);
        CartLineView* line = page->cartPanel()->lineView(code);
        for (int spin = 0; spin < 100 && !(line && line->isVisible()); ++spin) {
            QCoreApplication::processEvents();
            line = page->cartPanel()->lineView(code);
        }
        QCoreApplication::processEvents();
        const double ms = millisecondsSince(start);
        if (!line || !line->isVisible()) fail("the scanned line is not in the cart");
        if (!searchField()->text().isEmpty()) fail("the scan stayed in the search field");
        report(ms);
        settle();
    }

    void ringUp(const std::vector<QString>& codes, const std::function<void(double)>& report) {
        for (const QString& code : codes) scan(code, report);
        if (flow().state().cartQuantities.size() != codes.size()) fail("the cart does not hold the sale's lines");
        sold.push_back({codes, {}});
    }

    // F9 and the handed-over sum typed into the cash dialog, then its Enter, timed until the
    // printer holds the receipt; returns the milliseconds.
    double pay() {
        QTest::keyClick(keyTarget(), Qt::Key_F9);
        CashPaymentDialog* dialog = page->cashDialog();
        if (!dialog) fail("F9 opened no cash dialog");
        if (!QTest::qWaitForWindowActive(dialog)) fail("the cash dialog is not active");
        // The dialog takes the focus from its own children once shown.
        QCoreApplication::processEvents();
        QWindow* target = dialog->windowHandle();
        for (const QChar c : kTenderedKeys) QTest::keyClick(target, c.toLatin1());
        if (dialog->model().text() != kTenderedKeys || dialog->model().change() <= MoneyCents::zero) fail("the dialog did not take the sum");

        const int connection = printer.connectionCount();
        std::optional<Clock::time_point> printed;
        QEventLoop waiting;
        const QMetaObject::Connection ended =
            QObject::connect(&printer, &testing::FakeTcpPrinter::jobEnded, &waiting, [&](int index) {
                if (index != connection) return;
                printed = Clock::now();
                waiting.quit();
            });
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &waiting, &QEventLoop::quit);
        const Clock::time_point start = Clock::now();
        QTest::keyClick(target, Qt::Key_Return);
        if (!printed) {
            limit.start(10'000);
            waiting.exec();
        }
        QObject::disconnect(ended);
        if (!printed) fail("no receipt reached the printer");
        const double ms = std::chrono::duration<double, std::milli>(*printed - start).count();

        const auto job =
            manager->getDatabase().queryOne(QStringLiteral("SELECT id FROM print_jobs ORDER BY rowid DESC LIMIT 1"));
        if (!job) fail("no receipt job was queued");
        sold.back().jobId = job->textOr(QStringLiteral("id"));
        if (printer.received(connection) != renderedReceipt(sold.back().jobId)) fail("the printer has not the whole job");
        settle();
        if (!flow().state().cartQuantities.empty()) fail("the cart was not emptied");
        return ms;
    }

    // The receipt job's bytes from the renderer the queue uses.
    QByteArray renderedReceipt(const QString& jobId) {
        const std::optional<PrintJobRecord> job = container->read(printingRepositoryProvider)->getJob(jobId);
        if (!job) fail("the receipt job is gone");
        for (const auto& renderer : *container->read(printRenderersProvider)) {
            if (renderer->supports(job->kind, job->rendererVersion)) return renderer->render(*job).bytes;
        }
        fail("no renderer for the receipt");
    }

    // The same sale straight to the engine the sales controller calls, cash with change.
    void recordOnEngine(const SoldSale& sale, int serial) {
        const std::shared_ptr<IProductRepository> products = container->read(productRepositoryProvider);
        std::vector<SaleItemInput> items;
        std::int64_t totalCents = 0;
        for (const QString& code : sale.codes) {
            const std::optional<ProductEntity> product = products->getByBarcode(code);
            if (!product) fail("a sold product is gone");
            SaleItemInput item;
            item.productId = product->id;
            item.productName = product->name;
            item.quantity = 1;
            item.saleQuantity = 1;
            item.unitPrice = product->price;
            items.push_back(std::move(item));
            totalCents += product->priceCents();
        }
        const double total = double(totalCents) / 100.0;
        const Json cash{{"cash_tendered", kTendered}, {"change", kTendered - total}};
        const AuthUser user = cashier();
        const QString key = QStringLiteral("bare-%1").arg(serial);
        // The two engines' requests share these fields.
        const auto filled = [&](auto request) {
            request.items = items;
            request.paymentMethod = QStringLiteral("cash");
            request.paidAmount = total;
            request.idempotencyKey = key;
            request.cashierName = user.name;
            request.terminalMetadata = cash;
            return request;
        };
        if (isCore) {
            SaleCart cart;
            cart.idempotencyKey = key;
            for (const SaleItemInput& item : items) {
                cart.lines.push_back({item.productId, item.productName.value_or(QString()), 1, MoneyCents::fromLira(item.unitPrice), false});
            }
            benchmark::DoNotOptimize(container->read(coreNextSaleRecorderProvider)
                                         ->record(cart, {QStringLiteral("cash"), MoneyCents(totalCents), cash},
                                                  {user.id, user.name, userRoleName(user.role)}));
        } else {
            benchmark::DoNotOptimize(
                container->read(salesServiceProvider)->createSale(filled(SalesService::CreateSaleRequest{})));
        }
    }
};

// Ended in main, while the application still runs.
std::map<bool, std::unique_ptr<Counter>>& counters() {
    static std::map<bool, std::unique_ptr<Counter>> all;
    return all;
}

// One counter at a time: the other's page would take the same keys from the application.
Counter& counter(bool isCore) {
    counters().erase(!isCore);
    auto& slot = counters()[isCore];
    if (!slot) slot = std::make_unique<Counter>(isCore);
    return *slot;
}

// One sale a repetition: each scan its own iteration, the payment after the last one untimed.
void BM_ScanOnPage(benchmark::State& state, bool isCore) {
    Counter& shop = counter(isCore);
    const std::vector<QString> codes = shop.nextCodes();
    std::size_t next = 0;
    for (auto _ : state) shop.scan(codes[next++], [&state](double ms) { state.SetIterationTime(ms / 1000.0); });
    shop.sold.push_back({codes, {}});
    if (shop.flow().state().cartQuantities.size() != codes.size()) fail("the cart does not hold the sale's lines");
    shop.pay();
}

// One sale a repetition: the lines scanned untimed, the cash dialog's Enter timed.
void BM_ConfirmOnPage(benchmark::State& state, bool isCore) {
    Counter& shop = counter(isCore);
    shop.ringUp(shop.nextCodes(), [](double) {});
    for (auto _ : state) state.SetIterationTime(shop.pay() / 1000.0);
}

// The codes of the sales the page rang up, one sale a repetition.
void BM_BareLookup(benchmark::State& state, bool isCore) {
    Counter& shop = counter(isCore);
    const std::shared_ptr<IProductRepository> products = shop.container->read(productRepositoryProvider);
    static std::map<bool, std::size_t> repetition;
    const SoldSale& sale = shop.sold[repetition[isCore]++ % shop.sold.size()];
    std::size_t next = 0;
    for (auto _ : state) {
        if (!products->getByBarcode(sale.codes[next++])) fail("a scanned product is not found");
    }
}

void BM_BareSaleAndReceipt(benchmark::State& state, bool isCore) {
    Counter& shop = counter(isCore);
    static std::map<bool, int> repetition;
    const int serial = repetition[isCore]++;
    const SoldSale& sale = shop.sold[std::size_t(serial) % shop.sold.size()];
    for (auto _ : state) {
        shop.recordOnEngine(sale, serial);
        benchmark::DoNotOptimize(shop.renderedReceipt(sale.jobId));
    }
}

void registerAll() {
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        const auto timed = [](benchmark::internal::Benchmark* bench, int iterations) {
            bench->Unit(benchmark::kMillisecond)->Iterations(iterations)->Repetitions(kSales)->ReportAggregatesOnly(true);
        };
        timed(benchmark::RegisterBenchmark(("scan_to_line/page/" + db).c_str(), BM_ScanOnPage, isCore)->UseManualTime(),
              kLinesPerSale);
        timed(benchmark::RegisterBenchmark(("confirm_to_receipt/page/" + db).c_str(), BM_ConfirmOnPage, isCore)
                  ->UseManualTime(),
              1);
        timed(benchmark::RegisterBenchmark(("scan_to_line/bare/" + db).c_str(), BM_BareLookup, isCore), kLinesPerSale);
        timed(benchmark::RegisterBenchmark(("confirm_to_receipt/bare/" + db).c_str(), BM_BareSaleAndReceipt, isCore), 1);
    }
}

void printRatios() {
    const std::map<std::string, double> goals{{"scan_to_line", 30.0}, {"confirm_to_receipt", 150.0}};
    std::printf("\n%-34s %10s %10s %8s %10s\n", "figure (median of 50 sales)", "page ms", "bare ms", "ratio", "goal");
    for (const auto& [name, time] : bench::medians()) {
        const auto slash = name.find("/page/");
        if (slash == std::string::npos) continue;
        std::string bare = name;
        bare.replace(slash, 6, "/bare/");
        const auto found = bench::medians().find(bare);
        if (found == bench::medians().end()) continue;
        const double goal = goals.at(name.substr(0, slash));
        std::printf("%-34s %10.3f %10.3f %8.2f %4.0f ms %s\n", name.c_str(), time, found->second, time / found->second,
                    goal, time <= goal ? "met" : "missed");
    }
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    korvala::registerAll();
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] { korvala::counters().clear(); });
    return 0;
}
