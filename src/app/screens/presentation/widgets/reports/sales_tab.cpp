/*
 * Builds the sales tab: summary cards, a daily chart and a category breakdown in one scroll view,
 * with a print button and a chart switch. The model holds the data; when it reports a changed
 * area, the tab builds a new widget for that area and swaps it in, leaving the others as they are.
 * Clicks go to the model or the printer, and the controls are redrawn from the signals that come
 * back. The metric grid and the donut section rearrange themselves when their width changes.
 */
#include "presentation/widgets/reports/sales_tab.h"

#include <QChart>
#include <QChartView>
#include <QEasingCurve>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/report_tabs_model.h"
#include "presentation/widgets/elided_label.h"
#include "presentation/widgets/painted_box.h"
#include "presentation/widgets/reports/shared_report_widgets.h"
#include "presentation/widgets/revenue_bar_chart.h"
#include "presentation/widgets/sales_trend_chart.h"

namespace korvala {

namespace {

// The dot and the fraction bar share `colour`, which ties the row to its donut slice. The text
// column takes the spare width, so a long name is elided while the total stays whole.
QWidget* categoryRow(const report_tabs::CategoryRow& row, const QColor& colour, QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setObjectName(QStringLiteral("categoryRow"));
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(6);
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    auto* dot = new PaintedFrame({.fill = colour, .radius = 5}, widget);
    dot->setObjectName(QStringLiteral("categoryDot"));
    dot->setFixedSize(10, 10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new ElidedLabel(widget);
    name->setObjectName(QStringLiteral("categoryName"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    name->setFullText(row.name);
    auto* caption = toneLabel(new QLabel(row.caption, widget), posColors(parent).textSecondary, false, 12);
    caption->setObjectName(QStringLiteral("categoryCaption"));
    texts->addWidget(name);
    texts->addWidget(caption);
    auto* total = new QLabel(row.total, widget);
    total->setObjectName(QStringLiteral("categoryTotal"));
    total->setFont(bold);
    line->addWidget(dot, 0, Qt::AlignVCenter);
    line->addLayout(texts, 1);
    line->addWidget(total, 0, Qt::AlignVCenter);
    column->addLayout(line);
    column->addWidget(new ReportFractionBar(row.fraction, colour, widget));
    return widget;
}

}  // namespace

SummaryMetrics::SummaryMetrics(const ReportSummary& summary, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("summaryMetrics"));
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(12);
    for (const report_tabs::MetricCard& card :
         report_tabs::summaryCards(summary, posColors(parent).isDark ? QColor(0x47, 0xA1, 0x7F) : report_tabs::deepGreen)) {
        cards_.push_back(new ReportMetricCard(card.title, card.value, card.icon, card.accent, card.caption, this));
    }
    // The width is still provisional here. This pass puts the cards into the grid, and resizeEvent
    // corrects the columns once the real width is known.
    relayout();
}

void SummaryMetrics::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

// The grid is refilled only when the number of cards per line changes, so most steps of a window
// drag cost no layout work. removeWidget takes a card out of the grid but leaves it alive as a
// child of this widget.
void SummaryMetrics::relayout() {
    // Has to lie between 1 and 4: it divides the card index below, and the stretch loop covers
    // four columns.
    const int perLine = report_tabs::cardsPerLine(width());
    if (perLine == perLine_) return;
    perLine_ = perLine;
    for (QWidget* card : cards_) grid_->removeWidget(card);
    // Columns past the new count go back to stretch 0; otherwise a change from four to two per
    // line would leave the empty ones taking half the width.
    for (int column = 0; column < 4; ++column) grid_->setColumnStretch(column, column < perLine ? 1 : 0);
    for (int i = 0; i < static_cast<int>(cards_.size()); ++i) {
        // Counting from 0 with two per line, card 2 goes to row 1, column 0 and card 3 to row 1,
        // column 1.
        grid_->addWidget(cards_[static_cast<std::size_t>(i)], i / perLine, i % perLine);
    }
}

CategorySection::CategorySection(const std::vector<CategoryRevenue>& categories, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("categorySection"));
    const PosColorPalette& colors = posColors(parent);
    auto* series = new QPieSeries;
    series->setObjectName(QStringLiteral("categoryDonut"));
    // Ring 28 wide round a hole of radius 46, in a square of 180.
    series->setPieSize((46.0 + 28.0) * 2.0 / 180.0);
    // QPieSeries takes sizes as shares of the plot area: 148 / 180 = 0.82 for the pie and 92 / 180
    // = 0.51 for the hole. Both are worked out for the fixed 180 by 180 view below, so they must
    // change together with it.
    series->setHoleSize(46.0 * 2.0 / 180.0);
    const std::vector<double> sections = report_tabs::donutSections(categories);
    // Section i is named after category i, so donutSections has to keep the order of `categories`
    // and return no more entries than it holds.
    for (int i = 0; i < static_cast<int>(sections.size()); ++i) {
        QPieSlice* slice = series->append(categories[static_cast<std::size_t>(i)].categoryName, sections[static_cast<std::size_t>(i)]);
        slice->setColor(report_tabs::categoryColour(i, colors.textSecondary));
        // A border in the surface colour looks like a gap between neighbouring slices.
        slice->setBorderColor(colors.surface);
        slice->setBorderWidth(3);
        slice->setLabelVisible(false);
    }
    auto* chart = new QChart;
    chart->addSeries(series);
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setAnimationOptions(QChart::SeriesAnimations);
    chart->setAnimationDuration(150);
    chart->setAnimationEasingCurve(QEasingCurve::Linear);
    // The view owns the chart and the chart owns the series, so deleting `donut_` frees them
    // together.
    donut_ = new QChartView(chart, this);
    donut_->setObjectName(QStringLiteral("categoryDonutView"));
    donut_->setRenderHint(QPainter::Antialiasing);
    donut_->setFixedSize(180, 180);
    donut_->setFrameShape(QFrame::NoFrame);
    donut_->setStyleSheet(QStringLiteral("background: transparent;"));

    list_ = new QWidget(this);
    list_->setObjectName(QStringLiteral("categoryList"));
    auto* listLayout = new QVBoxLayout(list_);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    const std::vector<report_tabs::CategoryRow> rows = report_tabs::categoryRows(categories);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The colour follows the row's own colourIndex, not `i`, and goes through the same
        // categoryColour call as the slices; that is what lets a row and its slice match.
        QWidget* row = categoryRow(rows[i], report_tabs::categoryColour(rows[i].colourIndex, colors.textSecondary), list_);
        rows_.push_back(row);
        listLayout->addWidget(row);
        // Dividers stand between rows: three rows get two, a single row none.
        if (i + 1 < rows.size()) listLayout->addWidget(reportDivider(list_));
    }
    // relayout turns this layout's direction in place, without adding the donut and the list
    // again. The direction set here must agree with the initial `isBeside_`, because relayout
    // leaves early when that flag is unchanged.
    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(20);
    layout_->addWidget(donut_, 0, Qt::AlignTop | Qt::AlignHCenter);
    layout_->addWidget(list_, 1);
}

void CategorySection::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void CategorySection::relayout() {
    // The panel's inner spacing is the section's; its width is what the Part's 680 measures.
    const int available = parentWidget() ? parentWidget()->width() : width();
    const bool beside = report_tabs::isDonutBeside(available);
    if (beside == isBeside_) return;
    isBeside_ = beside;
    layout_->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

SalesTab::SalesTab(ProviderContainer& container, DateRange period, QWidget* trailing, SalesTabOptions options,
                   QWidget* parent)
    : QWidget(parent), model_(container, period), printer_(container, std::move(options.notify)) {
    setObjectName(QStringLiteral("salesTab"));
    auto* summaryHeader = new ReportSectionHeader(
        QStringLiteral("Satış Özeti"), QStringLiteral("insights"),
        new ReportPill(model_.periodLabel(), QStringLiteral("calendar"), report_tabs::cashGreen), this);
    summaryArea_ = reportAreaHolder("summaryArea", this);

    auto* actions = new QWidget;
    auto* flow = new QHBoxLayout(actions);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(8);
    print_ = new QPushButton(actions);
    print_->setObjectName(QStringLiteral("xReportButton"));
    print_->setAutoDefault(false);
    print_->setMinimumHeight(34);
    print_->installEventFilter(this);
    // The order carries meaning: index 0 is the bar chart and 1 the trend, as the `pressed`
    // handler and renderChartHeader both assume.
    toggle_ = new ReportSegmentedToggle({reportIconGlyph(QStringLiteral("bar")) + QStringLiteral(" Sütun"),
                                         reportIconGlyph(QStringLiteral("trend")) + QStringLiteral(" Eğilim")},
                                        0, actions);
    toggle_->setObjectName(QStringLiteral("chartModeToggle"));
    flow->addWidget(print_);
    flow->addWidget(toggle_);
    chartHeader_ = new ReportSectionHeader(QStringLiteral("Günlük Satış"), QStringLiteral("bar"), actions, this);
    chartArea_ = reportAreaHolder("chartArea", this);
    auto* categoryHeader = new ReportSectionHeader(QStringLiteral("Kategoriler"), QStringLiteral("donut"), nullptr, this);
    categoryArea_ = reportAreaHolder("categoryArea", this);

    std::vector<QWidget*> children{summaryHeader, summaryArea_, chartHeader_, chartArea_, categoryHeader, categoryArea_};
    if (trailing) children.push_back(trailing);
    scroll_ = new ReportScrollView(std::move(children), [this] { refresh(); }, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);

    connect(print_, &QPushButton::clicked, this, &SalesTab::pressPrint);
    connect(&printer_, &XReportPrinter::busyChanged, this, &SalesTab::renderPrintButton);
    // A press changes just the model. Its trendModeChanged then updates the toggle, the heading
    // and the chart, so they follow one source.
    connect(toggle_, &ReportSegmentedToggle::pressed, this, [this](int index) { model_.setTrendMode(index == 1); });
    connect(&model_, &SalesTabModel::trendModeChanged, this, [this] {
        renderChartHeader();
        renderArea(SalesTabModel::Area::daily);
    });
    connect(&model_, &SalesTabModel::areaChanged, this, &SalesTab::renderArea);
    // The signals report later changes, so the first state is drawn by hand; an area without data
    // starts with its loading card.
    renderPrintButton();
    renderChartHeader();
    renderArea(SalesTabModel::Area::summary);
    renderArea(SalesTabModel::Area::daily);
    renderArea(SalesTabModel::Area::categories);
}

QLabel* SalesTab::chartTitle() const { return chartHeader_->titleLabel(); }

// Gives the last widget in the area's layout, or null while the area is empty.
QWidget* SalesTab::shown(QWidget* area) {
    QLayoutItem* item = area->layout()->count() > 0 ? area->layout()->itemAt(area->layout()->count() - 1) : nullptr;
    return item ? item->widget() : nullptr;
}

void SalesTab::pressPrint() {
    // The printout names the tab's period: a cached summary may carry another preset of the
    // same bounds.
    std::optional<ReportSummary> summary = model_.heldSummary();
    // This alters a local copy, so the summary held by the model keeps its own range. With none
    // held, the printer is handed an empty optional.
    if (summary) summary->range = model_.period();
    printer_.press(std::move(summary), model_.heldCategories());
}

// With auto default off, a QPushButton does not react to Return or Enter, so this filter turns
// them into a click. The key is consumed even while the button is disabled during a print, and so
// does not travel on to a parent widget.
bool SalesTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == print_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (print_->isEnabled()) print_->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Disabling the button while the printer is busy keeps a second click from starting another
// printout.
void SalesTab::renderPrintButton() {
    const bool busy = printer_.isBusy();
    print_->setEnabled(!busy);
    print_->setText(busy ? QStringLiteral("Yazdırılıyor…") : QStringLiteral("X Raporu"));
}

void SalesTab::renderChartHeader() {
    const bool trend = model_.isTrendMode();
    chartHeader_->setHeading(trend ? QStringLiteral("Ciro ve Vadeli Eğilimi") : QStringLiteral("Günlük Satış"),
                             trend ? QStringLiteral("trend") : QStringLiteral("bar"));
    toggle_->setSelected(trend ? 1 : 0);
}

// The tests run in a fixed order: error, then data, then loading. An error card therefore replaces
// a chart even if the value still carries older data, and a reload that keeps its latest value
// leaves that on screen; the loading card appears when there is neither.
void SalesTab::renderArea(SalesTabModel::Area area) {
    using Area = SalesTabModel::Area;
    switch (area) {
        case Area::summary: {
            const auto& value = model_.summary();
            QWidget* next = nullptr;
            if (value && value->hasError()) {
                next = new ReportErrorCard(QStringLiteral("Satış özeti yüklenemedi."),
                                           [this] { model_.retry(Area::summary); }, summaryArea_);
            } else if (value && value->latest()) {
                next = new SummaryMetrics(*value->latest(), summaryArea_);
            } else {
                next = new ReportLoadingCard(150, summaryArea_);
            }
            replaceReportArea(summaryArea_, next);
            break;
        }
        case Area::daily: {
            const auto& value = model_.daily();
            QWidget* next = nullptr;
            if (value && value->hasError()) {
                next = new ReportErrorCard(QStringLiteral("Günlük satış grafiği yüklenemedi."),
                                           [this] { model_.retry(Area::daily); }, chartArea_);
            } else if (value && value->latest() && value->latest()->empty()) {
                // An empty list is a finished load with nothing to plot, so it gets its own
                // message and not the loading card.
                next = new ReportEmptyState(QStringLiteral("bar"), QStringLiteral("Satış hareketi yok"),
                                            QStringLiteral("Bu dönem için grafik oluşturacak veri bulunamadı."),
                                            chartArea_);
            } else if (value && value->latest()) {
                // The kind of chart is fixed when it is built, which is why a mode change has to
                // render this area again. The cast gives both branches of the conditional one
                // type, since pointers to two sibling classes do not convert to each other.
                QWidget* chart = model_.isTrendMode()
                                     ? static_cast<QWidget*>(new SalesTrendChart(*value->latest(), chartArea_))
                                     : new RevenueBarChart(*value->latest(), 230, report_tabs::barGreen,
                                                           report_tabs::barDebt, chartArea_);
                next = new ReportPanel(chart, 16, chartArea_);
            } else {
                next = new ReportLoadingCard(260, chartArea_);
            }
            replaceReportArea(chartArea_, next);
            break;
        }
        case Area::categories: {
            const auto& value = model_.categories();
            QWidget* next = nullptr;
            if (value && value->hasError()) {
                // The failure stays within this area, and its retry names this area alone.
                next = new ReportErrorCard(QStringLiteral("Kategori dağılımı yüklenemedi."),
                                           [this] { model_.retry(Area::categories); }, categoryArea_);
            } else if (value && value->latest() && value->latest()->empty()) {
                next = new ReportEmptyState(QStringLiteral("category"), QStringLiteral("Kategori verisi yok"),
                                            QStringLiteral("Seçili dönem için kategori satışı bulunamadı."),
                                            categoryArea_);
            } else if (value && value->latest()) {
                next = new ReportPanel(new CategorySection(*value->latest(), categoryArea_), 16, categoryArea_);
            } else {
                next = new ReportLoadingCard(260, categoryArea_);
            }
            // Only the content of the holder is exchanged; the holder itself stays, so the list
            // given to the scroll view in the constructor remains valid.
            replaceReportArea(categoryArea_, next);
            break;
        }
    }
}

}  // namespace korvala
