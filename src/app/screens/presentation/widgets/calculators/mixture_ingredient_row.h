#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;

namespace korvala {

class CalculatorNumberField;

// One recipe row: the colour strip, name, ratio, the row's weight and its delete button, and the
// price per kg below while costs are on. Below 340 px wide it takes two lines.
class MixtureIngredientRow final : public QFrame {
    Q_OBJECT

public:
    static constexpr int kOneLineFrom = 340;

    MixtureIngredientRow(const QString& rowId, QColor color, QWidget* parent = nullptr);

    const QString& rowId() const { return rowId_; }
    void render(const QString& name, const QString& ratio, const QString& cost, const QString& weight, bool showPrice,
                bool canRemove);

    QLineEdit* nameField() const { return name_; }
    CalculatorNumberField* ratioField() const { return ratio_; }
    CalculatorNumberField* priceField() const { return price_; }
    QLabel* weightBox() const { return weight_; }
    QToolButton* removeButton() const { return remove_; }
    bool isTwoLines() const { return isTwoLines_; }

signals:
    void nameEdited(const QString& text);
    void ratioEdited(const QString& text);
    void costEdited(const QString& text);
    void removeRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void place(bool isTwoLines);
    void applyColors();

    const QString rowId_;
    const QColor color_;
    QGridLayout* grid_;
    QLineEdit* name_;
    CalculatorNumberField* ratio_;
    QLabel* weight_;
    QToolButton* remove_;
    CalculatorNumberField* price_;
    bool isTwoLines_ = false;
};

}  // namespace korvala
