// Collections on 20 000 customers and 4 000 plans of six instalments, legacy and core: the due
// figures (the summary's three counts, and the upcoming list with every overdue instalment)
// through their providers beside the same raw statements; a cash collection through the collection list beside a raw insert of its ledger
// row (both with fsync off) and the payment service's bare write; the collection page's first build and its rebuild after one
// keystroke beside the bare customer read. Prints the ratios and the goals at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>

#include <algorithm>
#include <chrono>

#include "bench_catalogue.h"
#include "bench_median_reporter.h"
#include "bench_engine_shops.h"
#include "bench_routed_shop.h"
#include "core_next/infrastructure/repositories/core_next_installment_repository.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_installment_repository.h"
#include "domain/services/payment_service.h"
#include "infrastructure/repositories/sqlite_installment_repository.h"
#include "presentation/controllers/customers_controller.h"
#include "presentation/controllers/list_controller_support.h"
#include "presentation/pages/collection/collection_parts.h"
#include "presentation/pages/collection_page.h"
#include "presentation/widgets/app_notification_host.h"
#include "providers/collection_providers.h"
#include "providers/customer_providers.h"
#include "providers/installment_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/ledger_repository_providers.h"
#include "providers/sales_providers.h"

namespace korvala {
namespace {

constexpr int kCustomers = 20'000;
constexpr int kPlans = 4'000;
const QString kPayer = QStringLiteral("cust-0");
const QString kRawPayer = QStringLiteral("cust-1");
// One plan's debt, a ledger of its own size: the payers' rows grow with the runs.
const QString kShown = QStringLiteral("cust-5");

// The sync pass a write asks for runs on its own after the collection (on this unsynced seed,
// its recovery scan of 20 000 customers): it is the sync's figure, not the collection's.
std::vector<ProviderOverride> withoutSyncPass() {
    std::vector<ProviderOverride> overrides;
    overrides.push_back(listSyncRequestProvider.overrideWithValue(std::make_shared<SyncRequest>([](ProviderContainer&) {})));
    return overrides;
}

struct Shop : bench::RoutedShop {
    explicit Shop(bool isCore) : RoutedShop(isCore, false, withoutSyncPass()) {
        seed();
        // Collections are timed without the disk's flush, beside a raw insert timed the same way.
        // On core the audit row of a collection goes to the legacy file: its flush is off too.
        raw().execute(QStringLiteral("PRAGMA synchronous = OFF"));
        if (core) container->read(dbGatewayProvider)->sqliteConnection().execute(QStringLiteral("PRAGMA synchronous = OFF"));
    }

    void seed() {
        const auto customers = container->read(customerRepositoryProvider);
        const auto installments = container->read(installmentRepositoryProvider);
        std::mt19937 random(23);
        const QDate today = QDate::currentDate();
        inOneTransaction([&] {
            for (int i = 0; i < kCustomers; ++i) {
                CustomerEntity customer;
                customer.id = QStringLiteral("cust-%1").arg(i);
                customer.name = bench::wordFrom(random, 2) + u' ' + bench::wordFrom(random, 3);
                customer.phone = QStringLiteral("+90532%1").arg(i, 7, 10, QChar(u'0'));
                customer.createdAt = Timestamp::fromLocal(2024, 1, 1, 9, 0, 0);
                customers->create(customer);
            }
            for (int i = 0; i < kPlans; ++i) {
                // First dues from three months back to a month ahead: overdue, today and upcoming alike.
                const QDate first = today.addDays(-90 + (i % 120));
                InstallmentPlanRequest request;
                request.customerId = QStringLiteral("cust-%1").arg(i * (kCustomers / kPlans));
                request.totalAmount = 1200.0 + (i % 7) * 60.0;
                request.downPayment = 0.0;
                request.installmentCount = 6;
                request.firstDueDate = Timestamp::fromLocal(first.year(), first.month(), first.day(), 12, 0, 0);
                request.paymentMethod = QStringLiteral("cash");
                installments->createPlan(request);
            }
        });
        // The payers owe far more than the runs take, a kuruş at a time.
        for (const QString& id : {kPayer, kRawPayer}) {
            container->read(paymentServiceProvider)->recordManualDebt(id, QStringLiteral("açılış"), 1'000'000.0);
        }
    }

