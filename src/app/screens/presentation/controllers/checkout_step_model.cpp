/*
 * Turns the wizard state into what the payment step shows and records. Queries convert the state's
 * lira doubles through cents() and compare in kuruş, with total() as the base for the change, the
 * split, the card part and the paid part. Edits run inside state_.update, and their checks come
 * before it, so a refused edit never reaches the state. The mixed method keeps three typed texts,
 * from which split() is built again for fillRemainder, canConfirm, paidAmount and cardAmount.
 */
#include "presentation/controllers/checkout_step_model.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>

#include "config/number_formatting.h"
#include "domain/repositories/product_entity.h"
#include "presentation/controllers/order_wizard_state.h"

namespace korvala {

namespace {

// These ids are compared with state_.paymentMethod, so they must match the stored strings exactly.
// tiles() offers "debt", while paidAmount also accepts "vadeli" as the same method.
const QString kCash = QStringLiteral("cash");
const QString kCard = QStringLiteral("card");
const QString kDebt = QStringLiteral("debt");
const QString kVadeli = QStringLiteral("vadeli");
const QString kKarma = QStringLiteral("karma");

// The wizard state keeps lira, as the legacy order records do.
MoneyCents cents(double lira) { return MoneyCents::fromLira(lira); }
QString money(MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()); }
MoneyCents atLeastZero(MoneyCents amount) { return amount.isNegative() ? MoneyCents::zero : amount; }

}  // namespace

std::vector<CheckoutStepModel::Tile> CheckoutStepModel::tiles() const {
    std::vector<Tile> shown{{kCash, QStringLiteral("Nakit")},
                            {kCard, hasTerminal_ ? QStringLiteral("Kart (POS)") : QStringLiteral("Kredi Kartı")}};
    // Without a selected customer there is nobody to carry the debt, so the tile is left out.
    if (state_.selectedCustomer) shown.push_back({kDebt, QStringLiteral("Vadeli")});
    shown.push_back({kKarma, QStringLiteral("Karma")});
    return shown;
}

MoneyCents CheckoutStepModel::total() const { return cents(state_.totalAmount()); }
MoneyCents CheckoutStepModel::cartTotal() const { return cents(state_.subtotalAmount()); }
bool CheckoutStepModel::hasDiscount() const { return cents(state_.discountAmount) > MoneyCents::zero; }

QString CheckoutStepModel::customerName() const {
    return state_.selectedCustomer ? state_.selectedCustomer->name : QStringLiteral("Genel Müşteri");
}

QString CheckoutStepModel::cartBadge() const {
    return QStringLiteral("%1 çeşit • %2 birim")
        .arg(state_.cart().size())
        .arg(OrderWizardState::formatQuantity(state_.cartQuantitySum()));
}

QString CheckoutStepModel::deliveryText() const {
    // Qt turns the epoch value into local time, so the day shown follows the machine's time zone.
    return QStringLiteral("Teslimat: ") +
           QDateTime::fromMSecsSinceEpoch(state_.deliveryDate.epochMilliseconds()).toString(QStringLiteral("dd.MM.yyyy"));
}

std::optional<CheckoutStepModel::RevisionStrip> CheckoutStepModel::revisionStrip() const {
    const MoneyCents paid = cents(state_.existingPaidTotal);
    if (!state_.isRevision() || paid <= MoneyCents::zero) return std::nullopt;
    const MoneyCents due = total();
    // One kuruş of tolerance: with 100.00 due, 99.99 paid already counts as fully paid, while
    // 99.98 shows 0.02 remaining.
    if (paid >= due - MoneyCents(1)) {
        return RevisionStrip{QStringLiteral("Bu sipariş için daha önce %1 tahsil edilmiştir. (Tamamı Ödenmiş)").arg(money(paid)),
                             true};
    }
    return RevisionStrip{
        QStringLiteral("Önceden Tahsil Edilen: %1 • Kalan Ödenecek: %2").arg(money(paid), money(atLeastZero(due - paid))),
        false};
}

std::optional<QString> CheckoutStepModel::cashLine() const {
    if (state_.paymentMethod != kCash) return std::nullopt;
    const MoneyCents received = MixedPaymentSplit::readAmount(state_.cashReceivedText);
    if (received <= MoneyCents::zero) return std::nullopt;
    const MoneyCents due = total();
    // Cash below the total gives a change of zero, not a negative one: 100.00 received for 87.50
    // gives 12.50, 50.00 gives 0.00.
    const MoneyCents change = received > due ? received - due : MoneyCents::zero;
    return QStringLiteral("Alınan: %1  •  Para Üstü: %2").arg(money(received), money(change));
}

void CheckoutStepModel::acceptCash(MoneyCents received) {
    // cashLine needs both values, the "cash" id and a readable amount, so they are set in the same
    // update.
    state_.update([&] {
        state_.paymentMethod = kCash;
        state_.cashReceivedText = twoDecimals(received);
    });
}

MixedPaymentSplit CheckoutStepModel::split() const {
    return MixedPaymentSplit(total(), state_.selectedCustomer.has_value(), state_.karmaCashText, state_.karmaCardText,
                             state_.karmaDebtText);
}

