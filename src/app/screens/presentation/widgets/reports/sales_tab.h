#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "domain/reports/report_records.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/sales_tab_model.h"
#include "presentation/controllers/x_report_printer.h"

class QBoxLayout;
class QChartView;
class QLabel;
class QGridLayout;
class QPushButton;
class QVBoxLayout;

namespace korvala {

class ReportScrollView;
class ReportSegmentedToggle;
class RevenueBarChart;
class SalesTrendChart;

// The four figures of a period, 4, 2 or 1 cards to a line by the width.
class SummaryMetrics final : public QWidget {
    Q_OBJECT

public:
    SummaryMetrics(const ReportSummary& summary, QWidget* parent = nullptr);

    int cardsPerLine() const { return perLine_; }
    const std::vector<QWidget*>& cards() const { return cards_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    std::vector<QWidget*> cards_;
    QGridLayout* grid_ = nullptr;
    int perLine_ = 0;
};

// The categories of a period: the first six in a donut, every one in the ranked list; the
// donut beside the list from a width of 680.
class CategorySection final : public QWidget {
    Q_OBJECT

public:
    CategorySection(const std::vector<CategoryRevenue>& categories, QWidget* parent = nullptr);

    QChartView* donut() const { return donut_; }
    const std::vector<QWidget*>& rows() const { return rows_; }
    bool isDonutBeside() const { return isBeside_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QChartView* donut_ = nullptr;
    QWidget* list_ = nullptr;
    std::vector<QWidget*> rows_;
    QBoxLayout* layout_ = nullptr;
    bool isBeside_ = true;
};

struct SalesTabOptions {
    // Default: the application's notice host.
    XReportPrinter::Notify notify;
};

// The sales analysis of one period: the summary figures, the daily bars or trend, the
// categories, then `trailing` (the best sellers). Each area follows its own report value.
class SalesTab final : public QWidget {
    Q_OBJECT

public:
    SalesTab(ProviderContainer& container, DateRange period, QWidget* trailing, SalesTabOptions options = {},
             QWidget* parent = nullptr);

    SalesTabModel& model() { return model_; }
    XReportPrinter& printer() { return printer_; }
    ReportScrollView* scroll() const { return scroll_; }
    QWidget* summaryArea() const { return summaryArea_; }
    QWidget* chartArea() const { return chartArea_; }
    QWidget* categoryArea() const { return categoryArea_; }
    QLabel* chartTitle() const;
    QPushButton* printButton() const { return print_; }
    ReportSegmentedToggle* modeToggle() const { return toggle_; }
    // The area's one shown widget.
    static QWidget* shown(QWidget* area);
    // Pulled down: every figure of the period, best sellers included, read again.
    void refresh() { model_.refresh(); }
    void pressPrint();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void renderArea(SalesTabModel::Area area);
    void renderChartHeader();
    void renderPrintButton();

    SalesTabModel model_;
    XReportPrinter printer_;
    ReportScrollView* scroll_ = nullptr;
    QWidget* summaryArea_ = nullptr;
    QWidget* chartArea_ = nullptr;
    QWidget* categoryArea_ = nullptr;
    class ReportSectionHeader* chartHeader_ = nullptr;
    QPushButton* print_ = nullptr;
    ReportSegmentedToggle* toggle_ = nullptr;
};

}  // namespace korvala
