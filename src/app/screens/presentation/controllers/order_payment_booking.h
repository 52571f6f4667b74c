#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/money_cents.h"
#include "domain/repositories/order_entity.h"

namespace korvala {

class CashierQuestion;
class OrderDetailsActions;
class PhysicalCardPaymentService;
struct AuthorizedCardPayment;

// "150.00": two decimals and a dot, as the payment screens write amounts into their fields.
QString plainAmountText(MoneyCents amount);
// A typed amount in whole kuruş; unreadable or empty text counts as 0, and a third decimal is
// rounded half away from zero, so the terminal, the ledger and the screen hold the same kuruş.
MoneyCents typedAmount(const QString& text);

// What booking money on an order is handed by the wiring; each is read at its use.
struct OrderPaymentBookingServices {
    std::function<std::shared_ptr<OrderDetailsActions>()> actions;
    std::function<std::shared_ptr<PhysicalCardPaymentService>()> cards;
    // A terminal is configured to approve card parts.
    std::function<bool()> hasTerminal;
    // What the order's ledger holds as paid now; another till may have taken money since the
    // screen opened.
    std::function<MoneyCents(const QString& orderId)> paidNow;
};

// The cash and card parts of one payment on an order, for one opening of a payment screen:
// the card approved on the terminal (or vouched for by the cashier without one), then the cash
// part and the card part booked on the order's ledger, each counting the parts before it, then
// the approval committed. Every step is done once across the retries of the opening, so a retry
// after a failure books only what is still missing and never charges twice. Main thread.
class OrderPaymentBooking {
public:
    explicit OrderPaymentBooking(OrderPaymentBookingServices services);
    ~OrderPaymentBooking();

    // True once a part is on the ledger: the screen's inputs must stay as they were.
    bool hasBookedParts() const { return isCashBooked_ || isCardBooked_; }

    // False, nothing booked, when the cashier did not vouch for a card without a terminal.
    // Refused before the terminal is asked when the order's ledger already holds more than
    // `paidAtOpening` leaves room for. Throws what a step refused; afterFailure then.
    QCoro::Task<bool> book(OrderEntity order, QString cardKey, MoneyCents cash, MoneyCents card,
                           MoneyCents paidAtOpening, MoneyCents bookedTotal,
                           std::shared_ptr<CashierQuestion> question);
    // An approval this opening holds is left for reconciling with the error.
    void afterFailure(const std::exception& error);

private:
    const OrderPaymentBookingServices services_;
    bool isCashBooked_ = false;
    bool isCardBooked_ = false;
    bool isCommitted_ = false;
    std::unique_ptr<AuthorizedCardPayment> authorized_;
    // What was paid before this opening's first part, read when its first attempt starts.
    std::optional<MoneyCents> paidBefore_;
};

}  // namespace korvala
