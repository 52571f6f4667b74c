/*
 * Builds the receivables tab: an aging overview above a list of open accounts with a risk filter
 * and a name search. The filter and the search write to the model, whose areaChanged signal makes
 * renderArea() rebuild just the area concerned. The account list is filled in steps: renderArea()
 * stores the rows and places the first batch, and scrolling towards the end places further ones.
 * Each account row in turn delays its own breakdown until it is first opened. Both tile grids
 * rearrange themselves when their width calls for another number of columns.
 */
#include "presentation/pages/reports/receivables_tab.h"

#include <QAction>
#include <QGridLayout>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/elided_label.h"
#include "presentation/widgets/reports/shared_report_widgets.h"

namespace korvala {

namespace {

using receivables::Bucket;

// The tiles, the breakdown cells and both kinds of total get their text here, so their format
// cannot drift apart.
QString money(MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()); }

// A bucket's label over its amount, in its colour on the given fill.
QWidget* bucketCell(const QString& objectName, Bucket bucket, MoneyCents amount, const QColor& fill, bool isDark,
                    QWidget* parent) {
    const QColor colour = receivables::bucketColour(bucket, isDark);
    auto* cell = new QFrame(parent);
    cell->setObjectName(objectName);
    // QLabel is a QFrame too, so the rule names the object; a plain QFrame rule would also give
    // the labels inside the background and the round corners. HexArgb keeps the alpha of a
    // translucent fill: an alpha of 18 gives #12 followed by the colour.
    cell->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 10px; }")
                            .arg(objectName, fill.name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(2);
    auto* label = new QLabel(receivables::bucketLabel(bucket), cell);
    label->setObjectName(QStringLiteral("bucketLabel"));
    label->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(posColors(parent).textSecondary.name()));
    auto* value = new QLabel(money(amount), cell);
    value->setObjectName(QStringLiteral("bucketAmount"));
    value->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px; color: %1;").arg(colour.name()));
    column->addWidget(label);
    column->addWidget(value);
    return cell;
}

// Fills the grid line by line. With perLine 2, the fourth widget, i = 3, lands in row 3 / 2 = 1,
// column 3 % 2 = 1. perLine must lie between 1 and 4: it is a divisor, and only four columns get
// their stretch set.
void placeInGrid(QGridLayout* grid, const std::vector<QWidget*>& widgets, int perLine) {
    // Taking a widget out of the layout neither deletes nor hides it. Without this step the
    // widgets would be added while still holding their old cells.
    for (QWidget* widget : widgets) grid->removeWidget(widget);
    // Columns no longer in use go back to stretch 0. After a change from four to two, columns 2
    // and 3 would otherwise still claim half of the width.
    for (int column = 0; column < 4; ++column) grid->setColumnStretch(column, column < perLine ? 1 : 0);
    for (int i = 0; i < static_cast<int>(widgets.size()); ++i) {
        grid->addWidget(widgets[static_cast<std::size_t>(i)], i / perLine, i % perLine);
    }
}

}  // namespace

