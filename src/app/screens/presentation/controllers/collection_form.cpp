/*
 * Checks a typed collection amount against a customer's debt and words the result for the form. A
 * negative balance is debt and a positive one is credit. The text is filtered when set, entered()
 * parses it to kuruş, and the submit check, preview and labels compare that with debt() on each
 * call, so no derived value can go stale. Quick fills write back into the same text and so pass
 * through the same parsing.
 */
#include "presentation/controllers/collection_form.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "config/number_formatting.h"
#include "domain/utils/safe_money.h"

namespace korvala {

namespace {

QString lira(MoneyCents amount) { return NumberFormatting::toTurkishCurrency(amount.toLira()); }

}  // namespace

QString CollectionForm::typeable(const QString& text) {
    QString kept;
    // This filters characters without judging the number: "₺ 12,50" becomes "12,50", while "1.2.3"
    // passes and is turned down by readAmount.
    for (const QChar c : text) {
        if ((c >= u'0' && c <= u'9') || c == u'.' || c == u',') kept.append(c);
    }
    return kept;
}

std::optional<MoneyCents> CollectionForm::readAmount(const QString& text) {
    QString plain = text.trimmed();
    plain.replace(u',', u'.');
    if (plain.isEmpty()) return std::nullopt;
    bool isNumber = false;
    // The C locale keeps the dot as decimal point whatever the machine's settings, so "12,50"
    // reads as 12.50 and "1.250,50", now with two dots, does not read.
    const double value = QLocale::c().toDouble(plain, &isNumber);
    // Text such as "inf" or "nan" can parse as a double, and such a value has no kuruş amount.
    if (!isNumber || !std::isfinite(value)) return std::nullopt;
    return MoneyCents(SafeMoney::toCents(value));
}

MoneyCents CollectionForm::entered() const { return readAmount(amountText_).value_or(MoneyCents::zero); }

// The second test drops residue in the stored double: -0.008 rounds to one kuruş but is not below
// -0.009, so it is no debt.
bool CollectionForm::hasDebt() const { return customer_ && SafeMoney::toCents(-balance()) > 0 && balance() < -0.009; }

MoneyCents CollectionForm::debt() const { return hasDebt() ? MoneyCents(SafeMoney::toCents(-balance())) : MoneyCents::zero; }

bool CollectionForm::canSubmit() const {
    const MoneyCents amount = entered();
    return hasDebt() && amount > MoneyCents::zero && amount <= debt();
}

bool CollectionForm::isDirty() const {
    // While a submission runs the form does not count as dirty, whatever is typed. A changed
    // method alone does not make it dirty either.
    return !isSubmitting_ && (!amountText_.trimmed().isEmpty() || !note_.trimmed().isEmpty());
}

std::optional<QString> CollectionForm::noteToSend() const {
    const QString trimmed = note_.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

QString CollectionForm::summaryLabel() const {
    if (hasDebt()) return QStringLiteral("Mevcut Borç");
    return balance() > 0.009 ? QStringLiteral("Alacak") : QStringLiteral("Borç Yok");
}

QString CollectionForm::submitLabel() const {
    if (!hasDebt()) return QStringLiteral("Borç Yok");
    // This also covers an amount above the debt, not just an empty field.
    if (!canSubmit()) return QStringLiteral("Tutar Girin");
    const QString method = method_ == QLatin1String("card") ? QStringLiteral("Kartla") : QStringLiteral("Nakit");
    return lira(entered()) + QLatin1Char(' ') + method + QStringLiteral(" Al");
}

std::optional<CollectionForm::Preview> CollectionForm::preview() const {
    const MoneyCents amount = entered();
    if (amount <= MoneyCents::zero) return std::nullopt;
    // Without debt the limit is 0, so a positive amount ends here. With a balance of -120.50,
    // entering 50.00 goes on and leaves 70.50 owed.
    if (isOverEntry()) return Preview{PreviewTone::overEntry, QStringLiteral("Mevcut borçtan fazla tutar girilemez")};
    // The balance after, in kuruş: the stored balance rounded as the debt is.
    const MoneyCents after = MoneyCents(SafeMoney::toCents(balance())) + amount;
    if (after == MoneyCents::zero) return Preview{PreviewTone::settled, QStringLiteral("Borç tamamen kapanır (₺0,00)")};
    if (after > MoneyCents::zero) return Preview{PreviewTone::settled, QStringLiteral("Fazla ödeme: ") + lira(after)};
    return Preview{PreviewTone::remaining, QStringLiteral("Kalan borç: ") + lira(-after)};
}

std::vector<CollectionForm::QuickFill> CollectionForm::quickFills() const {
    std::vector<QuickFill> fills;
    const MoneyCents owed = debt();
    if (owed <= MoneyCents::zero) return fills;
    fills.push_back({QStringLiteral("Tamamını Kapat (") + lira(owed) + QLatin1Char(')'), owed, false});
    if (owed >= MoneyCents(2000)) {
        // An odd kuruş rounds up: half of 20.01 is 1000.5 kuruş, offered as 10.01.
        const MoneyCents half(MoneyCents::roundHalfAwayFromZero(static_cast<double>(owed.value()) / 2.0));
        fills.push_back({QStringLiteral("Yarısı (") + lira(half) + QLatin1Char(')'), half, false});
    }
    for (const int step : {100, 500, 1000}) {
        const MoneyCents amount(std::int64_t{step} * 100);
        // The comparison is strict because a step equal to the debt would repeat the full fill. A
        // debt of 750.00 gets +100 and +500 but not +1000.
        if (amount < owed) fills.push_back({QLatin1Char('+') + QString::number(step) + QStringLiteral(" ₺"), amount, true});
    }
    return fills;
}

void CollectionForm::apply(const QuickFill& fill) {
    MoneyCents target = fill.amount;
    // With 700.00 entered and 750.00 owed, +100 stops at 750.00. Unreadable text counts as 0, so
    // the step then replaces it.
    if (fill.isAdded) target = std::clamp(entered() + fill.amount, MoneyCents::zero, debt());
    amountText_ = fieldText(target);
}

std::optional<QString> CollectionForm::validationMessage() const {
    if (amountText_.trimmed().isEmpty()) return QStringLiteral("Tutar giriniz");
    const std::optional<MoneyCents> amount = readAmount(amountText_);
    if (!amount || *amount <= MoneyCents::zero) return QStringLiteral("Geçerli bir pozitif tutar giriniz");
    // Tested before the limit, since a customer without debt would otherwise be told of a limit of
    // zero.
    if (!hasDebt()) return QStringLiteral("Müşterinin açık borcu bulunmamaktadır.");
    if (*amount > debt()) {
        return QStringLiteral("Tahsilat tutarı mevcut borcu (") + lira(debt()) + QStringLiteral(") aşamaz.");
    }
    return std::nullopt;
}

QString CollectionForm::fieldText(MoneyCents amount) { return NumberFormatting::kurusToEditable(amount.value()); }

}  // namespace korvala
