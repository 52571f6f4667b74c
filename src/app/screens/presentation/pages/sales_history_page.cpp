/*
 * Shows past sales as a list that can be searched, filtered, paged and pulled to refresh. User
 * actions go to the controller, and changes of its state come back through provider listeners that
 * queue one render(). That reads the providers again and either shows a message or hands the sales
 * to the list model. The model turns a list that continues the shown one into row inserts and
 * repaints instead of a reset, and the view computes row positions from one shared height and the
 * scroll value. The page keeps its own search text and filters, so its controls can change before
 * the list does.
 */
#include "presentation/pages/sales_history_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "config/id_shortener.h"
#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/sales_history_controller.h"
#include "presentation/controllers/sales_history_view.h"
#include "presentation/pages/sales_history_row_delegate.h"
#include "presentation/widgets/back_button.h"
#include "providers/customer_providers.h"
#include "providers/sales_providers.h"

namespace korvala {

namespace {

const QColor kRed(0xDC, 0x26, 0x26);
const QColor kGreen(0x11, 0x87, 0x5D);
const QColor kMuted(0x6B, 0x72, 0x80);
// A downward drag this far past the top refreshes the list.
constexpr int kHistoryPullDistance = 80;

// No lookup read yet: every customer is unknown.
const std::map<QString, QString>& namesOf(const std::shared_ptr<const std::map<QString, QString>>& names) {
    // Static, because a reference to it is returned and must stay valid after the call.
    static const std::map<QString, QString> none;
    return names ? *names : none;
}

}  // namespace

// Resets the model when the new list does not continue the shown rows. Otherwise it goes step by
// step: drop the spinner row if needed, append the new sales, report changed rows, add the spinner
// again. Each step changes the data between its begin and end call, as Qt requires, so rowCount()
// is right whenever a view asks. With 20 sales and a spinner shown, a list of 40 with no more
// loading removes row 20 and then inserts rows 20 to 39.
void SalesHistoryListModel::setRows(SaleList sales, std::shared_ptr<const std::map<QString, QString>> names,
                                    bool isLoadingMore) {
    if (!extendsShown(sales)) {
        beginResetModel();
        sales_ = std::move(sales);
        names_ = std::move(names);
        isLoadingMore_ = isLoadingMore;
        endResetModel();
        return;
    }
    // Counts sales without the spinner, so it is also the row number of the spinner.
    const int shown = static_cast<int>(saleCount());
    const int total = static_cast<int>(sales.size());
    // New sales take the spinner's row, so it has to go first; if loading goes on, it is put back
    // below them at the end.
    if (isLoadingMore_ && (total > shown || !isLoadingMore)) {
        beginRemoveRows({}, shown, shown);
        isLoadingMore_ = false;
        endRemoveRows();
    }
    // The rows kept may have changed (a cancel, a name read late): those are repainted, no others.
    // Rows in pages both lists share are the same rows, so only a change of names reaches them.
    const std::map<QString, QString>& nextNames = namesOf(names);
    // The pointers are compared first, so the maps are compared entry by entry only when the
    // lookup is a different object.
    const bool isNamesChanged = names_ != names && this->names() != nextNames;
    // An empty span to begin with; lastChanged stays -1 if no row differs.
    int firstChanged = shown;
    int lastChanged = -1;
    for (int row = isNamesChanged ? 0 : static_cast<int>(sales_.sharedPrefix(sales)); row < shown; ++row) {
        const SaleEntity& before = sales_[static_cast<std::size_t>(row)];
        const SaleEntity& after = sales[static_cast<std::size_t>(row)];
        const bool isChanged =
            before.status != after.status || before.totalAmount != after.totalAmount ||
            before.paymentMethod != after.paymentMethod || before.createdAt != after.createdAt ||
            before.customerId != after.customerId ||
            (isNamesChanged && historyCustomerText(before, this->names()) != historyCustomerText(after, nextNames));
        if (!isChanged) continue;
        // One span covers all changes: if rows 3 and 9 differ, rows 3 to 9 are reported.
        firstChanged = std::min(firstChanged, row);
        lastChanged = row;
    }
    // Must come before sales_ is replaced, as the old row count has to hold until this call.
    if (total > shown) beginInsertRows({}, shown, total - 1);
    sales_ = std::move(sales);
    names_ = std::move(names);
    if (total > shown) endInsertRows();
    // Sent once the new data is in place, because views read the rows again on this signal.
    if (lastChanged >= 0) emit dataChanged(index(firstChanged), index(lastChanged));
    // Placed at total, not shown, so the spinner lands below the sales just appended.
    if (isLoadingMore && !isLoadingMore_) {
        beginInsertRows({}, total, total);
        isLoadingMore_ = true;
        endInsertRows();
    }
}

// True when each shown sale keeps its row in the new list, compared by id from the end of the
// shared pages on; more sales may follow. Any list extends an empty model, so a first load arrives
// as an insert. A shorter list, or a new sale at the top that shifts the others, leads to a reset.
bool SalesHistoryListModel::extendsShown(const SaleList& sales) const {
    if (sales.size() < sales_.size()) return false;
    for (std::size_t row = sales_.sharedPrefix(sales); row < sales_.size(); ++row) {
        if (sales_[row].id != sales[row].id) return false;
    }
    return true;
}

const std::map<QString, QString>& SalesHistoryListModel::names() const { return namesOf(names_); }

int SalesHistoryListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent means Qt is asking for the children of a row, and there are
    // none.
    if (parent.isValid()) return 0;
    return static_cast<int>(saleCount()) + (isLoadingMore_ ? 1 : 0);
}

