// The order wizard on a shop of 100 000 products, legacy and core: a scan to its cart line (a
// whole code, and a scale label that misses whole and is read as a weight) beside the bare
// product look-up; opening the revision of a 200-line order, both parts, beside the bare order
// read; the frame's first build and its rebuild after one cart change; the product step's first
// page of tiles laid out and painted beside the bare page read; the cart step's first build with
// 200 lines and its rebuild after one quantity change beside the bare state copy; the saved
// product filters read beside a bare preferences read. Prints the ratios, and beside the tiles
// their floor: the tiles shown painted bare in the same iterations.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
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
#include "config/theme/pos_color_palette.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_order_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/services/payment_service.h"
#include "domain/services/scale_barcode_parser.h"
#include <QListView>
#include <QPixmap>

#include "platform/shared_preferences.h"
#include "presentation/controllers/order_barcode_entry.h"
#include "presentation/controllers/product_filter_prefs.h"
#include "presentation/pages/orders/order_creation_cart_step.h"
#include "presentation/pages/orders/order_creation_product_step.h"
#include "presentation/pages/orders/order_product_grid.h"
#include "providers/shared_preferences_providers.h"
#include "presentation/controllers/order_wizard_state.h"
#include "presentation/controllers/products_controller.h"
#include "presentation/pages/orders/order_creation_dialog.h"
#include "providers/customer_providers.h"
#include "providers/order_detail_providers.h"
#include "providers/product_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/order_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sales_providers.h"

