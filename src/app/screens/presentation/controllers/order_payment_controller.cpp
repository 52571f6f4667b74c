/*
 * Holds the state of one opening of the payment screen: the chosen method, the typed amounts, and
 * the debt they are measured against. Setters filter and store text, and the amounts are parsed
 * from that text whenever they are needed. submit checks the amount, splits it into cash and card
 * and hands both to the booking, which outlives a failed attempt so that a retry continues it. A
 * recorded payment may carry a receipt, which printReceipt queues as a separate step, so a
 * printing problem can't undo the payment.
 */
#include "presentation/controllers/order_payment_controller.h"

#include <QDateTime>
#include <QDebug>
#include <algorithm>

#include "config/number_formatting.h"
#include "infrastructure/services/physical_card_payment_service.h"
#include "infrastructure/services/telemetry_service.h"

namespace korvala {

namespace {

// What an amount field starts from: never below zero, the decimal comma, read back unchanged.
QString editableText(MoneyCents amount) { return NumberFormatting::kurusToEditable(std::max<std::int64_t>(0, amount.value())); }

// The receipt's own form of an amount, "₺1234.50", as its paper has always printed it.
QString printedLira(MoneyCents amount) { return QStringLiteral("₺") + plainAmountText(amount); }

}  // namespace

namespace {

// A payment may pass the debt by a kuruş, as the ledger's own rounding allows.
const MoneyCents kTolerance(1);

MoneyCents notNegative(MoneyCents amount) { return amount.isNegative() ? MoneyCents::zero : amount; }

}  // namespace

// The key and the booking are built from the members order_ and services_, because the parameters
// have already been moved from. Those members must therefore be declared before the ones that read
// them.
OrderPaymentController::OrderPaymentController(OrderPaymentServices services, OrderEntity order,
                                               FinancialTransactionEntity saleTx, MoneyCents totalPaid, bool isPrinted,
                                               std::int64_t openedAtMs)
    : services_(std::move(services)),
      order_(std::move(order)),
      saleTotal_(MoneyCents::fromLira(saleTx.amount)),
      totalPaid_(totalPaid),
      // One key for the opening: a retry after an uncertain failure never charges twice.
      cardKey_(QStringLiteral("order-pay-") + order_.id + QLatin1Char('-') + QString::number(openedAtMs)),
      isPrinted_(isPrinted),
      booking_(services_.booking) {
    // The field starts at the full debt, the amount to collect when nothing is edited.
    amountText_ = editableText(remainingDebt());
}

MoneyCents OrderPaymentController::remainingDebt() const { return notNegative(saleTotal_ - totalPaid_); }

void OrderPaymentController::selectMethod(const QString& method) {
    // The same guard opens each setter: once a part is on the ledger or a submit is running,
    // changed inputs would no longer match what is being booked.
    if (booking_.hasBookedParts() || isSubmitting_) return;
    if (method != cash && method != card && method != karma) return;
    method_ = method;
    // Splits just when both fields are empty, so switching away and back keeps amounts that were
    // already typed.
    if (method == karma && cashText_.isEmpty() && cardText_.isEmpty()) splitEvenly();
}

void OrderPaymentController::setAmountText(const QString& text) {
    if (booking_.hasBookedParts() || isSubmitting_) return;
    amountText_ = amountCharacters(text);
}

const QString& OrderPaymentController::karmaText(KarmaField field) const {
    return field == KarmaField::cash ? cashText_ : cardText_;
}

void OrderPaymentController::setKarmaText(KarmaField field, const QString& text) {
    if (booking_.hasBookedParts() || isSubmitting_) return;
    (field == KarmaField::cash ? cashText_ : cardText_) = amountCharacters(text);
}

// The amount is formatted here and needs no character filter; a negative one is written as zero.
void OrderPaymentController::setKarma(KarmaField field, MoneyCents amount) {
    if (booking_.hasBookedParts() || isSubmitting_) return;
    (field == KarmaField::cash ? cashText_ : cardText_) = editableText(amount);
}

// Keeps the leading part that reads as an amount and stops at the first character that doesn't
// fit: "12,345" gives "12,34", and "abc" gives an empty text. The comparison with 128 is needed
// because isDigit also accepts digits of other scripts.
QString OrderPaymentController::amountCharacters(const QString& text) {
    QString kept;
    int i = 0;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) kept += text[i++];
    if (i < text.size() && (text[i] == u'.' || text[i] == u',')) {
        kept += text[i++];
        int decimals = 0;
        while (i < text.size() && decimals < 2 && text[i].isDigit() && text[i].unicode() < 128) {
            kept += text[i++];
            ++decimals;
        }
    }
    return kept;
}

