/*
 * Settles what is still owed on an order, marks it delivered and then sees to its receipt. The
 * chosen method and the split texts decide how the remaining amount divides into cash, card and
 * debt. submit fixes those amounts, books them through booking_, sets the order's status and
 * returns an outcome with a receipt. That receipt is the input of followUp, which refreshes the
 * data and queues the print; its failures are logged and do not undo the payment. Recorded parts
 * and a running submission both freeze the method and the split texts.
 */
#include "presentation/controllers/cash_out_controller.h"

#include <QDateTime>
#include <QDebug>
#include <algorithm>

#include "config/number_formatting.h"
#include "infrastructure/printing/printing_application_service.h"
#include "infrastructure/services/physical_card_payment_service.h"
#include "infrastructure/services/telemetry_service.h"
#include "presentation/controllers/order_details_actions.h"

namespace korvala {

namespace {

const QString kDelivered = QStringLiteral("delivered");

void logFailure(const std::exception& error, const char* context) {
    TelemetryService::instance().logError(error, QString(), QString::fromLatin1(context), TelemetryLevel::error);
}

}  // namespace

// booking_ is built from the member services_, since the parameter has already been moved from.
// This needs services_ to be declared before booking_ in the class, as members are initialised in
// order of declaration.
CashOutController::CashOutController(CashOutServices services, OrderEntity order, FinancialTransactionEntity saleTx,
                                     MoneyCents totalPaid)
    : services_(std::move(services)),
      order_(std::move(order)),
      saleTx_(std::move(saleTx)),
      totalPaid_(totalPaid),
      booking_(services_.booking) {}

MoneyCents CashOutController::bookedTotal() const {
    // The amount of the sale transaction takes precedence; the order's own total serves only when
    // that amount is 0 or less.
    if (saleTx_.amount > 0) return MoneyCents::fromLira(saleTx_.amount);
    return MoneyCents::fromLira(order_.totalAmount());
}

MoneyCents CashOutController::remainingAmount() const {
    const MoneyCents left = bookedTotal() - totalPaid_;
    // An order paid beyond its total has nothing left: 100,00 booked with 120,00 paid gives 0, not
    // -20,00.
    return left.isNegative() ? MoneyCents::zero : left;
}

void CashOutController::selectMethod(const QString& method) {
    // Once a part is recorded, the remaining parts must still fit the choice it was made under, so
    // the method can no longer change.
    if (hasRecordedParts() || isSubmitting_) return;
    if (method != cash && method != card && method != debt && method != karma) return;
    method_ = method;
    // The split starts with the whole remainder in cash. Choosing karma again resets the three
    // texts and drops what was typed.
    if (method == karma) {
        cashText_ = NumberFormatting::kurusToEditable(remainingAmount().value());
        cardText_ = NumberFormatting::kurusToEditable(0);
        debtText_ = NumberFormatting::kurusToEditable(0);
    }
}

const QString& CashOutController::splitText(SplitField field) const {
    switch (field) {
    case SplitField::cash: return cashText_;
    case SplitField::card: return cardText_;
    case SplitField::debt: return debtText_;
    }
    return cashText_;
}

void CashOutController::setSplitText(SplitField field, const QString& text) {
    if (hasRecordedParts() || isSubmitting_) return;
    if (field == SplitField::debt && !isDebtFieldEnabled()) return;
    const QString kept = amountCharacters(text);
    switch (field) {
    case SplitField::cash: cashText_ = kept; break;
    case SplitField::card: cardText_ = kept; break;
    case SplitField::debt: debtText_ = kept; break;
    }
}

QString CashOutController::amountCharacters(const QString& text) {
    QString kept;
    for (const QChar c : text) {
        // Only ASCII digits and the two separators stay, so "12a,5" becomes "12,5" and a minus
        // sign is lost. Whether the rest reads as an amount is not decided here.
        if ((c >= u'0' && c <= u'9') || c == u',' || c == u'.') kept += c;
    }
    return kept;
}

MixedPaymentResult CashOutController::split() const {
    // The card comes before the cash here, and the debt follows the remaining amount. Both typed
    // amounts have the same type, so swapping them would compile unnoticed.
    return MixedPaymentCalculator::calculate(typedAmount(cardText_), typedAmount(cashText_), remainingAmount(),
                                             typedAmount(debtText_));
}

std::optional<QString> CashOutController::commitCopiesText(const QString& text) {
    bool isNumber = false;
    const int value = text.trimmed().toInt(&isNumber);
    // Blank text, letters, 0 and negative numbers are ignored and the former number of copies
    // stays. Only a value above the limit gives a refusal text, so an empty result does not prove
    // that the text was taken.
    if (!isNumber || value < 1) return std::nullopt;
    if (value > kMaxCopies) return copiesRefusal;
    copies_ = value;
    return std::nullopt;
}

bool CashOutController::canSubmit() const {
    if (isSubmitting_) return false;
    // The split texts matter for karma alone; with another method, leftover texts that do not add
    // up do not block the submission.
    return method_ != karma || split().isValid;
}

QString CashOutController::cardKey() const {
    // The key holds the order and the total paid so far: it stays the same while neither changes,
    // and differs once totalPaid_ does.
    return QStringLiteral("order-payment-") + order_.id + QLatin1Char('-') + plainAmountText(totalPaid_);
}

MoneyCents CashOutController::cardPart() const {
    if (method_ == card) return remainingAmount();
    if (method_ == karma) return split().card;
    // Paying by debt gives 0 here and in cashPart, so the booking is then called without money in
    // either part.
    return MoneyCents::zero;
}

MoneyCents CashOutController::cashPart() const {
    if (method_ == cash) return remainingAmount();
    // The cash applied, never what was handed over: the change is not the shop's.
    if (method_ == karma) return split().cashApplied;
    return MoneyCents::zero;
}

QString CashOutController::failureText(const std::exception& error) {
    return failurePrefix + PhysicalCardPaymentService::errorText(error);
}

QString CashOutController::noticeFor(const QString& method, bool isPrinted) {
    // With printing off no notice claims a receipt.
    if (method == debt) {
        return isPrinted ? QStringLiteral("Sipariş vadeli olarak teslim edildi; teslimat fişi yazdırma sırasına alındı.")
                         : QStringLiteral("Sipariş vadeli olarak teslim edildi.");
    }
    return isPrinted ? QStringLiteral("Ödeme alındı, sipariş teslim edildi; teslimat fişi yazdırma sırasına alındı.")
                     : QStringLiteral("Ödeme alındı, sipariş teslim edildi.");
}

CashOutReceipt CashOutController::receiptOf(const MixedPaymentResult& split) const {
    CashOutReceipt receipt;
    receipt.order = order_;
    receipt.method = method_;
    receipt.isPrinted = isPrinted_;
    receipt.copies = copies_;
    receipt.paidAmount = totalPaid_;
    // Paid and remaining together make up the booked total: with 500,00 booked and 100,00 paid
    // before, 100,00 + 400,00 gives 500,00. For debt the amount stays at what was paid before.
    if (method_ == cash || method_ == card) receipt.paidAmount = totalPaid_ + remainingAmount();
    if (method_ == karma) {
        receipt.paidAmount = totalPaid_ + split.paidAmount();
        receipt.split = split;
    }
    return receipt;
}

QCoro::Task<CashOutOutcome> CashOutController::submit(std::shared_ptr<CashierQuestion> question) {
    if (!canSubmit()) co_return CashOutOutcome{};
    // Set before the first co_await, so a second call during the wait is turned away by canSubmit.
    isSubmitting_ = true;
    // The amounts are fixed before anything is awaited, so the booking and the receipt's split
    // rest on the same figures.
    const MixedPaymentResult parts = split();
    const MoneyCents cashAmount = cashPart();
    const MoneyCents cardAmount = cardPart();
    const MoneyCents booked = bookedTotal();
    try {
        const QString key = cardKey();
        const bool isBooked =
            co_await booking_.book(order_, key, cashAmount, cardAmount, totalPaid_, booked, std::move(question));
        // The booking ended without money being booked and without an error: the order is not
        // delivered, and the cashier may submit again.
        if (!isBooked) {
            isSubmitting_ = false;
            co_return CashOutOutcome{};
        }
        // The status is written only after the booking went through, and not for an order that is
        // already delivered.
        if (order_.status != kDelivered && !isDelivered_) {
            co_await services_.updateStatus(order_.id, kDelivered);
            isDelivered_ = true;
        }
    } catch (const std::exception& error) {
        logFailure(error, "order_cashout_payment");
        // A failed status write lands here too, after the booking has succeeded. booking_ is told
        // of the error and the flag is cleared before the rethrow, so that a new attempt is
        // possible.
        booking_.afterFailure(error);
        isSubmitting_ = false;
        throw;
    }
    // isSubmitting_ stays set after a success, so canSubmit refuses another submission of the
    // settled order.
    CashOutOutcome outcome;
    outcome.isDelivered = true;
    outcome.notice = noticeFor(method_, isPrinted_);
    outcome.receipt = receiptOf(parts);
    co_return outcome;
}

// Both arguments are taken by value and nothing else is used, so the coroutine does not depend on
// the controller that made the receipt. The result is a text to show when the receipt could not be
// queued, otherwise none.
QCoro::Task<std::optional<QString>> CashOutController::followUp(CashOutServices services, CashOutReceipt receipt) {
    const OrderEntity& order = receipt.order;
    try {
        co_await services.refresh(order.id, order.customerId);
    } catch (const std::exception& error) {
        logFailure(error, "order_cashout_bg");
        qDebug().noquote() << "Background task error in cash out:" << error.what();
    }
    if (!receipt.isPrinted) co_return std::nullopt;
    try {
        const std::optional<Settings> settings = services.settings();
        if (!settings) co_return receiptFailurePrefix + QStringLiteral("Ayarlar yüklenemedi.");
        std::optional<CustomerEntity> customer;
        if (!order.customerId.trimmed().isEmpty()) customer = services.findCustomer(order.customerId);
        const QString name = order.customerName.value_or(QString()).trimmed();
        if (!customer && !name.isEmpty()) {
            // A passing customer named on the order alone, owing nothing.
            CustomerEntity passing;
            passing.id = order.customerId;
            passing.name = name;
            passing.phone = order.customerPhone.value_or(QString());
            passing.createdAt = Timestamp::fromMilliseconds(QDateTime::currentMSecsSinceEpoch());
            customer = passing;
        }
        OrderReceiptOptions options;
        options.copies = receipt.copies;
        options.paidAmount = receipt.paidAmount.toLira();
        options.paymentMethod = receipt.method;
        const QString notes = order.notes.value_or(QString()).trimmed();
        if (!notes.isEmpty()) options.notes = notes;
        // The split is present only for karma; its amounts are given in lira, with the cash
        // applied rather than the cash handed over.
        if (receipt.split) {
            Json breakdown = Json::object();
            breakdown["cash_applied"] = receipt.split->cashApplied.toLira();
            breakdown["card"] = receipt.split->card.toLira();
            breakdown["debt"] = receipt.split->debt.toLira();
            options.paymentBreakdown = std::move(breakdown);
        }
        std::vector<Json> items = services.booking.actions()->receiptItems(order);
        // `order` is a const reference into the receipt and cannot be moved from, so a copy is
        // made to hand over.
        OrderEntity printed = order;
        Settings shop = *settings;
        co_await services.queueReceipt(std::move(printed), std::move(items), std::move(customer), std::move(shop),
                                       std::move(options));
    } catch (const std::exception& error) {
        logFailure(error, "order_cashout_receipt_queue");
        qDebug().noquote() << "Queue receipt print error in cash out:" << error.what();
        co_return receiptFailurePrefix + PhysicalCardPaymentService::errorText(error);
    }
    co_return std::nullopt;
}

}  // namespace korvala
