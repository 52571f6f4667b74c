/*
 * Reads sales from the core database and builds complete SaleEntity objects from them: the sale's
 * row, its payment method, its lines and what was refunded on it. The finders and lists only
 * choose the SELECT and its arguments; enrichSales() runs it, then fetches lines and refunds in
 * bulk and joins them in memory. Each SELECT it gets must deliver its columns in the order of
 * SaleColumn. Refunds are sales of their own, tied to the original only by a receipt number that
 * starts with "REF-". Amounts are added and compared as whole kuruş and turned into lira for the
 * entity. create() and update() always throw, so sales are not written here.
 */
#include "core_next/infrastructure/repositories/core_next_sale_repository.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <map>
#include <optional>

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/database/core_next_tx_context.h"
#include "infrastructure/repositories/sql_text.h"
#include "platform/errors.h"
#include "platform/sqlite_shared_texts.h"
#include "platform/sqlite_value_text.h"

#include <sqlite3.h>

namespace korvala {
namespace {

using core_repo::int64At;
using core_repo::textAt;
using core_repo::timeAt;
using core_repo::toLira;

// What the entity reads of a sale's own row.
QString saleRowColumns(const QString& table) {
    return QStringLiteral("%1.id, %1.receipt_no, %1.customer_id, %1.total_cents, %1.paid_cents, %1.discount_cents, %1.status, "
                          "%1.created_at, %1.idempotency_key")
        .arg(table);
}

// The row with its method from its payment rows in the same statement (several: "mixed"; none,
// or one without a type: "cash"): a long period's sales need no second pass over their payments.
QString saleColumns(const QString& table) {
    // The method is appended after the row's own columns, which puts it at saleMethod. The
    // subquery is tied to the outer sale through the table name or alias passed in, so that must
    // be the one used in the FROM clause.
    return saleRowColumns(table) + QStringLiteral(", (SELECT CASE WHEN COUNT(*) > 1 THEN 'mixed' "
                                                  "ELSE COALESCE(MIN(sp.payment_type), 'cash') END FROM sale_payments sp "
                                                  "WHERE sp.sale_id = %1.id) AS payment_method")
                                       .arg(table);
}

QString selectSales(const QString& rest) {
    // The table has no alias here, so `rest` can name columns of sales directly.
    return QStringLiteral("SELECT ") + saleColumns(QStringLiteral("sales")) + QStringLiteral(" FROM sales ") + rest;
}

// A period's sales with a payment row joined in place of the lookup per sale: a sale of several
// payments comes once for each, in adjacent rows (the order ends on the row id), and reads as
// "mixed". Only for selections without a LIMIT, which would count those rows.
QString selectSalesJoiningPayments(const QString& where) {
    // The rowid in the order is needed, not cosmetic: two sales created in the same millisecond
    // could otherwise mix their payment rows, and enrichSales() compares a row only with the sale
    // just before it.
    return QStringLiteral("SELECT ") + saleRowColumns(QStringLiteral("s")) +
           QStringLiteral(", COALESCE(sp.payment_type, 'cash') AS payment_method FROM sales s "
                          "LEFT JOIN sale_payments sp ON sp.sale_id = s.id ") +
           where + QStringLiteral(" ORDER BY s.created_at DESC, s.rowid DESC");
}

// Where saleColumns() and selectSalesJoiningPayments() put each value: their own lists, so no
// schema change moves them.
enum SaleColumn { saleId, saleReceipt, saleCustomer, saleTotal, salePaid, saleDiscount, saleStatus, saleCreated,
                  // saleMethod stays last because both selects append the method after
                  // saleRowColumns(); a column added there needs its entry before it.
                  saleIdempotency, saleMethod };

}  // namespace

std::shared_ptr<CoreNextSaleRepository> CoreNextSaleRepository::fromCoreAppDatabase(const CoreAppDatabase& database) {
    return std::make_shared<CoreNextSaleRepository>(CoreNextRepositoryContext::fromCoreAppDatabase(database));
}

int CoreNextSaleRepository::create(const SaleEntity&) {
    throw UnsupportedError(QStringLiteral("Yazma işlemleri CoreCheckoutUseCase üzerinden yapılmalıdır."));
}

int CoreNextSaleRepository::update(const SaleEntity&) {
    throw UnsupportedError(QStringLiteral("Satış güncellemesi CoreNext Sale Engine üzerinden yönetilmelidir."));
}

// Decides whether a stored quantity is in thousandths. The tests run in order of strength: a
// package word in the name makes it a piece whatever the other fields say, then an explicit sale
// type decides, and only an unknown or empty type falls through to the unit. "Pirinç Paket" with
// type "weighed" and unit "kg" is therefore a piece, while "Pirinç" with no type and unit "kg" is
// weighed.
bool CoreNextSaleRepository::isWeighedLine(const QString& productName, const QString& saleType, const QString& unit) {
    // Unicode properties let Turkish letters count as parts of a word; without them "şpk" would
    // show a word break before "pk" and match.
    static const QRegularExpression packageWord(QStringLiteral("\\b(pk|pkt|paket|koli|kutu|adet)\\b"),
                                                QRegularExpression::CaseInsensitiveOption |
                                                    QRegularExpression::UseUnicodePropertiesOption);
    if (packageWord.match(productName.toLower()).hasMatch()) return false;
    const QString type = saleType.toLower();
    if (type == QLatin1String("weighed")) return true;
    if (type == QLatin1String("piece")) return false;
    const QString lowered = unit.toLower();
    return lowered == QLatin1String("kg") || lowered == QLatin1String("gram") || lowered == QLatin1String("gr");
}

// Works in four steps: read the sales, load their lines in chunks, collect the refunds that name
// their receipts, then put lines and refunds on each sale. The list keeps the order of `sql`. With
// `isRowPerPayment` the rows of one sale must be adjacent, as selectSalesJoiningPayments()
// delivers them.
std::vector<SaleEntity> CoreNextSaleRepository::enrichSales(const QString& sql, const std::vector<SqliteValue>& args,
                                                            bool isRowPerPayment) const {
    SqliteConnection& db = CoreNextTxContext::executor(context_.db());
    std::vector<SaleEntity> sales;
    // Per sale, in list order: its trimmed receipt (empty when none) and its stored total.
    std::vector<QString> receiptOfSale;
    // Kept in kuruş beside the entity's lira so that the refund state below is decided on whole
    // numbers.
    std::vector<std::int64_t> totalCents;
    QStringList receipts;
    SqliteSharedTexts customers;
    SqliteSharedTexts methods;
    SqliteSharedTexts statuses(true);
    std::optional<Timestamp> now;
    db.queryEachCached(sql, args, [&](const SqliteStatement& row) {
        QString id = textAt(row, saleId).value_or(QString());
        // A repeated id is a further payment of the sale just added, so only the method changes:
        // rows A/cash, A/card, B/cash give two sales, with A as "mixed". Returning before the
        // push_backs keeps `sales`, `receiptOfSale` and `totalCents` the same length, which the
        // last loop relies on when it indexes all three.
        if (isRowPerPayment && !sales.empty() && sales.back().id == id) {
            sales.back().paymentMethod = QStringLiteral("mixed");
            return;
        }
        SaleEntity sale;
        sale.id = std::move(id);
        sale.customerId = customers.at(row, saleCustomer).value_or(QString());
        const std::int64_t total = int64At(row, saleTotal, 0);
        sale.totalAmount = toLira(total);
        sale.paidAmount = toLira(int64At(row, salePaid, 0));
        sale.discountAmount = toLira(int64At(row, saleDiscount, 0));
        sale.paymentMethod = methods.at(row, saleMethod).value_or(QStringLiteral("cash"));
        sale.status = statuses.at(row, saleStatus).value_or(QStringLiteral("completed"));
        const std::optional<std::int64_t> created = timeAt(row, saleCreated);
        if (created) {
            sale.createdAt = Timestamp::fromMilliseconds(*created);
        } else {
            // The clock is read once, at the first sale without a readable time, so all such sales
            // in one result share the same moment.
            if (!now) now = context_.now();
            sale.createdAt = *now;
        }
        sale.idempotencyKey = textAt(row, saleIdempotency);
        // Not read from the database: each sale built here reports 0.
        sale.isSynced = 0;
        QString receipt = textAt(row, saleReceipt).value_or(QString()).trimmed();
        // Refunds are not looked up for further refunds, so only ordinary receipts join the search
        // list. This copy has to be taken before the receipt is moved into `receiptOfSale`, which
        // gets an entry for each sale, even an empty one.
        if (!receipt.isEmpty() && sale.status != QLatin1String("refund") && !receipt.startsWith(QLatin1String("REF-")))
            receipts << receipt;
        receiptOfSale.push_back(std::move(receipt));
        totalCents.push_back(total);
        sales.push_back(std::move(sale));
    });
    if (sales.empty()) return {};
    // Hashed: a long period's sales look their lines up by id tens of thousands of times. The
    // chunk statement is cached: every full chunk has the same text.
    QHash<QString, std::vector<SqliteRow>> linesBySale;
    std::size_t chunkSize = 0;
    QString linesSql;
    // SQLite limits the bound parameters of a statement, hence chunks of 400 ids.
    for (std::size_t start = 0; start < sales.size(); start += 400) {
        const std::size_t end = std::min(sales.size(), start + 400);
        std::vector<SqliteValue> chunk;
        chunk.reserve(end - start);
        for (std::size_t i = start; i < end; ++i) chunk.emplace_back(sales[i].id);
        // The text depends only on the number of ids: 950 sales make chunks of 400, 400 and 150,
        // and the SQL is built twice.
        if (chunk.size() != chunkSize) {
            chunkSize = chunk.size();
            // LEFT JOIN keeps a line whose product row is gone. The p_ aliases keep the product's
            // present values apart from the line's own columns in si.*.
            linesSql = QStringLiteral("SELECT si.*, p.name AS p_name, p.sale_type AS p_sale_type, p.unit AS p_unit FROM sale_items si "
                                      "LEFT JOIN products p ON p.id = si.product_id WHERE si.sale_id IN (%1)")
                           .arg(sql_text::placeholders(static_cast<int>(chunkSize)));
        }
        db.queryEachCached(
            linesSql, chunk, [&](const SqliteStatement& statement) {
                SqliteRow line = statement.row();
                linesBySale[line.textOr(QStringLiteral("sale_id"))].push_back(std::move(line));
            });
    }
    // receipt -> product -> returned quantity (stored units)
    std::map<QString, std::map<QString, double>> returned;
    // receipt -> refund sale -> kuruş it paid back
    std::map<QString, std::map<QString, std::int64_t>> refundedCents;
    // A refund's receipt is "REF-<receipt>" or "REF-<receipt>-…"; it counts for the first of the
    // listed receipts it names. The index is made at the first refund: a period without returns
    // needs none.
    QHash<QString, qsizetype> receiptIndex;
    // Books one refund line. It is called once per joined row, so a refund with three lines
    // arrives three times with the same id and total.
    const auto addRefund = [&](const SqliteRow& row) {
        const QString refundReceipt = row.textOr(QStringLiteral("receipt_no"));
        if (!refundReceipt.startsWith(QLatin1String("REF-"))) return;
        if (receiptIndex.isEmpty()) {
            receiptIndex.reserve(receipts.size());
            // Filled from the back because insert() replaces an existing key: a receipt listed
            // twice ends up with its lowest position.
            for (qsizetype i = receipts.size() - 1; i >= 0; --i) receiptIndex.insert(receipts.at(i), i);
        }
        const QString named = refundReceipt.mid(4);
        std::optional<qsizetype> first;
        // Receipts may contain dashes themselves, so every prefix that ends at a dash is tried,
        // then the whole rest. "REF-A-12-1" tries "A", "A-12" and "A-12-1"; if "A-12" is listed
        // before "A", the refund goes to "A-12".
        for (qsizetype end = named.indexOf(QLatin1Char('-')); ; end = named.indexOf(QLatin1Char('-'), end + 1)) {
            const auto found = receiptIndex.find(end < 0 ? named : named.left(end));
            if (found != receiptIndex.end() && (!first || found.value() < *first)) first = found.value();
            // The whole name was the last candidate. Going on would search again from position 0
            // and never end.
            if (end < 0) break;
        }
        if (!first) return;
        const QString& receipt = receipts.at(*first);
        // Assigned, not added: each line of a refund repeats the refund's total. A refund of 3000
        // kuruş with two lines stays 3000, while separate refunds keep their own ids and are
        // summed later.
        refundedCents[receipt][row.textOr(QStringLiteral("refund_id"))] = row.int64Or(QStringLiteral("refund_cents"), 0);
        const QString product = row.textOr(QStringLiteral("product_id"));
        const double quantity = row.realOr(QStringLiteral("qty"), 0.0);
        // Quantities do add up, over lines and over refunds, but per product, not per sale line.
        if (!product.isEmpty() && quantity > 0) returned[receipt][product] += quantity;
    };
    // CROSS JOIN keeps the sales outer: otherwise, with no statistics, SQLite walks every line.
    const QString refundSql = QStringLiteral("SELECT s.id AS refund_id, ABS(s.total_cents) AS refund_cents, s.receipt_no, "
                                             "si.product_id, ABS(si.quantity) AS qty FROM sales s "
                                             "CROSS JOIN sale_items si ON si.sale_id = s.id WHERE UPPER(s.status) = 'REFUND' AND ");
    constexpr qsizetype receiptsPerLookup = 100;
    // Each receipt costs three parameters in the lookup below, so 100 receipts bind 300; from 101
    // on, the single range scan takes over.
    if (receipts.size() > receiptsPerLookup) {
        // Many receipts: every refund receipt once, as a range on the receipt index, rather than
        // a lookup per hundred receipts.
        for (const SqliteRow& row : db.query(refundSql + QStringLiteral("s.receipt_no >= 'REF-' AND s.receipt_no < 'REF.'"))) {
            addRefund(row);
        }
    } else if (!receipts.isEmpty()) {
        QStringList alternatives;
        std::vector<SqliteValue> args;
        for (const QString& receipt : receipts) {
            // "REF-<receipt>" or "REF-<receipt>-…" as a range on the receipt index: a LIKE here scanned
            // every sale. Only exact-case matches are kept, as before.
            alternatives << QStringLiteral("(s.receipt_no = ? OR (s.receipt_no >= ? AND s.receipt_no < ?))");
            const QString refund = QStringLiteral("REF-") + receipt;
            // Bound in the order of the three placeholders. For receipt "A1" they are "REF-A1",
            // "REF-A1-" and "REF-A1.": "REF-A1-2" falls inside the range, "REF-A10" does not,
            // since "0" sorts after ".".
            args.emplace_back(refund);
            args.emplace_back(refund + QLatin1Char('-'));
            args.emplace_back(refund + QLatin1Char('.'));
        }
        // The alternatives are bracketed because `refundSql` ends in AND; without the brackets the
        // status test would bind to the first alternative only.
        for (const SqliteRow& row :
             db.query(refundSql + QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')'), args)) {
            addRefund(row);
        }
    }
    for (std::size_t index = 0; index < sales.size(); ++index) {
        SaleEntity& sale = sales[index];
        const QString& receipt = receiptOfSale[index];
        const bool hasReceipt = !receipt.isEmpty();
        if (hasReceipt && !refundedCents.empty()) {
            const auto refunds = refundedCents.find(receipt);
            std::int64_t back = 0;
            if (refunds != refundedCents.end())
                for (const auto& [refundId, cents] : refunds->second) back += cents;
            // Without money paid back, the refund fields keep the entity's defaults.
            if (back > 0) {
                sale.refundedAmount = toLira(back);
                // With a total of 5000 kuruş, one refund of 2000 is partial; a second one of 3000
                // brings the sum to 5000 and makes it "refunded".
                sale.refundState = back >= totalCents[index] ? QStringLiteral("refunded") : QStringLiteral("partially_refunded");
            }
        }
        static const std::vector<SqliteRow> noLines;
        // constFind() adds no entry for a sale without lines; such a sale walks the shared empty
        // list and keeps no items.
        const auto lines = linesBySale.constFind(sale.id);
        for (const SqliteRow& line : lines == linesBySale.cend() ? noLines : lines.value()) {
            const QString currentName = line.textOr(QStringLiteral("p_name")).trimmed();
            // The product's present name wins, and the name stored on the line serves when the
            // product is gone or its name is blank. The chosen name also feeds isWeighedLine(), so
            // a package word in it changes the divisor.
            const QString name = currentName.isEmpty() ? line.textOr(QStringLiteral("product_name")) : line.textOr(QStringLiteral("p_name"));
            const bool weighed = isWeighedLine(name, line.textOr(QStringLiteral("p_sale_type")), line.textOr(QStringLiteral("p_unit")));
            // A weighed line stored as 1500 reads as 1.5, a piece line stored as 2 stays 2. The
            // returned quantity is in the same stored units and is divided by the same value
            // further down.
            const double divisor = weighed ? 1000.0 : 1.0;
            const double quantity = line.realOr(QStringLiteral("quantity"), 1.0) / divisor;
            const QString productId = line.textOr(QStringLiteral("product_id"));
            double back = 0.0;
            if (hasReceipt) {
                const auto products = returned.find(receipt);
                if (products != returned.end()) {
                    const auto found = products->second.find(productId);
                    if (found != products->second.end()) back = found->second;
                }
            }
            QString unit = line.textOr(QStringLiteral("p_unit")).toLower();
            // The product's own unit is kept, in lower case; only a missing one is filled in to
            // suit the divisor.
            if (unit.isEmpty()) unit = weighed ? QStringLiteral("kg") : QStringLiteral("adet");
            Json item = Json::object();
            item["id"] = line.textOr(QStringLiteral("id")).toStdString();
            item["sale_id"] = line.textOr(QStringLiteral("sale_id")).toStdString();
            item["product_id"] = productId.toStdString();
            item["barcode"] = line.textOr(QStringLiteral("barcode")).toStdString();
            item["product_name"] = name.toStdString();
            item["unit_price"] = toLira(line.int64Or(QStringLiteral("unit_price_cents"), 0));
            item["quantity"] = quantity;
            // Both keys carry the full quantity sold. What came back is not subtracted but stands
            // beside it in "refunded_quantity".
            item["sale_quantity"] = quantity;
            item["refunded_quantity"] = back / divisor;
            item["sale_type"] = weighed ? "weighed" : "piece";
            item["unit"] = unit.toStdString();
            item["subtotal"] = toLira(line.int64Or(QStringLiteral("total_cents"), 0));
            item["discount_amount"] = toLira(line.int64Or(QStringLiteral("discount_cents"), 0));
            item["vat_rate"] = line.int64Or(QStringLiteral("vat_rate"), 20);
            sale.items.push_back(item);
        }
    }
    return sales;
}