// The full debt comes first, then the round sums strictly below it. A debt of 150,00 offers 150,
// 50 and 100; a debt of exactly 100,00 offers 100 and 50, without listing 100 twice.
std::vector<MoneyCents> OrderPaymentController::quickAmounts() const {
    std::vector<MoneyCents> amounts{remainingDebt()};
    for (const std::int64_t lira : {50, 100, 200, 500}) {
        if (remainingDebt() > MoneyCents(lira * 100)) amounts.emplace_back(lira * 100);
    }
    return amounts;
}

void OrderPaymentController::chooseQuickAmount(MoneyCents amount) {
    if (booking_.hasBookedParts() || isSubmitting_) return;
    amountText_ = editableText(amount);
}

void OrderPaymentController::splitEvenly() {
    // Dividing kuruş by 200 gives half the debt in lira, rounded to a whole lira for the cash. The
    // card takes the rest, so the parts add up to the debt: 75,50 gives 7550 / 200 = 37.75, hence
    // 38,00 in cash and 37,50 by card.
    const std::int64_t halfLira = MoneyCents::roundHalfAwayFromZero(static_cast<double>(remainingDebt().value()) / 200.0);
    const MoneyCents cashPart(halfLira * 100);
    setKarma(KarmaField::cash, cashPart);
    setKarma(KarmaField::card, notNegative(remainingDebt() - cashPart));
}

void OrderPaymentController::completeWithCash() {
    // The card text stays as typed and cash fills the gap; when the card already covers the debt,
    // cash becomes zero.
    setKarma(KarmaField::cash, notNegative(remainingDebt() - typedAmount(cardText_)));
}

void OrderPaymentController::completeWithCard() {
    setKarma(KarmaField::card, notNegative(remainingDebt() - typedAmount(cashText_)));
}

// The single field and the two split fields hold separate texts, so the method decides which of
// them count.
MoneyCents OrderPaymentController::effectiveAmount() const {
    if (method_ == karma) return typedAmount(cashText_) + typedAmount(cardText_);
    return typedAmount(amountText_);
}

MoneyCents OrderPaymentController::newRemainingDebt() const { return notNegative(remainingDebt() - effectiveAmount()); }

bool OrderPaymentController::isValid() const {
    const MoneyCents amount = effectiveAmount();
    // The lower bound is strict, which makes 0,02 the smallest amount accepted.
    if (amount <= kTolerance || amount > remainingDebt() + kTolerance) return false;
    return method_ != karma || typedAmount(cashText_) > MoneyCents::zero || typedAmount(cardText_) > MoneyCents::zero;
}

QString OrderPaymentController::liraText(MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()); }

QString OrderPaymentController::failureText(const std::exception& error) {
    return failurePrefix + PhysicalCardPaymentService::errorText(error);
}

