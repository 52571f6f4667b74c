#pragma once

#include <QWidget>
#include <vector>

#include "domain/reports/report_records.h"

class QChart;
class QChartView;
class QXYSeries;

namespace korvala {

// The period's revenue and its part sold on account as two lines over the days, on the
// toolkit's charts; the scales and labels come from the report figures. Main thread.
class SalesTrendChart final : public QWidget {
    Q_OBJECT

public:
    explicit SalesTrendChart(std::vector<DailyRevenue> days, QWidget* parent = nullptr);

    QChart* chart() const { return chart_; }
    QChartView* view() const { return view_; }
    QXYSeries* revenueSeries() const { return revenue_; }
    QXYSeries* debtSeries() const { return debt_; }

private:
    void showTip(int index);

    const std::vector<DailyRevenue> days_;
    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    QXYSeries* revenue_ = nullptr;
    QXYSeries* debt_ = nullptr;
};

}  // namespace korvala
