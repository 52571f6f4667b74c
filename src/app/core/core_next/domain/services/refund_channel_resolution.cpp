/*
 * Decides how a refund is divided over cash, customer account and card, and tells weighed products
 * from piece goods. `resolveRefundChannels` first classes the sale by the channels that paid it.
 * Without a requested split it picks a channel from that class or refuses; with one, `addSplit`
 * applies the class's type rules and totals the parts, which must then equal the refund and pass
 * the class's limits on what earlier refunds left. Manual approval opens channels that the sale
 * was not paid through. Amounts are whole kuruş.
 */
#include "core_next/domain/services/refund_channel_resolution.h"

#include <QRegularExpression>
#include <algorithm>

#include "platform/errors.h"

namespace korvala {

namespace {

// Says which channels paid the original sale: card or bank only, more than one kind, cash only, or
// debt only. Card and bank count as one kind, so a sale paid by both is still `cardOnly`.
enum class SaleClass { cardOnly, mixed, cash, account };

// Running totals of the requested parts per channel; several splits of one type add up before a
// limit is checked.
struct Sums {
    std::int64_t cash = 0;
    std::int64_t account = 0;
    std::int64_t card = 0;
};

[[noreturn]] void refuseCashOverRemaining(std::int64_t cash, std::int64_t remaining) {
    throw StateError(QStringLiteral("İade edilecek nakit tutarı (%1 kuruş), orijinal satışta kalan iade edilebilir nakit tutarını (%2 kuruş) aşamaz.")
                         .arg(cash)
                         .arg(remaining));
}

[[noreturn]] void refuseAccountOverRemaining(std::int64_t account, std::int64_t remaining) {
    throw StateError(QStringLiteral("İade edilecek vadeli borç tutarı (%1 kuruş), orijinal satışta kalan iade edilebilir vadeli tutarı (%2 kuruş) aşamaz.")
                         .arg(account)
                         .arg(remaining));
}

[[noreturn]] void refuseUnsupportedType(PaymentType type) {
    throw UnsupportedError(QStringLiteral("Desteklenmeyen iade ödeme türü: ") + paymentTypeTextForm(type));
}

// Applies the class's type rules to one non-zero split and adds it to its channel.
void addSplit(SaleClass saleClass, bool approved, const RefundSplitRequest& split, Sums& sums) {
    const std::int64_t amount = split.amount.value();
    switch (saleClass) {
        case SaleClass::cardOnly:
            // A bank transfer and a credit card share one channel total, since the resolution has
            // one card part for both.
            if (split.type == PaymentType::creditCard || split.type == PaymentType::bankTransfer) {
                sums.card += amount;
            } else if (split.type == PaymentType::cash) {
                // Money that came in by card may leave as cash only with approval; the same holds
                // for crediting the account below.
                if (!approved) {
                    throw UnsupportedError(QStringLiteral("Kart ile tahsil edilmiş satışlarda nakit iade için manuel iade onayı zorunludur."));
                }
                sums.cash += amount;
            } else if (split.type == PaymentType::onAccount) {
                if (!approved) {
                    throw UnsupportedError(QStringLiteral("Kart ile tahsil edilmiş satışlarda cari hesaba iade için manuel iade onayı zorunludur."));
                }
                sums.account += amount;
            } else {
                refuseUnsupportedType(split.type);
            }
            return;
        case SaleClass::mixed:
            // In a mixed sale each of the three channels is accepted without approval at this
            // point, even one that did not pay; the limits after the sum check decide whether the
            // amount fits.
            if (split.type == PaymentType::creditCard || split.type == PaymentType::bankTransfer) sums.card += amount;
            else if (split.type == PaymentType::cash) sums.cash += amount;
            else if (split.type == PaymentType::onAccount) sums.account += amount;
            else refuseUnsupportedType(split.type);
            return;
        case SaleClass::account:
            if (split.type == PaymentType::onAccount) sums.account += amount;
            else if (approved && split.type == PaymentType::cash) sums.cash += amount;
            else if (approved && split.type == PaymentType::creditCard) sums.card += amount;
            else throw StateError(QStringLiteral("Yalnızca veresiye tahsil edilmiş bir satış için %1 iadesi yapılamaz.").arg(paymentTypeName(split.type)));
            return;
        case SaleClass::cash:
            if (split.type == PaymentType::cash) sums.cash += amount;
            else if (approved && split.type == PaymentType::onAccount) sums.account += amount;
            else if (approved && split.type == PaymentType::creditCard) sums.card += amount;
            else throw StateError(QStringLiteral("Yalnızca nakit tahsil edilmiş bir satış için %1 iadesi yapılamaz.").arg(paymentTypeName(split.type)));
            return;
    }
}

}  // namespace

RefundChannelResolution resolveRefundChannels(const RefundChannelInput& input) {
    const std::int64_t cardLikePaid = input.bankPaidCents + input.cardPaidCents;
    // Clamped at zero, so a channel already refunded beyond what it took in offers nothing instead
    // of a negative limit: 5000 paid and 2000 refunded leaves 3000, while 5000 paid and 6000
    // refunded leaves 0.
    const std::int64_t remainingCash = std::max<std::int64_t>(0, input.cashPaidCents - input.refundedCashCents);
    const std::int64_t remainingDebt = std::max<std::int64_t>(0, input.debtCents - input.refundedDebtCents);
    const std::int64_t remainingCard = std::max<std::int64_t>(0, cardLikePaid - input.refundedCardCents);
    const std::int64_t amount = input.refundAmount.value();
    const bool hasSplits = input.splits && !input.splits->empty();
    const bool approved = input.manualRefundApproved;

    // `account` is the starting value and stays when no other class fits. That includes a sale
    // with no payment recorded at all, which the check after this chain has to reject.
    SaleClass saleClass = SaleClass::account;
    if (cardLikePaid >= 1 && input.cashPaidCents == 0 && input.debtCents == 0) saleClass = SaleClass::cardOnly;
    else if ((input.cashPaidCents >= 1 && input.debtCents >= 1) ||
             (cardLikePaid >= 1 && (input.cashPaidCents >= 1 || input.debtCents >= 1))) saleClass = SaleClass::mixed;
    else if (input.cashPaidCents >= 1) saleClass = SaleClass::cash;

    if (saleClass == SaleClass::account && input.debtCents < 1) {
        throw StateError(QStringLiteral("Orijinal satışta geçerli bir ödeme kaydı bulunamadı."));
    }

    if (!hasSplits) {
        switch (saleClass) {
            case SaleClass::cardOnly:
                if (!approved) {
                    throw UnsupportedError(QStringLiteral("Kredi kartı/banka ile tahsil edilmiş satışlar için harici POS/kart terminali iade entegrasyonu bulunmamaktadır. Otomatik kart iadesi yapılamaz."));
                }
                // The first field is cash: an approved refund of a card sale without a requested
                // split is paid out in cash.
                return {amount, 0, 0};
            case SaleClass::mixed:
                throw StateError(QStringLiteral("Karma ödemeli satışlarda iade tutarının hangi ödeme kanalından yapılacağı (paymentDistributions) açıkça belirtilmelidir. Otomatik tahmin yapılamaz."));
            case SaleClass::account:
                // Without a split the entire refund goes back to the one channel that paid, and
                // approval does not lift this limit.
                if (amount > remainingDebt) refuseAccountOverRemaining(amount, remainingDebt);
                return {0, amount, 0};
            case SaleClass::cash:
                if (amount > remainingCash) refuseCashOverRemaining(amount, remainingCash);
                return {amount, 0, 0};
        }
    }

    // Reaching this point means `splits` holds at least one entry, because each case of the switch
    // above returns or throws. The dereference below depends on that.
    Sums sums;
    for (const auto& split : *input.splits) {
        if (split.amount.isNegative()) throw ArgumentError(QStringLiteral("İade dağılım tutarı negatif olamaz."));
        // Skipped before the type rules, so an empty part of a type that the sale does not allow
        // does not block the refund.
        if (split.amount.value() == 0) continue;
        addSplit(saleClass, approved, split, sums);
    }
    const std::int64_t sum = sums.cash + sums.account + sums.card;
    // Both a shortfall and an excess are refused: parts of 3000 and 1500 do not settle a refund of
    // 5000.
    if (sum != amount) {
        throw StateError(QStringLiteral("İade ödeme dağılımı toplamı (%1 kuruş) iade tutarına (%2 kuruş) eşit olmalıdır.")
                             .arg(sum)
                             .arg(amount));
    }
    switch (saleClass) {
        case SaleClass::cardOnly:
            if (sums.card > remainingCard) {
                throw StateError(QStringLiteral("İade edilecek kart tutarı (%1 kuruş), kalan iade edilebilir kart tutarını (%2 kuruş) aşamaz.")
                                     .arg(sums.card)
                                     .arg(remainingCard));
            }
            break;
        case SaleClass::mixed:
            if (sums.account > remainingDebt) refuseAccountOverRemaining(sums.account, remainingDebt);
            if (sums.card > remainingCard) {
                throw StateError(QStringLiteral("İade edilecek kart tutarı (%1 kuruş), orijinal satışta kalan iade edilebilir kart tutarını (%2 kuruş) aşamaz.")
                                     .arg(sums.card)
                                     .arg(remainingCard));
            }
            // Approval lets cash exceed the cash still refundable, up to cash and card together.
            // With 3000 cash and 7000 card remaining, a cash part of 5000 is refused without
            // approval and accepted with it.
            if (!approved && sums.cash > remainingCash) refuseCashOverRemaining(sums.cash, remainingCash);
            if (sums.cash > remainingCash + remainingCard) {
                throw StateError(QStringLiteral("İade edilecek nakit tutarı (%1 kuruş), iade edilebilir nakit/kart toplamını aşamaz.").arg(sums.cash));
            }
            break;
        case SaleClass::account:
            if (sums.account > remainingDebt) refuseAccountOverRemaining(sums.account, remainingDebt);
            break;
        case SaleClass::cash:
            if (!approved && sums.cash > remainingCash) refuseCashOverRemaining(sums.cash, remainingCash);
            break;
    }
    return {sums.cash, sums.account, sums.card};
}

// The rules run in order of strength. A `piece` sale type settles it, then a packaging word in the
// name overrides even a `weighed` type, and only then do the sale type or a kg or gram unit make
// the row weighed. A packet sold with unit "kg" is therefore not weighed.
bool isProductRowWeighed(const Json& row) {
    // A row that is not an object, an absent key and a value that is not a string all read as
    // empty text, so such a row ends up as not weighed instead of throwing.
    const auto text = [&row](const char* key) {
        return row.is_object() && row.contains(key) && row.at(key).is_string()
                   ? fromStd(row.at(key).get<std::string>())
                   : QString();
    };
    const QString saleType = text("sale_type").trimmed().toLower();
    if (saleType == u"piece") return false;
    // Word boundaries keep short forms such as "pk" from matching inside longer words. The plain
    // searches below also catch "paket" with a suffix, as in "paketli".
    static const QRegularExpression packageWord(QStringLiteral("\\b(pk|pkt|paket|koli|kutu|adet)\\b"));
    const QString name = text("name").toLower();
    if (packageWord.match(name).hasMatch() || name.contains(u"paket") || name.contains(u"koli")) return false;
    const QString unit = text("unit").trimmed().toLower();
    return saleType == u"weighed" || unit == u"kg" || unit == u"gram";
}

}  // namespace korvala