std::optional<SaleEntity> CoreNextSaleRepository::findById(const QString& id) {
    // Even a single sale takes the full path, so it carries the same lines and refund state as one
    // from a list.
    std::vector<SaleEntity> sales = enrichSales(selectSales(QStringLiteral("WHERE id = ? LIMIT 1")), {id});
    if (sales.empty()) return std::nullopt;
    return std::move(sales.front());
}

std::optional<SaleEntity> CoreNextSaleRepository::findByIdempotencyKey(const QString& key) {
    std::vector<SaleEntity> sales = enrichSales(selectSales(QStringLiteral("WHERE idempotency_key = ? LIMIT 1")), {key});
    if (sales.empty()) return std::nullopt;
    return std::move(sales.front());
}

bool CoreNextSaleRepository::exists(const QString& id) {
    return CoreNextTxContext::executor(context_.db()).queryOne(QStringLiteral("SELECT id FROM sales WHERE id = ? LIMIT 1"), {id}).has_value();
}

std::vector<SaleEntity> CoreNextSaleRepository::findAll() {
    // Loads the whole table with all lines into memory; findFiltered() is the paged way to read.
    return enrichSales(selectSales(QStringLiteral("ORDER BY created_at DESC")), {});
}

// Each filter that is set adds one condition, and all of them must hold. Conditions and arguments
// have to be appended in the same order, since the placeholders are positional. An empty search or
// status adds nothing, and neither does a payment method that matches none of the names below.
std::vector<SaleEntity> CoreNextSaleRepository::findFiltered(const SaleListFilter& filter) {
    QStringList conditions;
    std::vector<SqliteValue> args;
    const QString search = filter.search.value_or(QString());
    if (!search.isEmpty()) {
        // Ids and receipts are searched with the text as typed, customer names with its folded
        // form.
        const QString pattern = sql_text::containsPattern(search);
        const QString folded = sql_text::foldForSearch(search);
        // Names fold as the catalogue search folds them: SQLite's LOWER leaves Ş, Ç, İ as they are. A
        // text of blanks folds to nothing and must not match every named sale.
        conditions << QStringLiteral("(s.id LIKE ? ESCAPE '\\' OR s.receipt_no LIKE ? ESCAPE '\\' OR (? != '' AND EXISTS "
                                     "(SELECT 1 FROM customers c WHERE c.id = s.customer_id AND %1 LIKE ? ESCAPE '\\')))")
                          .arg(sql_text::foldedColumn(QStringLiteral("c.name")));
        // Four values for four placeholders: id, receipt, the test for an empty folded text, and
        // the name. All four are bound even when the folded text is empty.
        args.insert(args.end(), {pattern, pattern, folded, sql_text::containsPattern(folded)});
    }
    const QString status = filter.status.value_or(QString());
    if (!status.isEmpty()) {
        conditions << QStringLiteral("LOWER(s.status) = ?");
        args.emplace_back(status.toLower());
    }
    const QString method = filter.paymentMethod.value_or(QString()).trimmed().toLower();
    // `types` goes into the SQL as it stands, so it has to be a fixed list of quoted literals, in
    // lower case because the column is lowered before the comparison.
    const auto hasPayment = [](const QString& types) {
        return QStringLiteral("EXISTS (SELECT 1 FROM sale_payments sp WHERE sp.sale_id = s.id AND LOWER(sp.payment_type) IN (%1))")
            .arg(types);
    };
    if (method == QLatin1String("mixed") || method == QLatin1String("karma")) {
        // Needs two different types that both carry money: cash 3000 and card 2000 match, cash
        // 5000 with a card row of 0 does not, nor do two cash rows.
        conditions << QStringLiteral("(SELECT COUNT(DISTINCT sp.payment_type) FROM sale_payments sp WHERE sp.sale_id = s.id "
                                     "AND sp.amount_cents != 0) > 1");
    } else if (method == QLatin1String("cash") || method == QLatin1String("nakit")) {
        // One cash row is enough, so a sale paid partly in cash is listed here as well as under
        // "mixed".
        conditions << hasPayment(QStringLiteral("'cash'"));
    } else if (QStringList{"card", "creditcard", "credit_card", "kart"}.contains(method)) {
        // Bank transfers are counted with the cards.
        conditions << hasPayment(QStringLiteral("'creditcard', 'card', 'credit_card', 'banktransfer', 'bank_transfer'"));
    } else if (QStringList{"credit", "veresiye", "debt", "onaccount", "on_account"}.contains(method)) {
        // An open debt on the sale qualifies even when no payment row says so. The brackets keep
        // this OR apart from the other conditions.
        conditions << QStringLiteral("(s.debt_cents > 0 OR ") + hasPayment(QStringLiteral("'onaccount', 'on_account'")) +
                          QStringLiteral(")");
    }
    // The alias must be "s" here because the conditions above use it.
    QString sql = QStringLiteral("SELECT %1 FROM sales s").arg(saleColumns(QStringLiteral("s")));
    if (!conditions.isEmpty()) sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY s.created_at DESC LIMIT ? OFFSET ?");
    // These two placeholders end the statement, so their values are appended after those of the
    // conditions.
    args.emplace_back(static_cast<std::int64_t>(filter.limit));
    args.emplace_back(static_cast<std::int64_t>(filter.offset));
    return enrichSales(sql, args);
}