    SqliteConnection& raw() { return core ? *core->targetDb() : container->read(dbGatewayProvider)->sqliteConnection(); }
};

std::map<bool, std::unique_ptr<Shop>>& shops() { return bench::shopsPerEngine<Shop>(); }

Shop& shop(bool isCore) { return bench::shopOf<Shop>(isCore); }

template <class Task>
void finish(Task task) {
    while (!task.isReady()) QCoreApplication::processEvents();
}

// Floors measured beside their figures, in ms, by figure name.
std::map<std::string, double>& floors() {
    static std::map<std::string, double> figures;
    return figures;
}

double middleMs(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The same counts and list in the engine's own terms: text days on legacy, epoch milliseconds on core.
struct RawDue {
    QString from = QStringLiteral(
        " FROM customer_installments ci JOIN customer_installment_plans p ON ci.plan_id = p.id "
        "JOIN customers c ON c.id = COALESCE(NULLIF(TRIM(ci.customer_id), ''), p.customer_id) "
        "WHERE LOWER(COALESCE(ci.status, 'pending')) NOT IN ('paid', 'cancelled') AND COALESCE(ci.is_deleted, 0) = 0 "
        "AND COALESCE(p.is_deleted, 0) = 0 AND LOWER(COALESCE(p.status, 'active')) != 'cancelled' "
        "AND COALESCE(c.is_deleted, 0) = 0 ");
    SqliteValue start, end, week;

    explicit RawDue(bool isCore) {
        const QDate today = QDate::currentDate();
        if (isCore) {
            const auto midnight = [](QDate day) {
                return Timestamp::fromLocal(day.year(), day.month(), day.day(), 0, 0, 0).epochMilliseconds();
            };
            start = midnight(today);
            end = midnight(today.addDays(1)) - 1;
            week = midnight(today.addDays(8)) - 1;
        } else {
            start = today.toString(Qt::ISODate);
            end = today.toString(Qt::ISODate);
            week = today.addDays(7).toString(Qt::ISODate);
        }
    }
};

void BM_RawDueSummary(benchmark::State& state, bool isCore) {
    SqliteConnection& db = shop(isCore).raw();
    const RawDue due(isCore);
    const QString count = QStringLiteral("SELECT COUNT(*) AS n") + due.from;
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.queryCached(count + QStringLiteral("AND ci.due_date < ?"), {due.start}));
        benchmark::DoNotOptimize(db.queryCached(count + QStringLiteral("AND ci.due_date >= ? AND ci.due_date <= ?"), {due.start, due.end}));
        benchmark::DoNotOptimize(db.queryCached(count + QStringLiteral("AND ci.due_date > ? AND ci.due_date <= ?"), {due.end, due.week}));
    }
}

// The statements the figures are bound to (the join on the instalment's customer, else the plan's,
// and the open-instalment conditions, in the texts the rule gives), stepped with bare sqlite3 over
// the same rows: every column of every listed row read, nothing built from it.
double timedSteps(SqliteConnection& db, const QString& sql, const std::vector<SqliteValue>& values) {
    const auto start = std::chrono::steady_clock::now();
    SqliteStatement statement = db.prepare(sql);
    for (std::size_t i = 0; i < values.size(); ++i) statement.bind(int(i) + 1, values[i]);
    sqlite3_stmt* const handle = statement.handle();
    std::int64_t sink = 0;
    while (sqlite3_step(handle) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(handle); ++column) {
            sink += sqlite3_column_type(handle, column) == SQLITE_TEXT ? sqlite3_column_bytes(handle, column)
                                                                       : sqlite3_column_int64(handle, column);
        }
    }
    benchmark::DoNotOptimize(sink);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

QString dueListSql(const RawDue& due) {
    return QStringLiteral("SELECT ci.*") + due.from + QStringLiteral("AND ci.due_date <= ? ORDER BY ci.due_date ASC");
}

double bareDueListMs(SqliteConnection& db, const RawDue& due) { return timedSteps(db, dueListSql(due), {due.week}); }

// The engine's own list statement (the same rows, read through the indexes the schema set-up
// makes), stepped as bare.
double bareOwnDueListMs(SqliteConnection& db, const RawDue& due) {
    const bool isCore = !std::holds_alternative<QString>(due.week);
    return timedSteps(db, isCore ? CoreNextInstallmentRepository::dueListSql() : SqliteInstallmentRepository::dueListSql(),
                      {due.week});
}

double bareDueSummaryMs(SqliteConnection& db, const RawDue& due) {
    const QString count = QStringLiteral("SELECT COUNT(*) AS n") + due.from;
    return timedSteps(db, count + QStringLiteral("AND ci.due_date < ?"), {due.start}) +
           timedSteps(db, count + QStringLiteral("AND ci.due_date >= ? AND ci.due_date <= ?"), {due.start, due.end}) +
           timedSteps(db, count + QStringLiteral("AND ci.due_date > ? AND ci.due_date <= ?"), {due.end, due.week});
}

// The provider read again each iteration, its floor stepped bare after it, outside its time.
template <class DueProvider>
void timeDueFigure(benchmark::State& state, bool isCore, const DueProvider& provider, const std::string& figure,
                   double (*bareMs)(SqliteConnection&, const RawDue&)) {
    ProviderContainer& container = *shop(isCore).container;
    std::vector<double> floorMs;
    for (auto _ : state) {
        container.invalidate(provider);
        benchmark::DoNotOptimize(container.read(provider));
        state.PauseTiming();
        floorMs.push_back(bareMs(shop(isCore).raw(), RawDue(isCore)));
        state.ResumeTiming();
    }
    floors()[figure + (isCore ? "/core" : "/legacy")] = middleMs(floorMs);
}

void BM_DueSummary(benchmark::State& state, bool isCore) {
    timeDueFigure(state, isCore, dueInstallmentsSummaryProvider, "due_summary", bareDueSummaryMs);
}

void BM_DueList(benchmark::State& state, bool isCore) {
    timeDueFigure(state, isCore, upcomingInstallmentsProvider, "due_list", bareDueListMs);
    // The engine's own statement, over the same rows, beside it.
    std::vector<double> ownMs;
    for (int run = 0; run < 5; ++run) ownMs.push_back(bareOwnDueListMs(shop(isCore).raw(), RawDue(isCore)));
    floors()[std::string("due_list_own_statement/") + (isCore ? "core" : "legacy")] = middleMs(ownMs);
    state.counters["rows"] = double(shop(isCore).container->read(upcomingInstallmentsProvider)->size());
}

void BM_RawDueList(benchmark::State& state, bool isCore) {
    SqliteConnection& db = shop(isCore).raw();
    const RawDue due(isCore);
    const QString list = dueListSql(due);
    for (auto _ : state) benchmark::DoNotOptimize(db.queryCached(list, {due.week}));
}

// A cash collection's own writes, bare, in the one transaction the service holds: the stored
// balance its check reads, the ledger row, on core the balance that row moves (legacy's
// triggers move it), and the row queued for the cloud.
void bareCollectionWrites(SqliteConnection& db, bool isCore) {
    static std::int64_t serial = 0;
    const QString id = QStringLiteral("floor-%1").arg(++serial);
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    SqliteTransaction transaction(db);
    if (isCore) {
        db.queryOneCached(QStringLiteral("SELECT balance_cents FROM customers WHERE id = ? AND is_deleted = 0 AND is_active = 1"),
                          {kRawPayer});
        db.executeCached(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, "
                                        "balance_after_cents, description, created_at) VALUES (?, ?, 'COLLECTION', 1, 0, '', ?)"),
                         {id, kRawPayer, now});
        db.executeCached(QStringLiteral("UPDATE customers SET balance_cents = balance_cents + 1, updated_at = ? WHERE id = ?"),
                         {now, kRawPayer});
        db.executeCached(QStringLiteral("INSERT INTO sync_events (event_id, entity_type, entity_id, operation, payload_json, "
                                        "client_timestamp) VALUES (?, 'financial_transaction', ?, 'UPSERT', ?, ?)"),
                         {QStringLiteral("evt-") + id, id, QStringLiteral("{\"id\":\"%1\",\"amount_cents\":1}").arg(id), now});
    } else {
        const QString stamp = QDateTime::fromMSecsSinceEpoch(now).toString(Qt::ISODateWithMs);
        db.queryOneCached(QStringLiteral("SELECT balance FROM customers WHERE id = ? AND is_active = 1 AND COALESCE(is_deleted, 0) = 0"),
                          {kRawPayer});
        db.executeCached(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, amount_minor, "
                                        "paid_amount, paid_amount_minor, payment_method, created_at) "
                                        "VALUES (?, 'collection', ?, 0.01, 1, 0.01, 1, 'cash', ?)"),
                         {id, kRawPayer, stamp});
        db.executeCached(QStringLiteral("INSERT INTO sync_outbox_v4 (mutation_id, entity_type, entity_id, operation, payload, "
                                        "state, created_at) VALUES (?, 'financial_transaction', ?, 'UPSERT', ?, 'PENDING', ?)"),
                         {QStringLiteral("mut-") + id, id, QStringLiteral("{\"id\":\"%1\",\"amount\":0.01}").arg(id), stamp});
    }
    transaction.commit();
}

