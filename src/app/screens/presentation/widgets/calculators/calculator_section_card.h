#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace korvala {

// A card of a calculator tab: a short bar in the accent colour and the bold title on the first
// row, an optional control at its right end, the body below.
class CalculatorSectionCard final : public QFrame {
    Q_OBJECT

public:
    CalculatorSectionCard(const QString& title, QColor accentColor, QWidget* parent = nullptr);

    // Takes ownership; replaces an earlier one.
    void setTrailing(QWidget* trailing);
    QWidget* trailing() const { return trailing_; }
    // Where the caller puts the body.
    QVBoxLayout* body() const { return body_; }
    QString title() const;
    void setAccentColor(QColor color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    QColor accent_;
    QLabel* title_;
    QWidget* accentBar_ = nullptr;
    QHBoxLayout* header_;
    QVBoxLayout* body_;
    QWidget* trailing_ = nullptr;
};

}  // namespace korvala