// Null for the spinner row and for rows out of range, which is how data() and the click handler
// tell a sale from the spinner. The pointer leads into sales_, so do not keep it past the next
// setRows().
const SaleEntity* SalesHistoryListModel::saleAt(int row) const {
    if (row < 0 || row >= static_cast<int>(saleCount())) return nullptr;
    return &sales_[static_cast<std::size_t>(row)];
}

QVariant SalesHistoryListModel::data(const QModelIndex& index, int role) const {
    const SaleEntity* sale = saleAt(index.row());
    // Answered before the null check, as it is the one role for which the spinner row has a value.
    if (role == isSpinnerRole) return sale == nullptr;
    if (!sale) return {};
    switch (role) {
        case Qt::DisplayRole: return QStringLiteral("#") + IdShortener::toShortId(sale->id);
        case customerRole: return historyCustomerText(*sale, names());
        // Gives the row number, which saleAt() turns into the sale.
        case saleRole: return index.row();
        default: return {};
    }
}

SalesHistoryListView::SalesHistoryListView(QWidget* parent) : QAbstractItemView(parent) {
    // verticalOffset() takes the scroll value as pixels, so the view must not scroll by items.
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void SalesHistoryListView::setModel(QAbstractItemModel* model) {
    // Setting the same model again must not connect the slots below a second time.
    if (model == this->model()) return;
    if (this->model()) {
        disconnect(this->model(), &QAbstractItemModel::rowsRemoved, this, &SalesHistoryListView::onRowsRemoved);
        disconnect(this->model(), &QAbstractItemModel::layoutChanged, this, &SalesHistoryListView::onRowsRemoved);
    }
    QAbstractItemView::setModel(model);
    if (!model) return;
    // The base view leaves the scroll range and the rows below as they were on these.
    connect(model, &QAbstractItemModel::rowsRemoved, this, &SalesHistoryListView::onRowsRemoved);
    connect(model, &QAbstractItemModel::layoutChanged, this, &SalesHistoryListView::onRowsRemoved);
}

int SalesHistoryListView::rowCount() const { return model() ? model()->rowCount(rootIndex()) : 0; }

// One height serves all rows, taken from the delegate's size hint for row 0, so positions come
// from multiplying and dividing instead of being stored per row. Zero means there are no rows, and
// code that divides by the height has to rule that out first. With rows it is at least 1.
int SalesHistoryListView::rowHeight() const {
    if (rowCount() == 0) return 0;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex first = model()->index(0, 0, rootIndex());
    return std::max(1, itemDelegateForIndex(first)->sizeHint(option, first).height());
}

// In viewport coordinates: with a height of 80 and the list scrolled by 200, row 3 starts at 3 *
// 80 - 200 = 40.
QRect SalesHistoryListView::rowRect(int row) const {
    const int height = rowHeight();
    return {0, row * height - verticalOffset(), viewport()->width(), height};
}

int SalesHistoryListView::verticalOffset() const { return verticalScrollBar()->value(); }

QRect SalesHistoryListView::visualRect(const QModelIndex& index) const {
    // An empty rectangle marks an index that has no row here; scrollTo() relies on it.
    if (!index.isValid() || index.parent() != rootIndex() || index.row() >= rowCount()) return {};
    return rowRect(index.row());
}

QModelIndex SalesHistoryListView::indexAt(const QPoint& point) const {
    const int height = rowHeight();
    const int y = point.y() + verticalOffset();
    // The test for a negative y is needed because integer division would turn -5 / 80 into row 0.
    if (height == 0 || y < 0 || point.x() < 0 || point.x() >= viewport()->width()) return {};
    const int row = y / height;
    return row < rowCount() ? model()->index(row, 0, rootIndex()) : QModelIndex();
}

void SalesHistoryListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const QRect rect = visualRect(index);
    if (!rect.isValid()) return;
    QScrollBar* bar = verticalScrollBar();
    // Turns the viewport position back into a content position, the scale the scroll bar uses.
    // setValue() keeps the results below within its range.
    const int top = rect.top() + bar->value();
    const int shown = viewport()->height();
    switch (hint) {
        case EnsureVisible:
            // Tested first, so a row cut off at both ends is aligned by its top.
            if (rect.top() < 0) {
                bar->setValue(top);
            } else if (rect.bottom() >= shown) {
                // A row at 960 with height 80 in a viewport of 600 gives 960 + 80 - 600 = 440,
                // which puts its lower edge at the bottom.
                bar->setValue(top + rect.height() - shown);
            }
            break;
        case PositionAtTop: bar->setValue(top); break;
        case PositionAtBottom: bar->setValue(top + rect.height() - shown); break;
        case PositionAtCenter: bar->setValue(top - (shown - rect.height()) / 2); break;
    }
}

