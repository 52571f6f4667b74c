/*
 * Turns a cash-out controller's state and an optional customer into the Turkish texts and flags
 * that a sheet binds. The controller is held by reference and read anew on each call, so a text
 * follows the current method, split and print choice, and the controller must outlive the model.
 * The customer is fixed at construction, so one that arrives later needs a new model. Nothing here
 * changes the controller.
 */
#include "presentation/controllers/cash_out_sheet_model.h"

#include <QDateTime>
#include <cstdlib>

#include "config/number_formatting.h"

namespace korvala {

namespace {

QString currency(MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()); }

}  // namespace

CashOutSheetModel::CashOutSheetModel(const CashOutController& controller, std::optional<CustomerEntity> customer)
    : controller_(controller), customer_(std::move(customer)) {}

QString CashOutSheetModel::subtitle() const { return QStringLiteral("Sipariş #") + controller_.order().displayNumber(); }

QString CashOutSheetModel::customerName() const {
    return customer_ ? customer_->name : QStringLiteral("Yükleniyor...");
}

// The sign of the balance becomes the word behind the amount and is dropped from the number:
// -12.50 lira is shown as the amount 12.50 with "(Borçlu)", and isDebtor is true.
std::optional<CashOutSheetModel::Balance> CashOutSheetModel::balance() const {
    if (!customer_) return std::nullopt;
    const MoneyCents balance = MoneyCents::fromLira(customer_->balance);
    const bool isDebtor = balance.isNegative();
    return Balance{currency(MoneyCents(std::llabs(balance.value()))) +
                       (isDebtor ? QStringLiteral(" (Borçlu)") : QStringLiteral(" (Alacaklı)")),
                   isDebtor};
}

QString CashOutSheetModel::deliveryDate() const {
    const std::optional<Timestamp>& expected = controller_.order().expectedDeliveryDate;
    if (!expected) return QStringLiteral("Belirtilmedi");
    // The milliseconds are turned into local time, so the day shown is the day in the machine's
    // time zone.
    return QDateTime::fromMSecsSinceEpoch(expected->epochMilliseconds()).toString(QStringLiteral("dd.MM.yyyy"));
}

std::optional<QString> CashOutSheetModel::note() const {
    // A missing note and one of spaces only both end as no note.
    const QString trimmed = controller_.order().notes.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

QString CashOutSheetModel::remainingText() const { return currency(controller_.remainingAmount()); }

std::optional<QString> CashOutSheetModel::splitRemainder() const {
    if (controller_.method() != CashOutController::karma) return std::nullopt;
    const MixedPaymentResult split = controller_.split();
    // With nothing allocated yet there is no remainder text, since the full amount is already what
    // remainingText() gives.
    if (split.allocatedTotal() <= MoneyCents::zero) return std::nullopt;
    return QStringLiteral("Kalan: ") + currency(split.remaining);
}

bool CashOutSheetModel::isSplitValid() const { return controller_.split().isValid; }

std::optional<QString> CashOutSheetModel::changeText() const {
    if (controller_.method() != CashOutController::karma) return std::nullopt;
    const MoneyCents change = controller_.split().change;
    if (change <= MoneyCents::zero) return std::nullopt;
    return QStringLiteral("Para üstü: ") + currency(change);
}

// One kuruş is tolerated: a remainder of 0 or 1 counts as closed, 2 does not.
bool CashOutSheetModel::isAccountClosed() const { return controller_.remainingAmount() <= MoneyCents(1); }

std::optional<QString> CashOutSheetModel::infoNote() const {
    if (controller_.method() == CashOutController::debt) {
        return QStringLiteral("Vadeli teslimatta kalan tutar müşterinin cari hesabına borç yazılır ve teslimat fişi yazdırılır.");
    }
    // The same one-kuruş tolerance: an account part of 1 brings no note, 2 does.
    if (controller_.method() == CashOutController::karma && controller_.split().debt > MoneyCents(1)) {
        return QStringLiteral(
            "Kısmi ödeme alınacak, kalan tutar müşterinin cari hesabına borç yazılacak ve teslimat fişi yazdırılacaktır.");
    }
    return std::nullopt;
}

const std::vector<CashOutSheetModel::Tile>& CashOutSheetModel::tiles() {
    // Built on the first call and shared after that. The method values are the controller's own
    // constants, so a tile can be compared with method() and handed to selectMethod().
    static const std::vector<Tile> all{{CashOutController::cash, QStringLiteral("Nakit")},
                                       {CashOutController::card, QStringLiteral("Kart")},
                                       {CashOutController::debt, QStringLiteral("Vadeli")},
                                       {CashOutController::karma, QStringLiteral("Karma (Split)")}};
    return all;
}

QString CashOutSheetModel::printLabel() const {
    return controller_.isPrinted() ? QStringLiteral("Fiş Yazdırılacak") : QStringLiteral("Fiş Yazdırma Kapalı");
}

QString CashOutSheetModel::printTooltip() const {
    return controller_.isPrinted() ? QStringLiteral("Fiş Yazdırma Açık") : QStringLiteral("Fiş Yazdırma Kapalı");
}

QString CashOutSheetModel::confirmLabel() const {
    // Checked first, so the progress text replaces both confirm texts while a submit runs.
    if (controller_.isSubmitting()) return QStringLiteral("İşlem Kaydediliyor...");
    return controller_.isPrinted() ? QStringLiteral("Siparişi Teslim Et & Fiş Yazdır") : QStringLiteral("Siparişi Teslim Et");
}

}  // namespace korvala
