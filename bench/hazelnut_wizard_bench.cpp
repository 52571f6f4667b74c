// The hazelnut wizard for a producer with 300 escrows and 20 open advances, legacy and core,
// offscreen: its first build to its first paint (warehouses and the producer's context read)
// beside an empty dialog of the same size built and painted; each entry step's body built and
// painted beside the neutral body in its place; one keystroke in the gross and in the cut field
// to the step and the frame painted again beside the state's figures recomputed alone. Prints
// the ratios and the share of the keystroke spent in the figures. The submission of an intake
// from the final button to the closed wizard, its receipt to a printer and its text to the fake
// cloud on loopback, beside the same controller calls made bare, and beside its floor: those
// calls with the same wizard disabled, painted once and deleted by bare Qt calls.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "bench_median_reporter.h"
#include "bench_engine_shops.h"
#include "bench_routed_shop.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/network/whatsapp_notification_outbox.h"
#include "platform/shared_preferences.h"
#include "presentation/controllers/hazelnut_advance_steps_model.h"
#include "presentation/controllers/hazelnut_confirm_step_model.h"
#include "presentation/controllers/hazelnut_wizard_submit_ops.h"
#include "providers/network_providers.h"
#include "providers/printing_providers.h"
#include "providers/whatsapp_sender_provider.h"
#include "domain/services/whatsapp_sender.h"
#include "presentation/controllers/hazelnut_receipt_service.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/fake_tcp_printer.h"
#include "support/receipt_printer_route.h"
#include "domain/repositories/i_customer_repository.h"
#include "presentation/controllers/hazelnut_controller.h"
#include "presentation/controllers/hazelnut_cut_step_model.h"
#include "presentation/controllers/hazelnut_weighing_step_model.h"
#include "presentation/controllers/hazelnut_wizard_chrome_texts.h"
#include "presentation/controllers/hazelnut_wizard_state.h"
#include "presentation/widgets/hazelnut/wizard/hazelnut_wizard_dialog.h"
#include "presentation/widgets/hazelnut/wizard/wizard_chrome.h"
#include "presentation/widgets/hazelnut/wizard/wizard_step_bodies.h"
#include "providers/hazelnut_controller_providers.h"
#include "providers/customer_repository_providers.h"

namespace korvala {
namespace {

// Measures the wizard's paints, keystrokes and submissions, each registered as
// "figure/controller/db" beside a "figure/bare/db" that does the reduced work. Shop holds the
// seeded producer for the painting and typing runs; SubmitShop adds a printer and a cloud on
// loopback for the submissions. CutWizard and StepWizard bring a wizard to a settled state before
// the timed loop, so the loop holds just the edit and the repaint. registerAll has to run before
// runWithMedians, printRatios pairs the medians by name, and the shops are cleared while the
// QApplication still exists.
const int kEscrows = bench::sizedForRun(300);
// With 20 advances the amounts run from 100,000 to 100,019 cents, 2,000,190 in all.
const int kAdvances = bench::sizedForRun(20);
// Shared by the wizard and the empty dialog, so both sides of the first paint cover the same
// number of pixels.
const QSize kDialog(900, 800);

// The container, core and manager used below come from RoutedShop. seed() may run in the
// constructor body because the base and the producer member are already built by then.
struct Shop : bench::RoutedShop {
    explicit Shop(bool isCore) : RoutedShop(isCore, false) { seed(); }