namespace korvala {
namespace {

// Times the order wizard against cheaper work on the same data. registerAll names the figures, and
// most names pair a "controller" side with a "bare" side that printRatios later divides. The
// shop(isCore) call gives the benchmarks of one engine the same seeded Shop, so state left in its
// container or preferences is seen by those that run later. Loads that go through the event loop
// are waited for before or inside the timed loop, and a wrong result in a checked benchmark aborts
// the run instead of giving a figure. The tiles benchmark also leaves its floor in
// bench::floorRuns(), which printRatios reads at the end.
const int kProducts = bench::sizedForRun(100'000);
constexpr int kRevisionLines = 200;
// Five digits, because scaleLabel needs exactly that many between its prefix and the weight to
// reach twelve digits.
const QString kWeighedId = QStringLiteral("04321");
const QString kRevisionId = QStringLiteral("rev-200");

// Builds a 13-digit label: "20", the five-digit product code, the grams padded to five digits,
// then the EAN-13 check digit. Code 04321 at 101 g gives 200432100101; its digits weigh 6 + 3 × 8
// = 30, so the check digit is 0. More than 99 999 g would need a sixth digit and break the length.
QString scaleLabel(const QString& productCode, int grams) {
    const QString twelve = QStringLiteral("20") + productCode + QStringLiteral("%1").arg(grams, 5, 10, QChar(u'0'));
    return twelve + QString::number(ScaleBarcodeParser::calculateEan13CheckDigit(twelve));
}

struct Shop : bench::RoutedShop {
    explicit Shop(bool isCore) : RoutedShop(isCore, false) { seed(); }

    // Builds the order in memory first, then stores everything it refers to along with it, and
    // last reads it back for the revision benchmarks.
    void seed() {
        const auto products = container->read(productRepositoryProvider);
        // The fixed seed gives both engines the same random sequence, so their catalogues can be
        // compared.
        std::mt19937 random(31);
        OrderEntity order;
        order.id = kRevisionId;
        order.customerId = QStringLiteral("cust-1");
        order.customerName = QStringLiteral("Gülşen Ünlü");
        order.orderDate = Timestamp::fromLocal(2024, 3, 1, 9, 0, 0);
        for (int line = 0; line < kRevisionLines; ++line) {
            order.items.push_back(Json{{"product_id", bench::barcodeOf((line * 37) % kProducts).toStdString()},
                                       {"product_name", "Ürün"},
                                       {"quantity", 1 + line % 3},
                                       {"unit_price", 12.5}});
        }
        // The customer is stored before the order that names it, and the order before the payment
        // made on it.
        inOneTransaction([&] {
            bench::createProducts(*products, kProducts, random);
            ProductEntity weighed;
            // The id is the code inside the scale label, which is how BM_ScanScale recognises the
            // line it expects.
            weighed.id = kWeighedId;
            weighed.name = QStringLiteral("Fındık İç Kg");
            weighed.price = 320.0;
            // Far more stock than a label can ask for: the scans weigh at most 999 g.
            weighed.quantity = 1e9;
            weighed.saleType = QStringLiteral("weighed");
            weighed.unit = QStringLiteral("kg");
            products->create(weighed);
            CustomerEntity customer;
            customer.id = QStringLiteral("cust-1");
            customer.name = QStringLiteral("Gülşen Ünlü");
            container->read(customerRepositoryProvider)->create(customer);
            container->read(orderRepositoryProvider)->create(order);
            // Only half of the total is paid, in cash. BM_RevisionOpen relies on this payment when
            // it expects the reopened order to show "karma" as its method.
            container->read(paymentServiceProvider)
                ->processSalePayment(order.customerId, QStringLiteral("cash"), order.id, std::nullopt,
                                     order.totalAmount() / 2, order.totalAmount());
        });
        // Takes the order as the repository returns it, not the one built above, so the wizard
        // opens on what a real read delivers.
        revision = *container->read(orderRepositoryProvider)->findById(kRevisionId);
    }
    // Returns the controller only when its state holds a list. Benchmarks call it ahead of their
    // loops, which keeps the first load out of the figures; once a list is there, the wait ends at
    // once.
    std::shared_ptr<ProductsController> listed() {
        const auto controller = container->read(productsControllerProvider.notifier);
        while (!controller->state().latest()) QCoreApplication::processEvents();
        return controller;
    }

    // Filled at the end of seed(), and then handed to each view that opens the 200-line order.
    OrderEntity revision;
};

// Holds the shops by engine, with isCore as the key. main empties it through the callback given to
// runWithMedians, so the shops go while the QApplication still exists.
std::map<bool, std::unique_ptr<Shop>>& shops() { return bench::shopsPerEngine<Shop>(); }
Shop& shop(bool isCore) { return bench::shopOf<Shop>(isCore); }

// Wraps a task so that its end can be seen from plain code. The task is taken by value and lives
// in this coroutine's frame; isDone must stay valid until the flag is set, which drive ensures by
// not returning earlier.
QCoro::Task<> keepDone(QCoro::Task<> task, bool* isDone) {
    co_await std::move(task);
    *isDone = true;
}
// Runs a task to its end from a function that is not a coroutine. QCoro starts a task at once, so
// one that finishes without suspending has set the flag already and no events are processed.
void drive(QCoro::Task<> task) {
    bool isDone = false;
    QCoro::Task<> waiting = keepDone(std::move(task), &isDone);
    while (!isDone) QCoreApplication::processEvents();
}

// Each scan lands on an empty cart, as the first line of an order does.
void scanInto(benchmark::State& state, bool isCore, const std::function<QString(int)>& codeOf, const QString& expectedId) {
    Shop& own = shop(isCore);
    // Loads the product list before the loop, so a scan is timed against a list that is already
    // there.
    const auto products = own.listed();
    OrderWizardState wizard;
    OrderBarcodeEntryOptions options;
    options.products = [products] { return products; };
    // An error notice ends the run, so a refused scan cannot pass as a fast one.
    options.notify = [](OrderWizardNotice notice) {
        if (notice.isError) std::abort();
    };
    OrderBarcodeEntry entry(wizard, options);
    int turn = 0;
    for (auto _ : state) {
        // Emptying the cart and making the code are the bench's own work and stay outside the
        // time. The turn is raised before use, so the first code is made for turn 1.
        state.PauseTiming();
        wizard.replaceCart({});
        const QString code = codeOf(++turn);
        state.ResumeTiming();
        drive(entry.handleBarcodeSubmit(code));
        // Exactly one line must have landed. The id is compared only when one was given:
        // BM_ScanWhole scans another product each turn and passes an empty string.
        if (wizard.cart().size() != 1 || (!expectedId.isEmpty() && wizard.cart().front().first.id != expectedId)) std::abort();
    }
}

void BM_ScanWhole(benchmark::State& state, bool isCore) {
    // Stepping by 7919 jumps about the catalogue instead of walking neighbours. At 100 000
    // products, turn 1 takes index 7919 and turn 13 wraps from 102 947 to 2947.
    scanInto(state, isCore, [](int turn) { return bench::barcodeOf((turn * 7919) % kProducts); }, QString());
}
void BM_ScanScale(benchmark::State& state, bool isCore) {
    // The weight changes with each turn and stays between 100 and 999 g: turn 1 gives 101 g, turn
    // 899 gives 999 g and turn 900 is back at 100 g.
    scanInto(state, isCore, [](int turn) { return scaleLabel(kWeighedId, 100 + turn % 900); }, kWeighedId);
}
// Serves as the bare side of both scan figures. It walks the same indices as BM_ScanWhole, but
// here the making of the barcode falls inside the time.
void BM_ScanBare(benchmark::State& state, bool isCore) {
    const auto products = shop(isCore).listed();
    int turn = 0;
    for (auto _ : state) {
        if (!products->findProductByIdOrBarcode(bench::barcodeOf((++turn * 7919) % kProducts))) std::abort();
    }
}

// What a reopened wizard reads: the stored customer and payments are read again.
void BM_RevisionOpen(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    own.listed();
    for (auto _ : state) {
        state.PauseTiming();
        // Both providers are invalidated outside the time, so the opening that follows has to read
        // the customer and the payments again instead of finding the last turn's values.
        customerDetailProvider.invalidate(*own.container, own.revision.customerId);
        orderPaymentInfoProvider.invalidate(*own.container, own.revision.id);
        state.ResumeTiming();
        // The view lives for one iteration, so its destruction is part of the figure as well.
        OrderCreationView view(*own.container, own.revision);
        view.loadRevisionSecondPart();
        // Both parts must have arrived: the full cart, and the payment method worked out from the
        // seeded half payment. Without this check a view that loaded nothing would look fast.
        if (view.state().cart().size() != std::size_t(kRevisionLines) || view.state().paymentMethod != "karma") std::abort();
    }
}
// Reads the order alone, without its customer or its payments, so the ratio also contains those
// further reads of the wizard.
void BM_RevisionBare(benchmark::State& state, bool isCore) {
    const auto orders = shop(isCore).container->read(orderRepositoryProvider);
    for (auto _ : state) {
        if (!orders->findById(kRevisionId)) std::abort();
    }
}

// Opens the wizard with no order to revise. The view is never shown: polishing and asking for the
// size hint bring about styling and size calculation without a paint, so painting is not in this
// figure.
void BM_FrameBuild(benchmark::State& state) {
    Shop& own = shop(false);
    own.listed();
    for (auto _ : state) {
        OrderCreationView view(*own.container, std::nullopt);
        view.resize(920, 820);
        view.ensurePolished();
        benchmark::DoNotOptimize(view.sizeHint());
    }
}
void BM_FrameRebuild(benchmark::State& state) {
    Shop& own = shop(false);
    OrderCreationView view(*own.container, own.revision);
    view.loadRevisionSecondPart();
    view.resize(920, 820);
    view.ensurePolished();
    OrderWizardState& wizard = view.state();
    // A copy, not a reference, because the updates in the loop change the cart that this product
    // came from.
    const ProductEntity first = wizard.cart().front().first;
    double quantity = wizard.cart().front().second;
    for (auto _ : state) {
        // Moves through 1, 2, 3 and back to 1, so the new quantity always differs from the last
        // and no turn asks for a change that is none.
        quantity = quantity > 2.0 ? 1.0 : quantity + 1.0;
        // The quantity and the sync that follows it run inside one update call. The loop processes
        // no events, so the figure holds what happens during that call and not work posted for
        // later.
        wizard.update([&] {
            wizard.setQuantity(first, quantity);
            wizard.syncCartMutationState();
        });
    }
}

// The cheapest rounded frame Qt draws: its fill and its 1 px ring as two paths made once for
// the cell's size, each filled where a cell begins.
struct BareFrame {
    QPainterPath body;
    // The border as a filled shape, so that painting needs no stroking of an outline.
    QPainterPath ring;

    explicit BareFrame(QSizeF size) {
        const QRectF box(QPointF(0, 0), size);
        body.addRoundedRect(box, 12, 12);
        // With the odd-even rule the area inside both outlines counts as outside, which leaves
        // just the band between them. A winding fill would cover the whole tile, since both
        // outlines run the same way.
        ring.setFillRule(Qt::OddEvenFill);
        // The outlines lie half a pixel outside and inside the box, which makes the band 1 px
        // wide. A 100 × 60 box gives 101 × 61 and 99 × 59. The radii differ by the same 1 px, so
        // the band keeps its width round the corners.
        ring.addRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), 12.5, 12.5);
        ring.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
    }
    void paint(QPainter& painter, QPointF at, const QColor& fill, const QColor& border) const {
        painter.translate(at);
        painter.fillPath(body, fill);
        painter.fillPath(ring, border);
        // Undoes the shift, so the texts and the button drawn next use the canvas's own
        // coordinates.
        painter.translate(-at);
    }
};

// One tile with what a tile must show: its rounded frame, category, stock, name and price,
// each text one line where it begins, and the add button.
void paintBareTile(QPainter& painter, const BareFrame& frame, const QRect& cell, const ProductEntity& product,
                   const PosColorPalette& colors) {
    // These insets must match the ones bareTilesFloorNs uses to size the frame, or the frame would
    // not fit its tile.
    const QRect tile = cell.adjusted(1, 1, -1, -1);
    const QRect inner = tile.adjusted(10, 10, -10, -10);
    // The half pixel puts the ring on whole pixels: for a cell at x = 0 the box begins at 1.5 and
    // the ring covers 1 to 2, so its straight edges stay sharp under antialiasing.
    frame.paint(painter, QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5).topLeft(), colors.card, colors.border);
    painter.setPen(colors.textSecondary);
    // Drawing at a point sets the baseline and does no wrapping, eliding or alignment, which keeps
    // the text as cheap as it can be.
    painter.drawText(QPoint(inner.left(), inner.top() + 14), product.category);
    painter.drawText(QPoint(inner.right() - 40, inner.top() + 14), QString::number(product.quantity));
    painter.setPen(colors.textPrimary);
    painter.drawText(QPoint(inner.left(), inner.top() + 42), product.name);
    painter.drawText(QPoint(inner.left(), inner.bottom() - 40), QString::number(product.price, 'f', 2));
    // QRect::right() is the last pixel inside, so starting 29 before it with a width of 30 ends
    // exactly on the inner edge.
    painter.fillRect(QRect(inner.right() - 29, inner.bottom() - 29, 30, 30), PosFixedColors::brandGreen);
}

