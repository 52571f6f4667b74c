#pragma once

#include <QWidget>
#include <array>
#include <vector>

#include "domain/services/rendiment_calculator_service.h"

class QFrame;
class QLabel;
class QPushButton;

namespace korvala {

class CalculatorBreakdownRow;
class CalculatorMetricRow;
class CalculatorSectionCard;
class StackedRatioBar;

// The rendiment tab's "Sonuç": the error banner, the net rendiment with its grade, the kernel and
// shell split, the breakdown, and the price and delivery figures when they apply. Shows a result;
// keeps nothing else.
class RendimentSummaryCard final : public QWidget {
    Q_OBJECT

public:
    explicit RendimentSummaryCard(QWidget* parent = nullptr);

    void render(const RendimentResult& result);

    QLabel* errorBanner() const { return error_; }
    QLabel* gradePill() const { return grade_; }
    QLabel* netValue() const { return net_; }
    QLabel* grossText() const { return gross_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* copyButton() const { return copy_; }
    // The visible breakdown and metric rows, in order, as "label|percent|value" lines.
    QStringList shownLines() const;

signals:
    void clearRequested();
    void copyRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    CalculatorSectionCard* card_;
    QLabel* error_;
    QLabel* caption_;
    std::vector<QFrame*> boxes_;
    QLabel* grade_;
    QLabel* net_;
    QLabel* gross_;
    QLabel* kernelRatio_;
    QLabel* shellRatio_;
    StackedRatioBar* bar_;
    std::array<CalculatorBreakdownRow*, 5> breakdown_{};
    CalculatorMetricRow* effectiveKernel_;
    QWidget* priceBlock_;
    std::array<CalculatorMetricRow*, 7> priceRows_{};
    QPushButton* clear_;
    QPushButton* copy_;
    RendimentResult shown_;
};

}  // namespace korvala