// Invalid amounts come back as a notice, while a booking failure is rethrown for the caller to
// show. After a success isSubmitting_ stays true, so this opening accepts no further input and a
// second submit returns an empty outcome; the refused and failed paths clear it again.
QCoro::Task<OrderPaymentOutcome> OrderPaymentController::submit(std::shared_ptr<CashierQuestion> question) {
    OrderPaymentOutcome outcome;
    if (isSubmitting_) co_return outcome;
    const MoneyCents amount = effectiveAmount();
    if (amount <= kTolerance) {
        outcome.notice = QStringLiteral("Lütfen geçerli bir ödeme tutarı girin.");
        co_return outcome;
    }
    if (amount > remainingDebt() + kTolerance) {
        outcome.notice = QStringLiteral("Girilen tutar (") + liraText(amount) + QStringLiteral(") kalan borçtan (") +
                         liraText(remainingDebt()) + QStringLiteral(") fazla olamaz.");
        co_return outcome;
    }
    // Set before the first suspension, since the event loop can deliver another click or edit
    // while the booking waits for the terminal or the cashier.
    isSubmitting_ = true;
    const MoneyCents cashPart = method_ == cash ? amount : method_ == karma ? typedAmount(cashText_) : MoneyCents::zero;
    const MoneyCents cardPart = method_ == card ? amount : method_ == karma ? typedAmount(cardText_) : MoneyCents::zero;
    // Taken from the same inputs as the parts, for the notice below: a debt of 100,00 with 60,00
    // paid leaves 40,00.
    const MoneyCents left = newRemainingDebt();
    try {
        const bool isBooked =
            co_await booking_.book(order_, cardKey_, cashPart, cardPart, totalPaid_, saleTotal_, std::move(question));
        // The cashier declined to vouch for the card, which is not an error: the screen becomes
        // usable again and no notice is set.
        if (!isBooked) {
            isSubmitting_ = false;
            co_return outcome;
        }
    } catch (const std::exception& error) {
        TelemetryService::instance().logError(error, QString(), QStringLiteral("order_payment_dialog"),
                                              TelemetryLevel::error);
        // Runs before the rethrow, while the error and the approval it concerns are both at hand.
        // The booking keeps its progress, so the next submit carries on from there.
        booking_.afterFailure(error);
        isSubmitting_ = false;
        throw;
    }
    // The payment is stored: a refresh that fails is only logged, never reported as a failed payment.
    try {
        services_.refresh(order_.id, order_.customerId);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[OrderPayment] refresh after the payment failed:" << error.what();
    }
    outcome.isRecorded = true;
    // A rest of one kuruş is within the tolerance and is announced as a closed debt.
    outcome.notice = liraText(amount) + (left > kTolerance
                                             ? QStringLiteral(" tahsil edildi. Kalan Borç: ") + liraText(left)
                                             : QStringLiteral(" tahsil edildi. Sipariş borcu tamamen kapandı."));
    // Carries the order and the amounts by value, so the receipt can be printed without asking
    // this object again.
    if (isPrinted_) outcome.receipt = OrderPaymentReceipt{order_, method_, amount, cashPart, cardPart};
    co_return outcome;
}

// Returns no text when the receipt was queued, otherwise the message to show; standard exceptions
// are caught here and not passed on. Services and receipt are taken by value, so the coroutine
// owns them across its suspension.
QCoro::Task<std::optional<QString>> OrderPaymentController::printReceipt(OrderPaymentServices services,
                                                                          OrderPaymentReceipt receipt) {
    const OrderEntity& order = receipt.order;
    try {
        const std::optional<Settings> settings = services.settings();
        if (!settings) co_return receiptFailurePrefix + QStringLiteral("Ayarlar yüklenemedi.");
        std::optional<CustomerEntity> customer;
        if (!order.customerId.trimmed().isEmpty()) customer = services.findCustomer(order.customerId);
        if (!customer) {
            // A passing customer named on the order, or the shop's general one, owing nothing.
            CustomerEntity passing;
            passing.id = order.customerId;
            const QString name = order.customerName.value_or(QString()).trimmed();
            passing.name = name.isEmpty() ? QStringLiteral("Genel Müşteri") : name;
            passing.phone = order.customerPhone.value_or(QString());
            passing.createdAt = Timestamp::fromMilliseconds(QDateTime::currentMSecsSinceEpoch());
            customer = passing;
        }
        const QString number = QStringLiteral("Sipariş #") + order.displayNumber();
        // A split payment names both parts, as in "(Nakit: ₺50.00, Kart: ₺25.50)"; otherwise the
        // method alone is named, and whatever isn't card reads as cash.
        const QString description =
            receipt.method == karma
                ? number + QStringLiteral(" Miks Ödeme (Nakit: ") + printedLira(receipt.cash) + QStringLiteral(", Kart: ") +
                      printedLira(receipt.card) + QLatin1Char(')')
                : number + QStringLiteral(" Tahsilatı (") +
                      (receipt.method == card ? QStringLiteral("Kredi Kartı") : QStringLiteral("Nakit")) + QLatin1Char(')');
        CustomerEntity payer = *customer;
        // The loaded settings are const, so a copy is made that can be moved into the call.
        Settings shop = *settings;
        std::optional<QString> text = description;
        co_await services.queueReceipt(std::move(payer), receipt.method, std::move(text), std::move(shop), receipt.amount);
    } catch (const std::exception& error) {
        TelemetryService::instance().logError(error, QString(), QStringLiteral("order_collection_receipt_queue"),
                                              TelemetryLevel::error);
        qDebug().noquote() << "Queue collection receipt error:" << error.what();
        co_return receiptFailurePrefix + PhysicalCardPaymentService::errorText(error);
    }
    co_return std::nullopt;
}

}  // namespace korvala
