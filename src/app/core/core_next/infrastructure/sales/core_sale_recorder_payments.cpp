// Payment parts of the core sale recorder: sale splits from payment words and metadata, and
// refund pay-out channels from the sale's history.
#include <cmath>
#include <cstdlib>

#include "core_next/domain/use_cases/refund_request.h"
#include "core_next/infrastructure/sales/core_sale_recorder.h"

namespace korvala {

namespace {

// Without a customer the note is an empty string, not an absent note.
QString customerNote(const std::optional<core_next::CustomerEntity>& customer) {
    return customer ? customer->name : QString();
}

// A number, or none when missing; any other kind is refused.
std::optional<double> optionalAmount(const Json& object, const char* key) {
    // Missing and null are treated alike, and the callers here turn both into 0.0. A number
    // written as text, such as "12", throws instead of being read as zero.
    if (!object.contains(key) || object.at(key).is_null()) return std::nullopt;
    const Json& value = object.at(key);
    if (!value.is_number()) throw ArgumentError(QStringLiteral("Geçersiz karma ödeme tutarı: ") + QString::fromLatin1(key));
    return value.get<double>();
}

// Accepts a breakdown only if two sums agree: all parts must equal the amount due, and cash plus
// card must equal what was paid. With 50 cash, 30 card and 20 debt, the amount due has to be 100
// and the paid amount 80. Amounts become cents before they are added, so the comparison is exact.
std::vector<PaymentSplitEntity> fromBreakdown(const Json& breakdown, MoneyCents paid, MoneyCents amountDue) {
    std::vector<PaymentSplitEntity> splits;
    MoneyCents sum;
    MoneyCents collected;
    const std::pair<const char*, PaymentType> keys[] = {
        {"cash_applied", PaymentType::cash}, {"card", PaymentType::creditCard}, {"debt", PaymentType::onAccount}};
    for (const auto& [key, type] : keys) {
        // A missing key becomes null and fails the number check below, so each of the three keys
        // must be present, even when its amount is zero.
        const Json& value = breakdown.contains(key) ? breakdown.at(key) : Json(nullptr);
        if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0) {
            throw ArgumentError(QStringLiteral("Geçersiz karma ödeme tutarı: ") + QString::fromLatin1(key));
        }
        const MoneyCents amount = MoneyCents::fromLira(value.get<double>());
        // A zero part is valid input but makes no split.
        if (amount.value() < 1) continue;
        splits.push_back({type, amount, std::nullopt});
        sum = sum + amount;
        if (type != PaymentType::onAccount) collected = collected + amount;
    }
    if (sum != amountDue || collected != paid) {
        throw StateError(QStringLiteral("Karma ödeme dağılımı satış tutarıyla uyuşmuyor."));
    }
    return splits;
}

// Reads a free list of parts, skipping elements that are not objects. A part without a type word
// counts as cash, and so does one whose word is not matched below.
std::vector<PaymentSplitEntity> fromSplitList(const Json& list) {
    std::vector<PaymentSplitEntity> splits;
    for (const Json& element : list) {
        if (!element.is_object()) continue;
        const QString word = element.contains("type") && element.at("type").is_string()
                                 ? fromStd(element.at("type").get<std::string>()).toLower()
                                 : QStringLiteral("cash");
        const double lira = optionalAmount(element, "amount").value_or(0.0);
        // Written as a negated comparison so that NaN is dropped together with zero and negative
        // amounts.
        if (!(lira * 100.0 > 0)) continue;
        PaymentType type = PaymentType::cash;
        if (word == u"card" || word == u"credit_card" || word == u"kart") type = PaymentType::creditCard;
        else if (word == u"on_account" || word == u"veresiye" || word == u"debt") type = PaymentType::onAccount;
        else if (word == u"bank_transfer" || word == u"havale") type = PaymentType::bankTransfer;
        std::optional<QString> note;
        if (element.contains("note") && !element.at("note").is_null()) note = jsonToQString(element.at("note"));
        splits.push_back({type, MoneyCents::fromLira(lira), note});
    }
    return splits;
}

}  // namespace

