#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/customer_entity.h"

namespace korvala {

// The rules of the collection form, without widgets: what the typed amount reads as, the debt,
// the preview, the quick fills, the footer's label and whether it may submit. The typed amount
// is rounded to whole kuruş (halves away from zero) before anything uses it, so what is shown,
// charged and stored are the same kuruş; a collection never goes past the debt.
class CollectionForm {
public:
    static inline const QString notFoundText = QStringLiteral("Müşteri bulunamadı.");

    enum class PreviewTone { overEntry, settled, remaining };
    struct Preview {
        PreviewTone tone;
        QString text;
        bool operator==(const Preview&) const = default;
    };
    struct QuickFill {
        QString label;
        // Set the amount to `amount`, or add it up to the debt.
        MoneyCents amount;
        bool isAdded = false;
        bool operator==(const QuickFill&) const = default;
    };

    explicit CollectionForm(std::optional<CustomerEntity> customer = std::nullopt) : customer_(std::move(customer)) {}

    // What may be typed or pasted: digits, "." and ","; anything else is dropped.
    static QString typeable(const QString& text);
    // The trimmed text with "," read as ".", rounded to the kuruş; none when it is no number
    // (a thousands dot with a decimal comma, two separators, nothing typed).
    static std::optional<MoneyCents> readAmount(const QString& text);

    void setCustomer(std::optional<CustomerEntity> customer) { customer_ = std::move(customer); }
    const std::optional<CustomerEntity>& customer() const { return customer_; }
    void setAmountText(const QString& text) { amountText_ = typeable(text); }
    const QString& amountText() const { return amountText_; }
    void setNote(const QString& note) { note_ = note; }
    void setMethod(const QString& method) { method_ = method; }
    const QString& method() const { return method_; }
    void setSubmitting(bool isSubmitting) { isSubmitting_ = isSubmitting; }

    // A: 0 when the text does not read.
    MoneyCents entered() const;
    bool hasDebt() const;
    // D: what the customer owes, 0 without debt.
    MoneyCents debt() const;
    bool isOverEntry() const { return entered() > debt(); }
    bool canSubmit() const;
    bool isDirty() const;
    // The trimmed note, none when blank.
    std::optional<QString> noteToSend() const;

    // "Mevcut Borç", "Alacak" or "Borç Yok".
    QString summaryLabel() const;
    QString submitLabel() const;
    // None while nothing above 0 is entered.
    std::optional<Preview> preview() const;
    std::vector<QuickFill> quickFills() const;
    void apply(const QuickFill& fill);
    // The field's message when submitting, none when it passes.
    std::optional<QString> validationMessage() const;

    // "1234.50": what a quick fill writes into the field.
    static QString fieldText(MoneyCents amount);

private:
    double balance() const { return customer_ ? customer_->balance : 0.0; }

    std::optional<CustomerEntity> customer_;
    QString amountText_;
    QString note_;
    QString method_ = QStringLiteral("cash");
    bool isSubmitting_ = false;
};

}  // namespace korvala