// The floor under the first page of tiles, which the tiles' figure takes as read: the tiles the
// grid showed painted bare on a canvas of the grid's size.
double bareTilesFloorNs(const std::vector<ProductEntity>& page, const std::vector<QRect>& cells, QPixmap& canvas) {
    const PosColorPalette& colors = PosColorPalette::light();
    QElapsedTimer clock;
    // Started before the frame is made, so building the two paths counts towards the floor once
    // per page.
    clock.start();
    // One frame, sized from the first cell, serves all tiles. The list must not be empty, which
    // the caller checks first.
    const BareFrame frame(QRectF(cells.front().adjusted(1, 1, -1, -1)).adjusted(0.5, 0.5, -0.5, -0.5).size());
    canvas.fill(colors.pageBackground);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pairs the cell at each position with the product at the same position, so the cells must
    // come in row order from the first row.
    for (std::size_t index = 0; index < cells.size(); ++index) paintBareTile(painter, frame, cells[index], page[index], colors);
    return double(clock.nsecsElapsed());
}

// A fresh first page each time: the tiles' model starts empty, as a new wizard's does. The
// floor is measured in the same iteration, outside the tiles' time.
void BM_TilesFirstPage(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    const auto list = own.container->read(ordersProductsControllerProvider.notifier);
    while (!list->state().latest()) QCoreApplication::processEvents();
    const ProductList page = *list->state().latest();
    OrderCreationView view(*own.container, std::nullopt);
    view.resize(1280, 720);
    view.show();
    view.goToStep(1);
    QCoreApplication::processEvents();
    OrderProductGridView* grid = view.productStep()->grid();
    OrderProductTilesModel* model = view.productStep()->model();
    // Both canvases are sized after the step is shown and events have run, when the viewport has
    // its laid-out size.
    QPixmap canvas(grid->viewport()->size());
    QPixmap bareCanvas(grid->viewport()->size());
    double floorNs = 0;
    for (auto _ : state) {
        // Emptying the model first means the page arrives as new rows each turn, not as a list the
        // model already holds.
        model->setProducts(ProductList(), false);
        model->setProducts(page, false);
        // Layout and painting are called for directly, so both happen inside the time instead of
        // waiting for the event loop.
        grid->doItemsLayout();
        grid->viewport()->render(&canvas);
        state.PauseTiming();
        std::vector<QRect> cells;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QRect cell = grid->visualRect(model->index(row));
            // Keeps the cells that are at least partly in view, since tiles outside the viewport
            // are no part of the picture the floor stands for.
            if (cell.intersects(grid->viewport()->rect())) cells.push_back(cell);
        }
        if (cells.empty()) std::abort();
        floorNs += bareTilesFloorNs(page.items(), cells, bareCanvas);
        state.ResumeTiming();
    }
    // Stores the mean floor per iteration in milliseconds: 12 000 000 ns over 3 iterations gives 4
    // ms. The key has no "controller/" part; printRatios puts it in to find the matching median.
    bench::floorRuns()[std::string("tiles_first_page/") + (isCore ? "core" : "legacy")].push_back(floorNs / double(state.iterations()) / 1e6);
    state.counters["floor_ms"] = floorNs / double(state.iterations()) / 1e6;
}
void BM_TilesBare(benchmark::State& state, bool isCore) {
    const auto products = shop(isCore).container->read(productRepositoryProvider);
    for (auto _ : state) {
        ProductListFilter filter;
        const std::vector<ProductEntity> page = products->findFiltered(filter);
        if (page.empty()) std::abort();
    }
}

