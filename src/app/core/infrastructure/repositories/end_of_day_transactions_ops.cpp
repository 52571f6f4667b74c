// The customer-account read of the end-of-day repository: deposits, collections, debts, adjustments.
#include <QSet>

#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/end_of_day_reading.h"
#include "infrastructure/repositories/end_of_day_repository.h"
#include "infrastructure/repositories/end_of_day_sql.h"
#include "infrastructure/repositories/end_of_day_words.h"

namespace korvala {

using namespace end_of_day;

namespace {

// The comparison is exact and case-sensitive, so callers fold the case first: core types to upper
// case, legacy types and methods to lower. Candidates are read as Latin-1, which is enough only
// while the lists stay plain ASCII.
bool isOneOf(const QString& word, std::initializer_list<const char*> words) {
    for (const char* candidate : words) {
        if (word == QLatin1String(candidate)) return true;
    }
    return false;
}

// Takes both halves of one payment at once, so the cash and card totals move together. Core
// payments always leave one half zero; a mixed legacy payment can fill both.
void addTo(MoneyCents& cash, MoneyCents& card, MoneyCents cashPart, MoneyCents cardPart) {
    cash = cash + cashPart;
    card = card + cardPart;
}

// The common shape of a row from either schema. `order` implies `referenced`; a row that is
// referenced but has no order belongs to a counter sale.
struct LedgerRow {
    QString id;
    QString party;
    bool order = false;
    bool referenced = false;
    Timestamp at;
};

// The line is built by position, so the order of values here must follow the field order of
// `DailyMovementLine`. The amount goes in as given: callers strip the sign of debts and
// adjustments and let `direction` tell which way they went.
DailyMovementLine movement(const LedgerRow& row, const char* kind, const QString& title, MoneyCents amount,
                           const QString& method, const char* direction, std::optional<QString> detail) {
    return {row.id, QLatin1String(kind), title, row.party, amount, method, QLatin1String(direction), std::move(detail), row.at};
}

// `is_order` and `is_sale` are ids from LEFT JOINs, so null means that nothing matched. A
// reference id found in neither table therefore counts as no reference. Both queries must keep
// these aliases.
LedgerRow ledgerRowOf(const SqliteRow& row, Timestamp now) {
    return {textOf(row.value(QStringLiteral("id"))), textOf(row.value(QStringLiteral("customer_name")), kAccountCustomer),
            !row.isNull(QStringLiteral("is_order")),
            !row.isNull(QStringLiteral("is_order")) || !row.isNull(QStringLiteral("is_sale")),
            storedTime(row.value(QStringLiteral("created_at")), now)};
}

}  // namespace

TransactionsDataResult EndOfDayRepository::fetchDailyTransactions(const QString& dayKey) {
    const DayBounds day = boundsOf(dayKey);
    return isCoreNextSchema() ? coreTransactions(day) : legacyTransactions(day);
}

// Reads the ledger first and `cash_transactions` second. The order matters: `handled` gathers ids
// in the first pass so that the second does not list the same money again.
TransactionsDataResult EndOfDayRepository::coreTransactions(const DayBounds& day) {
    const Timestamp now = clock_.now();
    TransactionsDataResult result;
    QSet<QString> handled;
    DbArguments arguments;
    // The filter returns SQL text and puts its values into `arguments`, so the two must reach the
    // query together.
    const QString onDay = day.filter(QStringLiteral("le.created_at"), arguments);
    for (const SqliteRow& row : gateway_.rawQuery(
             QStringLiteral("SELECT le.id, le.customer_id, COALESCE(c.name, '%1') AS customer_name, le.entry_type, "
                            "le.reference_sale_id, le.amount_cents, le.description, le.created_at, o.id AS is_order, "
                            "s.id AS is_sale FROM ledger_entries le LEFT JOIN customers c ON c.id = le.customer_id "
                            "LEFT JOIN orders o ON le.reference_sale_id = o.id LEFT JOIN sales s ON le.reference_sale_id = s.id "
                            "WHERE %2 ORDER BY le.created_at DESC")
                 .arg(kAccountCustomer, onDay),
             arguments)) {
        const LedgerRow ledger = ledgerRowOf(row, now);
        const QString type = textOf(row.value(QStringLiteral("entry_type"))).toUpper();
        // With underscores removed, DEBIT_ADJUSTMENT and DEBITADJUSTMENT are the same word. `type`
        // keeps them, which the SALE_PAID tests below depend on.
        const QString compact = QString(type).remove(QLatin1Char('_'));
        const QString description = textOf(row.value(QStringLiteral("description")));
        const LedgerTags tags = readLedgerTags(description);
        // Phrases are searched in the shown text only, so nothing written inside a tag can pass
        // for a word of the description.
        const QString lower = tags.shown.toLower();
        const std::optional<QString> detail = tags.shown.isEmpty() ? std::nullopt : std::optional<QString>(tags.shown);
        const MoneyCents cents = coreCents(row.value(QStringLiteral("amount_cents")));
        const MoneyCents size = cents.isNegative() ? -cents : cents;

        // Adjustments and debts without a reference change a balance, not the till: they become
        // movement lines but add to no total. Each ends with `continue`, even at zero, so that the
        // collection rules below never see it.
        if (!ledger.referenced) {
            if (lower.startsWith(QStringLiteral("bakiye düzeltmesi")) || compact == QLatin1String("DEBITADJUSTMENT") ||
                compact == QLatin1String("CREDITADJUSTMENT")) {
                if (cents != MoneyCents::zero) {
                    // The direction comes from the entry type or the word in the text, not from
                    // the sign. A CREDIT_ADJUSTMENT of -500 whose text lacks that word is listed
                    // as 500 "in".
                    const bool debt = compact == QLatin1String("DEBITADJUSTMENT") || lower.contains(QStringLiteral("borç"));
                    result.movements.push_back(movement(ledger, "adjustment", QStringLiteral("Bakiye Düzeltme"), size,
                                                        tags.method.value_or(QStringLiteral("adjustment")),
                                                        debt ? "debt" : "in", detail));
                }
                continue;
            }
            // Reached only after the adjustment test, so a DEBIT whose text opens with the
            // adjustment phrase is listed as an adjustment instead.
            if (isOneOf(compact, {"DEBIT", "DEBT", "MANUALDEBT"})) {
                if (cents != MoneyCents::zero) {
                    result.movements.push_back(movement(ledger, "manual_debt", QStringLiteral("Borç Eklendi"), size,
                                                        tags.method.value_or(QStringLiteral("veresiye")), "debt", detail));
                }
                continue;
            }
        }

        const bool collectionType = isOneOf(type, {"COLLECTION", "PAYMENT", "CREDIT", "TAHSILAT", "SALE_PAID", "CREDITCOLLECTION"});
        // The paid figure of a posting tag wins over the entry's own amount. An order's DEBIT of
        // 10000 tagged `[ft:total=10000,paid=3000,debt=7000]` yields 3000; without the tag it
        // yields zero, because a debt entry alone does not show that money came in.
        const MoneyCents amount = tags.paidCents ? MoneyCents(*tags.paidCents) : (collectionType ? cents : MoneyCents::zero);
        if (!isSomething(amount)) continue;

        const QString tag = tags.method.value_or(QString());
        const bool transfer = tag == QLatin1String("bank_transfer") || tag == QLatin1String("banktransfer");
        // An offset is known by its tag or by either phrase in the text, so an entry tagged as
        // cash is still an offset when its text says so.
        const bool offset = isOneOf(tag, {"offset", "onaccount", "on_account"}) ||
                            lower.contains(QStringLiteral("fındık fiyat kesimi")) || lower.contains(QStringLiteral("avans mahsubu"));
        // These collections are neither cash nor card and stay out of the totals. The branch has
        // to come before the card test, since the payment word table files bank transfers under
        // card.
        if (transfer || offset || tag == QLatin1String("other")) {
            // Recorded before the reference check, so that a cash row with the same id is skipped
            // below even when this entry gets no line of its own.
            handled.insert(ledger.id);
            if (ledger.referenced) continue;
            const QString title = transfer ? QStringLiteral("Havale/EFT Tahsilat")
                                           : (offset ? QStringLiteral("Mahsup / Kesim") : QStringLiteral("Diğer Tahsilat"));
            // Transfers and "other" are recognised by their tag, so the entry that can lack one
            // here is an offset found by its phrase; it is given "offset".
            const QString method = tags.method.value_or(offset ? QStringLiteral("offset") : QStringLiteral("other"));
            result.movements.push_back(movement(ledger, "collection", title, amount, method, "in", detail));
            continue;
        }

        // The whole amount goes to one side; a ledger entry is never split. Passing true lets
        // "pos" in an untagged description count as card too.
        const bool card = paidByCard(tags, description, true);
        const MoneyCents cashPart = card ? MoneyCents::zero : amount;
        const MoneyCents cardPart = card ? amount : MoneyCents::zero;
        const QString method = card ? QStringLiteral("card") : QStringLiteral("cash");
        // The order branches must stand before the `referenced` one, because an order's entry is
        // referenced as well and would be dropped there.
        if (ledger.order && isOneOf(type, {"SALE_PAID", "DEBIT", "SALE"})) {
            result.movements.push_back(movement(ledger, "order_deposit", QStringLiteral("Sipariş Kaporası"), amount, method, "in", detail));
            addTo(result.orderDepositCash, result.orderDepositCard, cashPart, cardPart);
        } else if (ledger.order && isOneOf(type, {"PAYMENT", "COLLECTION", "CREDITCOLLECTION"})) {
            // Later payments on an order raise the totals but add no movement line, unlike the
            // deposit above.
            addTo(result.orderCollectionCash, result.orderCollectionCard, cashPart, cardPart);
        } else if (ledger.referenced) {
            continue;  // a counter sale's payment: the sales read counts it
        } else if (isOneOf(type, {"COLLECTION", "PAYMENT", "CREDIT", "TAHSILAT", "CREDITCOLLECTION"})) {
            // Only unreferenced entries get this far. The id goes into `handled`, and the line,
            // the collection entry and the total are added together so that they agree. An
            // unreferenced SALE_PAID matches no branch and adds nothing.
            handled.insert(ledger.id);
            result.collectionEntries.push_back({ledger.id, ledger.at});
            result.movements.push_back(movement(ledger, "collection", QStringLiteral("Cari Tahsilat"), amount, method, "in", detail));
            addTo(result.accountCollectionCash, result.accountCollectionCard, cashPart, cardPart);
        }
    }

    // The table may be absent, in which case the ledger's figures are the whole result.
    if (!hasTable(QStringLiteral("cash_transactions"))) return result;
    // A fresh list, because this query binds only its own day filter; the ledger query's values
    // must not be carried over.
    DbArguments cashArguments;
    const QString cashDay = day.filter(QStringLiteral("created_at"), cashArguments);
    for (const SqliteRow& row : gateway_.rawQuery(
             QStringLiteral("SELECT id, type, category, amount_cents, description, created_at FROM cash_transactions "
                            "WHERE %1 ORDER BY created_at DESC")
                 .arg(cashDay),
             cashArguments)) {
        // The check against `handled` compares ids, so it recognises a repeated booking only when
        // both tables hold it under the same id.
        const QString id = textOf(row.value(QStringLiteral("id")));
        const QString category = textOf(row.value(QStringLiteral("category"))).toUpper();
        const MoneyCents amount = coreCents(row.value(QStringLiteral("amount_cents")));
        // An instalment or collection booked through the ledger is listed from there already.
        if (handled.contains(id) || amount.value() <= 0) continue;
        if (category != QLatin1String("COLLECTION") && category != QLatin1String("INSTALLMENT")) continue;
        // This query reads no customer and no reference, so the line carries the general account
        // name and both flags stay false.
        const LedgerRow ledger{id, kAccountCustomer, false, false, storedTime(row.value(QStringLiteral("created_at")), now)};
        result.collectionEntries.push_back({id, ledger.at});
        result.movements.push_back(movement(ledger, "collection",
                                            category == QLatin1String("INSTALLMENT") ? QStringLiteral("Taksit Tahsilatı")
                                                                                     : QStringLiteral("Cari Tahsilat"),
                                            amount, QStringLiteral("cash"), "in", optionalText(row.value(QStringLiteral("description")))));
        // Rows of this table are listed with the method "cash", so their amount goes to the cash
        // total alone.
        result.accountCollectionCash = result.accountCollectionCash + amount;
    }
    return result;
}

// One table holds everything here, so a single pass is enough and no `handled` set is needed. The
// rules follow the core read, but the money comes from two columns, `amount` and `paid_amount`,
// and each kind of row chooses between them differently.
TransactionsDataResult EndOfDayRepository::legacyTransactions(const DayBounds& day) {
    // A row of a counter sale (referenced, no order) adds nothing below, whatever its type: the
    // sales read counts it. Left out in SQL, the counter's own booking of every sale costs nothing.
    const Timestamp now = clock_.now();
    TransactionsDataResult result;
    DbArguments arguments;
    const QString onDay = day.filter(QStringLiteral("ft.created_at"), arguments);
    for (const SqliteRow& row : gateway_.rawQuery(
             QStringLiteral("SELECT ft.id, ft.customer_id, COALESCE(c.name, '%1') AS customer_name, ft.type, ft.reference_id, "
                            "ft.amount, ft.paid_amount, LOWER(COALESCE(ft.payment_method, 'cash')) AS method, "
                            "ft.description, ft.metadata, ft.created_at, o.id AS is_order, s.id AS is_sale "
                            "FROM financial_transactions ft LEFT JOIN customers c ON c.id = ft.customer_id "
                            "LEFT JOIN orders o ON ft.reference_id = o.id LEFT JOIN sales s ON ft.reference_id = s.id "
                            "WHERE COALESCE(ft.is_deleted, 0) = 0 AND (o.id IS NOT NULL OR s.id IS NULL) AND %2 "
                            "ORDER BY ft.created_at DESC")
                 .arg(kAccountCustomer, onDay),
             arguments)) {
        const LedgerRow ledger = ledgerRowOf(row, now);
        const QString type = textOf(row.value(QStringLiteral("type"))).toLower();
        // Lowered again although the SQL did so: SQLite's built-in LOWER folds only ASCII letters,
        // so "BORÇ" arrives as "borÇ" and becomes "borç" only here.
        const QString method = textOf(row.value(QStringLiteral("method")), QStringLiteral("cash")).toLower();
        const std::optional<QString> detail = detailOf(row.value(QStringLiteral("description")));
        const bool amountNull = row.isNull(QStringLiteral("amount"));
        const MoneyCents amountColumn = legacyCents(row.value(QStringLiteral("amount")));
        const MoneyCents paidColumn = legacyCents(row.value(QStringLiteral("paid_amount")));
        const auto abs = [](MoneyCents value) { return value.isNegative() ? -value : value; };

        if (!ledger.referenced) {
            if (isOneOf(type, {"manual_debt", "debt", "debit"})) {
                // `paid_amount` stands in only when `amount` is null. With a null amount and 50.00
                // paid the debt is 50.00; with an amount of 0 it stays 0.
                const MoneyCents amount = abs(amountNull ? paidColumn : amountColumn);
                if (isSomething(amount)) {
                    result.movements.push_back(movement(ledger, "manual_debt", QStringLiteral("Borç Eklendi"), amount, method, "debt", detail));
                }
                continue;
            }
            if (type == QLatin1String("adjustment") || type == QLatin1String("balance_adjustment")) {
                if (isSomething(abs(amountColumn))) {
                    // Here the sign gives the direction: -20.00 is listed as 20.00 "out". The cash
                    // and card totals are untouched.
                    result.movements.push_back(movement(ledger, "adjustment", QStringLiteral("Bakiye Düzeltme"), abs(amountColumn),
                                                        method, amountColumn.isNegative() ? "out" : "in", detail));
                }
                continue;
            }
        }

        // Must run before `splitLegacyPayment`, which leaves a word it does not know as card in
        // the cash half; an "offset" would then be counted as cash received.
        if (isDebtWord(method) || isOneOf(method, {"other", "bank_transfer", "banktransfer", "offset"})) {
            if (ledger.referenced || (type != QLatin1String("collection") && type != QLatin1String("payment"))) continue;
            // Prefers the paid figure and falls back to `amount`, without the sign in either case.
            const MoneyCents amount = abs(isSomething(abs(paidColumn)) ? paidColumn : amountColumn);
            if (!isSomething(amount)) continue;
            const QString title = method.contains(QStringLiteral("bank"))
                                      ? QStringLiteral("Havale/EFT Tahsilat")
                                      : (method == QLatin1String("offset") ? QStringLiteral("Mahsup / Kesim") : QStringLiteral("Diğer Tahsilat"));
            result.movements.push_back(movement(ledger, "collection", title, amount, method, "in", detail));
            continue;
        }

        // A payment row may keep its figure in `amount` with `paid_amount` left at its default 0.
        const MoneyCents amount = type == QLatin1String("sale") || isSomething(paidColumn) ? paidColumn : amountColumn;
        // A sale row is held to `paid_amount` even when that is 0. An order sold for 500.00
        // entirely on credit thus shows no deposit, where the fallback would have reported 500.00.
        if (!isSomething(amount)) continue;
        // For a mixed payment the halves come from the metadata, so they need not add up to
        // `amount`, for instance when part was left as debt. The movement lines show `amount`,
        // while the totals take the halves.
        const auto [cash, card] = splitLegacyPayment(method, optionalText(row.value(QStringLiteral("metadata"))), amount);
        if (ledger.order && type == QLatin1String("sale")) {
            result.movements.push_back(movement(ledger, "order_deposit", QStringLiteral("Sipariş Kaporası"), amount, method, "in", detail));
            addTo(result.orderDepositCash, result.orderDepositCard, cash, card);
        } else if (ledger.order && (type == QLatin1String("payment") || type == QLatin1String("collection"))) {
            addTo(result.orderCollectionCash, result.orderCollectionCard, cash, card);
        } else if (ledger.referenced) {
            // The SQL has already dropped counter sale rows, so what stops here is an order's row
            // of some other type.
            continue;
        } else if (type == QLatin1String("collection") || type == QLatin1String("payment")) {
            result.collectionEntries.push_back({ledger.id, ledger.at});
            result.movements.push_back(movement(ledger, "collection", QStringLiteral("Cari Tahsilat"), amount, method, "in", detail));
            addTo(result.accountCollectionCash, result.accountCollectionCard, cash, card);
        }
    }
    return result;
}

}  // namespace korvala