void BM_Collection(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    ProviderContainer& container = *own.container;
    std::vector<double> floorMs;
    for (auto _ : state) {
        const auto list = container.read(collectionCustomersControllerProvider.notifier);
        finish(static_cast<CollectionCustomersController&>(*list).submitCollection(kPayer, QStringLiteral("cash"), std::nullopt,
                                                                                   MoneyCents(1), {}));
        // The refreshes it leaves for after its step.
        QCoreApplication::processEvents();
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        bareCollectionWrites(own.raw(), isCore);
        floorMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.ResumeTiming();
    }
    if (!floorMs.empty()) floors()[std::string("cash_collection/") + (isCore ? "core" : "legacy")] = middleMs(floorMs);
}

// The payment service's write alone, without the list's reload and the screens' refreshes.
void BM_BareCollection(benchmark::State& state, bool isCore) {
    const auto payments = shop(isCore).container->read(paymentServiceProvider);
    for (auto _ : state) benchmark::DoNotOptimize(payments->recordCollection(kPayer, QStringLiteral("cash"), std::nullopt, std::nullopt, 0.01));
}

void BM_RawCollectionRow(benchmark::State& state, bool isCore) {
    SqliteConnection& db = shop(isCore).raw();
    // Ids stay new across the runs the library makes.
    static std::int64_t serial = 0;
    for (auto _ : state) {
        const QString id = QStringLiteral("raw-%1").arg(++serial);
        const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
        if (isCore) {
            db.execute(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, "
                                      "balance_after_cents, description, created_at) VALUES (?, ?, 'COLLECTION', 1, 0, '', ?)"),
                       {id, kRawPayer, now});
        } else {
            db.execute(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, amount_minor, "
                                      "paid_amount, paid_amount_minor, payment_method, created_at) "
                                      "VALUES (?, 'collection', ?, 0.01, 1, 0.01, 1, 'cash', ?)"),
                       {id, kRawPayer, QDateTime::fromMSecsSinceEpoch(now).toString(Qt::ISODateWithMs)});
        }
    }
}

