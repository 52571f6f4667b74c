#pragma once

#include <QDate>
#include <QString>
#include <memory>
#include <optional>

#include "infrastructure/database/db_executor.h"
#include "infrastructure/repositories/end_of_day_records.h"

namespace korvala {

class DbGateway;
class SharedPreferences;

// The bounds of one local day in the three forms times are stored in, converted once, so a
// filter compares the stored column itself (and its `created_at` index serves it).
struct DayBounds {
    QString dayKey;    // "yyyy-MM-dd" (of the first day)
    QString nextKey;   // the key of the day after the last
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;  // exclusive
    QString startUtc;  // "yyyy-MM-ddTHH:mm:ss" of the start instant in UTC
    QString endUtc;    // exclusive

    // None when the key is not a date.
    static std::optional<DayBounds> of(const QString& dayKey);
    static DayBounds of(QDate day);
    // From the start of `first` to the end of `last`; empty when `first` lies after `last`.
    static DayBounds spanning(QDate first, QDate last);

    // "(…)" true when `column` falls on the day, whichever form it holds; appends its values.
    QString filter(const QString& column, DbArguments& arguments) const;
};

// What happened in the shop on one local day, read from whichever database the gateway is on:
// the legacy file (lira REAL, `financial_transactions`) or the core file (kuruş, `ledger_entries`,
// `sale_payments`). Every statement binds its values. The caller keeps the reads off the UI
// thread when the day is large. The drawer writes (count, expenses) refuse to run during the
// cut-over maintenance and queue their change for the other computers in the same transaction.
class EndOfDayRepository {
public:
    // Which of the day's sales rows one pass over them reads.
    enum class DaySalesPart { counterSales, refundReceipts, both };

    // `preferences` names this computer's terminal; without it counts carry no terminal part.
    explicit EndOfDayRepository(DbGateway& gateway, std::shared_ptr<SharedPreferences> preferences = nullptr,
                                const Clock& clock = SystemClock::instance());

    // True on the core schema. Remembered once a probe saw the `sales` table.
    bool isCoreNextSchema();
    bool hasTable(const QString& name);
    // The local day of a stored time ("yyyy-MM-dd"), for what must show or group by a day.
    static QString sqlDate(const QString& column);

    // The day's counter sales by payment class, newest first.
    SalesDataResult fetchDirectSales(const QString& dayKey);
    // Orders delivered on the day with their payments, and the statuses of the orders created on it.
    OrderBreakdown fetchOrderBreakdown(const QString& dayKey);
    // The same readings over a span of days, for the period reports.
    OrderBreakdown fetchOrderBreakdown(const DayBounds& period);
    RefundDataResult fetchRefunds(const DayBounds& period);
    TotalsRaw fetchTotals(const DayBounds& period);
    // The day's refunds by how the money went back (end_of_day_cash_ops.cpp).
    RefundDataResult fetchRefunds(const QString& dayKey);
    // Revenue and discount of the day's counter sales (end_of_day_cash_ops.cpp).
    TotalsRaw fetchTotals(const QString& dayKey);
    // The day's counter sales, their totals and its refunds, the sales rows read in one pass
    // (end_of_day_sales_pass.cpp).
    DaySalesReading fetchDaySales(const QString& dayKey);
    // The day's customer-account movements (end_of_day_transactions_ops.cpp).
    TransactionsDataResult fetchDailyTransactions(const QString& dayKey);

    // The closing report of the local day of `day`: every read in one read transaction, so the
    // report shows one state of the file even while another connection writes.
    EndOfDayReport getReport(QDate day);

    // The drawer side (end_of_day_cash_ops.cpp). Absent `counted` saves an opening-only row.
    // A legacy file keeps one count a day: a row of another terminal for the day refuses the
    // save (StateError, nothing written).
    void saveCashCount(std::optional<MoneyCents> counted, const QString& dayKey, MoneyCents expected, MoneyCents opening);
    // Returns the expense's id: `expenseId` when given (an id already stored changes nothing),
    // else a new one. The amount must be above 0; a blank category is "Genel".
    QString addCashExpense(const QString& category, Timestamp at, const QString& description, MoneyCents amount,
                           const QString& expenseId = {});
    // An id that matches no row still queues the deletion.
    void deleteCashExpense(const QString& expenseId);

    // This terminal's count of the day, else the newest of any terminal; none without a row.
    std::optional<SavedCashCount> fetchSavedCashCount(const QString& dayKey);
    // The latest closing count before the day: this terminal's when it has one, else any terminal's.
    MoneyCents fetchPreviousDayClosingCash(const QString& dayKey);
    DailyExpensesResult fetchDailyExpenses(const QString& dayKey);
    // What all live customers owe the shop now.
    MoneyCents fetchTotalReceivables();

    // This computer's terminal id from the preferences: the first present of "installation_id",
    // "device_id", "terminal_id"; a present but empty value is none.
    std::optional<QString> readTerminalId() const;
    // "count_" + terminal + "_" + day, or "count_" + day without a terminal.
    QString countIdOf(const QString& dayKey) const;
    bool hasSyncOutboxTable();

private:
    DayBounds boundsOf(const QString& dayKey) const;
    // The last day's bounds kept: one report asks for them in every read.
    std::optional<DayBounds> knownBounds(const QString& dayKey) const;
    DaySalesPass readDaySales(const DayBounds& day, DaySalesPart part);
    DaySalesPass legacySalesPass(const DayBounds& day, DaySalesPart part);
    DaySalesPass coreSalesPass(const DayBounds& day, DaySalesPart part);
    void legacyOrderPayments(const DayBounds& day, std::vector<DeliveredOrderLine>& orders);
    void coreOrderPayments(const DayBounds& day, std::vector<DeliveredOrderLine>& orders);
    // The refunds of the day: the refund receipts its sales pass found, with the legacy refunds
    // table or the core ledger's order refunds.
    RefundDataResult legacyRefunds(const DayBounds& day, const std::vector<RefundReceiptLine>& receipts);
    RefundDataResult coreRefunds(const DayBounds& day, const std::vector<RefundReceiptLine>& receipts);
    TransactionsDataResult legacyTransactions(const DayBounds& day);
    TransactionsDataResult coreTransactions(const DayBounds& day);
    void ensureCashTables();
    EndOfDayReport assembleReport(QDate day);

    DbGateway& gateway_;
    const std::shared_ptr<SharedPreferences> preferences_;
    const Clock& clock_;
    std::optional<bool> coreSchema_;
    std::optional<bool> outbox_;
    mutable std::optional<DayBounds> lastBounds_;
};

}  // namespace korvala