    // Writes in the order of dependence: customer, warehouse, escrows, advances. The escrows go in
    // as plain SQL in one transaction, while the advances go through the controller so that their
    // effect on the producer's balance is real. The producer is read again at the end, which
    // relies on the customer having been created first.
    void seed() {
        producer.id = QStringLiteral("producer");
        producer.name = QStringLiteral("Gülsüm Karaağaçlı");
        container->read(customerRepositoryProvider)->create(producer);
        // core is set only for the core engine; otherwise the manager holds the file.
        SqliteConnection& file = core ? *core->targetDb() : manager->getDatabase();
        inOneTransaction([&] {
            file.execute(QStringLiteral("INSERT INTO warehouses (id, name, capacity_kg, current_stock_kg, average_rendiment, "
                                        "is_active, created_at, updated_at) VALUES ('w1', 'Ana Depo', 0, 0, 50, 1, ?, ?)"),
                         {QStringLiteral("2025-09-01T09:00:00.000"), QStringLiteral("2025-09-01T09:00:00.000")});
            // The rendiment cycles through 48 to 54 and the remaining weight through 100 to 149
            // kg. Escrow 57 gets 49, 107 kg and the time 08:57. With 300 escrows the pool holds
            // 37,350 kg, far above the 999 kg that is the largest cut CutWizard types.
            for (int i = 0; i < kEscrows; ++i) {
                const QString at = Timestamp::fromLocal(2025, 9, 1, 8).plusMilliseconds(std::int64_t{i} * 60'000).toLocalIso();
                file.execute(QStringLiteral("INSERT INTO customer_hazelnut_escrow (id, customer_id, warehouse_id, receipt_no, "
                                            "gross_kg, sack_count, tare_kg, net_kg, rendiment, remaining_kg, status, created_at, "
                                            "updated_at) VALUES (?, 'producer', 'w1', ?, 510, 10, 10, 500, ?, ?, 'active', ?, ?)"),
                             {QStringLiteral("e%1").arg(i), QStringLiteral("EM-%1").arg(i), 48.0 + i % 7, 100.0 + i % 50, at, at});
            }
        });
        const std::shared_ptr<HazelnutController> controller = container->read(hazelnutControllerProvider);
        for (int i = 0; i < kAdvances; ++i) {
            HazelnutAdvanceRequest advance;
            advance.amount = MoneyCents(100'000 + i);
            advance.customerId = producer.id;
            advance.customerName = producer.name;
            advance.season = QStringLiteral("2025 Hasat Dönemi");
            controller->recordAdvancePayment(advance);
        }
        // The balance the advances left, as the screens hold the producer.
        producer = *container->read(customerRepositoryProvider)->findById(producer.id);
    }
    // Starts the wizard with the producer already chosen, balance included, so no customer has to
    // be picked before the timed part.
    HazelnutWizardOpening opening(HazelnutWizardMode mode) const {
        HazelnutWizardOpening o;
        o.initialCustomer = producer;
        o.initialMode = mode;
        return o;
    }

    CustomerEntity producer;
};

// Returned by reference so that main can empty the map and destroy the shops at a time of its
// choosing.
std::map<bool, std::unique_ptr<Shop>>& shops() { return bench::shopsPerEngine<Shop>(); }
Shop& shop(bool isCore) { return bench::shopOf<Shop>(isCore); }

// The shop is fetched before the loop, so seeding is not timed. Building, loading, painting and
// destroying the wizard are, in every pass.
void BM_FirstPaint(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    for (auto _ : state) {
        HazelnutWizardView view(*own.container, own.opening(HazelnutWizardMode::intakeEscrow));
        view.resize(kDialog);
        // Without a gate the loads run to their end at once.
        QCoro::Task<> load = view.state().loadInitialData();
        // Shows that the load really ended before the paint. If it were still waiting, the
        // benchmark would time a wizard without its data, so the run stops instead.
        if (view.state().state().customerEscrows.size() != std::size_t(kEscrows)) std::abort();
        // grab() lays the widget out and renders it into a pixmap, so nothing has to be shown on a
        // screen.
        benchmark::DoNotOptimize(view.grab());
    }
}
// Takes the engine flag only to fit the common registration and does not use it. It still runs
// once per engine, so each wizard figure has its partner.
void BM_EmptyDialog(benchmark::State& state, bool) {
    for (auto _ : state) {
        QDialog dialog;
        dialog.resize(kDialog);
        benchmark::DoNotOptimize(dialog.grab());
    }
}

// The pool cut's step: every keystroke walks the 300 escrows for the preview and the label.
struct CutWizard {
    // Loads the producer's context, then types a base price so that a cut weight has a price to be
    // worked out with. The wizard stays on the step it opens with.
    explicit CutWizard(Shop& own) : view(*own.container, own.opening(HazelnutWizardMode::priceCut)) {
        view.resize(kDialog);
        QCoro::Task<> load = view.state().loadInitialData();
        view.state().edit([](HazelnutWizardDialogState& s) { s.basePriceText = QStringLiteral("130"); });
        // Pays for the first layout and paint here, so the timed loop sees repaints alone.
        view.grab();
    }
    // Yields 101, 102 up to 999, then 100 and 101 again. Two successive values always differ, so
    // every edit really changes the text.
    QString nextKg() { return QString::number(100 + (++typed % 900)); }

    HazelnutWizardView view;
    int typed = 0;
};

// Times the edit together with whatever the wizard does in answer to it, then the top and bottom
// bars. The step's body is left out here; BM_StepKeystroke grabs that.
void BM_Keystroke(benchmark::State& state, bool isCore) {
    CutWizard wizard(shop(isCore));
    HazelnutWizardChrome& chrome = *wizard.view.chrome();
    for (auto _ : state) {
        const QString kg = wizard.nextKg();
        wizard.view.state().edit([&kg](HazelnutWizardDialogState& s) { s.cutKgText = kg; });
        benchmark::DoNotOptimize(chrome.topBar()->grab());
        benchmark::DoNotOptimize(chrome.bottomBar()->grab());
    }
}
// What the frame reads of the state after that keystroke, without widgets.
void BM_Figures(benchmark::State& state, bool isCore) {
    CutWizard wizard(shop(isCore));
    // A copy of the state, so that changing the text below reaches no widget. The wizard itself
    // serves only to produce a loaded state and the same series of weights.
    HazelnutWizardDialogState s = wizard.view.state().state();
    for (auto _ : state) {
        s.cutKgText = wizard.nextKg();
        // These calls have to follow what the frame reads. One missing here would lower the share
        // of the keystroke that printRatios puts down to the figures.
        benchmark::DoNotOptimize(s.isDirty());
        benchmark::DoNotOptimize(s.isNextDisabled());
        benchmark::DoNotOptimize(hazelnut_wizard_chrome::nextButtonLabel(s));
        benchmark::DoNotOptimize(s.cutSimResult());
        benchmark::DoNotOptimize(s.escrowedKg());
    }
}

// A wizard on one step with its figures typed, the producer's context read.
struct StepWizard {
    // The order matters: size, load, typed figures and step, then show. The step is thus first
    // shown with its data in place, not built empty and filled afterwards.
    StepWizard(Shop& own, HazelnutWizardMode mode, WizardStepKind kind) : view(*own.container, own.opening(mode)) {
        view.resize(kDialog);
        QCoro::Task<> load = view.state().loadInitialData();
        // The same texts are set for every mode, so one constructor serves all steps. They go in
        // with the step index in a single edit.
        view.state().edit([&](HazelnutWizardDialogState& s) {
            s.grossWeightText = QStringLiteral("12.450,5");
            s.sackCountText = QStringLiteral("180");
            s.basePriceText = QStringLiteral("130");
            // The list is read after the texts are set, so it belongs to the state about to be
            // shown. The kind must occur in it: a kind found third gives index 2, while a missing
            // one would give the list's size, one past the last step.
            const std::vector<WizardStepKind> steps = s.steps();
            s.stepIndex = int(std::find(steps.begin(), steps.end(), kind) - steps.begin());
        });
        view.show();
        // Delivers the events that show() left waiting, so they do not land in the first timed
        // pass.
        QCoreApplication::processEvents();
    }
    // Counts from base + 1 to base + 899, then starts again at base: for base 1000 that is 1001 to
    // 1899, then 1000. Neighbouring values differ, as in CutWizard.
    QString next(int base) { return QString::number(base + (++typed % 900)); }

    HazelnutWizardView view;
    int typed = 0;
};

// The name becomes part of the benchmark's name. The mode has to be one whose steps contain the
// kind, because StepWizard looks the kind up there.
struct StepCase {
    const char* name;
    HazelnutWizardMode mode;
    WizardStepKind kind;
};
// The confirm step is listed once for each of the four modes used here, since the same kind is
// built from a different state each time.
const std::vector<StepCase>& stepCases() {
    static const std::vector<StepCase> cases{{"weighing", HazelnutWizardMode::intakeEscrow, WizardStepKind::weighing},
                                             {"price_cut", HazelnutWizardMode::priceCut, WizardStepKind::cutAmountPrice},
                                             {"payment", HazelnutWizardMode::intakeDirect, WizardStepKind::payment},
                                             {"advance_offset", HazelnutWizardMode::intakeEscrow, WizardStepKind::advanceOffset},
                                             {"advance_details", HazelnutWizardMode::advance, WizardStepKind::advanceDetails},
                                             {"confirm_escrow", HazelnutWizardMode::intakeEscrow, WizardStepKind::confirm},
                                             {"confirm_direct", HazelnutWizardMode::intakeDirect, WizardStepKind::confirm},
                                             {"confirm_cut", HazelnutWizardMode::priceCut, WizardStepKind::confirm},
                                             {"confirm_advance", HazelnutWizardMode::advance, WizardStepKind::confirm}};
    return cases;
}

// The wizard is made once, and each pass builds, paints and deletes only a body. The null parent
// leaves the body to the unique_ptr, so bodies do not pile up inside the wizard.
void BM_StepBuild(benchmark::State& state, bool isCore, StepCase step) {
    StepWizard wizard(shop(isCore), step.mode, step.kind);
    const std::shared_ptr<HazelnutWizardStepBodies> bodies = wizard.view.container().read(hazelnutWizardStepBodiesProvider);
    for (auto _ : state) {
        std::unique_ptr<QWidget> body(bodies->build(step.kind, wizard.view, nullptr));
        // Must match the size in BM_NeutralBuild, or the two paints would cover different areas.
        body->resize(860, 640);
        benchmark::DoNotOptimize(body->grab());
    }
}
// Needs neither a shop nor a wizard, so its time is that of a placeholder widget alone and the
// difference to BM_StepBuild is the cost of the real step.
void BM_NeutralBuild(benchmark::State& state, bool, StepCase step) {
    for (auto _ : state) {
        std::unique_ptr<QWidget> body(HazelnutWizardStepBodies::neutralBody(step.kind, step.mode, nullptr));
        body->resize(860, 640);
        benchmark::DoNotOptimize(body->grab());
    }
}

// One field typed on one step, and what the step and the frame read of the state after it.
struct KeyCase {
    const char* name;
    HazelnutWizardMode mode;
    WizardStepKind kind;
    // A pointer to member, which lets one benchmark body type into whichever text of the state the
    // case names.
    QString HazelnutWizardDialogState::*field;
    // The number the typed values start from, handed to StepWizard::next.
    int base;
    // Recomputes what this step alone shows. The button's state and label are common to all steps
    // and are called by BM_StepFigures itself.
    std::function<void(const HazelnutWizardDialogState&)> figures;
};
// Each name has to begin with "keystroke": printRatios applies the 16 ms goal and works out the
// bare share by that prefix. A new case also needs figures that match what its step displays, or
// its share will mislead.
const std::vector<KeyCase>& keyCases() {
    static const std::vector<KeyCase> cases{
        {"keystroke_gross", HazelnutWizardMode::intakeEscrow, WizardStepKind::weighing, &HazelnutWizardDialogState::grossWeightText, 1000,
         [](const HazelnutWizardDialogState& s) { benchmark::DoNotOptimize(hazelnut_weighing_step::scaleSummary(s)); }},
        {"keystroke_cut_step", HazelnutWizardMode::priceCut, WizardStepKind::cutAmountPrice, &HazelnutWizardDialogState::cutKgText, 100,
         [](const HazelnutWizardDialogState& s) {
             benchmark::DoNotOptimize(hazelnut_cut_step::cutSummary(s));
             benchmark::DoNotOptimize(hazelnut_cut_step::remainingLine(s));
         }},
        {"keystroke_offset_price", HazelnutWizardMode::intakeEscrow, WizardStepKind::advanceOffset,
         &HazelnutWizardDialogState::marketPriceText, 100,
         [](const HazelnutWizardDialogState& s) { benchmark::DoNotOptimize(hazelnut_advance_steps::offsetView(s)); }},
        {"keystroke_advance_amount", HazelnutWizardMode::advance, WizardStepKind::advanceDetails,
         &HazelnutWizardDialogState::advanceAmountText, 10000,
         [](const HazelnutWizardDialogState& s) { benchmark::DoNotOptimize(hazelnut_advance_steps::detailsView(s)); }},
        {"keystroke_confirm_note", HazelnutWizardMode::intakeDirect, WizardStepKind::confirm, &HazelnutWizardDialogState::noteText, 1,
         [](const HazelnutWizardDialogState& s) {
             // A note is the text typed here, yet the whole summary, the side column and the
             // calculation are recomputed, because they stand for what the step reads after any
             // edit.
             benchmark::DoNotOptimize(hazelnut_confirm_step::summary(s));
             benchmark::DoNotOptimize(hazelnut_confirm_step::sideColumn(s, false));
             benchmark::DoNotOptimize(s.activeMustahsilCalc());
         }},
    };
    return cases;
}

// A keystroke to the step painted again: the body and both bars.
void BM_StepKeystroke(benchmark::State& state, bool isCore, KeyCase key) {
    StepWizard wizard(shop(isCore), key.mode, key.kind);
    HazelnutWizardChrome& chrome = *wizard.view.chrome();
    for (auto _ : state) {
        const QString typed = wizard.next(key.base);
        // Reads as s.*(key.field): the member selection binds first, then the pointer picks the
        // text. For "keystroke_gross" this sets grossWeightText.
        wizard.view.state().edit([&](HazelnutWizardDialogState& s) { s.*key.field = typed; });
        // The body is asked for after the edit in each pass, so the one painted is the one in
        // place at that moment. The bottom bar follows; the top bar is not grabbed here.
        benchmark::DoNotOptimize(wizard.view.stepBody()->grab());
        benchmark::DoNotOptimize(chrome.bottomBar()->grab());
    }
}
// What the step and the frame read of the state after that keystroke, without widgets.
void BM_StepFigures(benchmark::State& state, bool isCore, KeyCase key) {
    StepWizard wizard(shop(isCore), key.mode, key.kind);
    // A copy again, so the loop changes no widget. It starts from the same step and the same texts
    // as BM_StepKeystroke.
    HazelnutWizardDialogState s = wizard.view.state().state();
    for (auto _ : state) {
        s.*key.field = wizard.next(key.base);
        benchmark::DoNotOptimize(s.isNextDisabled());
        benchmark::DoNotOptimize(hazelnut_wizard_chrome::nextButtonLabel(s));
        key.figures(s);
    }
}

// A shop whose receipts go to a printer on loopback and whose texts go to the fake cloud.
struct SubmitShop {
    // The cloud and the printer must listen first, because the address and port handed on below
    // belong to them. The overrides are complete before RoutedShop is built, since they are moved
    // into it, and the printer's route is written last because it needs the finished container.
    explicit SubmitShop(bool isCore) {
        if (!cloud.listen() || !printer.listen()) std::abort();
        client = std::make_shared<ApiClient>(cloud.baseUrl(), std::chrono::seconds(5));
        client->setJwtToken(cloud.issueToken());
        preferences = std::make_shared<SharedPreferences>(folder.filePath(QStringLiteral("cloud_preferences.json")));
        // The company id is the fake cloud's own, stored before the outbox that is given these
        // preferences is made.
        preferences->setString(QStringLiteral("last_authenticated_company_id"), testing::FakeCloud::kCompanyId);
        outbox = std::make_shared<WhatsappNotificationOutbox>(client, preferences);
        std::vector<ProviderOverride> overrides;
        // Gives the container this very outbox, so the destructor can flush the one that the
        // wizard's texts go through. The captured this requires the shop to stay at its address.
        overrides.push_back(whatsappNotificationOutboxProvider.overrideWith([this](Ref&) { return outbox; }));
        // Printing shares the shop's gateway, so print data goes to the same engine as the intake
        // being measured.
        overrides.push_back(printingDbGatewayProvider.overrideWith([](Ref& ref) { return ref.watch(dbGatewayProvider); }));
        shop = std::make_unique<bench::RoutedShop>(isCore, false, std::move(overrides));
        testing::routeReceiptsToLoopback(*shop->container->read(printingRepositoryProvider), printer.port());
        SqliteConnection& file = isCore ? *shop->core->targetDb() : shop->manager->getDatabase();
        file.execute(QStringLiteral("INSERT INTO warehouses (id, name, capacity_kg, current_stock_kg, average_rendiment, "
                                    "is_active, created_at, updated_at) VALUES ('w1', 'Ana Depo', 0, 0, 50, 1, ?, ?)"),
                     {QStringLiteral("2025-09-01T09:00:00.000"), QStringLiteral("2025-09-01T09:00:00.000")});
        producer.id = QStringLiteral("grower");
        producer.name = QStringLiteral("Şükrü Öztürk");
        producer.phone = QStringLiteral("0532 111 22 33");
        shop->container->read(customerRepositoryProvider)->create(producer);
    }
    // Waits for the outbox before any member is destroyed, while the client and the cloud it sends
    // to are still there.
    ~SubmitShop() { QCoro::waitFor(outbox->flush()); }

    // A wizard on its confirm step with an intake typed, its loads read.
    std::unique_ptr<HazelnutWizardView> confirmStep() {
        // Only the customer is set; the mode stays at the opening's default.
        HazelnutWizardOpening opening;
        opening.initialCustomer = producer;
        auto view = std::make_unique<HazelnutWizardView>(*shop->container, opening);
        view->resize(kDialog);
        QCoro::Task<> load = view->state().loadInitialData();
        // 510 kg with 0 sacks is the intake that bareIntake stores with gross and net both at 510.
        // The two must change together, or the wizard and the bare calls would no longer do the
        // same work.
        view->state().edit([](HazelnutWizardDialogState& s) {
            s.grossWeightText = QStringLiteral("510");
            s.sackCountText = QStringLiteral("0");
            s.sendWhatsApp = true;
            // The confirm step is the last one, so with five steps the index would be 4.
            s.stepIndex = int(s.steps().size()) - 1;
        });
        view->show();
        QCoreApplication::processEvents();
        return view;
    }

    // Destruction runs from the bottom up: the shop goes first, then the outbox, preferences and
    // client, then the printer and cloud, and finally the folder that holds the preferences file.
    QTemporaryDir folder;
    testing::FakeCloud cloud;
    testing::FakeTcpPrinter printer;
    std::shared_ptr<ApiClient> client;
    std::shared_ptr<SharedPreferences> preferences;
    std::shared_ptr<WhatsappNotificationOutbox> outbox;
    std::unique_ptr<bench::RoutedShop> shop;
    CustomerEntity producer;
};

std::map<bool, std::unique_ptr<SubmitShop>>& submitShops() { return bench::shopsPerEngine<SubmitShop>(); }
SubmitShop& submitShop(bool isCore) { return bench::shopOf<SubmitShop>(isCore); }

// The final button to the closed wizard: store, receipt queued, text sent, closed.
void BM_Submit(benchmark::State& state, bool isCore) {
    SubmitShop& own = submitShop(isCore);
    for (auto _ : state) {
        // Building the wizard is kept out of the time. Its deletion is not: the view leaves scope
        // at the end of the pass, after the timer was resumed.
        state.PauseTiming();
        std::unique_ptr<HazelnutWizardView> view = own.confirmStep();
        state.ResumeTiming();
        // Runs the event loop until the submission's task has ended, which the loopback traffic
        // needs in order to move on.
        QCoro::waitFor(view->submitOps().submitWizard());
        // A submission that stopped early would look like a fast one, so a wizard that is not
        // finished ends the run.
        if (!view->isFinished()) std::abort();
    }
}
// The same intake through the controller's calls alone: stored, the escrows read, the receipt
// queued to the printer and the text sent to the cloud, with no wizard around them.
QCoro::Task<> bareIntake(SubmitShop* own, QString id) {
    // The shop comes as a pointer and the id as a copy, so neither depends on a temporary of the
    // caller while the coroutine is suspended.
    const std::shared_ptr<HazelnutController> controller = own->shop->container->read(hazelnutControllerProvider);
    CustomerHazelnutEscrowEntity escrow;
    escrow.id = id;
    escrow.customerId = own->producer.id;
    escrow.warehouseId = QStringLiteral("w1");
    escrow.grossKg = 510;
    escrow.netKg = 510;
    escrow.remainingKg = 510;
    // The stored escrow it returns, not the one filled in above, goes on to the receipt and the
    // text.
    const EscrowAdvanceSettlementResult stored = controller->addEscrowWithAdvanceSettlement(false, std::nullopt, escrow, true);
    double total = 0.0;
    // Read after the store, so the new escrow counts: a third intake with none of the earlier
    // weight used gives 3 x 510 = 1,530 kg. The sum is printed on the receipt and sent in the
    // text.
    for (const CustomerHazelnutEscrowEntity& held : controller->getCustomerEscrows(own->producer.id)) total += held.remainingKg;
    const Settings settings = controller->resolvePrinterSettings();
    QCoro::Task<PrintJobRecord> printing = controller->printEscrow(own->producer, stored.escrow, total, std::nullopt, settings);
    // The receipt is awaited before the text is even composed, so the two waits add up and do not
    // overlap.
    co_await std::move(printing);
    const QString text = HazelnutReceiptService::formatEscrowWhatsAppMessage(settings.businessName, own->producer, stored.escrow, total);
    QCoro::Task<> sending = own->shop->container->read(whatsAppSenderProvider)->sendWhatsApp(
        QStringLiteral("hazelnut_escrow_created"), text, own->producer.phone);
    co_await std::move(sending);
}
void BM_BareStore(benchmark::State& state, bool isCore) {
    SubmitShop& own = submitShop(isCore);
    int number = 0;
    // Each pass is a complete intake, run to its end before the next begins, on the same shop that
    // BM_Submit uses for this engine.
    for (auto _ : state) QCoro::waitFor(bareIntake(&own, QStringLiteral("bare-%1").arg(++number)));
}
// The floor of the submission: the same controller calls, and what the wizard must do on screen
// done with bare Qt calls on the same wizard: all of it disabled and painted once while the
// intake is stored, printed and sent, then the wizard deleted.
void BM_SubmitFloor(benchmark::State& state, bool isCore) {
    SubmitShop& own = submitShop(isCore);
    int number = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<HazelnutWizardView> view = own.confirmStep();
        state.ResumeTiming();
        view->setEnabled(false);
        // repaint() paints at once. An update() would leave the paint to the event loop and could
        // merge it with later ones.
        view->repaint();
        // The wizard is never submitted here; it is deleted at the end of the pass, inside the
        // timed part as in BM_Submit.
        QCoro::waitFor(bareIntake(&own, QStringLiteral("floor-%1").arg(++number)));
    }
}

// Registers 70 benchmarks, 35 per engine: two for each of the 9 steps and the 5 key cases, and
// seven more. The names are what printRatios works from: "step_build_weighing/controller/core"
// pairs with "step_build_weighing/bare/core".
void registerAll() {
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        for (const StepCase& step : stepCases()) {
            benchmark::RegisterBenchmark(("step_build_" + std::string(step.name) + "/controller/" + db).c_str(), BM_StepBuild, isCore, step);
            benchmark::RegisterBenchmark(("step_build_" + std::string(step.name) + "/bare/" + db).c_str(), BM_NeutralBuild, isCore, step);
        }
        for (const KeyCase& key : keyCases()) {
            benchmark::RegisterBenchmark((std::string(key.name) + "/controller/" + db).c_str(), BM_StepKeystroke, isCore, key);
            benchmark::RegisterBenchmark((std::string(key.name) + "/bare/" + db).c_str(), BM_StepFigures, isCore, key);
        }
        benchmark::RegisterBenchmark(("first_paint/controller/" + db).c_str(), BM_FirstPaint, isCore);
        benchmark::RegisterBenchmark(("first_paint/bare/" + db).c_str(), BM_EmptyDialog, isCore);
        benchmark::RegisterBenchmark(("keystroke/controller/" + db).c_str(), BM_Keystroke, isCore);
        benchmark::RegisterBenchmark(("keystroke/bare/" + db).c_str(), BM_Figures, isCore);
        // A fixed count, because each pass adds an escrow for the same grower and the escrows are
        // read again on every intake. Left to choose its own count, each benchmark would leave a
        // different number of rows behind.
        benchmark::RegisterBenchmark(("submit_intake/controller/" + db).c_str(), BM_Submit, isCore)->Iterations(20);
        benchmark::RegisterBenchmark(("submit_intake/bare/" + db).c_str(), BM_BareStore, isCore)->Iterations(20);
        benchmark::RegisterBenchmark(("submit_intake/floor/" + db).c_str(), BM_SubmitFloor, isCore)->Iterations(20);
    }
}

void printRatios() {
    std::printf("\n%-24s %12s %10s %8s %12s\n", "figure", "wizard ms", "bare ms", "w/bare", "bare share");
    for (const bench::PairedFigure& pair : bench::controllerBarePairs()) {
        // True when the name starts with the prefix, since rfind with position 0 looks nowhere
        // else. This covers both the plain "keystroke" and the per-step cases.
        const bool isKeystroke = pair.name.rfind("keystroke", 0) == 0;
        const bool isSubmit = pair.name.rfind("submit", 0) == 0;
        // A step's build has no goal of its own; the wizard's first paint has.
        const bool hasGoal = isKeystroke || pair.name.rfind("first_paint", 0) == 0;
        const double goal = isKeystroke ? 16.0 : 150.0;
        // First paints and keystrokes are held to a fixed time, submissions to their own bare
        // calls: 50 ms against 20 ms bare misses, as the limit is 40 ms. A step's build matches
        // neither condition and is never flagged.
        const bool isMissed = (hasGoal && pair.controllerMs > goal) || (isSubmit && pair.controllerMs > 2.0 * pair.bareMs);
        // The share is meant for keystrokes alone and prints as 0.0% elsewhere. A 4 ms keystroke
        // with 1 ms of figures shows a ratio of 4.00 and a share of 25.0%.
        std::printf("%-24s %12.3f %10.3f %8.2f %11.1f%%%s\n", pair.name.c_str(), pair.controllerMs, pair.bareMs,
                    pair.controllerMs / pair.bareMs, isKeystroke ? 100.0 * pair.bareMs / pair.controllerMs : 0.0,
                    isMissed ? "  GOAL MISSED" : "");
    }
    // The floor is a third measurement beside the pair, so it is looked up by name and gets its
    // own line.
    for (const char* db : {"legacy", "core"}) {
        const auto wizard = bench::medians().find(std::string("submit_intake/controller/") + db);
        const auto bare = bench::medians().find(std::string("submit_intake/bare/") + db);
        const auto floor = bench::medians().find(std::string("submit_intake/floor/") + db);
        // All three medians are needed; a filtered run that lacks one prints no floor for that
        // engine.
        if (wizard == bench::medians().end() || bare == bench::medians().end() || floor == bench::medians().end()) continue;
        // These benchmarks set no unit, so their medians are nanoseconds and 1e6 turns them into
        // milliseconds. With 20 ms bare, 30 ms floor and 36 ms wizard, the line reads 1.50 the
        // bare and 1.20 the floor.
        std::printf("floor submit_intake/%-6s the bare calls with the wizard disabled, painted once and deleted %.3f ms = %.2f "
                    "the bare; the wizard is %.2f it\n",
                    db, floor->second / 1e6, floor->second / bare->second, wizard->second / floor->second);
    }
    std::printf("goals: first build to first paint <= 150 ms, a keystroke to the frame or the step painted <= 16 ms, an\n"
                "intake's submission to the closed wizard <= 2x the bare controller calls; a step's build (no goal) is\n"
                "shown beside the neutral body; the bare share of a keystroke is the part spent in the state's figures\n");
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Has to come before QApplication, which picks its platform when it is constructed. A value
    // already set in the environment is kept, so the run can also be watched on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    korvala::registerAll();
    // The last argument empties both maps. Destroying a SubmitShop waits on its outbox through the
    // event loop, so this must happen while app is alive and not when statics are torn down after
    // main.
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] {
        korvala::submitShops().clear();
        korvala::shops().clear();
    });
    return 0;
}