CollectionPage::Options quietPage() {
    CollectionPage::Options options;
    options.notify = [](AppNotice) {};
    options.leave = [] {};
    options.openSettings = [] {};
    return options;
}

void BM_PageFirstBuild(benchmark::State& state, bool isCore) {
    ProviderContainer& container = *shop(isCore).container;
    for (auto _ : state) {
        CollectionPage page(container, kShown, quietPage());
        page.resize(1024, 600);
        page.ensurePolished();
        page.layout()->activate();
        benchmark::DoNotOptimize(page.form().debt());
    }
}

void BM_PageKeystroke(benchmark::State& state, bool isCore) {
    ProviderContainer& container = *shop(isCore).container;
    CollectionPage page(container, kShown, quietPage());
    page.resize(1024, 600);
    page.show();
    QCoreApplication::processEvents();
    QLineEdit* amount = page.amountField()->edit();
    bool isTyping = true;
    for (auto _ : state) {
        // A digit, then its removal: the amount never runs away from the debt.
        QKeyEvent press(QEvent::KeyPress, isTyping ? Qt::Key_5 : Qt::Key_Backspace, Qt::NoModifier,
                        isTyping ? QStringLiteral("5") : QString());
        QApplication::sendEvent(amount, &press);
        isTyping = !isTyping;
        page.layout()->activate();
    }
    if (page.form().entered() > page.form().debt()) std::abort();
}