QModelIndex SalesHistoryListView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int count = rowCount();
    if (count == 0) return {};
    const QModelIndex current = currentIndex();
    // With no current row, -1 makes a move down land on row 0.
    const int row = current.isValid() ? current.row() : -1;
    // Whole rows that fit, 7 for a viewport of 600 and rows of 80. At least one, so the page keys
    // still move in a very low window.
    const int perPage = std::max(1, viewport()->height() / std::max(1, rowHeight()));
    int next = row;
    switch (action) {
        case MoveUp:
        case MovePrevious: next = std::max(0, row - 1); break;
        case MoveDown:
        case MoveNext: next = row + 1; break;
        case MovePageUp: next = row - perPage; break;
        case MovePageDown: next = std::max(0, row) + perPage; break;
        case MoveHome: next = 0; break;
        case MoveEnd: next = count - 1; break;
        case MoveLeft:
        case MoveRight: return current;
    }
    // The steps above may run past either end and are brought back here. The spinner counts as a
    // row, so it can be the last one reached.
    return model()->index(std::clamp(next, 0, count - 1), 0, rootIndex());
}

// Maps the rectangle to a run of rows by its vertical extent; its horizontal position plays no
// part.
void SalesHistoryListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) {
    const int height = rowHeight();
    // A drag upwards can give a rectangle whose bottom lies above its top; this puts them in
    // order.
    const QRect area = rect.normalized();
    const int top = area.top() + verticalOffset();
    const int bottom = area.bottom() + verticalOffset();
    const int count = rowCount();
    if (height == 0 || bottom < 0 || top >= count * height) {
        // The empty selection is still passed on, because the flags may ask for the old selection
        // to be cleared.
        selectionModel()->select(QItemSelection(), flags);
        return;
    }
    // An area may overlap the list only partly, hence the clamps: with 5 rows of 80, 150 to 900
    // gives rows 1 and 11, and the latter becomes 4.
    const int first = std::clamp(top / height, 0, count - 1);
    const int last = std::clamp(bottom / height, 0, count - 1);
    selectionModel()->select(
        QItemSelection(model()->index(first, 0, rootIndex()), model()->index(last, 0, rootIndex())), flags);
}

QRegion SalesHistoryListView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        if (range.parent() != rootIndex()) continue;
        // A range has no gaps, so joining its first and last row covers those between.
        region += rowRect(range.top()).united(rowRect(range.bottom()));
    }
    return region;
}

// Sets how far the list can scroll: 30 rows of 80 in a viewport of 600 give a maximum of 2400 -
// 600 = 1800, and 0 if all rows fit. It has to run after rows come or go. When the maximum drops
// below the current value, the scroll bar lowers the value too.
void SalesHistoryListView::updateGeometries() {
    const int height = rowHeight();
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(std::max(1, height));
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, rowCount() * height - viewport()->height()));
    QAbstractItemView::updateGeometries();
}

