#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"
#include "presentation/widgets/sales/mixed_payment_split.h"

namespace korvala {

class OrderWizardState;

// The wizard's payment step without its widgets: the method tiles, the summary and revision
// texts, the mixed split, the print copies and what the chosen method pays. Every figure is
// read afresh from the wizard's state; typed amounts count to the kuruş, halves away from zero,
// so what is shown, charged and stored is one amount. Main thread.
class CheckoutStepModel {
public:
    using Field = MixedPaymentSplit::Field;
    static constexpr int kOneRowWidth = 460;
    static constexpr int kMinCopies = 1;
    static constexpr int kMaxCopies = 20;
    static inline const QString copiesRefusal = QStringLiteral("Kopya sayısı 1 ile 20 arasında olmalıdır.");

    struct Tile {
        QString id;
        QString label;
        bool operator==(const Tile&) const = default;
    };
    struct RevisionStrip {
        QString text;
        bool isFullyPaid = false;
    };
    enum class PrintChoice { receipt, label };

    CheckoutStepModel(OrderWizardState& state, bool hasTerminal) : state_(state), hasTerminal_(hasTerminal) {}

    void setHasTerminal(bool hasTerminal) { hasTerminal_ = hasTerminal; }
    bool hasTerminal() const { return hasTerminal_; }

    std::vector<Tile> tiles() const;
    static bool tilesInOneRow(int width) { return width >= kOneRowWidth; }

    // The order total, and the cart total before the discount: the state's lira to kuruş.
    MoneyCents total() const;
    MoneyCents cartTotal() const;
    bool hasDiscount() const;
    QString customerName() const;
    // "3 çeşit • 2.5 birim".
    QString cartBadge() const;
    QString deliveryText() const;
    std::optional<RevisionStrip> revisionStrip() const;

    // The cash received under the tiles while "cash" holds one above 0.
    std::optional<QString> cashLine() const;
    // The cash dialog's answer: the method becomes "cash".
    void acceptCash(MoneyCents received);

    MixedPaymentSplit split() const;
    // "Kalan tutarı doldur": the total less the two other parts, or an empty field when they
    // cover it. No effect on "Vadeli" without a customer.
    void fillRemainder(Field field);
    // The field's text with more than two decimals, rounded as it counts ("0,125" → "0.13").
    static QString roundedText(const QString& text);

    int copies(PrintChoice choice) const;
    bool isPrinting(PrintChoice choice) const;
    // A refusal beyond the limits, else none.
    std::optional<QString> stepCopies(PrintChoice choice, int delta);
    void togglePrint(PrintChoice choice);
    // "Fiş Yazdır yazdırmayı kapat".
    QString toggleTip(PrintChoice choice) const;

    // The step's confirm: a method, and for "karma" a split that covers the total.
    bool canConfirm() const;

    // What the method records as paid now: the total for "cash", "card" and an unknown id;
    // 0 for "debt" on a new order, on a revision what was collected after the sale up to
    // the total; the split's cash applied plus card for "karma".
    MoneyCents paidAmount() const;
    // The card part: the total for "card", the split's card for "karma", else 0.
    MoneyCents cardAmount() const;
    // The card part not yet paid by card on a revision.
    MoneyCents terminalAmount() const;

private:
    static QString twoDecimals(MoneyCents amount);
    QString& fieldText(Field field);

    OrderWizardState& state_;
    bool hasTerminal_ = false;
};

}  // namespace korvala