void BM_BareCustomer(benchmark::State& state, bool isCore) {
    const auto customers = shop(isCore).container->read(customerRepositoryProvider);
    for (auto _ : state) benchmark::DoNotOptimize(customers->findById(kShown));
}

void registerAll() {
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        benchmark::RegisterBenchmark(("due_summary/controller/" + db).c_str(), BM_DueSummary, isCore);
        benchmark::RegisterBenchmark(("due_summary/raw/" + db).c_str(), BM_RawDueSummary, isCore);
        benchmark::RegisterBenchmark(("due_list/controller/" + db).c_str(), BM_DueList, isCore);
        benchmark::RegisterBenchmark(("due_list/raw/" + db).c_str(), BM_RawDueList, isCore);
        benchmark::RegisterBenchmark(("cash_collection/controller/" + db).c_str(), BM_Collection, isCore);
        benchmark::RegisterBenchmark(("cash_collection/raw/" + db).c_str(), BM_RawCollectionRow, isCore);
        benchmark::RegisterBenchmark(("cash_collection/bare/" + db).c_str(), BM_BareCollection, isCore);
        benchmark::RegisterBenchmark(("page_first_build/controller/" + db).c_str(), BM_PageFirstBuild, isCore);
        benchmark::RegisterBenchmark(("page_first_build/raw/" + db).c_str(), BM_BareCustomer, isCore);
        benchmark::RegisterBenchmark(("page_keystroke/controller/" + db).c_str(), BM_PageKeystroke, isCore);
        benchmark::RegisterBenchmark(("page_keystroke/raw/" + db).c_str(), BM_BareCustomer, isCore);
    }
}

void printRatios() {
    std::printf("\n%-28s %12s %10s %10s %8s\n", "figure", "wrapped ms", "bare ms", "raw ms", "w/raw");
    const auto millis = [](const std::string& name) {
        const auto found = bench::medians().find(name);
        return found == bench::medians().end() ? 0.0 : found->second / 1e6;
    };
    for (const auto& [name, time] : bench::medians()) {
        const auto slash = name.find("/raw/");
        if (slash == std::string::npos) continue;
        std::string wrapped = name, bare = name;
        wrapped.replace(slash, 5, "/controller/");
        bare.replace(slash, 5, "/bare/");
        const double wrappedMs = millis(wrapped);
        std::printf("%-28s %12.3f %10.3f %10.3f %8.2f\n", name.substr(0, slash).append(name.substr(slash + 4)).c_str(),
                    wrappedMs, millis(bare), time / 1e6, wrappedMs / (time / 1e6));
    }
    for (const auto& [name, floor] : floors()) {
        const bool isDue = name.rfind("due_", 0) == 0;
        const bool isOwn = name.find("_own_statement") != std::string::npos;
        std::printf("%-28s floor %.3f ms (%s)\n", name.c_str(), floor,
                    isOwn   ? "the engine's own statement stepped with bare sqlite3"
                    : isDue ? "the rule's own statements stepped with bare sqlite3"
                            : "the service's own writes done bare");
    }
    for (const bool isCore : {false, true}) {
        std::printf("due statement (%s): %s\n", isCore ? "core" : "legacy", qPrintable(dueListSql(RawDue(isCore))));
    }
    std::printf("goals: due figures <= 20 ms; a cash collection <= 15 ms (fsync off) and <= 2x raw; a keystroke's rebuild <= 16 ms\n");
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    korvala::registerAll();
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] { korvala::shops().clear(); });
    return 0;
}