// Draws just the rows that touch the area to repaint. With rows of 80, a scroll value of 200 and
// an area from 0 to 599, these are rows 200 / 80 = 2 to 799 / 80 = 9, or fewer if the list ends
// before that.
void SalesHistoryListView::paintEvent(QPaintEvent* event) {
    const int height = rowHeight();
    if (height == 0) return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QRect area = event->rect();
    const int first = std::max(0, (area.top() + verticalOffset()) / height);
    const int last = std::min(rowCount() - 1, (area.bottom() + verticalOffset()) / height);
    const QModelIndex current = currentIndex();
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        // A fresh copy per row, so a selected or focused state does not carry over to the next.
        QStyleOptionViewItem rowOption = option;
        rowOption.rect = rowRect(row);
        if (selectionModel() && selectionModel()->isSelected(index)) rowOption.state |= QStyle::State_Selected;
        if (index == current && hasFocus()) rowOption.state |= QStyle::State_HasFocus;
        itemDelegateForIndex(index)->paint(&painter, rowOption, index);
    }
}

void SalesHistoryListView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    if (parent != rootIndex()) return;
    // Without the wider range the new rows could not be scrolled to.
    updateGeometries();
    // The rows from the first one inserted move or appear; those above stay as drawn.
    const QRect moved = viewport()->rect().intersected(QRect(QPoint(0, rowRect(start).top()), viewport()->rect().bottomRight()));
    if (!moved.isEmpty()) viewport()->update(moved);
}

// Also serves layoutChanged. Rows may have moved anywhere, so the whole viewport is repainted.
void SalesHistoryListView::onRowsRemoved() {
    updateGeometries();
    viewport()->update();
}