// A row of buttons of which one looks selected. An option is known by its position in
// riskFilterLabels(), and that index is what picked() carries, so the order of the labels must
// match what the listener expects.
RiskFilterSelector::RiskFilterSelector(int selected, QWidget* parent) : QFrame(parent), selected_(selected) {
    setObjectName(QStringLiteral("riskFilterSelector"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    const QStringList labels = receivables::riskFilterLabels();
    for (int i = 0; i < labels.size(); ++i) {
        auto* option = new QPushButton(labels[i], this);
        option->setObjectName(QStringLiteral("riskFilter%1").arg(i));
        option->setFlat(true);
        option->setAutoDefault(false);
        option->setCursor(Qt::PointingHandCursor);
        // The look changes before the signal goes out, so a listener already finds the new
        // selection. Clicking the selected option again emits picked() once more.
        connect(option, &QPushButton::clicked, this, [this, i] {
            setSelected(i);
            emit picked(i);
        });
        options_.push_back(option);
        row->addWidget(option);
    }
    restyle();
}

// Changes the look without emitting picked(), so setting the filter from code does not report back
// as a user's choice. An index outside the options leaves none of them highlighted.
void RiskFilterSelector::setSelected(int index) {
    selected_ = index;
    restyle();
}

// Styles all options anew each time, so the previous selection loses its highlight without having
// to be remembered.
void RiskFilterSelector::restyle() {
    const PosColorPalette& colors = posColors(this);
    setStyleSheet(QStringLiteral("QFrame#riskFilterSelector { background: %1; border-radius: 10px; }")
                      .arg(colors.mutedSurface.name()));
    for (int i = 0; i < static_cast<int>(options_.size()); ++i) {
        const bool isSelected = i == selected_;
        options_[static_cast<std::size_t>(i)]->setStyleSheet(
            isSelected ? QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 8px; "
                                        "font-weight: bold; color: %3; padding: 5px 10px; }")
                             .arg(colors.surface.name(), colors.border.name(), colors.textPrimary.name())
                       : QStringLiteral("QPushButton { background: transparent; border: none; color: %1; "
                                        "padding: 5px 10px; }")
                             .arg(colors.textSecondary.name()));
    }
}

// Shows one fixed summary: the texts and colours are set here and there is no update path, so new
// figures need a new widget, which renderArea() makes.
AgingOverview::AgingOverview(const AgingSummary& summary, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("agingOverview"));
    const PosColorPalette& colors = posColors(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* top = new QHBoxLayout;
    auto* totals = new QVBoxLayout;
    totals->setSpacing(2);
    auto* caption = new QLabel(QStringLiteral("Toplam açık alacak"), this);
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
    total_ = new QLabel(money(receivables::summaryTotal(summary)), this);
    total_->setObjectName(QStringLiteral("agingTotal"));
    total_->setStyleSheet(QStringLiteral("font-size: 26px; font-weight: 900; color: %1;").arg(colors.textPrimary.name()));
    totals->addWidget(caption);
    totals->addWidget(total_);
    pill_ = new ReportPill(QString::number(summary.debtorCount) + QStringLiteral(" borçlu cari"), QStringLiteral("people"),
                           receivables::debtorPillColour(summary), this);
    pill_->setObjectName(QStringLiteral("debtorPill"));
    top->addLayout(totals, 1);
    top->addWidget(pill_, 0, Qt::AlignTop);
    column->addLayout(top);
    grid_ = new QGridLayout;
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(10);
    grid_->setVerticalSpacing(10);
    for (Bucket bucket : receivables::kBuckets) {
        const QColor fill = reportTint(receivables::bucketColour(bucket, colors.isDark), 18);
        tiles_.push_back(bucketCell(QStringLiteral("agingTile"), bucket, receivables::bucketTotal(summary, bucket), fill,
                                    colors.isDark, this));
    }
    column->addLayout(grid_);
    // The tiles are in no layout until now. This places them for the width the widget has before
    // it is shown, and resizeEvent corrects the choice once the real width is known.
    relayout();
}

void AgingOverview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

// Resize events come in quick succession while a window is dragged, so the grid is touched only
// when the number of tiles per line really changes.
void AgingOverview::relayout() {
    const int perLine = receivables::tilesPerLine(width());
    if (perLine == perLine_) return;
    perLine_ = perLine;
    placeInGrid(grid_, tiles_, perLine);
}

// The same buckets in the same order as the overview tiles, but with one customer's amounts and on
// the page background instead of a tint.
DebtBreakdown::DebtBreakdown(const DebtAgingRow& row, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("debtBreakdown"));
    const PosColorPalette& colors = posColors(parent);
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(8);
    grid_->setVerticalSpacing(8);
    for (Bucket bucket : receivables::kBuckets) {
        cells_.push_back(bucketCell(QStringLiteral("breakdownCell"), bucket, receivables::bucketAmount(row, bucket),
                                    colors.pageBackground, colors.isDark, this));
    }
    relayout();
}

void DebtBreakdown::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

// Works like AgingOverview::relayout() with its own column rule; columns_ remembers the last
// arrangement.
void DebtBreakdown::relayout() {
    const int columns = receivables::breakdownColumns(width());
    if (columns == columns_) return;
    columns_ = columns;
    placeInGrid(grid_, cells_, columns);
}

