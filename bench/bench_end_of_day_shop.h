/*
 * Fills a shop database with a year of sales and one dense day, and times the bare closing report
 * on it. The same data is written in either of two schemas: the core file holds cents and epoch
 * milliseconds, the legacy file decimal amounts and local ISO text. Amounts have to be changed in
 * both, or the two kinds stop being comparable. shop() builds each kind on first use and keeps it,
 * so benches share it, and whatever one adds is there for the next.
 */
#pragma once

// A busy shop day for the end-of-day benches: 600 sales and 2 500 movements inside a year of
// 100 000 sales, on a legacy or a routed core file, built once per run.
#include <benchmark/benchmark.h>

#include <QDate>
#include <map>
#include <memory>
#include <optional>

#include "bench_median_reporter.h"
#include "bench_routed_shop.h"
#include "infrastructure/repositories/end_of_day_repository.h"
#include "providers/end_of_day_providers.h"

namespace korvala {
namespace {

// The same date is written out in saleTime, fill and addDebtors; all of them must change together,
// or the report reads a day without its movements.
const QDate kDay(2025, 3, 10);

// Sale i: the last `onDay` on the day from 08:00, 80 s apart; the others spread over the
// 364 days before it.
Timestamp saleTime(int i, int sales, int onDay) {
    // Times rise with i, so sale 0 is the oldest and the last sale the newest.
    const Timestamp dayStart = Timestamp::fromLocal(2025, 3, 10, 8);
    // With 100 000 sales and 600 on the day, sale 99 400 falls at 08:00 and sale 99 999 at
    // 21:18:40, still before midnight.
    if (i >= sales - onDay) return dayStart.plusMilliseconds(std::int64_t{i - (sales - onDay)} * 80'000);
    // Counts back from 08:00 in equal steps: 364 days over 99 400 sales is 316 394 ms, a little
    // over five minutes. The divisor cannot be 0, because this line is reached only when sales -
    // onDay is greater than i.
    const std::int64_t before = std::int64_t{sales - onDay - i} * (364LL * 86'400'000 / (sales - onDay));
    return dayStart.plusMilliseconds(-before);
}

// Building one also fills it, so a shop is ready for reading as soon as it exists.
struct CashBenchShop {
    bench::RoutedShop shop;
    // Picks the database and the schema everywhere below. A legacy shop ignores isSalesEngineCore,
    // which counts only together with core.
    bool isCore;

    // `isSalesEngineCore`: the core file's sales are also what the sales repository reads.
    explicit CashBenchShop(bool core, std::vector<ProviderOverride> extra = {}, bool isSalesEngineCore = false)
        : shop(core, core && isSalesEngineCore, std::move(extra)), isCore(core) {
        fill();
    }
    // The writes go to the file the chosen kind reads from: the core target or the manager's
    // legacy database.
    SqliteConnection& db() { return isCore ? *shop.core->targetDb() : shop.manager->getDatabase(); }
    ProviderContainer& container() { return *shop.container; }

    void fill() {
        const int sales = bench::sizedForRun(100'000);
        const int onDay = bench::sizedForRun(600);
        // The day's other movements: collections, expenses, deliveries, 2 500 with the sales.
        const int collections = bench::sizedForRun(1'600);
        const int expenses = bench::sizedForRun(200);
        const int deliveries = bench::sizedForRun(100);
        SqliteConnection& c = db();
        // One transaction for all the rows; a commit for each of over 100 000 inserts would make
        // the set-up very slow.
        SqliteTransaction transaction(c);
        if (isCore) {
            // The customer comes first, since the sales, collections and orders below refer to
            // 'cus'. -123400 cents here is the -1234 of the legacy row.
            c.execute(QStringLiteral("INSERT INTO customers (id, name, balance_cents, updated_at) VALUES ('cus', 'Ayşe', -123400, 0)"));
        } else {
            c.execute(QStringLiteral("INSERT INTO customers (id, name, balance, created_at, updated_at) VALUES ('cus', 'Ayşe', -1234, 'x', 'x')"));
        }
        SqliteStatement sale = c.prepare(isCore ? QStringLiteral("INSERT INTO sales (id, receipt_no, customer_id, subtotal_cents, "
                                                                 "total_cents, paid_cents, debt_cents, created_at) VALUES (?, ?, 'cus', 4000, 4000, ?, ?, ?)")
                                                : QStringLiteral("INSERT INTO sales (id, receipt_no, customer_id, total_amount, paid_amount, "
                                                                 "payment_method, created_at, updated_at) VALUES (?, ?, 'cus', 40, ?, ?, ?, ?)"));
        // Just one of the two gets a statement: the core file keeps payments in sale_payments, the
        // legacy file books each sale in financial_transactions. The loop tests which one is set.
        std::optional<SqliteStatement> booking;
        std::optional<SqliteStatement> payment;
        if (isCore) {
            payment.emplace(c.prepare(QStringLiteral(
                "INSERT INTO sale_payments (id, sale_id, payment_type, amount_cents, created_at) VALUES (?, ?, ?, 4000, 0)")));
        } else {
            booking.emplace(c.prepare(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, "
                                                     "reference_id, payment_method, created_at) VALUES (?, 'sale', 'cus', 40, ?, ?, ?, ?)")));
        }
        for (int i = 0; i < sales; ++i) {
            const QString id = QStringLiteral("s%1").arg(i);
            const Timestamp at = saleTime(i, sales, onDay);
            // One value for every date column of the row, in the form its schema stores.
            const SqliteValue stored = isCore ? SqliteValue(at.epochMilliseconds()) : SqliteValue(at.toLocalIso());
            // Sales 0, 7, 14 and so on are on account: nothing paid and, in the core file, the
            // full 4000 cents as debt.
            const bool onAccount = i % 7 == 0;
            if (isCore) {
                sale.bind(1, id).bind(2, QStringLiteral("R-%1").arg(i)).bind(3, std::int64_t{onAccount ? 0 : 4000})
                    .bind(4, std::int64_t{onAccount ? 4000 : 0}).bind(5, stored);
            } else {
                sale.bind(1, id).bind(2, QStringLiteral("R-%1").arg(i)).bind(3, onAccount ? 0.0 : 40.0)
                    .bind(4, onAccount ? QStringLiteral("veresiye") : QStringLiteral("cash")).bind(5, stored).bind(6, stored);
            }
            sale.step();
            // A statement must be reset after its step before SQLite accepts new values for it;
            // the same holds for each prepared insert below.
            sale.reset();
            // A sale on account gets no payment row. Of the paid ones, odd numbers are cash and
            // even ones card.
            if (payment && !onAccount) {
                payment->bind(1, QStringLiteral("pay-%1").arg(i)).bind(2, id).bind(3, i % 2 ? QStringLiteral("cash") : QStringLiteral("creditCard"));
                payment->step();
                payment->reset();
            }
            // The legacy booking is written for sales on account too, with 0 paid, and points to
            // its sale through reference_id.
            if (booking) {
                booking->bind(1, QStringLiteral("ft-%1").arg(i)).bind(2, onAccount ? 0.0 : 40.0).bind(3, id)
                    .bind(4, onAccount ? QStringLiteral("veresiye") : QStringLiteral("cash")).bind(5, stored);
                booking->step();
                booking->reset();
            }
        }
        const Timestamp morning = Timestamp::fromLocal(2025, 3, 10, 8, 30);
        // The core row carries the payment method as a [pm:cash] tag in its description, where the
        // legacy table has a column for it.
        SqliteStatement ledger = c.prepare(isCore ? QStringLiteral("INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, "
                                                                   "balance_after_cents, description, created_at) "
                                                                   "VALUES (?, 'cus', 'COLLECTION', 1000, 0, 'Tahsilat [pm:cash]', ?)")
                                                  : QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, "
                                                                   "payment_method, created_at) VALUES (?, 'payment', 'cus', 10, 10, 'cash', ?)"));
        for (int i = 0; i < collections; ++i) {
            // One every 30 s from 08:30; the last of 1 600 falls at 21:49:30, so all stay inside
            // the day.
            const Timestamp at = morning.plusMilliseconds(std::int64_t{i} * 30'000);
            ledger.bind(1, QStringLiteral("le-%1").arg(i)).bind(2, isCore ? SqliteValue(at.epochMilliseconds()) : SqliteValue(at.toLocalIso()));
            ledger.step();
            ledger.reset();
        }
        SqliteStatement expense = c.prepare(isCore ? QStringLiteral("INSERT INTO cash_expenses (id, amount_cents, category, description, "
                                                                    "expense_date, created_at) VALUES (?, 1500, 'Kargo', 'Aras', ?, ?)")
                                                   : QStringLiteral("INSERT INTO cash_expenses (id, amount, category, description, created_at, "
                                                                    "is_deleted) VALUES (?, 15, 'Kargo', 'Aras', ?, 0)"));
        for (int i = 0; i < expenses; ++i) {
            const Timestamp at = morning.plusMilliseconds(std::int64_t{i} * 120'000);
            expense.bind(1, QStringLiteral("exp-%1").arg(i));
            // The core table has two dates to fill and the legacy table one, so the number of
            // bound values differs.
            if (isCore) {
                expense.bind(2, at.epochMilliseconds()).bind(3, at.epochMilliseconds());
            } else {
                expense.bind(2, at.toLocalIso());
            }
            expense.step();
            expense.reset();
        }
        SqliteStatement order = c.prepare(isCore ? QStringLiteral("INSERT INTO orders (id, order_number, customer_id, status, total_amount_cents, "
                                                                  "order_date, actual_delivery_date, created_at, updated_at) VALUES (?, ?, 'cus', 'delivered', 5000, 0, ?, ?, ?)")
                                                 : QStringLiteral("INSERT INTO orders (id, order_number, customer_id, status, total_amount, "
                                                                  "actual_delivery_date, created_at, updated_at) VALUES (?, ?, 'cus', 'delivered', 50, ?, ?, ?)"));
        for (int i = 0; i < deliveries; ++i) {
            // Every four minutes from 08:30, so the last of 100 is delivered at 15:06. The
            // delivery date is what places the order on the day.
            const Timestamp at = morning.plusMilliseconds(std::int64_t{i} * 240'000);
            const SqliteValue stored = isCore ? SqliteValue(at.epochMilliseconds()) : SqliteValue(at.toLocalIso());
            order.bind(1, QStringLiteral("o%1").arg(i)).bind(2, QStringLiteral("S-%1").arg(i)).bind(3, stored).bind(4, stored).bind(5, stored);
            order.step();
            order.reset();
        }
        transaction.commit();
        // Run after the rows are in, so SQLite's planner gets statistics of the full tables and
        // not of empty ones.
        c.execute(QStringLiteral("ANALYZE"));
    }

    // `count` more customers owing on a sale each, aged 0 to 179 days before the day.
    void addDebtors(int count) {
        // The ids start at debtor-0 on every call, so a second call on the same shop would insert
        // the same ids again.
        SqliteConnection& c = db();
        SqliteTransaction transaction(c);
        SqliteStatement customer = c.prepare(
            isCore ? QStringLiteral("INSERT INTO customers (id, name, balance_cents, updated_at) VALUES (?, ?, ?, 0)")
                   : QStringLiteral("INSERT INTO customers (id, name, balance, created_at, updated_at) VALUES (?, ?, ?, 'x', 'x')"));
        SqliteStatement debt = c.prepare(
            isCore ? QStringLiteral("INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, balance_after_cents, "
                                    "description, created_at) VALUES (?, ?, 'sale', ?, 0, '', ?)")
                   : QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, debt_amount, "
                                    "created_at) VALUES (?, 'sale', ?, ?, 0, ?, ?)"));
        const Timestamp day = Timestamp::fromLocal(2025, 3, 10, 12);
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("debtor-%1").arg(i);
            // Spreads the debts between 50.00 and 2 049.99 without a random source, so every run
            // has the same ones: i = 1 gives 12 919 cents, i = 30 gives 42 570.
            const std::int64_t cents = 5'000 + (i * 7'919) % 200'000;
            customer.bind(1, id).bind(2, QStringLiteral("Borçlu Müşteri %1").arg(i));
            // Money owed is a negative balance, in cents or as a decimal: 12 919 cents is stored
            // as -12919 or -129.19.
            if (isCore) customer.bind(3, -cents); else customer.bind(3, -cents / 100.0);
            customer.step();
            customer.reset();
            // Debtor 0 owes since noon of the day, debtor 179 since 179 days before it, and debtor
            // 180 starts again at the day.
            const Timestamp at = day.plusMilliseconds(-std::int64_t{i % 180} * 86'400'000);
            debt.bind(1, id + QStringLiteral("-d")).bind(2, id);
            if (isCore) {
                debt.bind(3, cents).bind(4, at.epochMilliseconds());
            } else {
                // Amount and debt are the same figure, as nothing of the sale was paid.
                debt.bind(3, cents / 100.0).bind(4, cents / 100.0).bind(5, at.toLocalIso());
            }
            debt.step();
            debt.reset();
        }
        transaction.commit();
        c.execute(QStringLiteral("ANALYZE"));
    }
};

// Created on the first call and kept until the program ends; the reference lets a caller empty it
// sooner.
std::map<bool, std::unique_ptr<CashBenchShop>>& shops() {
    static std::map<bool, std::unique_ptr<CashBenchShop>> all;
    return all;
}
CashBenchShop& shop(bool isCore) {
    // The first request for a kind puts an empty pointer in the map, which the next line fills;
    // later requests find the built shop.
    auto& slot = shops()[isCore];
    if (!slot) slot = std::make_unique<CashBenchShop>(isCore);
    return *slot;
}

// The closing report of the day read bare, the figure the screens are measured against.
void BM_BareReport(benchmark::State& state, bool isCore) {
    // Fetched before the loop, so the building of the shop on first use is not part of the
    // measured time.
    const std::shared_ptr<EndOfDayRepository> repository = shop(isCore).container().read(endOfDayRepositoryProvider);
    std::size_t movements = 0;
    for (auto _ : state) {
        movements = repository->getReport(kDay).movements.size();
        benchmark::DoNotOptimize(movements);
    }
    // Shown beside the time, so a reader can tell how many movements the report had to gather.
    state.counters["movements"] = static_cast<double>(movements);
}

}  // namespace
}  // namespace korvala
