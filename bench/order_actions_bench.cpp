// Order writes on 20 000 orders with their ledger rows, legacy and core: one status change
// (notices and audit included) beside the bare repository call, a bulk change of 100 orders
// beside 100 bare calls, a refund of 20 lines beside the bare cancellation service, and the
// refund dialog's first build and its rebuild after one quantity change, a cash-out in cash beside
// the bare ledger and status calls. Prints the ratios.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>

#include "bench_catalogue.h"
#include "bench_median_reporter.h"
#include "bench_engine_shops.h"
#include "bench_routed_shop.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_order_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/services/order_cancellation_service.h"
#include "domain/services/payment_service.h"
#include "presentation/controllers/cash_out_controller.h"
#include "presentation/pages/order_details/cash_out_sheet.h"
#include "presentation/controllers/orders_controller_bulk_ops.h"
#include "presentation/pages/order_details/order_refund_dialog.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/services/audit_service.h"
#include "providers/database_providers.h"
#include "providers/order_detail_providers.h"
#include "providers/order_payment_services.h"
#include "providers/order_providers.h"
#include "providers/audit_backup_repository_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/order_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sales_providers.h"

namespace korvala {
namespace {

// The bulk figures change orders 1 000 to 2 099.
const int kOrders = std::max(2'500, bench::sizedForRun(20'000));
// Orders go round the customers by index, so 20 000 orders give each customer 20.
constexpr int kCustomers = 1'000;
// An order's lines take neighbouring products and wrap at the end: order 199 holds products 199, 0
// and 1.
constexpr int kProducts = 200;

// One filled database per engine. The figures of that engine share it, so refunds and cash-outs
// leave their orders behind for the figures that run after them.
struct Shop : bench::RoutedShop {
    explicit Shop(bool isCore) : RoutedShop(isCore, false) { seed(); }

