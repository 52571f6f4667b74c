// The customer's money dialogs on a customer with 40 plans of 12 instalments, legacy and core:
// the instalment section's first build (both lists read from the file) and its rebuild after
// one payment, beside the bare plan and instalment reads, in the page's scrolling column; the manual debt dialog's first build
// and its rebuild after one keystroke. Prints the figures and the goals at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "bench_median_reporter.h"
#include "bench_engine_shops.h"
#include "bench_routed_shop.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_installment_repository.h"
#include "presentation/pages/customer_details/customer_installment_section.h"
#include "presentation/pages/customer_details/manual_debt_dialog.h"
#include "providers/customer_money_providers.h"
#include "providers/installment_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/ledger_repository_providers.h"

namespace korvala {
namespace {

// Fills one shop per engine with a single customer and their plans, then times the instalment
// section and the debt dialog on it. The section benchmarks invalidate both cached lists first, so
// their figures include the reads that the bare benchmark times alone. The payment benchmark
// changes the shared shop on each iteration, and whatever runs later on that engine sees those
// payments. Results are collected as medians and printed once at the end.
const QString kCustomer = QStringLiteral("cust-0");

int planCount() { return bench::sizedForRun(40); }

struct Shop : bench::RoutedShop {
    explicit Shop(bool isCore) : RoutedShop(isCore, false) {
        const auto customers = container->read(customerRepositoryProvider);
        const auto installments = container->read(installmentRepositoryProvider);
        inOneTransaction([&] {
            // This local hides the member of the same name; the member is filled from the stored
            // record after the transaction.
            CustomerEntity customer;
            customer.id = kCustomer;
            customer.name = QStringLiteral("Şükrü Çağlayan Gümüşoğlu");
            customer.phone = QStringLiteral("+905321112233");
            customer.createdAt = Timestamp::fromLocal(2024, 1, 1, 9, 0, 0);
            customers->create(customer);
            for (int i = 0; i < planCount(); ++i) {
                InstallmentPlanRequest request;
                request.customerId = kCustomer;
                // With no down payment the whole total is spread over the instalments, and it
                // divides evenly: plan 5 has 12060, or 1005 each.
                request.totalAmount = 12000.0 + i * 12.0;
                request.downPayment = 0.0;
                request.installmentCount = 12;
                // The first due month cycles through 2025, so plan 13 starts in February.
                request.firstDueDate = Timestamp::fromLocal(2025, 1 + i % 12, 10, 12, 0, 0);
                request.description = QStringLiteral("Plan %1 — Beyaz Eşya").arg(i);
                request.paymentMethod = QStringLiteral("cash");
                installments->createPlan(request);
            }
        });
        customer = customers->findById(kCustomer).value();
        // The instalment the payments take a kuruş at a time.
        payee = installments->getInstallmentsForCustomer(kCustomer).back().id;
    }