// The sources are tried in a fixed order and the first that applies decides: an on-account word,
// then a payment_breakdown object, a splits array, separate cash and card amounts, and last the
// payment word with the paid amount. Changing the order changes how a sale with several of these
// is stored.
std::vector<PaymentSplitEntity> CoreSaleRecorder::buildSalePaymentSplits(
    const SalePayment& payment, MoneyCents amountDue, const std::optional<core_next::CustomerEntity>& customer) {
    const QString word = payment.method.toLower();
    static const Json none = Json::object();
    // Absent metadata, or metadata of another JSON kind, is read as an empty object, so the
    // lookups below need no further check. The empty object is static because this reference
    // points to it.
    const Json& metadata = payment.terminalMetadata && payment.terminalMetadata->is_object() ? *payment.terminalMetadata : none;
    // The whole amount due goes on account here, whatever the metadata or the paid amount says.
    if (word == u"on_account" || word == u"veresiye" || word == u"debt" || word == u"credit") {
        return {{PaymentType::onAccount, amountDue, customerNote(customer)}};
    }
    if (metadata.contains("payment_breakdown") && metadata.at("payment_breakdown").is_object()) {
        return fromBreakdown(metadata.at("payment_breakdown"), payment.paid, amountDue);
    }
    if (metadata.contains("splits") && metadata.at("splits").is_array()) return fromSplitList(metadata.at("splits"));
    // One of the two keys is enough; the other then counts as zero and adds no part.
    if (metadata.contains("cash_amount") || metadata.contains("card_amount")) {
        std::vector<PaymentSplitEntity> splits;
        const MoneyCents cash = MoneyCents::fromLira(optionalAmount(metadata, "cash_amount").value_or(0.0));
        const MoneyCents card = MoneyCents::fromLira(optionalAmount(metadata, "card_amount").value_or(0.0));
        if (cash.value() > 0) splits.push_back({PaymentType::cash, cash, std::nullopt});
        if (card.value() > 0) splits.push_back({PaymentType::creditCard, card, std::nullopt});
        return splits;
    }
    // Reached only when no breakdown was found above. A single paid amount cannot tell how a mixed
    // payment was divided, so the sale is refused.
    if (word == u"karma") throw ArgumentError(QStringLiteral("Karma ödeme için ödeme dağılımı zorunludur."));
    PaymentType type = PaymentType::cash;
    if (word == u"credit_card" || word == u"card" || word == u"kart") type = PaymentType::creditCard;
    else if (word == u"bank_transfer" || word == u"havale" || word == u"eft") type = PaymentType::bankTransfer;
    const MoneyCents paid = payment.paid;
    std::vector<PaymentSplitEntity> splits;
    // The part is capped at the amount due: with 80 due and 100 handed over, 80 is recorded and
    // the change is left out. With 100 due and 60 paid, 60 goes to the chosen type and the next
    // line puts 40 on account. If both are zero the list stays empty, and record() adds a cash
    // part.
    if (paid.value() > 0) splits.push_back({type, paid < amountDue ? paid : amountDue, std::nullopt});
    if (paid < amountDue) splits.push_back({PaymentType::onAccount, amountDue - paid, customerNote(customer)});
    return splits;
}