    // Builds the order in memory only; add() stores it. Orders are one minute apart, so index 1
    // 440 falls on 2 January at 08:00. The 64-bit factor matters: in 32 bits the product would
    // overflow past index 35 791.
    OrderEntity orderOf(const QString& id, int index, int lines) const {
        OrderEntity order;
        order.id = id;
        order.customerId = QStringLiteral("cust-%1").arg(index % kCustomers);
        order.orderDate = Timestamp::fromLocal(2024, 1, 1, 8, 0, 0).plusMilliseconds(60'000LL * index);
        for (int line = 0; line < lines; ++line) {
            order.items.push_back(Json{{"product_id", bench::barcodeOf((index + line) % kProducts).toStdString()},
                                       {"product_name", "Ürün"},
                                       {"quantity", 2},
                                       {"unit_price", 12.5}});
        }
        return order;
    }
    // Stored with its sale row, half paid, then moved to `status`.
    void add(const OrderEntity& order, const QString& status) {
        // The order is stored before its payment, which refers to it by id. The status comes last,
        // as a separate write, so a caller that wants the final state has to read the order back.
        // The callers pass preparing, ready or delivered, so each added order goes through that
        // extra write.
        container->read(orderRepositoryProvider)->create(order);
        container->read(paymentServiceProvider)
            ->processSalePayment(order.customerId, QStringLiteral("cash"), order.id, std::nullopt,
                                 order.totalAmount() / 2, order.totalAmount());
        if (status != QLatin1String("created")) container->read(orderRepositoryProvider)->updateStatus(order.id, status);
    }

    // Everything goes into one transaction, which spares a commit for every one of the thousands
    // of writes. Products and customers come before the orders that name them. The generator
    // starts from a fixed number and is drawn from in a fixed order, so both engines are filled
    // from the same sequence.
    void seed() {
        const auto products = container->read(productRepositoryProvider);
        const auto customers = container->read(customerRepositoryProvider);
        std::mt19937 random(23);
        inOneTransaction([&] {
            bench::createProducts(*products, kProducts, random);
            for (int i = 0; i < kCustomers; ++i) {
                CustomerEntity customer;
                customer.id = QStringLiteral("cust-%1").arg(i);
                customer.name = bench::wordFrom(random, 2) + u' ' + bench::wordFrom(random, 3);
                customers->create(customer);
            }
            // Seeded orders rest at preparing, and nextStatus() gives ready first, so the first
            // timed change of a seeded order is already a real one.
            for (int i = 0; i < kOrders; ++i) add(orderOf(QStringLiteral("ord-%1").arg(i), i, 3), QStringLiteral("preparing"));
        });
    }

    // Shared by refunds and cash-outs and never reset. It makes the id unique and, added to
    // kOrders, dates the new order after all seeded ones: with 20 000 orders the first new one has
    // index 20 001.
    int fresh = 0;
    // Each figure's own alternation, kept across repetitions so every call is a real change.
    std::map<std::string, int> flips;
    // A delivered order of `lines` lines, new for each refund.
    OrderEntity deliveredOrder(int lines) {
        ++fresh;
        const OrderEntity order = orderOf(QStringLiteral("ref-%1").arg(fresh), kOrders + fresh, lines);
        inOneTransaction([&] { add(order, QStringLiteral("delivered")); });
        // Read back from the store, because the object built above does not carry the status that
        // add() wrote afterwards.
        return *container->read(orderRepositoryProvider)->findById(order.id);
    }
    // A ready order half paid, new for each cash-out.
    OrderEntity dueOrder() {
        // Made like a delivered order but left at ready with three lines, so half of its total is
        // still to be collected.
        ++fresh;
        const OrderEntity order = orderOf(QStringLiteral("due-%1").arg(fresh), kOrders + fresh, 3);
        inOneTransaction([&] { add(order, QStringLiteral("ready")); });
        return *container->read(orderRepositoryProvider)->findById(order.id);
    }
};

// Keyed by the engine flag. The main function empties this map after the run, while the
// application object still exists.
std::map<bool, std::unique_ptr<Shop>>& shops() { return bench::shopsPerEngine<Shop>(); }

Shop& shop(bool isCore) { return bench::shopOf<Shop>(isCore); }

// Takes the task by value, so it lives in this coroutine until it ends. The result goes out
// through a pointer, which has to stay valid until then; drive() ensures that by not returning
// before the value is there.
template <class T>
QCoro::Task<> keepResult(QCoro::Task<T> task, std::optional<T>* result) {
    *result = co_await std::move(task);
}
// The counterpart for tasks without a value: with nothing to store, a flag marks the end.
QCoro::Task<> keepDone(QCoro::Task<> task, bool* isDone) {
    co_await std::move(task);
    *isDone = true;
}

// Runs the event loop until the task ended.
template <class T>
T drive(QCoro::Task<T> task) {
    std::optional<T> result;
    // A QCoro task starts running when it is called. One that never suspends has therefore filled
    // the result before the loop below is reached, and the event loop is not turned at all.
    QCoro::Task<> waiting = keepResult(std::move(task), &result);
    while (!result) QCoreApplication::processEvents();
    return std::move(*result);
}
// Same waiting as the template above, chosen for tasks that return nothing.
void drive(QCoro::Task<> task) {
    bool isDone = false;
    QCoro::Task<> waiting = keepDone(std::move(task), &isDone);
    while (!isDone) QCoreApplication::processEvents();
}

// Waits until the order list has loaded, so the first load falls outside the timed loops. Without
// a loaded value the run is aborted, as the figures would then time a controller that has no list.
std::shared_ptr<OrdersController> listed(Shop& own) {
    const auto controller = own.container->read(ordersControllerProvider.notifier);
    while (controller->state().isLoading()) QCoreApplication::processEvents();
    if (!controller->state().value()) std::abort();
    return controller;
}

// Counts up and picks by parity: from 0 the first call gives ready, the second preparing, the
// third ready again. The counter belongs to the caller, so an order alternates correctly only
// while its changes all use the same counter.
QString nextStatus(int& flip) { return (++flip % 2) ? QStringLiteral("ready") : QStringLiteral("preparing"); }

void BM_StatusController(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    const auto controller = listed(own);
    // Copied out of the list before the loop, since the status changes may replace the list it
    // came from.
    const QString id = controller->requiredOrders().items().front().id;
    int& flip = own.flips["status/controller"];
    for (auto _ : state) drive(controller->updateStatus(id, nextStatus(flip)));
    // Events still pending after the last change are handled here, outside the timed loop, instead
    // of in the next figure.
    QCoreApplication::processEvents();
}

// The same alternation straight on the repository, with no controller and no event loop. It works
// on ord-100, which has its own counter.
void BM_StatusBare(benchmark::State& state, bool isCore) {
    const auto orders = shop(isCore).container->read(orderRepositoryProvider);
    int& flip = shop(isCore).flips["status/bare"];
    for (auto _ : state) orders->updateStatus(QStringLiteral("ord-100"), nextStatus(flip));
}

// The default gives ord-1000 to ord-1099, and 2000 gives ord-2000 to ord-2099. The two ranges do
// not overlap, so the controller's figure and the bare one each alternate their own orders.
std::vector<QString> hundred(int first = 1000) {
    std::vector<QString> ids;
    for (int i = first; i < first + 100; ++i) ids.push_back(QStringLiteral("ord-%1").arg(i));
    return ids;
}

void BM_BulkController(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    const auto controller = listed(own);
    const std::vector<QString> ids = hundred();
    int& flip = own.flips["bulk/controller"];
    for (auto _ : state) {
        // The status is drawn once per call, so all hundred orders move together. A count other
        // than 100 means some were not changed, and the time would not compare with the bare loop.
        if (drive(OrdersControllerBulkOps(controller).bulkUpdateStatus(ids, nextStatus(flip))) != 100) std::abort();
    }
    QCoreApplication::processEvents();
}

void BM_BulkBare(benchmark::State& state, bool isCore) {
    const auto orders = shop(isCore).container->read(orderRepositoryProvider);
    const std::vector<QString> ids = hundred(2000);
    int& flip = shop(isCore).flips["bulk/bare"];
    for (auto _ : state) {
        // Drawn outside the inner loop: drawing it per order would give neighbouring orders
        // opposite statuses, and with 100 orders each would then get the same status again in
        // every iteration.
        const QString status = nextStatus(flip);
        for (const QString& id : ids) orders->updateStatus(id, status);
    }
}

void BM_RefundController(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    const auto controller = listed(own);
    for (auto _ : state) {
        // Storing a new order of 20 lines is kept out of the time. Each iteration needs its own,
        // because the refund changes the order it is given.
        state.PauseTiming();
        const OrderEntity order = own.deliveredOrder(20);
        OrderRefundDraft draft(order, {});
        state.ResumeTiming();
        // Making the item list from the draft is inside the timed part here and in the bare
        // figure, so it weighs on both sides.
        benchmark::DoNotOptimize(drive(OrdersControllerBulkOps(controller).refundOrder(
            draft.refundItems(), order.id, QStringLiteral("Kusurlu"), QStringLiteral("cash"))));
    }
}

// Gives the cancellation service the same items, reason and method as the controller figure, so
// the difference is what the controller adds around the service.
void BM_RefundBare(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    const auto service = own.container->read(orderCancellationServiceProvider);
    for (auto _ : state) {
        state.PauseTiming();
        const OrderEntity order = own.deliveredOrder(20);
        OrderRefundDraft draft(order, {});
        state.ResumeTiming();
        benchmark::DoNotOptimize(service->refund(draft.refundItems(), order.id, QStringLiteral("Kusurlu"),
                                                 QStringLiteral("cash")));
    }
}

// The controller's call and its bare twin in turn within each iteration, so the file's write
// latency, which moves with the machine's other work, weighs on both alike. `bare` gets the
// status to store on "ord-100", an order off the shown list.
template <class Bare>
void runStatusPaired(benchmark::State& state, bool isCore, const std::string& figure, Bare bare) {
    Shop& own = shop(isCore);
    const auto controller = listed(own);
    // A seeded order on the list: the refunds' delivered orders come first once they ran.
    const std::vector<OrderEntity>& listedOrders = controller->requiredOrders().items();
    const auto seeded = std::find_if(listedOrders.begin(), listedOrders.end(),
                                     [](const OrderEntity& order) { return order.id.startsWith(QStringLiteral("ord-")); });
    if (seeded == listedOrders.end()) std::abort();
    // A copy, because the reference to the list and the iterator into it are not to be relied on
    // once the first update has run.
    const QString shown = seeded->id;
    // The same counters as the unpaired figures use. The bare side thus carries on where the last
    // change of ord-100 stopped: after an odd number of changes it stands at ready and the next
    // call stores preparing.
    int& controllerFlip = own.flips["status/controller"];
    int& bareFlip = own.flips["status/bare"];
    // The name built here, such as status_paired/core, is the key under which printRatios() looks
    // up the result, so the two must change together.
    bench::runPaired(
        state, figure + (isCore ? "core" : "legacy"),
        [&] { drive(controller->updateStatus(shown, nextStatus(controllerFlip))); },
        [&] { bare(nextStatus(bareFlip)); });
    QCoreApplication::processEvents();
}

// Pairs the controller with the stored status alone; the notices and the audit are what the ratio
// shows.
void BM_StatusPaired(benchmark::State& state, bool isCore) {
    const auto orders = shop(isCore).container->read(orderRepositoryProvider);
    runStatusPaired(state, isCore, "status_paired/",
                    [&](const QString& status) { orders->updateStatus(QStringLiteral("ord-100"), status); });
}

// A status change beside the two writes it cannot go without, done bare: the stored status and
// its audit row (in the legacy file, so on the core engine a second commit of a second file).
void BM_StatusBesideFloor(benchmark::State& state, bool isCore) {
    // The services are read before the loop, so looking them up costs the bare side nothing.
    ProviderContainer& container = *shop(isCore).container;
    const auto orders = container.read(orderRepositoryProvider);
    const auto audit = container.read(auditServiceProvider);
    const auto gateway = container.read(dbGatewayProvider);
    runStatusPaired(state, isCore, "status_floor/", [&](const QString& status) {
        const auto both = [&] {
            orders->updateStatus(QStringLiteral("ord-100"), status);
            AuditEventDetails details;
            details.entityId = QStringLiteral("ord-100");
            details.newValue = status;
            details.notes = QStringLiteral("Sipariş durumu güncellendi: ord-100 -> ") + status;
            audit->logEvent(QStringLiteral("order"), QStringLiteral("order_status_updated"), details);
        };
        // On the legacy engine both rows are in one file and share one transaction, hence one
        // commit. On the core engine they are in two files, which a transaction of the legacy
        // gateway would not join, so each write commits by itself.
        if (isCore) {
            both();
        } else {
            gateway->transaction(both);
        }
    });
}

void BM_RefundPaired(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    const auto controller = listed(own);
    const auto service = own.container->read(orderCancellationServiceProvider);
    // Each call refunds an order of its own, made before the loop.
    std::vector<OrderEntity> forController;
    std::vector<OrderEntity> forBare;
    // One order per side for each planned iteration, made in turn so that both sides get orders of
    // the same age. Each side may therefore run only once per iteration; a further call would read
    // past the end of its list.
    for (std::int64_t i = 0; i < state.max_iterations; ++i) {
        forController.push_back(own.deliveredOrder(20));
        forBare.push_back(own.deliveredOrder(20));
    }
    std::size_t controllerNext = 0;
    std::size_t bareNext = 0;
    bench::runPaired(
        state, std::string("refund_20_paired/") + (isCore ? "core" : "legacy"),
        [&] {
            // The reference stays valid because the lists no longer grow once the loop has
            // started.
            const OrderEntity& order = forController[controllerNext++];
            const OrderRefundDraft draft(order, {});
            benchmark::DoNotOptimize(drive(OrdersControllerBulkOps(controller).refundOrder(
                draft.refundItems(), order.id, QStringLiteral("Kusurlu"), QStringLiteral("cash"))));
        },
        [&] {
            const OrderEntity& order = forBare[bareNext++];
            const OrderRefundDraft draft(order, {});
            benchmark::DoNotOptimize(
                service->refund(draft.refundItems(), order.id, QStringLiteral("Kusurlu"), QStringLiteral("cash")));
        });
    QCoreApplication::processEvents();
}

// Uses the legacy shop only. Each iteration builds the dialog, then polishes it and asks for its
// size, which makes the style and layout work happen without showing it. Destroying the dialog is
// part of the time as well.
void BM_DialogBuild(benchmark::State& state) {
    Shop& own = shop(false);
    const OrderEntity order = own.deliveredOrder(20);
    QWidget page;
    for (auto _ : state) {
        OrderRefundDialog dialog(&page, *own.container, order);
        dialog.ensurePolished();
        benchmark::DoNotOptimize(dialog.sizeHint());
    }
}

// One dialog is kept for the whole loop and its first line is stepped down and up in turn, so the
// quantity swings between two neighbouring values however many iterations run.
void BM_DialogRebuild(benchmark::State& state) {
    Shop& own = shop(false);
    const OrderEntity order = own.deliveredOrder(20);
    QWidget page;
    OrderRefundDialog dialog(&page, *own.container, order);
    dialog.ensurePolished();
    bool isDown = true;
    for (auto _ : state) {
        // One step, the way the minus and plus buttons make it.
        auto* button = dialog.findChild<QAbstractButton*>(isDown ? QStringLiteral("decrease0") : QStringLiteral("increase0"));
        // The button is found again by name in each iteration, so no pointer is carried across a
        // rebuild of the dialog. The lookup is part of the figure.
        button->click();
        isDown = !isDown;
    }
}

// The cash taken at delivery: the ledger row, the status change with its notice and audit.
void BM_CashOutController(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    // Called only for its waiting: the order list is loaded before the first cash-out is timed.
    listed(own);
    const CashOutServices services = cashOutServices(*own.container);
    for (auto _ : state) {
        state.PauseTiming();
        const OrderEntity order = own.dueOrder();
        // The sale row can be dereferenced because dueOrder() recorded a payment with the order.
        // Half of the total is paid at this point, and the controller is given that amount.
        const OrderPaymentInfo info = *own.container->read(orderPaymentInfoProvider.of(order.id));
        CashOutController cashOut(services, order, *info.saleTx, info.totalPaid);
        state.ResumeTiming();
        // A cash-out that did not deliver the order would have skipped work, so it ends the run
        // instead of being timed.
        if (!drive(cashOut.submit(nullptr)).isDelivered) std::abort();
    }
    QCoreApplication::processEvents();
}

// The two writes alone, as separate calls. With three lines of 25 the order comes to 75, of which
// 37.5 is taken here.
void BM_CashOutBare(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    const auto payments = own.container->read(paymentServiceProvider);
    const auto orders = own.container->read(orderRepositoryProvider);
    for (auto _ : state) {
        state.PauseTiming();
        const OrderEntity order = own.dueOrder();
        const double total = order.totalAmount();
        state.ResumeTiming();
        payments->recordPartialPayment(order.customerId, QStringLiteral("cash"), order.id, std::nullopt, total / 2,
                                       total / 2, total);
        orders->updateStatus(order.id, QStringLiteral("delivered"));
    }
}

// The sheet over an order with money due, its customer loaded, and one typed split amount.
void BM_CashOutSheetBuild(benchmark::State& state, bool isCore) {
    // One order serves all iterations, since building the sheet does not submit it.
    Shop& own = shop(isCore);
    const OrderEntity order = own.dueOrder();
    const OrderPaymentInfo info = *own.container->read(orderPaymentInfoProvider.of(order.id));
    QWidget page;
    for (auto _ : state) {
        CashOutSheet sheet(&page, *own.container, order, *info.saleTx, info.totalPaid);
        sheet.ensurePolished();
        benchmark::DoNotOptimize(sheet.sizeHint());
    }
}

void BM_CashOutSheetRebuild(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    const OrderEntity order = own.dueOrder();
    const OrderPaymentInfo info = *own.container->read(orderPaymentInfoProvider.of(order.id));
    QWidget page;
    CashOutSheet sheet(&page, *own.container, order, *info.saleTx, info.totalPaid);
    sheet.resize(920, 680);
    // The split fields belong to the mixed payment, so its tile is clicked before the loop and the
    // switch is not timed.
    sheet.findChild<QAbstractButton*>(QStringLiteral("tile_karma"))->click();
    // This pointer is used in every iteration, so the figure relies on the sheet keeping the same
    // field through its rebuilds.
    QLineEdit* card = sheet.findChild<QLineEdit*>(QStringLiteral("splitCard"));
    bool isTen = true;
    for (auto _ : state) {
        // One amount typed, the way textEdited hands it in.
        card->setText(isTen ? QStringLiteral("10") : QStringLiteral("1"));
        // QLineEdit sends textEdited only for edits by the user, not for setText(), so the signal
        // is sent by hand. The text alternates between 10 and 1, which makes every step a change.
        emit card->textEdited(card->text());
        isTen = !isTen;
    }
}

void BM_CashOutSheetBareRead(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    const OrderEntity order = own.dueOrder();
    for (auto _ : state) {
        // The value kept for this order is dropped first; otherwise the read would be answered
        // without going to the database.
        orderPaymentInfoProvider.invalidate(*own.container, order.id);
        benchmark::DoNotOptimize(own.container->read(orderPaymentInfoProvider.of(order.id)));
    }
}

void registerAll() {
    // Legacy runs wholly before core, and within an engine the order of registration matters
    // because the figures share one shop. Paired figures use manual time, as their loop holds two
    // calls and its plain duration would be the sum of both.
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        benchmark::RegisterBenchmark(("status/controller/" + db).c_str(), BM_StatusController, isCore);
        benchmark::RegisterBenchmark(("status/bare/" + db).c_str(), BM_StatusBare, isCore);
        // Before the refunds and cash-outs, whose orders then fill the head of the list.
        benchmark::RegisterBenchmark(("status_paired/" + db).c_str(), BM_StatusPaired, isCore)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("status_floor/" + db).c_str(), BM_StatusBesideFloor, isCore)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("bulk_100/controller/" + db).c_str(), BM_BulkController, isCore);
        benchmark::RegisterBenchmark(("bulk_100/bare/" + db).c_str(), BM_BulkBare, isCore);
        benchmark::RegisterBenchmark(("refund_20/controller/" + db).c_str(), BM_RefundController, isCore);
        benchmark::RegisterBenchmark(("refund_20/bare/" + db).c_str(), BM_RefundBare, isCore);
        benchmark::RegisterBenchmark(("refund_20_paired/" + db).c_str(), BM_RefundPaired, isCore)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("cash_out/controller/" + db).c_str(), BM_CashOutController, isCore);
        benchmark::RegisterBenchmark(("cash_out/bare/" + db).c_str(), BM_CashOutBare, isCore);
        benchmark::RegisterBenchmark(("cash_out_sheet/first_build/" + db).c_str(), BM_CashOutSheetBuild, isCore);
        benchmark::RegisterBenchmark(("cash_out_sheet/one_split_amount/" + db).c_str(), BM_CashOutSheetRebuild, isCore);
        benchmark::RegisterBenchmark(("cash_out_sheet/payment_info_read/" + db).c_str(), BM_CashOutSheetBareRead, isCore);
    }
    // Registered once, outside the loop, because the dialog figures use the legacy shop alone.
    benchmark::RegisterBenchmark("refund_dialog/first_build", BM_DialogBuild);
    benchmark::RegisterBenchmark("refund_dialog/one_step", BM_DialogRebuild);
}