    CustomerEntity customer;
    QString payee;
};

std::map<bool, std::unique_ptr<Shop>>& shops() { return bench::shopsPerEngine<Shop>(); }

Shop& shop(bool isCore) { return bench::shopOf<Shop>(isCore); }

// Drops only the two lists the section reads. The customer is passed to the section by the caller
// and needs no refresh.
void dropLists(ProviderContainer& container) {
    customerInstallmentPlansProvider.invalidate(container, kCustomer);
    customerInstallmentsProvider.invalidate(container, kCustomer);
}

// The details page's scrolling column at the counter's small size, shown.
std::unique_ptr<QScrollArea> pageColumn() {
    auto column = std::make_unique<QScrollArea>();
    // Lets the section follow the width of the viewport, so its layout is worked out for this
    // column and not for its own size hint.
    column->setWidgetResizable(true);
    column->resize(1024, 600);
    column->show();
    QCoreApplication::processEvents();
    return column;
}

void BM_SectionFirstBuild(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    // The column is made once, outside the loop, so its own cost stays out of the figure.
    const std::unique_ptr<QScrollArea> column = pageColumn();
    for (auto _ : state) {
        dropLists(*own.container);
        auto* section = new CustomerInstallmentSection(*own.container, own.customer);
        // setWidget() takes ownership of the section.
        column->setWidget(section);
        // The polish, layout and first paint it posted, as the event loop would run them.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(section->cards().size());
        state.PauseTiming();
        // takeWidget() hands ownership back, so the section must be deleted here. Left in place,
        // it would be deleted by the next setWidget(), inside the timed part.
        delete column->takeWidget();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_SectionAfterPayment(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    const auto installments = own.container->read(installmentRepositoryProvider);
    const std::unique_ptr<QScrollArea> column = pageColumn();
    auto* shown = new CustomerInstallmentSection(*own.container, own.customer);
    column->setWidget(shown);
    // Valid for the whole function, because the column owns the section and is destroyed only on
    // return.
    CustomerInstallmentSection& section = *shown;
    QCoreApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        // At 0.01 a time, an instalment of about 1000 lasts for some 100 000 payments, so the same
        // one can be paid on every iteration. The write itself is not timed.
        installments->payInstallment(own.payee, 0.01, QStringLiteral("cash"), QString());
        state.ResumeTiming();
        // What a payment's refresh makes the section do: read both lists again and rebuild.
        dropLists(*own.container);
        section.reload();
        // Lays the section out at once instead of waiting for a posted layout request.
        section.layout()->activate();
        QCoreApplication::processEvents();
        state.PauseTiming();
        // The replaced card's widgets go, as the event loop deletes them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    // Expects one card per plan after the last rebuild; a lost or doubled card stops the program.
    if (section.cards().size() != std::size_t(planCount())) std::abort();
}

// Makes the two reads straight from the repository, with no provider or widget in between.
void BM_BareReads(benchmark::State& state, bool isCore) {
    const auto installments = shop(isCore).container->read(installmentRepositoryProvider);
    for (auto _ : state) {
        benchmark::DoNotOptimize(installments->getPlansForCustomer(kCustomer));
        benchmark::DoNotOptimize(installments->getInstallmentsForCustomer(kCustomer));
    }
}

// The dialog is never shown, so polish and layout are requested by hand and painting is not part
// of this figure.
void BM_DebtDialogFirstBuild(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    for (auto _ : state) {
        auto dialog = std::make_unique<ManualDebtDialog>(nullptr, *own.container, own.customer,
                                                         manualDebtServices(*own.container));
        dialog->ensurePolished();
        dialog->layout()->activate();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(dialog->form().total());
        // Destroying the dialog is left out of the time.
        state.PauseTiming();
        dialog.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_DebtDialogKeystroke(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    ManualDebtDialog dialog(nullptr, *own.container, own.customer, manualDebtServices(*own.container));
    // Clicked once before the loop, so every keystroke is measured with this segment chosen.
    dialog.planSegment()->click();
    // Shown here, unlike in the first build, so the repaint after a keystroke counts.
    dialog.show();
    QCoreApplication::processEvents();
    QLineEdit* amount = dialog.amountField();
    amount->setText(QStringLiteral("1250"));
    // Flips on each iteration, so the field swings between 1250 and 12505 and never grows, however
    // many iterations run.
    bool isTyping = true;
    for (auto _ : state) {
        // A digit, then its removal: the summary follows each.
        QKeyEvent press(QEvent::KeyPress, isTyping ? Qt::Key_5 : Qt::Key_Backspace, Qt::NoModifier,
                        isTyping ? QStringLiteral("5") : QString());
        // Sent straight to the field, so the result does not depend on which widget has the focus.
        QApplication::sendEvent(amount, &press);
        isTyping = !isTyping;
        dialog.layout()->activate();
        QCoreApplication::processEvents();
    }
    // Both texts stand for a positive amount, so a total of zero or less means that the typing
    // never reached the form.
    if (dialog.form().total() <= MoneyCents::zero) std::abort();
}

void registerAll() {
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        benchmark::RegisterBenchmark(("section_first_build/" + db).c_str(), BM_SectionFirstBuild, isCore);
        benchmark::RegisterBenchmark(("section_after_payment/" + db).c_str(), BM_SectionAfterPayment, isCore);
        benchmark::RegisterBenchmark(("bare_plan_and_instalment_reads/" + db).c_str(), BM_BareReads, isCore);
        benchmark::RegisterBenchmark(("debt_dialog_first_build/" + db).c_str(), BM_DebtDialogFirstBuild, isCore);
        benchmark::RegisterBenchmark(("debt_dialog_keystroke/" + db).c_str(), BM_DebtDialogKeystroke, isCore);
    }
}

void printFigures() {
    std::printf("\n%-40s %10s\n", "figure (median)", "ms");
    // Prints whatever medians were recorded, so a newly registered benchmark appears here without
    // further change. Times arrive in nanoseconds.
    for (const auto& [name, time] : bench::medians()) std::printf("%-40s %10.3f\n", name.c_str(), time / 1e6);
    std::printf("goals: first builds <= 50 ms; rebuilds <= 16 ms\n");
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Has to precede QApplication, which picks its platform on construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    korvala::registerAll();
    // The shops are released through the last argument, while app still exists.
    korvala::bench::runWithMedians(argc, argv, korvala::printFigures, [] { korvala::shops().clear(); });
    return 0;
}
