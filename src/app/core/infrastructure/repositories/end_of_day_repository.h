#pragma once

#include <QDate>
#include <QString>
#include <optional>

#include "infrastructure/database/db_executor.h"
#include "infrastructure/repositories/end_of_day_records.h"

namespace korvala {

class DbGateway;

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
// `sale_payments`). Every statement binds its values. Reads only; the caller keeps them off the
// UI thread when the day is large.
class EndOfDayRepository {
public:
    explicit EndOfDayRepository(DbGateway& gateway);

    // True on the core schema. Remembered once a probe saw the `sales` table.
    bool isCoreNextSchema();
    bool hasTable(const QString& name);
    // The local day of a stored time ("yyyy-MM-dd"), for what must show or group by a day.
    static QString sqlDate(const QString& column);

    // The day's counter sales by payment class, newest first.
    SalesDataResult fetchDirectSales(const QString& dayKey);
    // Orders delivered on the day with their payments, and the statuses of the orders created on it.
    OrderBreakdown fetchOrderBreakdown(const QString& dayKey);
    // The day's refunds by how the money went back (end_of_day_cash_ops.cpp).
    RefundDataResult fetchRefunds(const QString& dayKey);
    // Revenue and discount of the day's counter sales (end_of_day_cash_ops.cpp).
    TotalsRaw fetchTotals(const QString& dayKey);
    // The day's customer-account movements (end_of_day_transactions_ops.cpp).
    TransactionsDataResult fetchDailyTransactions(const QString& dayKey);

private:
    DayBounds boundsOf(const QString& dayKey) const;
    SalesDataResult legacyDirectSales(const DayBounds& day);
    SalesDataResult coreDirectSales(const DayBounds& day);
    void legacyOrderPayments(const DayBounds& day, DeliveredOrderLine& order);
    void coreOrderPayments(const DayBounds& day, DeliveredOrderLine& order);
    RefundDataResult legacyRefunds(const DayBounds& day);
    RefundDataResult coreRefunds(const DayBounds& day);
    TransactionsDataResult legacyTransactions(const DayBounds& day);
    TransactionsDataResult coreTransactions(const DayBounds& day);

    DbGateway& gateway_;
    std::optional<bool> coreSchema_;
};

}  // namespace korvala
