#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "domain/models/money_cents.h"

namespace korvala::end_of_day {

// How a stored payment word counts on the day. Bank transfers ("havale", "eft") count with cards:
// the money reached the shop's bank account, not the drawer.
enum class PaymentWord { cash, card, debt, other };
// `lowered` as every caller has it: lower-cased, untrimmed.
PaymentWord classifyPaymentWord(const QString& lowered);
inline bool isCardWord(const QString& lowered) { return classifyPaymentWord(lowered) == PaymentWord::card; }
inline bool isDebtWord(const QString& lowered) { return classifyPaymentWord(lowered) == PaymentWord::debt; }
inline bool isCashWord(const QString& lowered) { return classifyPaymentWord(lowered) == PaymentWord::cash; }

enum class OrderStatusWord { pending, cancelled, delivered, other };
OrderStatusWord classifyOrderStatus(const QString& lowered);

// The tags a core ledger description may carry: "[pm:<method>]" at its end, and the posting tag
// "[ft:total=…,paid=…,debt=…]" with the part paid. `shown` is the text before the first tag.
struct LedgerTags {
    std::optional<QString> method;           // lower-cased
    std::optional<std::int64_t> paidCents;   // 0 when the tag is there but its figure is not a number
    QString shown;
};
LedgerTags readLedgerTags(const QString& description);

// The split a legacy mixed sale or payment keeps in its metadata under "payment_breakdown".
struct PaymentBreakdown {
    bool present = false;  // a breakdown object was found (or began to be read)
    bool broken = false;   // the text or one of its parts could not be read; the parts before stay
    MoneyCents cash;       // "cash_applied", else "cash_tendered"
    MoneyCents card;
    MoneyCents debt;
};
// Writes one debug line when the breakdown cannot be read.
PaymentBreakdown readPaymentBreakdown(const std::optional<QString>& metadata);

// A legacy payment row's `amount` split into drawer cash and card by its lower-cased method: a
// mixed row by its breakdown (what was read of the cash when it breaks, or the whole amount when
// nothing was), a card word all card, anything else all cash.
struct CashAndCard {
    MoneyCents cash;
    MoneyCents card;
};
CashAndCard splitLegacyPayment(const QString& method, const std::optional<QString>& metadata, MoneyCents amount);

}  // namespace korvala::end_of_day
