#pragma once

#include <QAbstractButton>
#include <QString>

class QVariantAnimation;

namespace korvala {

// A rounded chip of one choice. Selected: green border and a heavier label (in light also a
// light green fill and green text); the fill moves over 200 ms. Clicks, Space and Enter emit
// clicked(); the owner decides what is selected.
class CalculatorChoiceChip final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kFillMilliseconds = 200;

    explicit CalculatorChoiceChip(const QString& label, bool selected = false, QWidget* parent = nullptr);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    // How far the fill has moved towards selected, 0..1.
    double fillProgress() const { return progress_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QFont labelFont() const;

    bool selected_;
    double progress_;
    QVariantAnimation* animation_;
};

}  // namespace korvala
