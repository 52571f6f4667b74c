#pragma once

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"
#include "infrastructure/repositories/end_of_day_records.h"

namespace korvala {

// What the cash count panel shows and stores, without widgets: the expected cash, the
// counted amount and its difference, the lock a saved count puts on the day, and the two
// writes (the save button's and the opening cash's). Whole kuruş throughout, so the kuruş
// tolerance of the difference is "no kuruş apart".
class CashCountModel {
public:
    enum class Banner { balanced, surplus, shortage };
    // open: no count stored; locked: a count is stored and the panel is read-only; unlocked:
    // an admin opened this panel for a new count.
    enum class Lock { open, locked, unlocked };
    enum class RowKind { inflow, cashRefund, accountRefund, expenses };

    struct MovementRow {
        QString label;
        MoneyCents amount;
        RowKind kind;
        bool operator==(const MovementRow&) const = default;
    };
    // What EndOfDayActions::saveCount is given.
    struct CountWrite {
        std::optional<MoneyCents> counted;
        MoneyCents expected;
        MoneyCents opening;
        bool operator==(const CountWrite&) const = default;
    };

    static inline const QString saveLabel = QStringLiteral("Sayımı Kaydet & Kilitle");
    static inline const QString updateLabel = QStringLiteral("Sayımı Güncelle");
    static inline const QString unlockLabel = QStringLiteral("Kilidi Aç");
    static inline const QString noMovementText = QStringLiteral("Nakit hareketi yok");
    static inline const QString savedText = QStringLiteral("Gün sonu kasa sayımı başarıyla kaydedildi.");
    static inline const QString saveFailurePrefix = QStringLiteral("Sayım kaydedilirken hata oluştu: ");
    static inline const QString openingFailurePrefix = QStringLiteral("Açılış devri kaydedilemedi: ");

    // The first report sets the start values; later ones apply the new-report rule.
    void setReport(const CashFlowSummary& flow);
    bool hasReport() const { return flow_.has_value(); }

    // Keeps the digits, "." and "," of `typed`; the counted amount follows (0 when it does not
    // read). Returns the kept text.
    QString setCountedText(const QString& typed);
    const QString& countedText() const { return countedText_; }
    MoneyCents counted() const { return counted_; }
    // The banknote counter's total into the field.
    void takeCounterTotal(MoneyCents total);

    MoneyCents openingCash() const { return opening_; }
    MoneyCents expected() const;
    MoneyCents difference() const { return counted_ - expected(); }
    // Past this a difference is more often a slip of the keyboard than the drawer: the save asks
    // first.
    static constexpr MoneyCents largeDifference{100'000};
    // The question before saving a count further than that from the expected cash; none nearer.
    std::optional<QString> differenceQuestion() const;
    bool hasCounted() const { return counted_ > MoneyCents::zero || !countedText_.isEmpty(); }
    Banner banner() const;
    QString bannerText() const;
    QString bannerAmountText() const;

    Lock lock() const;
    bool isReadOnly() const { return lock() == Lock::locked; }
    bool isUnlocked() const { return isUnlocked_; }
    QString buttonLabel() const;
    // The save button and the banner: once something is counted, and always on a locked day.
    bool showsSaveButton() const { return hasCounted() || lock() == Lock::locked; }
    // After the admin check passed.
    void unlock() { isUnlocked_ = true; }
    // A stored count locks the day again.
    void countSaved() { isUnlocked_ = false; }

    // The rows above 0, in their order; empty for a day without cash movement.
    std::vector<MovementRow> movementRows() const;

    // The save button's write: the counted amount as it stands, the expected cash unclamped.
    CountWrite countWrite() const;
    // Sets the opening cash and answers its write: the day's stored count kept (none gives an
    // opening-only row), never a typed one; the expected cash raised to 0.
    CountWrite openingWrite(MoneyCents opening);

    // Amount fields: grouped, decimal comma, two decimals, no sign ("1.234,50").
    static QString fieldText(MoneyCents amount);
    // The opening dialog's prefill: empty unless above 0.
    static QString openingFieldText(MoneyCents amount);
    // An amount field read as the panel reads it: 0 when empty or unreadable.
    static MoneyCents readAmount(const QString& text);

    bool isSaving() const { return isSaving_; }
    void setSaving(bool isSaving) { isSaving_ = isSaving; }
    bool isExpenseListShown() const { return isExpenseListShown_; }
    void toggleExpenseList() { isExpenseListShown_ = !isExpenseListShown_; }
    bool isDeleting(const QString& expenseId) const { return deleting_.contains(expenseId); }
    void setDeleting(const QString& expenseId, bool isDeleting);

private:
    MoneyCents inflows() const;
    MoneyCents outflows() const;

    std::optional<CashFlowSummary> flow_;
    MoneyCents opening_;
    QString countedText_;
    MoneyCents counted_;
    bool isUnlocked_ = false;
    bool isSaving_ = false;
    bool isExpenseListShown_ = false;
    QSet<QString> deleting_;
};

}  // namespace korvala