// The revision's 200 lines, with the cart step shown.
struct CartOnScreen {
    // Loads the second part before moving to the cart step and then lets events run, so the
    // benchmarks start with the step shown and its 200 lines in the state.
    explicit CartOnScreen(Shop& own) : view(*own.container, own.revision) {
        view.loadRevisionSecondPart();
        view.resize(920, 820);
        view.show();
        view.goToStep(2);
        QCoreApplication::processEvents();
        if (view.state().cart().size() != std::size_t(kRevisionLines)) std::abort();
    }
    OrderCreationView view;
};

void BM_CartFirstBuild(benchmark::State& state) {
    CartOnScreen shown(shop(false));
    for (auto _ : state) {
        // Builds a further cart step on the shown view's state, so the loading of the order is not
        // timed.
        OrderCreationCartStep step(shown.view);
        step.setLinesShown(true);
        step.resize(880, 640);
        step.ensurePolished();
        benchmark::DoNotOptimize(step.sizeHint());
    }
}
void BM_CartRebuild(benchmark::State& state) {
    CartOnScreen shown(shop(false));
    OrderWizardState& wizard = shown.view.state();
    const ProductEntity first = wizard.cart().front().first;
    bool isUp = false;
    for (auto _ : state) {
        // Goes up first and then down, so the quantity swings between its starting value and one
        // more. It never drops below the start, and the cart keeps its 200 lines.
        isUp = !isUp;
        wizard.update([&] {
            if (isUp) {
                wizard.stepUp(first, 1.0);
            } else {
                wizard.stepDown(first, 1.0);
            }
        });
    }
}
// The bare side of both cart figures: copying the cart lines and freeing the copy, with no widget
// involved.
void BM_CartStateCopy(benchmark::State& state) {
    CartOnScreen shown(shop(false));
    for (auto _ : state) {
        std::vector<OrderWizardState::CartLine> copy = shown.view.state().cart();
        benchmark::DoNotOptimize(copy.data());
    }
}