// Prints the separately run pairs first, then the dialog and sheet figures that have no bare twin,
// and last the figures paired within each iteration.
void printRatios() {
    std::printf("\n%-28s %12s %10s %8s\n", "figure", "controller", "bare ms", "c/bare");
    for (const bench::PairedFigure& pair : bench::controllerBarePairs()) {
        std::printf("%-28s %12.3f %10.3f %8.2f\n", pair.name.c_str(), pair.controllerMs, pair.bareMs,
                    pair.controllerMs / pair.bareMs);
    }
    for (const auto& [name, time] : bench::medians()) {
        // A search that may match only at position 0, so it tests for the prefix. Medians are in
        // nanoseconds, and 16 000 000 prints as 16.000 ms.
        if (name.rfind("refund_dialog/", 0) == 0 || name.rfind("cash_out_sheet/", 0) == 0) {
            std::printf("%-40s %12.3f ms\n", name.c_str(), time / 1e6);
        }
    }
    // The reported run is each figure's last call; the calls before it only sized it.
    std::printf("\n%-28s %12s %10s %8s\n", "paired in each iteration", "controller", "bare ms", "c/bare");
    for (const char* db : {"legacy", "core"}) {
        for (const std::string figure : {"status_paired/", "refund_20_paired/", "status_floor/"}) {
            const std::string name = figure + db;
            const auto ratios = bench::pairedRatios().find(name);
            const auto bare = bench::pairedRatios().find(name + " bare_ms");
            // A figure left out by a command-line filter has no entries, and its row is skipped.
            if (ratios == bench::pairedRatios().end() || bare == bench::pairedRatios().end()) continue;
            // Only the ratio and the bare time are kept, so the controller's time is worked out
            // from them: a ratio of 1.5 on a bare 4 ms gives 6 ms.
            std::printf("%-28s %12.3f %10.3f %8.2f\n", name.c_str(), ratios->second.back() * bare->second.back(),
                        bare->second.back(), ratios->second.back());
        }
    }
    std::printf("goals: <= 2x bare, one status change <= 20 ms, a cash-out <= 20 ms, dialog and sheet rebuild <= 16 ms\n");
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Set before the application object is made, because that is when Qt picks its platform. A
    // value given from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    korvala::registerAll();
    // The last argument clears the shops while the application object is still alive; left alone
    // they would outlast it.
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] { korvala::shops().clear(); });
    return 0;
}
