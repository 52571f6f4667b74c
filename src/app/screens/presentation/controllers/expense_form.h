#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "domain/models/money_cents.h"
#include "infrastructure/repositories/end_of_day_records.h"

namespace korvala {

// The add-expense dialog's rules and the texts of the expense list, without widgets. One form
// is one opening of the dialog: its id goes with every press, so a second press stores nothing
// more.
class ExpenseForm {
public:
    static inline const QString defaultCategory = QStringLiteral("Kargo");
    static inline const QString refusalText = QStringLiteral("Lütfen geçerli bir tutar girin");
    static inline const QString saveFailurePrefix = QStringLiteral("Masraf kaydedilemedi: ");
    static inline const QString deleteFailurePrefix = QStringLiteral("Masraf silinirken hata oluştu: ");
    static inline const QString noDescriptionText = QStringLiteral("Masraf / Kasa Çıkışı");
    static const QStringList& categories();

    explicit ExpenseForm(QString expenseId) : expenseId_(std::move(expenseId)) {}

    const QString& expenseId() const { return expenseId_; }
    const QString& category() const { return category_; }
    void setCategory(const QString& category);
    // Keeps the digits, "." and ","; returns the kept text.
    QString setAmountText(const QString& typed);
    const QString& amountText() const { return amountText_; }
    // Line breaks become spaces; returns the text the field keeps.
    QString setDescription(const QString& typed);

    // Above 0, else none (empty, 0 or unreadable).
    std::optional<MoneyCents> amount() const;
    // The trimmed description.
    QString descriptionToSend() const { return description_.trimmed(); }

    // The question before taking out more cash than the drawer should hold; none when it fits.
    static std::optional<QString> drawerQuestion(MoneyCents amount, MoneyCents expectedCash);

    static QString oneLine(const QString& text);
    // The list row's text: the description, or the stand-in when it is empty.
    static QString rowText(const CashExpenseItem& item);
    static QString deleteQuestion(const CashExpenseItem& item);
    static QString toggleText(int expenseCount, bool isListShown);

private:
    QString expenseId_;
    QString category_ = defaultCategory;
    QString amountText_;
    QString description_;
};

}  // namespace korvala