void BM_FiltersLoad(benchmark::State& state) {
    const auto preferences = shop(false).container->read(sharedPreferencesProvider);
    // Stores the three values before the loop, so the load finds something under each key. They
    // remain in the shop's preferences, where BM_FiltersBare reads them if it runs afterwards.
    ProductFilterPrefs::save(*preferences, QStringLiteral("Kuruyemiş"), QStringLiteral("price_desc"), QStringLiteral("critical"));
    for (auto _ : state) benchmark::DoNotOptimize(ProductFilterPrefs::load(*preferences));
}
void BM_FiltersBare(benchmark::State& state) {
    const auto preferences = shop(false).container->read(sharedPreferencesProvider);
    for (auto _ : state) {
        benchmark::DoNotOptimize(preferences->getString(ProductFilterPrefs::categoryKey));
        benchmark::DoNotOptimize(preferences->getString(ProductFilterPrefs::sortKey));
        benchmark::DoNotOptimize(preferences->getString(ProductFilterPrefs::stockKey));
    }
}

// The middle part of a name, "controller" or "bare", is what joins two figures into a pair, so
// both sides must otherwise be spelled alike. The bare scan is registered twice for that reason.
// The two frame figures have no bare side and are printed on their own.
void registerAll() {
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        benchmark::RegisterBenchmark(("scan_whole/controller/" + db).c_str(), BM_ScanWhole, isCore);
        benchmark::RegisterBenchmark(("scan_whole/bare/" + db).c_str(), BM_ScanBare, isCore);
        benchmark::RegisterBenchmark(("scan_scale_fallback/controller/" + db).c_str(), BM_ScanScale, isCore);
        benchmark::RegisterBenchmark(("scan_scale_fallback/bare/" + db).c_str(), BM_ScanBare, isCore);
        benchmark::RegisterBenchmark(("revision_200/controller/" + db).c_str(), BM_RevisionOpen, isCore);
        benchmark::RegisterBenchmark(("revision_200/bare/" + db).c_str(), BM_RevisionBare, isCore);
        benchmark::RegisterBenchmark(("tiles_first_page/controller/" + db).c_str(), BM_TilesFirstPage, isCore);
        benchmark::RegisterBenchmark(("tiles_first_page/bare/" + db).c_str(), BM_TilesBare, isCore);
    }
    benchmark::RegisterBenchmark("cart_200_first_build/controller/legacy", BM_CartFirstBuild);
    benchmark::RegisterBenchmark("cart_200_first_build/bare/legacy", BM_CartStateCopy);
    benchmark::RegisterBenchmark("cart_200_rebuild/controller/legacy", BM_CartRebuild);
    benchmark::RegisterBenchmark("cart_200_rebuild/bare/legacy", BM_CartStateCopy);
    benchmark::RegisterBenchmark("filters_load/controller/legacy", BM_FiltersLoad);
    benchmark::RegisterBenchmark("filters_load/bare/legacy", BM_FiltersBare);
    benchmark::RegisterBenchmark("frame/first_build", BM_FrameBuild);
    benchmark::RegisterBenchmark("frame/rebuild_after_cart_change", BM_FrameRebuild);
}