std::vector<SaleEntity> CoreNextSaleRepository::getSalesByDateRange(Timestamp start, Timestamp end) {
    // Both ends belong to the period, in milliseconds. The flag goes with this SELECT: without it,
    // a sale with two payments would appear twice.
    return enrichSales(selectSalesJoiningPayments(QStringLiteral("WHERE s.created_at >= ? AND s.created_at <= ?")),
                       {start.epochMilliseconds(), end.epochMilliseconds()}, true);
}

std::vector<SaleEntity> CoreNextSaleRepository::getTodaySales() {
    const QDate today = QDate::fromString(context_.now().toLocalDate(), Qt::ISODate);
    const Timestamp start = Timestamp::fromLocal(today.year(), today.month(), today.day());
    // The end comes from the next calendar day's midnight rather than from start plus 24 hours, so
    // a day with a clock change keeps its true length. One millisecond is taken off because the
    // range includes its end, and a sale at midnight belongs to the next day.
    const QDate next = today.addDays(1);
    const Timestamp end = Timestamp::fromLocal(next.year(), next.month(), next.day()).plusMilliseconds(-1);
    return getSalesByDateRange(start, end);
}

double CoreNextSaleRepository::getTodayRevenue() {
    std::int64_t cents = 0;
    for (const SaleEntity& sale : getTodaySales()) {
        if (sale.status == QLatin1String("cancelled") || sale.status == QLatin1String("iptal")) continue;
        // Summed as kuruş so that many lira doubles do not build up rounding errors. Refund sales
        // are not skipped: their stored total enters the sum with the sign it has.
        cents += core_repo::toCents(sale.totalAmount);
    }
    return toLira(cents);
}

std::int64_t CoreNextSaleRepository::count() {
    // Counts sales that are neither cancelled nor refunds. The NULL handling matters: in SQL, NULL
    // NOT IN (...) and NULL NOT LIKE ... are not true, so without COALESCE and the IS NULL test a
    // sale lacking a status or a receipt would drop out of the count.
    return CoreNextTxContext::executor(context_.db())
        .queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales WHERE LOWER(COALESCE(status, '')) NOT IN ('cancelled', 'iptal', 'refund') "
                                   "AND (receipt_no IS NULL OR receipt_no NOT LIKE 'REF-%')"))
        .value_or(0);
}

}  // namespace korvala
