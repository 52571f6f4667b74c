#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

namespace korvala {

// One line of a calculator summary: a square dot in the segment's colour, the label taking the
// free width, an optional percent text, and the weight right-aligned in a fixed column so the
// weights of every line stand under each other.
class CalculatorBreakdownRow final : public QWidget {
    Q_OBJECT

public:
    explicit CalculatorBreakdownRow(QWidget* parent = nullptr);

    void setContent(QColor dot, const QString& label, const QString& percentText, const QString& valueText,
                    std::optional<QColor> valueColor = std::nullopt);
    const QString& label() const { return label_; }
    const QString& percentText() const { return percent_; }
    const QString& valueText() const { return value_; }
    // The width of the weight column.
    void setValueColumnWidth(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor dot_;
    QString label_;
    QString percent_;
    QString value_;
    std::optional<QColor> valueColor_;
    int valueColumn_ = 96;
};

}  // namespace korvala
