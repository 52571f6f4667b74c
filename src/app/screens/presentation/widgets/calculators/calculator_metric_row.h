#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

namespace korvala {

// A label on the left taking the free width and a value on the right. An emphasized row shows
// both bolder and larger; the value takes `valueColor`, else the primary text colour.
class CalculatorMetricRow final : public QWidget {
    Q_OBJECT

public:
    CalculatorMetricRow(const QString& label, const QString& value, bool emphasized = false, QWidget* parent = nullptr);

    void setValue(const QString& value, std::optional<QColor> valueColor = std::nullopt);
    void setLabel(const QString& label);
    const QString& label() const { return label_; }
    const QString& value() const { return value_; }
    std::optional<QColor> valueColor() const { return valueColor_; }
    bool isEmphasized() const { return emphasized_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;
    QFont valueFont() const;

    QString label_;
    QString value_;
    std::optional<QColor> valueColor_;
    const bool emphasized_;
};

}  // namespace korvala