// Works in three steps: find the value of the return in cents, find what is left in each channel
// after earlier refunds, then choose the pay-out. It returns no value when the sale or its lines
// are missing, when the value is below one cent, or when no rule at the end fits.
std::optional<std::vector<RefundPaymentSplit>> CoreSaleRecorder::buildRefundPaymentDistributions(
    SqliteConnection& connection, const QString& refundMethod, const std::vector<RefundItemRequest>& lines,
    const QString& saleId) {
    const auto sale = connection.queryOne(QStringLiteral("SELECT * FROM sales WHERE id = ? LIMIT 1"), {saleId});
    if (!sale) return std::nullopt;
    const QString receipt = sale->textOr(QStringLiteral("receipt_no"));
    // Totals are taken by magnitude, here and for earlier refunds, so the sign of a stored total
    // does not matter.
    const std::int64_t saleTotal = std::llabs(sale->int64Or(QStringLiteral("total_cents"), 0));
    const auto items = connection.query(QStringLiteral("SELECT * FROM sale_items WHERE sale_id = ?"), {saleId});
    if (items.empty()) return std::nullopt;
    std::int64_t lineSum = 0;
    // Compared with the sale total further down to detect a discount given on the whole sale.
    for (const auto& item : items) lineSum += item.int64Or(QStringLiteral("total_cents"), 0);

    const QString earlierWhere = earlierRefundsCondition();
    const std::vector<SqliteValue> earlierArgs = earlierRefundsArguments(receipt);
    std::int64_t amount = 0;
    // No lines means everything not yet refunded: a sale of 10000 cents with 3000 already returned
    // gives 7000. The clamp keeps the result from going below zero.
    if (lines.empty()) {
        std::int64_t refunded = 0;
        for (const auto& row : connection.query(QStringLiteral("SELECT total_cents FROM sales WHERE ") + earlierWhere, earlierArgs)) {
            refunded += std::llabs(row.int64Or(QStringLiteral("total_cents"), 0));
        }
        amount = std::clamp<std::int64_t>(saleTotal - refunded, 0, saleTotal);
    } else {
        for (const auto& line : lines) {
            const SqliteRow* chosen = nullptr;
            // The sale line id is preferred because one product can stand on several lines at
            // different prices. The product id is the next choice, and the first line of the sale
            // the last.
            if (line.saleItemId) {
                for (const auto& item : items) {
                    if (item.textOr(QStringLiteral("id")) == *line.saleItemId) { chosen = &item; break; }
                }
            }
            if (!chosen) {
                for (const auto& item : items) {
                    if (item.textOr(QStringLiteral("product_id")) == line.productId) { chosen = &item; break; }
                }
            }
            if (!chosen) chosen = &items.front();
            std::int64_t share = chosen->int64Or(QStringLiteral("total_cents"), 0);
            const double quantity = chosen->realOr(QStringLiteral("quantity"), 1.0);
            // Takes the returned part of the line's total, so 1 of 4 units on a 3000 cent line is
            // worth 750. Both quantities must be in the same unit, and a stored quantity of zero
            // or less leaves the full line total.
            if (quantity > 0) share = MoneyCents::roundHalfAwayFromZero(static_cast<double>(share) * line.quantity / quantity);
            // Spreads a general discount over the lines. If the lines add up to 10000 but the sale
            // was 9000, a share of 5000 becomes 4500, so the customer does not get back more than
            // was charged.
            if (lineSum > 0 && saleTotal < lineSum) {
                share = MoneyCents::roundHalfAwayFromZero(static_cast<double>(saleTotal * share) / static_cast<double>(lineSum));
            }
            amount += share;
        }
    }
    if (amount < 1) return std::nullopt;

    struct Channels { std::int64_t cash = 0, debt = 0, card = 0; };
    // Bank transfers are counted with card payments, and types not listed here add to no channel.
    const auto classify = [](const QString& type, std::int64_t value, Channels& into) {
        if (type == u"cash") into.cash += value;
        else if (type == u"onAccount" || type == u"on_account") into.debt += value;
        else if (type == u"creditCard" || type == u"bankTransfer" || type == u"bank_transfer") into.card += value;
    };
    Channels paid;
    const auto payments = connection.query(
        QStringLiteral("SELECT payment_type, amount_cents FROM sale_payments WHERE sale_id = ? AND amount_cents > 0"), {saleId});
    for (const auto& row : payments) classify(row.textOr(QStringLiteral("payment_type")), row.int64Or(QStringLiteral("amount_cents"), 0), paid);
    // Without positive payment rows the amounts on the sale itself are used, with the paid part
    // taken as cash.
    if (payments.empty()) {
        paid.cash = sale->int64Or(QStringLiteral("paid_cents"), 0);
        paid.debt = sale->int64Or(QStringLiteral("debt_cents"), 0);
    }
    Channels refunded;
    for (const auto& row : connection.query(
             QStringLiteral("SELECT payment_type, amount_cents FROM sale_payments WHERE sale_id IN (SELECT id FROM sales WHERE ") +
                 earlierWhere + QStringLiteral(")"),
             earlierArgs)) {
        classify(row.textOr(QStringLiteral("payment_type")), std::llabs(row.int64Or(QStringLiteral("amount_cents"), 0)), refunded);
    }
    const auto left = [](std::int64_t paidAmount, std::int64_t refundedAmount) {
        // What remains lies between zero and the paid amount: 5000 paid and 6000 refunded leaves
        // 0. The inner max keeps the upper bound from falling below the lower one, which
        // std::clamp does not allow.
        return std::clamp<std::int64_t>(paidAmount - refundedAmount, 0, std::max<std::int64_t>(0, paidAmount));
    };
    const std::int64_t cashLeft = left(paid.cash, refunded.cash);
    const std::int64_t debtLeft = left(paid.debt, refunded.debt);
    const std::int64_t cardLeft = left(paid.card, refunded.card);
    const bool toAccount = refundMethod == u"balance" || refundMethod == u"credit";
    using Splits = std::vector<RefundPaymentSplit>;

    if (cardLeft > 0 && paid.cash == 0 && paid.debt == 0 && toAccount) return Splits{{PaymentType::onAccount, MoneyCents(amount)}};
    // Two or more channels were used, judged by what was paid and not by what is left. The sale
    // therefore still counts as mixed after one channel has been refunded in full.
    if ((paid.cash > 0 && paid.debt > 0) || (paid.card > 0 && (paid.cash > 0 || paid.debt > 0))) {
        std::vector<std::pair<PaymentType, std::int64_t>> order;
        if (toAccount) order = {{PaymentType::onAccount, debtLeft}, {PaymentType::cash, cashLeft}, {PaymentType::creditCard, cardLeft}};
        else if (refundMethod == u"card") order = {{PaymentType::creditCard, cardLeft}, {PaymentType::cash, cashLeft}, {PaymentType::onAccount, debtLeft}};
        else order = {{PaymentType::cash, cashLeft}, {PaymentType::creditCard, cardLeft}, {PaymentType::onAccount, debtLeft}};
        Splits splits;
        std::int64_t toPlace = amount;
        for (const auto& [type, remaining] : order) {
            if (toPlace == 0) break;
            if (remaining <= 0) continue;
            // Fills the channels in the chosen order. For a cash refund of 7000 with 5000 cash and
            // 4000 card left, cash takes 5000 and card the remaining 2000.
            const std::int64_t part = std::min(remaining, toPlace);
            splits.push_back({type, MoneyCents(part)});
            toPlace -= part;
        }
        // If the channels together cannot cover the amount, the partial split is dropped and no
        // channels are given.
        if (toPlace == 0) return splits;
        return std::nullopt;
    }
    // A sale paid purely in cash may go to the customer's account, and the next rule lets a pure
    // debt sale be paid out in cash.
    if (cashLeft > 0 && paid.debt == 0 && paid.card == 0 && toAccount) return Splits{{PaymentType::onAccount, MoneyCents(amount)}};
    if (debtLeft > 0 && paid.cash == 0 && paid.card == 0 && refundMethod == u"cash") return Splits{{PaymentType::cash, MoneyCents(amount)}};
    // A single-channel sale refunded through that same channel ends here, for example cash back
    // for a cash sale.
    return std::nullopt;
}

}  // namespace korvala