// The risk level is worked out once and decides the caption as well as the colour shared by the
// avatar, the caption and the total. The line is a checkable button, and its checked state is what
// opens the row.
ReceivableRow::ReceivableRow(const DebtAgingRow& row, bool isDark, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("receivableRow"));
    const receivables::RiskLevel level = receivables::riskLevel(row);
    colour_ = receivables::riskColour(level, isDark);
    const PosColorPalette& colors = posColors(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    line_ = new QPushButton(this);
    line_->setObjectName(QStringLiteral("receivableLine"));
    line_->setCheckable(true);
    line_->setFlat(true);
    line_->setAutoDefault(false);
    // QPushButton takes its size hint from its own text and icon, not from a layout placed on it.
    // The minimum height is what makes room for the two lines of text.
    line_->setMinimumHeight(60);
    line_->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; background: transparent; }"
                                        "QPushButton:focus { background: %1; }")
                             .arg(colors.mutedSurface.name()));
    auto* lineLayout = new QHBoxLayout(line_);
    lineLayout->setContentsMargins(16, 8, 16, 8);
    lineLayout->setSpacing(12);
    auto* avatar = new QLabel(QStringLiteral("●"), line_);
    avatar->setObjectName(QStringLiteral("receivableAvatar"));
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(36, 36);
    // A radius of 18 on a 36 px square makes a circle. The background needs HexArgb to keep the
    // alpha of the tint, while the dot uses the plain colour.
    avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 18px; font-size: 14px;")
                              .arg(reportTint(colour_, 26).name(QColor::HexArgb), colour_.name()));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* name = new ElidedLabel(line_);
    name->setObjectName(QStringLiteral("receivableName"));
    name->setFullText(row.customerName);
    name->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(colors.textPrimary.name()));
    name_ = name;
    caption_ = new QLabel(receivables::riskCaption(level), line_);
    caption_->setObjectName(QStringLiteral("receivableCaption"));
    caption_->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(colour_.name()));
    texts->addWidget(name_);
    texts->addWidget(caption_);
    total_ = new QLabel(money(receivables::rowTotal(row)), line_);
    total_->setObjectName(QStringLiteral("receivableTotal"));
    total_->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(colour_.name()));
    lineLayout->addWidget(avatar);
    lineLayout->addLayout(texts, 1);
    lineLayout->addWidget(total_);
    // These labels lie over the button, so they let mouse events through and a click on them
    // toggles the line.
    for (QWidget* child : std::initializer_list<QWidget*>{avatar, name_, caption_, total_}) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    column->addWidget(line_);
    // The breakdown is made on the first expansion: thousands of debtors stay light.
    auto* holder = new QWidget(this);
    auto* holderLayout = new QVBoxLayout(holder);
    // The left margin lines the breakdown up with the name: 16 px line margin + 36 px avatar + 12
    // px spacing = 64. A change to one of these has to be carried over here and to the divider
    // indent in placeMoreRows().
    holderLayout->setContentsMargins(64, 0, 16, 12);
    holder->setVisible(false);
    column->addWidget(holder);
    // The row is captured by value because the constructor's reference may be gone by the time of
    // the click. The first expansion builds the breakdown; later toggles only show or hide the
    // holder, so the cells are made once.
    connect(line_, &QPushButton::toggled, holder, [this, holder, holderLayout, row](bool expanded) {
        if (expanded && !breakdown_) {
            breakdown_ = new DebtBreakdown(row, holder);
            holderLayout->addWidget(breakdown_);
        }
        holder->setVisible(expanded);
    });
}

// Returns the whole name even when the label shows it shortened. The cast relies on name_ being
// set to an ElidedLabel, as the constructor does.
QString ReceivableRow::name() const { return static_cast<ElidedLabel*>(name_)->fullText(); }

bool ReceivableRow::isExpanded() const { return line_->isChecked(); }

// The two area holders stay for the life of the tab and only their content is exchanged, so
// headers, filter and search keep their state and focus when data arrives. The filter starts from
// the model's value, so the two agree from the beginning.
ReceivablesTab::ReceivablesTab(ProviderContainer& container, ReceivablesTabOptions options, QWidget* parent)
    : QWidget(parent), model_(container), options_(std::move(options)) {
    setObjectName(QStringLiteral("receivablesTab"));
    messages_ = new QPushButton(QStringLiteral("Giden Mesajlar"), this);
    messages_->setObjectName(QStringLiteral("outgoingMessagesButton"));
    messages_->setAutoDefault(true);
    messages_->setMinimumHeight(32);
    auto* agingHeader = new ReportSectionHeader(QStringLiteral("Alacak Yaşlandırma"), QStringLiteral("wallet"), messages_, this);
    overviewArea_ = reportAreaHolder("overviewArea", this);
    filter_ = new RiskFilterSelector(model_.filter(), this);
    auto* accountsHeader = new ReportSectionHeader(QStringLiteral("Açık Cariler"), QStringLiteral("people"), filter_, this);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("receivablesSearch"));
    search_->setPlaceholderText(QStringLiteral("Müşteri adı ara..."));
    search_->setClearButtonEnabled(true);
    search_->setMinimumHeight(38);
    search_->addAction(new QAction(QStringLiteral("⌕"), search_), QLineEdit::LeadingPosition);
    accountsArea_ = reportAreaHolder("accountsArea", this);

    // The list gives the sections from top to bottom; the callback lets the scroll view ask the
    // tab for a refresh.
    scroll_ = new ReportScrollView({agingHeader, overviewArea_, accountsHeader, search_, accountsArea_},
                                   [this] { refresh(); }, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);

    connect(messages_, &QPushButton::clicked, this, [this] {
        // The callback is optional; without one the button does nothing.
        if (options_.openMessages) options_.openMessages();
    });
    connect(filter_, &RiskFilterSelector::picked, this, [this](int index) { model_.setFilter(index); });
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { model_.setSearch(text); });
    connect(&model_, &ReceivablesTabModel::areaChanged, this, &ReceivablesTab::renderArea);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &ReceivablesTab::placeRowsNearBottom);
    // Both areas are drawn directly once, since the signal connected above only covers later
    // changes.
    renderArea(ReceivablesTabModel::Area::overview);
    renderArea(ReceivablesTabModel::Area::accounts);
}

