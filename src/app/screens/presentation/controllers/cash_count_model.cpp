/*
 * Works out how much cash the drawer should hold from the opening cash and the day's cash flow,
 * and compares it with the counted amount. setReport brings in the stored figures; the expected
 * cash, difference, banner and lock are computed anew at each call, so a change to the opening or
 * the count shows at once. countWrite and openingWrite only return the values to store, and a
 * later setReport brings the stored state back in.
 */
#include "presentation/controllers/cash_count_model.h"

#include "config/number_formatting.h"
#include "domain/utils/turkish_number_parser.h"
#include "presentation/controllers/collection_form.h"

namespace korvala {

void CashCountModel::setReport(const CashFlowSummary& flow) {
    // Must be read before flow_ is assigned, or no report would count as the first.
    const bool isFirst = !flow_;
    flow_ = flow;
    // A stored figure replaces one changed here but not yet read back.
    opening_ = flow.openingCash;
    // Text in the field wins over the report, so a refresh does not wipe a count being typed. This
    // also holds for text that an earlier report put there.
    if (countedText_.isEmpty()) {
        if (flow.actualCash) {
            counted_ = *flow.actualCash;
            countedText_ = fieldText(*flow.actualCash);
        } else if (!isFirst) {
            // The field is empty and a later report has no stored count, so an amount left from
            // before must not go on counting.
            counted_ = MoneyCents::zero;
        }
    } else if (isFirst) {
        counted_ = readAmount(countedText_);
    }
}

QString CashCountModel::setCountedText(const QString& typed) {
    countedText_ = CollectionForm::typeable(typed);
    counted_ = readAmount(countedText_);
    return countedText_;
}

void CashCountModel::takeCounterTotal(MoneyCents total) {
    counted_ = total;
    countedText_ = fieldText(total);
}

MoneyCents CashCountModel::inflows() const {
    if (!flow_) return MoneyCents::zero;
    return flow_->cashSales + flow_->orderDepositCash + flow_->orderCollectionCash + flow_->accountCollectionCash;
}

// The refunds to customers' balances never left the drawer.
MoneyCents CashCountModel::outflows() const {
    if (!flow_) return MoneyCents::zero;
    return flow_->cashRefunds + flow_->expensesTotal;
}

// Opening 500,00 with 1.200,00 in and 300,00 out gives 1.400,00; a count of 1.350,00 is then a
// shortage of 50,00. The result is negative when more went out than the opening and inflows cover.
MoneyCents CashCountModel::expected() const { return opening_ + inflows() - outflows(); }

CashCountModel::Banner CashCountModel::banner() const {
    const MoneyCents d = difference();
    if (d > MoneyCents::zero) return Banner::surplus;
    if (d < MoneyCents::zero) return Banner::shortage;
    return Banner::balanced;
}

QString CashCountModel::bannerText() const {
    switch (banner()) {
        case Banner::balanced: return QStringLiteral("Kasa tam — fark yok");
        case Banner::surplus: return QStringLiteral("Kasa fazlası var");
        case Banner::shortage: return QStringLiteral("Kasa açığı var");
    }
    return {};
}

std::optional<QString> CashCountModel::differenceQuestion() const {
    const MoneyCents gap = difference();
    // The size drops the sign, so a shortage and a surplus are held to the same limit. Exactly
    // 1.000,00 passes without a question; one kuruş more asks.
    const MoneyCents size = gap.isNegative() ? MoneyCents::zero - gap : gap;
    if (size <= largeDifference) return std::nullopt;
    const auto money = [](MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()); };
    return QStringLiteral("Sayılan tutar (%1) beklenen nakitten (%2) %3 %4. Fark büyük; sayım yine de kaydedilsin mi?")
        .arg(money(counted_), money(expected()), money(size),
             gap.isNegative() ? QStringLiteral("eksik") : QStringLiteral("fazla"));
}

QString CashCountModel::bannerAmountText() const {
    const std::int64_t d = difference().value();
    // The amount is made positive because the sign is set in front by hand below: -5000 kuruş
    // becomes "-" followed by the text for 50,00.
    const QString size = NumberFormatting::kurusToTurkishCurrency(d < 0 ? -d : d);
    switch (banner()) {
        case Banner::balanced: return NumberFormatting::kurusToTurkishCurrency(0);
        case Banner::surplus: return QLatin1Char('+') + size;
        case Banner::shortage: return QLatin1Char('-') + size;
    }
    return {};
}

CashCountModel::Lock CashCountModel::lock() const {
    // The stored count decides, not the typed one: typing alone never locks the day, and an unlock
    // has no effect while nothing is stored.
    if (!flow_ || !flow_->actualCash) return Lock::open;
    return isUnlocked_ ? Lock::unlocked : Lock::locked;
}

QString CashCountModel::buttonLabel() const {
    switch (lock()) {
        case Lock::open: return saveLabel;
        case Lock::locked: return unlockLabel;
        case Lock::unlocked: return updateLabel;
    }
    return {};
}

std::vector<CashCountModel::MovementRow> CashCountModel::movementRows() const {
    if (!flow_) return {};
    const CashFlowSummary& f = *flow_;
    const std::vector<MovementRow> all = {
        {QStringLiteral("Nakit Satış"), f.cashSales, RowKind::inflow},
        {QStringLiteral("Sipariş Kaporası"), f.orderDepositCash, RowKind::inflow},
        {QStringLiteral("Sipariş Tahsilatı"), f.orderCollectionCash, RowKind::inflow},
        {QStringLiteral("Cari Tahsilat"), f.accountCollectionCash, RowKind::inflow},
        {QStringLiteral("Nakit İade"), f.cashRefunds, RowKind::cashRefund},
        {QStringLiteral("Cari İade"), f.accountRefunds, RowKind::accountRefund},
        {QStringLiteral("Masraflar"), f.expensesTotal, RowKind::expenses},
    };
    std::vector<MovementRow> shown;
    for (const MovementRow& row : all) {
        if (row.amount > MoneyCents::zero) shown.push_back(row);
    }
    return shown;
}

CashCountModel::CountWrite CashCountModel::countWrite() const { return {counted_, expected(), opening_}; }

CashCountModel::CountWrite CashCountModel::openingWrite(MoneyCents opening) {
    opening_ = opening;
    // opening_ has to be set before this line because expected() reads it. Opening 100,00 with no
    // inflows and 250,00 out gives -150,00, which is written as 0.
    const MoneyCents raised = std::max(expected(), MoneyCents::zero);
    return {flow_ ? flow_->actualCash : std::nullopt, raised, opening};
}

QString CashCountModel::fieldText(MoneyCents amount) {
    // Kuruş become lira only for display: 123450 is divided to 1234.5 and written as "1.234,50".
    return NumberFormatting::toTurkishFixed(static_cast<double>(amount.value()) / 100.0, 2);
}

QString CashCountModel::openingFieldText(MoneyCents amount) {
    return amount > MoneyCents::zero ? fieldText(amount) : QString();
}

MoneyCents CashCountModel::readAmount(const QString& text) {
    return parseTurkishMoney(text).value_or(MoneyCents::zero);
}

void CashCountModel::setDeleting(const QString& expenseId, bool isDeleting) {
    // The ids form a set, so marking one expense twice needs only one removal, and removing an id
    // that is not there changes nothing.
    if (isDeleting) {
        deleting_.insert(expenseId);
    } else {
        deleting_.remove(expenseId);
    }
}

}  // namespace korvala