// The reference points into the wizard state itself, so write through it inside state_.update, as
// fillRemainder does.
QString& CheckoutStepModel::fieldText(Field field) {
    switch (field) {
    case Field::cash: return state_.karmaCashText;
    case Field::card: return state_.karmaCardText;
    case Field::debt: return state_.karmaDebtText;
    }
    return state_.karmaCashText;
}

void CheckoutStepModel::fillRemainder(Field field) {
    if (field == Field::debt && !state_.selectedCustomer) return;
    // The remainder is worked out before the field is overwritten. With nothing left the field is
    // emptied instead of showing a zero.
    const MoneyCents rest = split().remainderFor(field);
    state_.update([&] { fieldText(field) = rest > MoneyCents::zero ? twoDecimals(rest) : QString(); });
}

QString CheckoutStepModel::roundedText(const QString& text) {
    // Matches a separator followed by three or more digits at the end, so "12.5" and "12,50" are
    // returned as typed, spaces included.
    static const QRegularExpression longFraction(QStringLiteral("[.,]\\d{3,}$"));
    if (!longFraction.match(text.trimmed()).hasMatch()) return text;
    // "1.250" is a thousand and a quarter, as the split reads it: no fraction to round.
    static const QRegularExpression grouped(QStringLiteral("^\\d{1,3}\\.\\d{3}$"));
    // The comma decides here: "1,250" is not a grouped number and goes on to be rounded, and so
    // does "1.2500" with its four digits.
    if (grouped.match(text.trimmed()).hasMatch()) return text;
    return twoDecimals(MixedPaymentSplit::readAmount(text));
}

int CheckoutStepModel::copies(PrintChoice choice) const {
    return choice == PrintChoice::receipt ? state_.receiptCopies : state_.labelCopies;
}

bool CheckoutStepModel::isPrinting(PrintChoice choice) const {
    return choice == PrintChoice::receipt ? state_.printReceipt : state_.printLabel;
}

std::optional<QString> CheckoutStepModel::stepCopies(PrintChoice choice, int delta) {
    const int next = copies(choice) + delta;
    // A step past a limit is refused whole, not clamped: 19 copies plus 5 stays at 19.
    if (next < kMinCopies || next > kMaxCopies) return copiesRefusal;
    state_.update([&] {
        if (choice == PrintChoice::receipt) {
            state_.receiptCopies = next;
        } else {
            state_.labelCopies = next;
            // The flag is raised for label changes, here and in togglePrint; receipt changes leave
            // it alone.
            state_.labelSettingsChanged = true;
        }
    });
    return std::nullopt;
}

void CheckoutStepModel::togglePrint(PrintChoice choice) {
    state_.update([&] {
        if (choice == PrintChoice::receipt) {
            state_.printReceipt = !state_.printReceipt;
        } else {
            state_.printLabel = !state_.printLabel;
            state_.labelSettingsChanged = true;
        }
    });
}

QString CheckoutStepModel::toggleTip(PrintChoice choice) const {
    const QString label = choice == PrintChoice::receipt ? QStringLiteral("Fiş Yazdır") : QStringLiteral("Sipariş Etiketi");
    // The verb names what the next press will do, so a choice that is printing now reads "kapat".
    return label + QStringLiteral(" yazdırmayı ") + (isPrinting(choice) ? QStringLiteral("kapat") : QStringLiteral("aç"));
}

bool CheckoutStepModel::canConfirm() const {
    if (state_.paymentMethod.isEmpty()) return false;
    // The split matters for "karma" alone; with another method, leftover texts in the three fields
    // cannot block the confirm.
    return state_.paymentMethod != kKarma || split().isValid();
}

MoneyCents CheckoutStepModel::paidAmount() const {
    const QString& method = state_.paymentMethod;
    const MoneyCents due = total();
    if (method == kDebt || method == kVadeli) {
        // Clamped at both ends: with 80.00 due, 100.00 collected later counts as 80.00, and a
        // negative figure counts as 0.
        return state_.isRevision() ? std::min(due, atLeastZero(cents(state_.existingLaterPaid))) : MoneyCents::zero;
    }
    if (method == kKarma) return split().paid();
    return due;
}

MoneyCents CheckoutStepModel::cardAmount() const {
    if (state_.paymentMethod == kCard) return total();
    if (state_.paymentMethod == kKarma) return split().card();
    return MoneyCents::zero;
}

MoneyCents CheckoutStepModel::terminalAmount() const {
    const MoneyCents card = cardAmount();
    if (!state_.isRevision()) return card;
    // A revision that puts 150.00 on the card after 100.00 was paid by card asks the terminal for
    // 50.00. If the card part falls to 80.00 the result is 0, not a negative charge.
    return atLeastZero(card - cents(state_.existingCardPaid));
}

// The result goes back into the state's text fields, so it has to stay in a form that
// MixedPaymentSplit::readAmount understands.
QString CheckoutStepModel::twoDecimals(MoneyCents amount) { return NumberFormatting::kurusToEditable(amount.value()); }

}  // namespace korvala
