/*
 * Refunds all or part of a stored sale inside one database transaction. The original sale and its
 * lines are loaded into a Source, earlier refunds of the same receipt are subtracted, and a Plan
 * of lines and amounts is made from what is left. The plan's total is then divided among the
 * payment channels and written as a new sale record under its own receipt number. A request whose
 * idempotency key is already stored takes another path: it is compared with the stored record and
 * either answered with that record's time or refused.
 */
#include "core_next/domain/use_cases/core_refund_use_case.h"

#include <QDebug>
#include <algorithm>
#include <cstdlib>

#include "core_next/domain/models/row_values.h"

namespace korvala {

namespace {

std::int64_t roundedQuotient(double value) { return MoneyCents::roundHalfAwayFromZero(value); }

// The condition carries its own placeholders, filled by earlierRefundArgs. The two must be used
// together, with further arguments appended after them.
const QString earlierRefundsWhere = earlierRefundsCondition();

std::vector<SqliteValue> earlierRefundArgs(const QString& receiptNo) { return earlierRefundsArguments(receiptNo); }

// Lines still refundable when earlier refunds are consumed in line order.
std::vector<std::pair<const SaleOrderItemEntity*, std::int64_t>> consumeLines(
    const CoreRefundUseCase::Source& source, QHash<QString, std::int64_t> refunded) {
    // Holds pointers into source.lines, so the source must outlive the result and its lines must
    // not change meanwhile.
    std::vector<std::pair<const SaleOrderItemEntity*, std::int64_t>> left;
    for (const auto& line : source.lines) {
        // Earlier refunds are known per product, not per line, so they are used up from the first
        // line on. With lines of 2 and 3 for one product and 3 refunded, the first line is
        // consumed, the second loses 1 and 2 remain. The map is a copy, so the caller's counts
        // stay intact.
        const std::int64_t taken = std::min(refunded.value(line.productId), line.quantity);
        refunded[line.productId] -= taken;
        const std::int64_t remaining = line.quantity - taken;
        if (remaining >= 1) left.emplace_back(&line, remaining);
    }
    return left;
}

enum class Channel { cash, debt, card, none };

// Maps stored payment names, including both spellings of the on-account and bank types, to a
// refund channel. Bank transfers join the card channel only on request: sums of earlier refunds
// want that, while the original payments keep the bank apart. An unknown name gives none and is
// counted in no channel.
Channel channelOf(const QString& type, bool bankCountsAsCard) {
    if (type == u"cash") return Channel::cash;
    if (type == u"onAccount" || type == u"on_account") return Channel::debt;
    if (type == u"creditCard") return Channel::card;
    if (bankCountsAsCard && (type == u"bankTransfer" || type == u"bank_transfer")) return Channel::card;
    return Channel::none;
}

}  // namespace

// Sums what earlier refunds of the receipt took back, per product. A replay passes its own refund
// as exceptSaleId so that it is not counted against itself.
QHash<QString, std::int64_t> refundedQuantities(SqliteConnection& connection, const QString& receiptNo,
                                                const std::optional<QString>& exceptSaleId) {
    QString sql = QStringLiteral("SELECT product_id, quantity FROM sale_items WHERE sale_id IN (SELECT id FROM sales WHERE ") +
                  earlierRefundsWhere + QStringLiteral(")");
    auto args = earlierRefundArgs(receiptNo);
    // The extra condition is appended last in both the text and the arguments, which keeps the
    // placeholders aligned.
    if (exceptSaleId) {
        sql += QStringLiteral(" AND sale_id != ?");
        args.push_back(*exceptSaleId);
    }
    QHash<QString, std::int64_t> quantities;
    for (const SqliteRow& row : connection.queryCached(sql, args)) {
        quantities[row.textOr(QStringLiteral("product_id"))] += row_values::optionalInteger(row, QStringLiteral("quantity")).value_or(0);
    }
    return quantities;
}

const SaleOrderItemEntity* CoreRefundUseCase::Source::lineById(const QString& id) const {
    for (const auto& line : lines) {
        if (line.id == id) return &line;
    }
    return nullptr;
}

// Returns the last matching line when a product occurs more than once, and null when it does not
// occur.
const SaleOrderItemEntity* CoreRefundUseCase::Source::lineByProduct(const QString& productId) const {
    const SaleOrderItemEntity* found = nullptr;
    for (const auto& line : lines) {
        if (line.productId == productId) found = &line;
    }
    return found;
}

// Takes a share of the line's total, then scales it when the sale's total is below the sum of its
// lines, which spreads a sale-wide discount. For 1 of 3 units with a line total of 1000, the share
// is 333; if the sale came to 900 against lines of 1000, it becomes 299.7, rounded to 300. A line
// without a positive quantity uses the unit price, avoiding division by zero.
std::int64_t CoreRefundUseCase::Source::lineAmount(std::int64_t quantity, const SaleOrderItemEntity& line) const {
    std::int64_t amount = line.quantity <= 0
                              ? quantity * line.unitPrice.value()
                              : roundedQuotient(static_cast<double>(quantity * line.total.value()) /
                                                static_cast<double>(line.quantity));
    if (lineSum > 0 && saleTotal < lineSum) {
        amount = roundedQuotient(static_cast<double>(amount * saleTotal) / static_cast<double>(lineSum));
    }
    return amount;
}

CoreRefundUseCase::CoreRefundUseCase(std::shared_ptr<CoreAppDatabase> database, std::shared_ptr<UuidSource> uuids,
                                     const Clock& clock)
    : database_(std::move(database)), uuids_(std::move(uuids)), clock_(clock) {}

RefundResultEntity CoreRefundUseCase::execute(const RefundRequest& request) const {
    // Checked before the transaction opens, so an actor without the permission is turned away
    // before any row is read.
    request.actor.requirePermission(AppPermission::refund, QStringLiteral("Satış iadesi yapma"));
    return database_->transaction([&](SqliteConnection& connection) { return run(connection, request); });
}

CoreRefundUseCase::Source CoreRefundUseCase::readSource(SqliteConnection& connection, const QString& saleId) {
    using namespace row_values;
    auto sale = connection.queryOneCached(QStringLiteral("SELECT * FROM sales WHERE id = ? LIMIT 1"), {saleId});
    if (!sale) {
        throw StateError(QStringLiteral("İade edilecek orijinal satış bulunamadı (ID: %1).").arg(saleId));
    }
    // Trimming and upper-casing let differently written statuses match. Refunds are themselves
    // stored as sales, so this test also keeps a refund from being refunded.
    const QString status = sale->textOr(QStringLiteral("status")).trimmed().toUpper();
    if (status == u"CANCELLED" || status == u"IPTAL" || status == u"REFUND") {
        throw StateError(QStringLiteral("İptal edilmiş veya iade fişi niteliğindeki satış iade edilemez."));
    }
    Source source{*sale, sale->textOr(QStringLiteral("receipt_no")), {}, {}, 0, 0};
    for (const SqliteRow& row : connection.queryCached(QStringLiteral("SELECT * FROM sale_items WHERE sale_id = ?"), {saleId})) {
        source.lines.push_back(SaleOrderItemEntity::fromMap(row));
    }
    if (source.lines.empty()) throw StateError(QStringLiteral("Orijinal satışa ait kalem kaydı bulunamadı."));
    for (const auto& line : source.lines) {
        // A product sold on several lines gets one combined quantity, which is the limit planLines
        // applies to it.
        source.soldByProduct[line.productId] += line.quantity;
        source.lineSum += line.total.value();
    }
    // Taken from the sale row rather than from the lines: the gap between saleTotal and lineSum is
    // what lineAmount recognises as a discount.
    source.saleTotal = std::llabs(sale->int64Or(QStringLiteral("total_cents"), 0));
    return source;
}

// Selected items are added to refunded as they are accepted, and run later reads that map to see
// whether anything is left to return. With an empty item list the rest of the sale is planned and
// the map stays unchanged, so run treats that case separately.
CoreRefundUseCase::Plan CoreRefundUseCase::planLines(const Source& source, const RefundRequest& request,
                                                     QHash<QString, std::int64_t>& refunded) const {
    Plan plan;
    const auto addLine = [&](const SaleOrderItemEntity& from, std::int64_t quantity) {
        SaleOrderItemEntity line = from;
        line.id = uuids_->next();
        line.quantity = quantity;
        // The amount from lineAmount already includes the share of the sale's discount, so a
        // discount kept on the line would count it twice.
        line.discount = MoneyCents::zero;
        line.total = MoneyCents(source.lineAmount(quantity, from));
        plan.total += line.total.value();
        plan.lines.push_back(std::move(line));
    };
    if (!request.items.empty()) {
        for (const auto& item : request.items) {
            if (!source.soldByProduct.contains(item.productId)) {
                throw ArgumentError(QStringLiteral("İade edilmek istenen ürün orijinal satışta yok (ID: %1).").arg(item.productId));
            }
            if (item.quantity < 1) throw ArgumentError(QStringLiteral("İade miktarı pozitif olmalıdır."));
            // The limit is per product and sees items accepted earlier in the same request. With 5
            // sold and 2 refunded before, a first item of 2 passes, but a second item of 2 finds
            // only 1 left and is refused.
            const std::int64_t remaining = source.soldByProduct.value(item.productId) - refunded.value(item.productId);
            if (remaining < item.quantity) {
                throw StateError(QStringLiteral("İade miktarı (%1), kalan iade edilebilir miktarı (%2) aşamaz.")
                                     .arg(item.quantity)
                                     .arg(remaining));
            }
            refunded[item.productId] += item.quantity;
            const SaleOrderItemEntity* line = item.saleItemId ? source.lineById(*item.saleItemId) : nullptr;
            // Covers both an absent line id and one that matches nothing. The lookup cannot fail
            // here, because soldByProduct was filled from these same lines and the product was
            // found in it above.
            if (!line) line = source.lineByProduct(item.productId);
            addLine(*line, item.quantity);
        }
        return plan;
    }
    for (const auto& [line, left] : consumeLines(source, refunded)) addLine(*line, left);
    if (plan.lines.empty()) throw StateError(QStringLiteral("Bu satışın tüm kalemleri daha önce tamamen iade edilmiş."));
    return plan;
}

// Collects the number, total and channel split of earlier refunds. The number feeds the next
// receipt suffix, the total caps the new refund, and the channel sums show what has already gone
// back each way.
CoreRefundUseCase::EarlierRefunds CoreRefundUseCase::readEarlierRefunds(SqliteConnection& connection,
                                                                        const QString& receiptNo) {
    EarlierRefunds earlier;
    const auto rows = connection.queryCached(QStringLiteral("SELECT id, total_cents, paid_cents, debt_cents FROM sales WHERE ") +
                                           earlierRefundsWhere,
                                       earlierRefundArgs(receiptNo));
    earlier.count = static_cast<int>(rows.size());
    for (const SqliteRow& row : rows) {
        earlier.total += std::llabs(row.int64Or(QStringLiteral("total_cents"), 0));
        const auto payments = connection.queryCached(QStringLiteral("SELECT payment_type, amount_cents FROM sale_payments WHERE sale_id = ?"),
                                               {row.textOr(QStringLiteral("id"))});
        // A refund without payment rows is split by its own paid and debt columns, with the paid
        // part taken as cash.
        if (payments.empty()) {
            earlier.debt += std::llabs(row.int64Or(QStringLiteral("debt_cents"), 0));
            earlier.cash += std::llabs(row.int64Or(QStringLiteral("paid_cents"), 0));
            continue;
        }
        for (const SqliteRow& payment : payments) {
            const std::int64_t amount = std::llabs(payment.int64Or(QStringLiteral("amount_cents"), 0));
            switch (channelOf(payment.textOr(QStringLiteral("payment_type")), true)) {
                case Channel::cash: earlier.cash += amount; break;
                case Channel::debt: earlier.debt += amount; break;
                case Channel::card: earlier.card += amount; break;
                // An unrecognised type is left out of the channels, though its refund still counts
                // in earlier.total through the sales row.
                case Channel::none: break;
            }
        }
    }
    return earlier;
}

RefundResultEntity CoreRefundUseCase::run(SqliteConnection& connection, const RefundRequest& request) const {
    const Source source = readSource(connection, request.saleId);
    if (request.idempotencyKey && !request.idempotencyKey->trimmed().isEmpty()) {
        // The lookup has to precede planning. Repeating a completed whole refund would otherwise
        // find no refundable lines and fail, instead of returning the stored result.
        if (auto earlier = connection.queryOneCached(QStringLiteral("SELECT * FROM sales WHERE idempotency_key = ? LIMIT 1"),
                                               {*request.idempotencyKey})) {
            return replayOrRefuse(connection, *earlier, source, request);
        }
    }
    QHash<QString, std::int64_t> refunded = refundedQuantities(connection, source.receiptNo);
    Plan plan = planLines(source, request, refunded);

    std::int64_t cashPaid = 0, debt = 0, cardPaid = 0, bankPaid = 0;
    const auto payments = connection.queryCached(
        QStringLiteral("SELECT payment_type, amount_cents FROM sale_payments WHERE sale_id = ? AND amount_cents > 0"),
        {request.saleId});
    // Without positive payment rows the sale's own columns stand in, and the paid amount is
    // regarded as cash.
    if (payments.empty()) {
        cashPaid = source.sale.int64Or(QStringLiteral("paid_cents"), 0);
        debt = source.sale.int64Or(QStringLiteral("debt_cents"), 0);
    }
    for (const SqliteRow& payment : payments) {
        const QString type = payment.textOr(QStringLiteral("payment_type"));
        const std::int64_t amount = payment.int64Or(QStringLiteral("amount_cents"), 0);
        // Counted here because channelOf is called with false below and gives none for bank
        // transfers, so the amount is not added to the card sum as well.
        if (type == u"bankTransfer" || type == u"bank_transfer") bankPaid += amount;
        switch (channelOf(type, false)) {
            case Channel::cash: cashPaid += amount; break;
            case Channel::debt: debt += amount; break;
            case Channel::card: cardPaid += amount; break;
            case Channel::none: break;
        }
    }
    const EarlierRefunds earlier = readEarlierRefunds(connection, source.receiptNo);

    bool fullyRefunded = true;
    for (auto it = source.soldByProduct.cbegin(); it != source.soldByProduct.cend(); ++it) {
        // One product with units still out is enough to make the refund partial. The comparison
        // already includes the items accepted by planLines.
        if (refunded.value(it.key()) < it.value()) fullyRefunded = false;
    }
    if (!plan.lines.empty() && (request.items.empty() || fullyRefunded)) {
        // Absorbs the rounding of the per-line shares so a whole refund adds up to the sale.
        const std::int64_t due = source.saleTotal - earlier.total;
        const std::int64_t gap = due - plan.total;
        // Three single refunds from a line of 3 units worth 1000 come to 333 each. On the third,
        // 334 is due, so the gap of 1 goes to the last line. A gap larger than one cent per
        // planned line is more than rounding explains and is left alone.
        if (due > 0 && gap != 0 && std::llabs(gap) <= static_cast<std::int64_t>(plan.lines.size())) {
            plan.lines.back().total = plan.lines.back().total + MoneyCents(gap);
            plan.total = due;
        }
    }

    const QString refundId = uuids_->next();
    const QString storedKey = request.idempotencyKey.value_or(QStringLiteral("idemp-ref-") + refundId);
    // Must follow the rounding step, as that can raise the plan's total. Reaching exactly the
    // sale's total is allowed.
    if (earlier.total + plan.total > source.saleTotal) {
        throw StateError(QStringLiteral("Toplam iade tutarı (%1 kuruş), orijinal satış tutarını (%2 kuruş) aşamaz.")
                             .arg(earlier.total + plan.total)
                             .arg(source.saleTotal));
    }
    RefundChannelInput channelInput;
    channelInput.manualRefundApproved = request.manualRefundApproved;
    // An absent distribution leaves splits unset, which is not the same as handing over an empty
    // list.
    if (request.paymentDistributions) {
        std::vector<RefundSplitRequest> splits;
        for (const auto& split : *request.paymentDistributions) splits.push_back({split.amount, split.type});
        channelInput.splits = std::move(splits);
    }
    channelInput.bankPaidCents = bankPaid;
    channelInput.cardPaidCents = cardPaid;
    channelInput.cashPaidCents = cashPaid;
    channelInput.debtCents = debt;
    // Earlier refunds to a bank account are inside this card figure, since readEarlierRefunds
    // groups the two; the original bank and card payments are passed separately.
    channelInput.refundedCardCents = earlier.card;
    channelInput.refundedCashCents = earlier.cash;
    channelInput.refundedDebtCents = earlier.debt;
    channelInput.refundAmount = MoneyCents(plan.total);
    const RefundChannelResolution channels = resolveRefundChannels(channelInput);
    // Can only be tested once the channels are resolved, because the account share may not be
    // known from the request alone.
    if (channels.onAccountCents >= 1 && source.sale.textOr(QStringLiteral("customer_id")).trimmed().isEmpty()) {
        throw StateError(QStringLiteral("Müşterisi olmayan satış için cari hesaba iade yapılamaz."));
    }
    // The first refund of receipt A12 becomes REF-A12. With one earlier refund the next is
    // REF-A12-2, so the suffix is the refund's ordinal.
    const QString receiptNo = earlier.count == 0 ? QStringLiteral("REF-") + source.receiptNo
                                                 : QStringLiteral("REF-%1-%2").arg(source.receiptNo).arg(earlier.count + 1);
    // Read once, so the stored refund and the returned result carry the same instant.
    const Timestamp time = clock_.now();
    write(connection, request, source, plan, channels, refundId, storedKey, receiptNo, time);
    return {time};
}

// Decides whether a known key repeats the same refund. It only reads: the sale reference, the
// contents and the payments are compared in turn, and a mismatch throws.
RefundResultEntity CoreRefundUseCase::replayOrRefuse(SqliteConnection& connection, const SqliteRow& earlier,
                                                     const Source& source, const RefundRequest& request) {
    const QString key = *request.idempotencyKey;
    const QString earlierId = earlier.textOr(QStringLiteral("id"));
    if (auto outbox = connection.queryOneCached(QStringLiteral("SELECT payload_json FROM sync_events WHERE group_id = ? AND "
                                                         "entity_type = 'financial_transaction' LIMIT 1"),
                                          {earlierId})) {
        // A missing, unreadable or incomplete payload does not refuse the request by itself; the
        // comparisons of contents and payments below still have to pass.
        const auto payload = tryParseJson(outbox->textOr(QStringLiteral("payload_json")).toUtf8());
        if (!payload || !payload->is_object()) {
            qDebug().noquote() << "[RefundUseCase] payload_json decode failed: invalid_json";
        } else if (payload->contains("reference_id") && payload->at("reference_id").is_string()) {
            const QString reference = fromStd(payload->at("reference_id").get<std::string>());
            if (reference != request.saleId) {
                throw StateError(QStringLiteral("İdempotency Çakışması: \"%1\" anahtarı daha önce farklı bir satış (ID: %2) için kullanılmıştır.")
                                     .arg(key, reference));
            }
        }
    }
    QHash<QString, std::pair<std::int64_t, std::int64_t>> stored;
    std::int64_t storedTotal = 0;
    for (const SqliteRow& row : connection.queryCached(
             QStringLiteral("SELECT product_id, quantity, total_cents FROM sale_items WHERE sale_id = ? ORDER BY product_id ASC"),
             {earlierId})) {
        // Lines are merged per product before comparing, so the same refund matches even if its
        // quantity was divided over lines differently. Amounts are made positive to be comparable
        // with the requested ones.
        auto& entry = stored[row.textOr(QStringLiteral("product_id"))];
        entry.first += row_values::optionalInteger(row, QStringLiteral("quantity")).value_or(0);
        const std::int64_t amount = std::llabs(row.int64Or(QStringLiteral("total_cents"), 0));
        entry.second += amount;
        storedTotal += amount;
    }
    QHash<QString, std::pair<std::int64_t, std::int64_t>> requested;
    std::int64_t requestedTotal = 0;
    const auto add = [&](const QString& productId, std::int64_t quantity, std::int64_t amount) {
        auto& entry = requested[productId];
        entry.first += quantity;
        entry.second += amount;
        requestedTotal += amount;
    };
    if (!request.items.empty()) {
        for (const auto& item : request.items) {
            const SaleOrderItemEntity* line = item.saleItemId ? source.lineById(*item.saleItemId) : nullptr;
            if (!line) line = source.lineByProduct(item.productId);
            if (!line) continue;
            add(item.productId, item.quantity, source.lineAmount(item.quantity, *line));
        }
    } else {
        // The stored refund is excluded from the earlier ones. Otherwise its own quantities would
        // count as returned already, and a repeated whole refund would have nothing left to
        // compare.
        for (const auto& [line, left] : consumeLines(source, refundedQuantities(connection, source.receiptNo, earlierId))) {
            add(line->productId, left, source.lineAmount(left, *line));
        }
    }
    // Equal sizes are needed as well as the loop, because the loop alone would not notice a
    // product that was stored but not requested.
    bool contentMatches = requestedTotal == storedTotal && requested.size() == stored.size();
    for (auto it = requested.cbegin(); contentMatches && it != requested.cend(); ++it) {
        contentMatches = stored.contains(it.key()) && stored.value(it.key()) == it.value();
    }
    // Refunds keep paid and debt as negative amounts, so the sign is turned to compare with the
    // request: a stored -500 is read as 500.
    const std::int64_t earlierPaid = -earlier.int64Or(QStringLiteral("paid_cents"), 0);
    const std::int64_t earlierDebt = -earlier.int64Or(QStringLiteral("debt_cents"), 0);
    bool paymentsMatch = false;
    if (request.paymentDistributions && !request.paymentDistributions->empty()) {
        std::int64_t paid = 0, onAccount = 0;
        for (const auto& split : *request.paymentDistributions) {
            if (split.type == PaymentType::onAccount) onAccount += split.amount.value();
            else if (split.type != PaymentType::mixed) paid += split.amount.value();
        }
        paymentsMatch = paid == earlierPaid && onAccount == earlierDebt;
    } else {
        // With no distribution in the request there is nothing to compare part by part, so the
        // full requested total must equal either the stored paid amount or the stored debt.
        paymentsMatch = requestedTotal == earlierPaid || requestedTotal == earlierDebt;
    }
    if (!contentMatches || !paymentsMatch) {
        throw StateError(QStringLiteral("İdempotency Çakışması: \"%1\" anahtarı daha önce farklı kalem, miktar, tutar veya ödeme dağılımı içeren bir iade ile kullanılmıştır.")
                             .arg(key));
    }
    // The caller receives the time of the stored refund, not the current one, so a repeated call
    // gives the answer of the first.
    return {Timestamp::fromMilliseconds(earlier.int64Or(QStringLiteral("created_at"), 0))};
}

}  // namespace korvala