// Places the next batch of pending_ and moves placed_ on. If kRowsPerStep were 4, ten rows would
// arrive as 4, 4 and 2, with min() cutting the last batch short; a further call returns at once.
// placed_ is thus both the number of rows shown and the index of the next one.
void ReceivablesTab::placeMoreRows() {
    if (!list_ || placed_ >= pending_.size()) return;
    const bool isDark = posColors(this).isDark;
    auto* column = static_cast<QVBoxLayout*>(list_->layout());
    const std::size_t end = std::min(pending_.size(), placed_ + kRowsPerStep);
    for (std::size_t i = placed_; i < end; ++i) {
        // The test is against 0, not against the start of the batch, so the first row of a later
        // batch is also divided from the row above it.
        if (i > 0) {
            auto* indent = new QHBoxLayout;
            indent->setContentsMargins(64, 0, 0, 0);
            indent->addWidget(reportDivider(list_));
            column->addLayout(indent);
        }
        column->addWidget(new ReceivableRow(pending_[i], isDark, list_));
    }
    placed_ = end;
}

// Adds a batch once the view is within two viewport heights of the end. With a maximum of 5000 and
// a viewport of 800, that is from 3400 on. New rows raise the maximum, so the threshold moves down
// with the list.
void ReceivablesTab::placeRowsNearBottom() {
    QScrollBar* bar = scroll_->verticalScrollBar();
    if (bar->value() >= bar->maximum() - 2 * scroll_->viewport()->height()) placeMoreRows();
}

// Returns only the rows placed so far, not those still waiting in pending_.
std::vector<ReceivableRow*> ReceivablesTab::rows() const {
    std::vector<ReceivableRow*> rows;
    QLayoutItem* shown = accountsArea_->layout()->count() > 0 ? accountsArea_->layout()->itemAt(0) : nullptr;
    // Only while the list is what the area shows.
    if (!shown || !shown->widget() || !list_ || !shown->widget()->isAncestorOf(list_)) return rows;
    QLayout* column = list_->layout();
    for (int i = 0; i < column->count(); ++i) {
        // The dividers sit in nested layouts, whose items have no widget, so the cast yields null
        // for them and they are skipped.
        if (auto* row = qobject_cast<ReceivableRow*>(column->itemAt(i)->widget())) rows.push_back(row);
    }
    return rows;
}

// Both areas follow the same order: error, then data, then loading. An error therefore hides a
// result that is still available.
void ReceivablesTab::renderArea(ReceivablesTabModel::Area area) {
    using Area = ReceivablesTabModel::Area;
    if (area == Area::overview) {
        const auto& value = model_.summary();
        QWidget* next = nullptr;
        if (value && value->hasError()) {
            next = new ReportErrorCard(QStringLiteral("Alacak özeti yüklenemedi."), [this] { model_.retry(Area::overview); },
                                       overviewArea_);
        } else if (value && value->latest()) {
            next = new ReportPanel(new AgingOverview(*value->latest(), overviewArea_), 16, overviewArea_);
        } else {
            next = new ReportLoadingCard(170, overviewArea_);
        }
        replaceReportArea(overviewArea_, next);
        return;
    }
    const auto& value = model_.rows();
    QWidget* next = nullptr;
    if (value && value->hasError()) {
        next = new ReportErrorCard(QStringLiteral("Müşteri bakiyeleri yüklenemedi."),
                                   [this] { model_.retry(Area::accounts); }, accountsArea_);
    } else if (value && value->latest()) {
        // The rows come with the filter and the search applied. If none are left, hasAnyRow() lets
        // the text tell an empty result of a search from there being no accounts at all.
        const std::vector<DebtAgingRow> rows = model_.shownRows();
        if (rows.empty()) {
            const receivables::EmptyText empty = receivables::emptyText(model_.hasAnyRow());
            next = new ReportEmptyState(QStringLiteral("check"), empty.title, empty.text, accountsArea_);
        } else {
            auto* list = new QWidget;
            list->setObjectName(QStringLiteral("receivablesList"));
            auto* column = new QVBoxLayout(list);
            column->setContentsMargins(0, 4, 0, 4);
            column->setSpacing(0);
            // placeMoreRows() reads all three members, so they are set before the call. Resetting
            // placed_ makes a changed filter or search start again with the first batch, and as
            // the row widgets are new, they start collapsed.
            pending_ = rows;
            placed_ = 0;
            list_ = list;
            placeMoreRows();
            next = new ReportPanel(list, 0, accountsArea_);
        }
    } else {
        next = new ReportLoadingCard(320, accountsArea_);
    }
    replaceReportArea(accountsArea_, next);
}

}  // namespace korvala