// Builds the widgets first, then connects them and listens to the providers, and renders last,
// because render() uses the chips, the message, the list and the model.
SalesHistoryPage::SalesHistoryPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("salesHistoryPage"));
    auto* layout = new QVBoxLayout(this);
    auto* titleRow = new QHBoxLayout;
    QPushButton* back = makeBackButton(this);
    connect(back, &QPushButton::clicked, this, [this] { container_.read(routerProvider)->pop(); });
    auto* title = new QLabel(QStringLiteral("Satış Geçmişi"), this);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    titleRow->addWidget(back);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto* searchRow = new QHBoxLayout;
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(QStringLiteral("Satış no veya müşteri adı ara..."));
    clear_ = new QToolButton(this);
    clear_->setObjectName(QStringLiteral("clearSearch"));
    clear_->setText(QStringLiteral("✕"));
    clear_->hide();
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(clear_);
    layout->addLayout(searchRow);

    auto* chipScroll = new QScrollArea(this);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFixedHeight(48);
    auto* chipRow = new QWidget(chipScroll);
    auto* chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    for (const HistoryChip& chip : historyChips()) {
        auto* button = new QPushButton(chip.label, chipRow);
        button->setObjectName(QStringLiteral("chip:") + chip.label);
        // The toggle made by the click itself does not last: applyChip() calls render(), which
        // sets each chip from the filters.
        button->setCheckable(true);
        button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #D1D5DB; border-radius: 16px; padding: 6px "
                                             "14px; } QPushButton:checked { background: %1; color: white; border-color: "
                                             "%1; }")
                                  .arg(kGreen.name()));
        // Copied for the handler, which runs long after this loop has ended.
        const std::optional<QString> method = chip.paymentMethod;
        const std::optional<QString> status = chip.status;
        connect(button, &QPushButton::clicked, this, [this, method, status] { applyChip(method, status); });
        chips->addWidget(button);
        // Kept in the order of historyChips(), since render() pairs the two by index.
        chips_.push_back(button);
    }
    chips->addStretch(1);
    chipScroll->setWidget(chipRow);
    layout->addWidget(chipScroll);

    area_ = new QStackedWidget(this);
    auto* empty = new QWidget(area_);
    auto* emptyLayout = new QVBoxLayout(empty);
    message_ = new QLabel(empty);
    message_->setObjectName(QStringLiteral("listMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    clearFilters_ = new QPushButton(QStringLiteral("Filtreleri Temizle"), empty);
    clearFilters_->setObjectName(QStringLiteral("clearFilters"));
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(message_);
    emptyLayout->addWidget(clearFilters_, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    list_ = new SalesHistoryListView(area_);
    list_->setObjectName(QStringLiteral("salesList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setStyleSheet(QStringLiteral("QAbstractItemView { padding: 16px; background: transparent; }"));
    model_ = new SalesHistoryListModel(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new SalesHistoryRowDelegate(list_));
    // Mouse events go to the viewport and not to the list, so the filter for the pull gesture
    // belongs there.
    list_->viewport()->installEventFilter(this);
    // The message becomes page 0 and the list page 1; render() switches by these numbers.
    area_->addWidget(empty);
    area_->addWidget(list_);
    layout->addWidget(area_, 1);

    // Each edit starts the timer anew, so a search runs once, searchDelayMs after the last
    // keystroke.
    searchDelay_.setSingleShot(true);
    searchDelay_.setInterval(searchDelayMs);
    connect(&searchDelay_, &QTimer::timeout, this, [this] { controller().applySearch(search_->text()); });
    // textEdited fires for the user's typing but not for setText() or clear(), so changes made in
    // code start no search.
    connect(search_, &QLineEdit::textEdited, this, &SalesHistoryPage::onSearchEdited);
    connect(clear_, &QToolButton::clicked, this, &SalesHistoryPage::clearSearch);
    connect(clearFilters_, &QPushButton::clicked, this, &SalesHistoryPage::clearAllFilters);
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeLoadNextPage(); });
    connect(list_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // Null for the spinner row, so a click on it opens nothing.
        if (const SaleEntity* sale = model_->saleAt(index.row())) {
            container_.read(routerProvider)->push(QStringLiteral("/sales/detail/") + sale->id);
        }
    });

    const auto rerender = [this](const auto&) { queueRender(); };
    listSubscription_ = container_.listen(salesHistoryControllerProvider.state, rerender);
    loadingSubscription_ = container_.listen(salesHistoryLoadingMoreProvider.state, rerender);
    try {
        lookupSubscription_ = container_.listen(customerLookupMapProvider, rerender);
    } catch (const std::exception&) {
        // Names read "Bilinmeyen Müşteri" until it loads.
    }
    // After the first frame, as a screen that comes back finds its controls as it left them.
    QMetaObject::invokeMethod(this, [this] { copyControllerFilters(); }, Qt::QueuedConnection);
    // Draws at once with empty filters; the call queued above runs later from the event loop and
    // can fill them in.
    render();
}

SalesHistoryPage::~SalesHistoryPage() { searchDelay_.stop(); }

SalesHistoryController& SalesHistoryPage::controller() { return *container_.read(salesHistoryControllerProvider.notifier); }

QPushButton* SalesHistoryPage::chip(const QString& label) const {
    for (QPushButton* button : chips_) {
        if (button->text() == label) return button;
    }
    return nullptr;
}

// The clear button follows the text at once, while the query itself waits for the timer.
void SalesHistoryPage::onSearchEdited(const QString& text) {
    searchText_ = text;
    searchDelay_.start();
    render();
}

void SalesHistoryPage::clearSearch() {
    // A timer still running would send another search, with the emptied field, after the one
    // below.
    searchDelay_.stop();
    search_->clear();
    searchText_.clear();
    controller().applySearch(std::nullopt);
    render();
}

// Both filters are replaced together, so a chip without a status also drops the status chosen
// before. The page draws its own fields before it tells the controller, so the choice shows
// without waiting for a new list.
void SalesHistoryPage::applyChip(const std::optional<QString>& paymentMethod, const std::optional<QString>& status) {
    paymentMethod_ = paymentMethod;
    status_ = status;
    render();
    controller().applyFilters(paymentMethod, status);
}

// Empties the page's own fields before drawing, so that chips and message match, then resets the
// controller in one call instead of one for the search and one for the chips.
void SalesHistoryPage::clearAllFilters() {
    searchDelay_.stop();
    search_->clear();
    searchText_.clear();
    paymentMethod_.reset();
    status_.reset();
    render();
    controller().resetFilters();
}

void SalesHistoryPage::copyControllerFilters() {
    if (!isVisible()) return;
    const SalesHistoryFilters& filters = controller().filters();
    paymentMethod_ = filters.paymentMethodFilter;
    status_ = filters.statusFilter;
    searchText_ = filters.searchQuery.value_or(QString());
    // setText() does not emit textEdited, so restoring the text does not start the search timer.
    if (!searchText_.isEmpty()) search_->setText(searchText_);
    render();
}

// Redraws everything from the page's fields and the current provider values. The cases are tested
// in order: failed without data, still loading, empty, rows. Data that is present wins over an
// error, so a failed reload with earlier sales still available keeps them on screen.
void SalesHistoryPage::render() {
    clear_->setVisible(!searchText_.isEmpty());
    for (std::size_t index = 0; index < chips_.size(); ++index) {
        chips_[index]->setChecked(isHistoryChipSelected(historyChips()[index], paymentMethod_, status_));
    }
    std::shared_ptr<const SalesListValue> value;
    std::shared_ptr<const bool> isLoadingMore;
    std::shared_ptr<const std::map<QString, QString>> names;
    // If a read throws, value may stay null, which is shown as a load error below.
    try {
        value = container_.read(salesHistoryControllerProvider.state);
        isLoadingMore = container_.read(salesHistoryLoadingMoreProvider.state);
    } catch (const std::exception&) {
    }
    // Read apart from the sales, so a failing lookup does not hide them: names stays null, and the
    // model treats that as an empty map.
    try {
        names = container_.read(customerLookupMapProvider);
    } catch (const std::exception&) {
    }
    const auto showMessage = [this](const QString& text, const QColor& colour, bool canClear) {
        message_->setText(text);
        message_->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(colour.name()));
        clearFilters_->setVisible(canClear);
        area_->setCurrentIndex(0);
    };
    if (!value || (!value->latest() && value->hasError())) {
        showMessage(QStringLiteral("Satış geçmişi yüklenemedi. Lütfen tekrar deneyin."), kRed, false);
        return;
    }
    // Neither data nor an error yet, so loading is still going on.
    if (!value->latest()) {
        showMessage(QStringLiteral("…"), kGreen, false);
        return;
    }
    const SaleList& sales = *value->latest();
    if (sales.empty()) {
        // Text that was typed but not yet searched for counts too, as searchText_ changes with
        // each edit.
        const bool isFiltered = !searchText_.isEmpty() || paymentMethod_ || status_;
        showMessage(isFiltered ? QStringLiteral("Seçili filtrelere uygun satış bulunamadı.")
                               : QStringLiteral("Kayıtlı satış bulunamadı."),
                    kMuted, isFiltered);
        return;
    }
    // Changing the rows can move the scroll bar, so its value is noted here and put back at the
    // end; setValue() limits it if the list has become shorter.
    const int scrolled = list_->verticalScrollBar()->value();
    model_->setRows(sales, std::move(names), isLoadingMore && *isLoadingMore);
    area_->setCurrentIndex(1);
    list_->verticalScrollBar()->setValue(scrolled);
}

