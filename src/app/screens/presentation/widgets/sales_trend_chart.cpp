/*
 * Draws total revenue and credit sales per day as two lines over a lightly filled area, with a
 * tooltip on hover. A day's x coordinate is its index in days_, and this ties everything together:
 * the series, the bottom labels and the tooltip lookup all use it. The constructor builds the
 * series, then the chart and its axes, then the view; after that only hovering does any work,
 * through showTip.
 */
#include "presentation/widgets/sales_trend_chart.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QSplineSeries>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/report_tabs_model.h"
#include "presentation/widgets/reports/shared_report_widgets.h"

namespace korvala {

namespace {

// Returns a series without an owner; the chart takes ownership when it is added. The marker size
// matters only when the points are visible.
QXYSeries* makeLine(bool curved, const QColor& colour, bool dots) {
    QXYSeries* series = curved ? static_cast<QXYSeries*>(new QSplineSeries) : new QLineSeries;
    QPen pen(colour, 3);
    pen.setCapStyle(Qt::RoundCap);
    series->setPen(pen);
    series->setPointsVisible(dots);
    series->setMarkerSize(7);
    return series;
}

// Category labels must differ from each other; equal scale texts are told apart invisibly.
QString unique(const QString& label, int index) { return label + QString(index, QChar(0x200B)); }

}  // namespace

// The argument is moved into days_, so everything below reads the member and not the emptied
// parameter.
SalesTrendChart::SalesTrendChart(std::vector<DailyRevenue> days, QWidget* parent)
    : QWidget(parent), days_(std::move(days)) {
    setObjectName(QStringLiteral("salesTrendChart"));
    const PosColorPalette& colors = posColors(parent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    auto* legends = new QHBoxLayout;
    legends->setSpacing(18);
    legends->addWidget(new ReportLegend(QStringLiteral("Toplam ciro"), report_tabs::cashGreen, this));
    legends->addWidget(new ReportLegend(QStringLiteral("Vadeli satış"), report_tabs::trendGold, this));
    legends->addStretch(1);
    layout->addLayout(legends);

    const report_tabs::TrendScale scale = report_tabs::trendScale(days_);
    const int n = static_cast<int>(days_.size());
    revenue_ = makeLine(scale.isCurved, report_tabs::cashGreen, scale.hasDots);
    revenue_->setObjectName(QStringLiteral("revenueSeries"));
    debt_ = makeLine(scale.isCurved, report_tabs::trendGold, scale.hasDots);
    debt_->setObjectName(QStringLiteral("debtSeries"));
    // The area series does not own its bounds.
    auto* base = new QLineSeries(this);
    for (int i = 0; i < n; ++i) {
        const DailyRevenue& day = days_[static_cast<std::size_t>(i)];
        revenue_->append(i, day.totalAmount.toLira());
        debt_->append(i, day.debt.toLira());
        base->append(i, 0);
    }
    // The filled area follows the straight points; its line is drawn by the revenue series.
    auto* upper = new QLineSeries(this);
    // A copy of the points, so it has to come after the loop that fills the revenue series.
    upper->append(revenue_->points());
    auto* area = new QAreaSeries(upper, base);
    area->setObjectName(QStringLiteral("revenueArea"));
    QColor fill = report_tabs::cashGreen;
    fill.setAlphaF(0.08);
    area->setBrush(fill);
    area->setPen(Qt::NoPen);

    chart_ = new QChart;
    chart_->legend()->hide();
    chart_->setBackgroundVisible(false);
    // Room for the last date label, centred on the axis end.
    chart_->setMargins(QMargins(0, 0, 20, 0));
    chart_->setAnimationOptions(QChart::SeriesAnimations);
    chart_->setAnimationDuration(150);
    chart_->setAnimationEasingCurve(QEasingCurve::Linear);
    // Added first so that the fill lies beneath both lines.
    chart_->addSeries(area);
    chart_->addSeries(revenue_);
    chart_->addSeries(debt_);

    QFont labelFont = font();
    labelFont.setPixelSize(12);
    auto* left = new QCategoryAxis;
    left->setObjectName(QStringLiteral("trendLeftAxis"));
    left->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    left->setRange(0, scale.axisTop);
    int index = 0;
    // The values must ascend, because a category axis ignores an entry that does not end above the
    // previous one.
    for (double value : report_tabs::trendLeftValues(scale.axisTop)) {
        // The axis also drops a label it already has. The running index adds that many zero-width
        // characters: if the second and third values both read "1", they get one and two of them,
        // look the same and are both kept.
        left->append(unique(report_tabs::compactNumber(value), index++), value);
    }
    left->setLabelsFont(labelFont);
    left->setLabelsColor(colors.textMuted);
    left->setGridLinePen(QPen(colors.border, 1));
    left->setLineVisible(false);
    auto* bottom = new QCategoryAxis;
    bottom->setObjectName(QStringLiteral("trendBottomAxis"));
    bottom->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Seven days give the range 0 to 6, with the first and last points on the edges. One day would
    // give an empty range from 0 to 0, so -0.5 to 0.5 is used and puts the point in the middle.
    bottom->setRange(n > 1 ? 0 : -0.5, n > 1 ? n - 1 : 0.5);
    index = 0;
    for (int position : scale.bottomLabels) {
        bottom->append(unique(report_tabs::trendBottomLabel(position, days_), index++), position);
    }
    bottom->setLabelsFont(labelFont);
    bottom->setLabelsColor(colors.textMuted);
    bottom->setGridLineVisible(false);
    bottom->setLineVisible(false);
    chart_->addAxis(left, Qt::AlignLeft);
    chart_->addAxis(bottom, Qt::AlignBottom);
    // Attaching works only for axes already added to the chart, hence the order. With shared axes,
    // the area and both lines use the same scale.
    for (QAbstractSeries* series : chart_->series()) {
        series->attachAxis(left);
        series->attachAxis(bottom);
    }

    view_ = new QChartView(chart_, this);
    view_->setObjectName(QStringLiteral("trendChartView"));
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setFixedHeight(240);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setStyleSheet(QStringLiteral("background: transparent;"));
    layout->addWidget(view_);

    for (QXYSeries* series : {revenue_, debt_}) {
        // The hovered point can lie between two days, so x is rounded to the nearest index: 2.4
        // shows day 2 and 2.6 shows day 3.
        connect(series, &QXYSeries::hovered, this, [this](const QPointF& point, bool state) {
            if (!state) {
                QToolTip::hideText();
                return;
            }
            showTip(static_cast<int>(std::lround(point.x())));
        });
    }
}

// An index outside days_ is ignored, so rounding at the ends of a line cannot read past the list.
// The tip shows the total above the credit amount.
void SalesTrendChart::showTip(int index) {
    if (index < 0 || index >= static_cast<int>(days_.size())) return;
    const DailyRevenue& day = days_[static_cast<std::size_t>(index)];
    const QString text = QStringLiteral("<div style='font-weight:700; text-align:center'>%1<br>%2</div>")
                             .arg(NumberFormatting::kurusToTurkishCurrency(day.totalAmount.value()),
                                  NumberFormatting::kurusToTurkishCurrency(day.debt.value()));
    // Anchored to the revenue point even when the credit line is hovered, so a day's tip appears
    // in one place. Screen y grows downwards, so subtracting 16 moves it up.
    const QPointF at = chart_->mapToPosition(QPointF(index, day.totalAmount.toLira()), revenue_);
    QToolTip::showText(view_->mapToGlobal(at.toPoint() - QPoint(0, 16)), text, view_);
}

}  // namespace korvala
