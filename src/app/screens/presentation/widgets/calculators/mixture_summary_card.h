#pragma once

#include <QWidget>
#include <vector>

#include "domain/services/mixture_calculator_service.h"

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace korvala {

class CalculatorBreakdownRow;
class CalculatorMetricRow;
class StackedRatioBar;

// The mixture tab's "Özet": the batch total, the ratio bar, one line per ingredient, packing and
// costs when they apply. Shows a result; keeps nothing else.
class MixtureSummaryCard final : public QWidget {
    Q_OBJECT

public:
    explicit MixtureSummaryCard(QWidget* parent = nullptr);

    void render(const MixtureCalculationResult& result);

    QLabel* totalValue() const { return total_; }
    QLabel* ratioSumText() const { return ratioSum_; }
    QFrame* packBlock() const { return packBlock_; }
    QLabel* packCaption() const { return packCaption_; }
    QWidget* costBlock() const { return costBlock_; }
    QPushButton* resetButton() const { return reset_; }
    QPushButton* copyButton() const { return copy_; }
    // The visible item and metric lines, as "label|percent|value".
    QStringList shownLines() const;

signals:
    void resetRequested();
    void copyRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    QFrame* totalBox_;
    QLabel* caption_;
    QLabel* total_;
    QLabel* ratioSum_;
    StackedRatioBar* bar_;
    QVBoxLayout* itemsLayout_;
    std::vector<CalculatorBreakdownRow*> items_;
    QFrame* packBlock_;
    QLabel* packCaption_;
    CalculatorMetricRow* packCount_;
    CalculatorMetricRow* leftover_;
    CalculatorMetricRow* packCost_;
    QWidget* costBlock_;
    CalculatorMetricRow* costPerKg_;
    CalculatorMetricRow* totalCost_;
    QPushButton* reset_;
    QPushButton* copy_;
    bool isBalanced_ = true;
};

}  // namespace korvala