void SalesHistoryPage::queueRender() {
    // A next page changes the list and the loading flag twice: one drawing shows them all.
    if (isRenderQueued_) return;
    isRenderQueued_ = true;
    // Bound to this page, so Qt drops the queued call if the page is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before drawing, so a change that arrives during render() queues another one
            // instead of being lost.
            isRenderQueued_ = false;
            render();
        },
        Qt::QueuedConnection);
}

// Runs on each change of the scroll value and asks for a page only when the end is near, more
// sales exist, no load is running and the drawn rows are current.
void SalesHistoryPage::maybeLoadNextPage() {
    QScrollBar* bar = list_->verticalScrollBar();
    // For example, with a maximum of 1800 and a distance of 200, values from 1600 on pass.
    if (bar->value() < bar->maximum() - nextPageDistance) return;
    SalesHistoryController& history = controller();
    const auto isLoadingMore = container_.read(salesHistoryLoadingMoreProvider.state);
    if (!history.hasMore() || (isLoadingMore && *isLoadingMore)) return;
    // A page already fetched but not yet drawn still counts: the rows shown must be current.
    const auto value = container_.read(salesHistoryControllerProvider.state);
    // saleCount() leaves out the spinner, so it can be compared with the size of the list
    // directly.
    if (!value || !value->latest() || value->latest()->size() != model_->saleCount()) return;
    history.loadNextPage();
}

// Judges the pull at release: dragStartY_ is set by a left press while the list is at its top, and
// an empty one means there is no pull to measure.
bool SalesHistoryPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport()) {
        // Pull to refresh: a drag downwards that starts with the list at its top.
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && list_->verticalScrollBar()->value() == 0) {
                dragStartY_ = int(mouse->position().y());
            }
        } else if (event->type() == QEvent::MouseButtonRelease && dragStartY_) {
            // A press at 40 and a release at 130 give 90, which reaches kHistoryPullDistance and
            // refreshes. A drag upwards gives a negative number and does not.
            const int pulled = int(static_cast<QMouseEvent*>(event)->position().y()) - *dragStartY_;
            dragStartY_.reset();
            if (pulled >= kHistoryPullDistance) {
                controller().refresh();
                // Keeps the release from the list, so a pull does not also count as a click on a
                // sale; shorter drags go through as usual.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvala
