/*
 * Carries a payment's cash and card parts through approval, ledger rows and commit, with flags
 * that remember which steps are done. book can be called again on the same object after it throws,
 * and it resumes at the first step not yet done. The caller passes the thrown error to
 * afterFailure, which marks a held approval for reconciling.
 */
#include "presentation/controllers/order_payment_booking.h"

#include <QDebug>
#include <algorithm>

#include "domain/utils/turkish_number_parser.h"

#include "infrastructure/services/physical_card_payment_service.h"
#include "platform/errors.h"
#include "presentation/controllers/cashier_question.h"
#include "presentation/controllers/order_details_actions.h"

namespace korvala {

namespace {
const QString kCash = QStringLiteral("cash");
const QString kCard = QStringLiteral("card");
}  // namespace

// Padding keeps two decimals, so 12305 kuruş gives "123.05"; a negative amount gives "0.00".
QString plainAmountText(MoneyCents amount) {
    const std::int64_t cents = std::max<std::int64_t>(0, amount.value());
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QChar(u'0'));
}

MoneyCents typedAmount(const QString& text) {
    const std::optional<double> lira = parseTurkishCurrency(text);
    if (!lira) return MoneyCents::zero;
    try {
        // A number can parse and still be refused by the conversion, which then counts as zero
        // like unreadable text.
        return MoneyCents::fromLira(*lira);
    } catch (const std::exception&) {
        return MoneyCents::zero;
    }
}

OrderPaymentBooking::OrderPaymentBooking(OrderPaymentBookingServices services) : services_(std::move(services)) {}

// Defined here because unique_ptr needs the complete AuthorizedCardPayment to delete it, and the
// header only declares that type.
OrderPaymentBooking::~OrderPaymentBooking() = default;

QCoro::Task<bool> OrderPaymentBooking::book(OrderEntity order, QString cardKey, MoneyCents cash, MoneyCents card,
                                            MoneyCents paidAtOpening, MoneyCents bookedTotal,
                                            std::shared_ptr<CashierQuestion> question) {
    // Read afresh until a part is booked, then frozen: a later reading would include this
    // payment's own cash and count it twice.
    if (!hasBookedParts()) {
        // Paid elsewhere since the screen opened: refused before the terminal charges a card.
        paidBefore_ = services_.paidNow ? services_.paidNow(order.id) : paidAtOpening;
        if (*paidBefore_ + cash + card > bookedTotal) {
            throw ArgumentError(QStringLiteral("Ödeme satışın kalan tutarını aşamaz."));
        }
    }
    const std::shared_ptr<OrderDetailsActions> actions = services_.actions();
    std::optional<Json> cardMetadata;
    if (card > MoneyCents::zero && !isCardBooked_) {
        if (services_.hasTerminal()) {
            // An approval kept from an earlier attempt is reused, so a retry doesn't go back to
            // the terminal.
            if (!authorized_) {
                AuthorizedCardPayment approval = co_await actions->authorizeCardPayment(cardKey, card);
                authorized_ = std::make_unique<AuthorizedCardPayment>(std::move(approval));
            }
            cardMetadata = authorized_->ledgerMetadata();
        } else {
            // No terminal to approve it: the cashier vouches for the card before anything is booked.
            const QString asked = CashierQuestion::manualCardQuestion;
            // A missing question object counts as a refusal.
            const bool isApproved = question && co_await question->ask(asked);
            if (!isApproved) co_return false;
            cardMetadata = PhysicalCardPaymentService::manualLedgerMetadata(QStringLiteral("order_collection"));
        }
    }
    MoneyCents paidSoFar = paidBefore_.value_or(paidAtOpening);
    if (cash > MoneyCents::zero) {
        if (!isCashBooked_) {
            actions->recordPartialPayment(order.customerId, kCash, order.id, std::nullopt, cash, paidSoFar, bookedTotal);
            // Set after the call returns, so a throw leaves the part to be booked on the next
            // attempt.
            isCashBooked_ = true;
        }
        // Outside the check above, so a retry that skips the cash still counts it: 20,00 before
        // plus 30,00 cash makes 50,00 for the card.
        paidSoFar = paidSoFar + cash;
    }
    if (card > MoneyCents::zero && !isCardBooked_) {
        actions->recordPartialPayment(order.customerId, kCard, order.id, cardMetadata, card, paidSoFar, bookedTotal);
        isCardBooked_ = true;
    }
    // Comes after the card row is stored; if the commit throws, the next attempt has just this
    // step left.
    if (authorized_ && !isCommitted_) {
        actions->commitCardPayment(*authorized_, order.id);
        isCommitted_ = true;
    }
    co_return true;
}

void OrderPaymentBooking::afterFailure(const std::exception& error) {
    if (!authorized_) return;
    try {
        services_.cards()->markUnreconciled(*authorized_, error);
    } catch (const std::exception& markError) {
        // Logged and swallowed, so the caller keeps reporting the payment's own error.
        qWarning().noquote() << "[OrderPayment] approval not marked unreconciled:" << markError.what();
    }
}

}  // namespace korvala
