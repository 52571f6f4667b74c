#pragma once

#include <QLineEdit>
#include <QString>

namespace korvala {

// A cart line's quantity box (58 × 28, centred, bold). Typing keeps only the leading digits
// with at most one "." or ","; Enter commits and leaves the field, and so does losing focus.
// A readable value above 0.0001 is reported as changed, a smaller one as removed, anything
// else puts the shown quantity back.
class InlineQuantityField final : public QLineEdit {
    Q_OBJECT
public:
    explicit InlineQuantityField(double quantity, QWidget* parent = nullptr);

    // From outside (plus, minus, a stock limit): rewrites the text unless the field has focus.
    void setQuantity(double quantity);
    double quantity() const { return quantity_; }

    // The leading part of `text` that is digits with at most one separator.
    static QString acceptedPrefix(const QString& text);
    // Whole numbers without decimals, others with up to three, a point between.
    static QString formatQuantity(double quantity);

signals:
    void quantityChanged(double quantity);
    void removeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void submitValue();

    double quantity_;
};

}  // namespace korvala
