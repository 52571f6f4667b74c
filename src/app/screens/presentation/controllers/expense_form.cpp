#include "presentation/controllers/expense_form.h"

#include "config/number_formatting.h"
#include "presentation/controllers/cash_count_model.h"
#include "presentation/controllers/collection_form.h"

namespace korvala {

const QStringList& ExpenseForm::categories() {
    static const QStringList list = {QStringLiteral("Kargo"),           QStringLiteral("Yemek & Çay"),
                                     QStringLiteral("Temizlik & Sarf"), QStringLiteral("Personel Avansı"),
                                     QStringLiteral("Kırtasiye"),       QStringLiteral("Genel Gider")};
    return list;
}

void ExpenseForm::setCategory(const QString& category) {
    if (categories().contains(category)) category_ = category;
}

QString ExpenseForm::setAmountText(const QString& typed) {
    amountText_ = CollectionForm::typeable(typed);
    return amountText_;
}

QString ExpenseForm::setDescription(const QString& typed) {
    description_ = oneLine(typed);
    return description_;
}

std::optional<MoneyCents> ExpenseForm::amount() const {
    const MoneyCents read = CashCountModel::readAmount(amountText_);
    if (read <= MoneyCents::zero) return std::nullopt;
    return read;
}

QString ExpenseForm::oneLine(const QString& text) {
    QString line = text;
    for (QChar& c : line) {
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = u' ';
    }
    return line;
}

std::optional<QString> ExpenseForm::drawerQuestion(MoneyCents amount, MoneyCents expectedCash) {
    if (amount <= expectedCash) return std::nullopt;
    return QStringLiteral("Kasada beklenen nakit %1; bu çıkış (%2) kasayı eksiye düşürür. Yine de kasadan düşülsün mü?")
        .arg(NumberFormatting::kurusToTurkishCurrency(expectedCash.value()),
             NumberFormatting::kurusToTurkishCurrency(amount.value()));
}

QString ExpenseForm::rowText(const CashExpenseItem& item) {
    return item.description.trimmed().isEmpty() ? noDescriptionText : oneLine(item.description);
}

QString ExpenseForm::deleteQuestion(const CashExpenseItem& item) {
    const QString name = item.description.trimmed().isEmpty() ? item.category : oneLine(item.description);
    return name + QStringLiteral(" (") + NumberFormatting::kurusToTurkishCurrency(item.amount.value()) +
           QStringLiteral(") masraf kaydını silmek istediğinize emin misiniz?");
}

QString ExpenseForm::toggleText(int expenseCount, bool isListShown) {
    return isListShown ? QStringLiteral("Harcamaları Gizle")
                       : QStringLiteral("Harcamaları İncele (") + QString::number(expenseCount) + QLatin1Char(')');
}

}  // namespace korvala