void printRatios() {
    std::printf("\n%-30s %12s %10s %8s\n", "figure", "wizard ms", "bare ms", "w/bare");
    for (const bench::PairedFigure& pair : bench::controllerBarePairs()) {
        // Searching backwards from position 0 can only match at the very start, so this tests a
        // prefix.
        const auto startsWith = [&pair](const char* prefix) { return pair.name.rfind(prefix, 0) == 0; };
        bool isMissed = false;
        if (startsWith("tiles_first_page")) {
            // The one goal set relative to its bare side: a page read of 3 ms allows the tiles 6
            // ms. Figures that match no branch here, such as filters_load, are never marked as
            // missed.
            isMissed = pair.controllerMs > 2.0 * pair.bareMs;
        } else if (startsWith("cart_200_rebuild")) {
            isMissed = pair.controllerMs > 16.0;
        } else if (startsWith("revision")) {
            isMissed = pair.controllerMs > 100.0;
        } else if (startsWith("scan")) {
            isMissed = pair.controllerMs > 5.0;
        }
        std::printf("%-30s %12.3f %10.3f %8.2f%s\n", pair.name.c_str(), pair.controllerMs, pair.bareMs,
                    pair.controllerMs / pair.bareMs, isMissed ? "  GOAL MISSED" : "");
    }
    for (const char* name : {"frame/first_build", "frame/rebuild_after_cart_change"}) {
        const auto found = bench::medians().find(name);
        // A figure that did not run, for example because a filter left it out, has no median and
        // is passed over.
        if (found == bench::medians().end()) continue;
        const bool isMissed = std::string(name) == "frame/rebuild_after_cart_change" && found->second / 1e6 > 16.0;
        std::printf("%-30s %12.3f ms%s\n", name, found->second / 1e6, isMissed ? "  GOAL MISSED" : "");
    }
    for (const auto& [name, runs] : bench::floorRuns()) {
        const double floorMs = bench::middleOf(runs);
        std::string tiles = name;
        // Turns "tiles_first_page/core" into "tiles_first_page/controller/core", the name under
        // which the median was recorded; the bare name is made the same way.
        tiles.insert(name.find('/') + 1, "controller/");
        std::string bare = name;
        bare.insert(name.find('/') + 1, "bare/");
        const auto found = bench::medians().find(tiles);
        const auto bareFound = bench::medians().find(bare);
        if (found == bench::medians().end() || bareFound == bench::medians().end()) continue;
        // The goal is twice the bare read. If painting the tiles bare already takes longer, no
        // grid could meet it: a read of 3 ms allows 6 ms, so a floor of 7 ms is out of reach.
        const bool isOutOfReach = 2.0 * bareFound->second / 1e6 < floorMs;
        std::printf("%-30s %12.3f %10.3f %8.2f  (floor: the shown tiles painted bare; the goal is %s)\n",
                    (name + " floor").c_str(), found->second / 1e6, floorMs, found->second / 1e6 / floorMs,
                    isOutOfReach ? "below it, out of reach" : "above it");
    }
    std::printf("goals: a scan to its cart line <= 5 ms, a 200-line revision opened <= 100 ms, frame rebuild <= 16 ms, "
                "first page of tiles <= 2x the bare page read, cart rebuild <= 16 ms\n");
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform plugin when constructed. A value
    // already set is kept, so the bench can still be run on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    korvala::registerAll();
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] { korvala::shops().clear(); });
    return 0;
}
