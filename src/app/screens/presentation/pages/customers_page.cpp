/*
 * Draws the customer page: a balance summary, a banner for due installments, search, filters and a
 * list of customer cards that loads further pages on scrolling. The shared state lives in
 * providers. Controls write the search text, filter and order there, listeners queue bindList(),
 * which fetches the current controller, and bindList() ends in render(), which reads everything
 * again and picks one of four views: loading, message, empty or list. The functions in
 * customers_page decide what to show, while the code here puts the result on widgets. The model,
 * the delegate and applyListLayout() cooperate through the list's "cardWidth" property, which must
 * be set before cards paint at their final width.
 */
#include "presentation/pages/customers_page.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/list_controller_support.h"
#include "presentation/pages/customers_page_model.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/drawn_icons.h"
#include "presentation/widgets/pos_filter_bar.h"
#include "presentation/widgets/pos_filter_sheet.h"
#include "presentation/widgets/pos_page_layout.h"
#include "providers/customer_providers.h"
#include "providers/installment_providers.h"

namespace korvala {

namespace {

using customers_page::Standing;

// The balance outranks the escrow: a debtor who also holds escrow gets the danger colour, and the
// warning colour appears only for a customer who is neither debtor nor creditor. Escrow still
// shows on such cards as a separate pill.
QColor accentOf(const customers_page::CardView& card, const PosColorPalette& colors) {
    if (card.standing == Standing::debtor) return colors.danger.text;
    if (card.standing == Standing::creditor) return colors.success.text;
    if (card.holdsEscrow) return colors.warning.text;
    return colors.textMuted;
}

// Returns a reference into the palette that was passed in, so the result must not be used after
// that palette is gone.
const PosColorPalette::Tone& toneOf(Standing standing, const PosColorPalette& colors) {
    if (standing == Standing::debtor) return colors.danger;
    if (standing == Standing::creditor) return colors.success;
    return colors.neutral;
}

// A painted pill: text on its tint, right-aligned at `right`; returns its left edge.
int drawPill(QPainter& painter, const QString& text, const PosColorPalette::Tone& tone, int right, int top, int height) {
    // The width is measured with the painter's current font, so the caller has to set the font
    // before calling. The 20 px are padding, 10 on each side: a text 60 px wide gives a box 80 px
    // wide whose left edge is at right - 80.
    const QFontMetrics metrics(painter.font());
    const int width = metrics.horizontalAdvance(text) + 20;
    const QRect box(right - width, top, width, height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tone.tint);
    painter.drawRoundedRect(box, height / 2.0, height / 2.0);
    painter.setPen(tone.text);
    painter.drawText(box, Qt::AlignCenter, text);
    return box.left();
}

}  // namespace

// ---- model ----

void CustomerCardsModel::setCustomers(CustomerList customers, CustomerSortOption order, bool showsLoadingMore) {
    // The whole list is replaced in one reset. The view drops its current index and selection, and
    // pointers handed out earlier by customerAt() are no longer valid. render() therefore notes
    // the current row before calling this and sets it again afterwards.
    beginResetModel();
    customers_ = std::move(customers);
    order_ = order;
    showsLoadingMore_ = showsLoadingMore;
    endResetModel();
}

// The list is flat, so a valid parent has no children. While a page is loading there is one row
// more than there are customers: 50 customers give 51 rows, and row 50 is the loading row.
int CustomerCardsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return int(customers_.size()) + (showsLoadingMore_ ? 1 : 0);
}

// Only the title is offered as text, for display and for accessibility; the rest of the card is
// painted by the delegate straight from the entity. The loading row has no customer and returns an
// empty value for each role.
QVariant CustomerCardsModel::data(const QModelIndex& index, int role) const {
    const CustomerEntity* customer = customerAt(index.row());
    if (!customer) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return customers_page::cardOf(*customer, order_).title;
    return {};
}

// Null means "no customer here" and covers negative rows, rows past the end and the extra loading
// row. The delegate uses that to paint the loading text, and openCustomer() uses it to ignore the
// row. The pointer refers into customers_ and lasts only until the next setCustomers().
const CustomerEntity* CustomerCardsModel::customerAt(int row) const {
    if (row < 0 || row >= int(customers_.size())) return nullptr;
    return &customers_[std::size_t(row)];
}

// ---- delegate ----

QSize CustomerCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The page sets the card width for the list's width: the whole row, or a grid cell.
    const int width = option.widget ? option.widget->property("cardWidth").toInt() : 0;
    // Until applyListLayout() has set the property it reads as 0, and 400 is used instead. The 12
    // px on top of the card height are the gap below the card, which paint() cuts off again. The
    // size does not depend on the index, which the list's uniform item sizes rely on.
    return {width > 0 ? width : 400, cardHeight + 12};
}

// Paints one card from left to right in three parts, but the pills on the right are drawn before
// the texts, because their left edges decide how much width the texts may take. The model is
// checked before painter->save(), so each path out of the function leaves save and restore
// balanced.
void CustomerCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const CustomerCardsModel*>(index.model());
    if (!model) return;
    const PosColorPalette& colors = posColors(option.widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const int cardWidth = option.widget ? option.widget->property("cardWidth").toInt() : 0;
    QRect cell = option.rect.adjusted(0, 0, 0, -12);
    // In grid mode the view may hand over a cell wider than the card. Cutting it to cardWidth
    // leaves the horizontal gap at the right, just as the line above leaves the vertical gap at
    // the bottom.
    if (cardWidth > 0) cell.setWidth(std::min(cell.width(), cardWidth));
    const CustomerEntity* customer = model->customerAt(index.row());
    if (!customer) {
        painter->setPen(colors.textSecondary);
        painter->drawText(cell, Qt::AlignCenter, QStringLiteral("Yükleniyor…"));
        painter->restore();
        return;
    }
    const customers_page::CardView card = customers_page::cardOf(*customer, model->order());
    const QColor accent = accentOf(card, colors);
    QPainterPath outline;
    // The half-pixel inset puts the centre of the 1 px border in the middle of a pixel, so the
    // straight edges stay sharp with antialiasing on.
    outline.addRoundedRect(QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter->fillPath(outline, (option.state & QStyle::State_Selected) ? colors.hover : colors.card);
    painter->setPen(QPen((option.state & QStyle::State_HasFocus) ? accent : colors.border, 1));
    painter->drawPath(outline);
    // The clip makes the 5 px accent strip follow the rounded corners of the card. It needs its
    // own save and restore, otherwise the clip would stay on for the rest of the card.
    painter->save();
    painter->setClipPath(outline);
    painter->fillRect(QRect(cell.left(), cell.top(), 5, cell.height()), accent);
    painter->restore();

    const int avatarSize = 44;
    const QRect avatar(cell.left() + 18, cell.top() + 16, avatarSize, avatarSize);
    painter->setPen(Qt::NoPen);
    QColor avatarFill = accent;
    // An alpha of 40 out of 255 is about 16 percent, so the circle is a pale version of the accent
    // and the avatar text in the full accent stays readable on it.
    avatarFill.setAlpha(40);
    painter->setBrush(avatarFill);
    painter->drawEllipse(avatar);
    QFont bold = option.font;
    bold.setBold(true);
    bold.setPointSizeF(option.font.pointSizeF() * 1.15);
    painter->setFont(bold);
    painter->setPen(accent);
    painter->drawText(avatar, Qt::AlignCenter, card.avatar);

    // Right column: amount, escrow, chevron.
    QFont amountFont = option.font;
    amountFont.setBold(true);
    painter->setFont(amountFont);
    // Leaves 34 px at the right edge for the chevron, which is drawn in a 24 px wide box that
    // starts 30 px from the edge. The pills end 4 px before that box.
    const int right = cell.right() - 34;
    int textRight = drawPill(*painter, card.amount, toneOf(card.standing, colors), right, cell.top() + 16, 28);
    if (!card.escrow.isEmpty()) {
        QFont small = option.font;
        small.setPointSizeF(option.font.pointSizeF() * 0.9);
        painter->setFont(small);
        // The wider of the two pills sets the limit for the texts: with left edges at 300 and 280,
        // textRight becomes 280. Without escrow the amount pill alone decides.
        textRight = std::min(textRight, drawPill(*painter, QStringLiteral("◆ ") + card.escrow, colors.warning, right,
                                                 cell.top() + 50, 24));
    }
    painter->setPen(colors.textMuted);
    painter->setFont(option.font);
    painter->drawText(QRect(cell.right() - 30, cell.top(), 24, cell.height()), Qt::AlignCenter, QStringLiteral("›"));

    // Text column.
    const int left = avatar.right() + 14;
    // Keeps 10 px between texts and pills, and never goes below 40 px. On a very narrow card the
    // difference can be small or negative, and eliding needs a positive width to work with.
    const int textWidth = std::max(40, textRight - 10 - left);
    int y = cell.top() + 14;
    painter->setFont(bold);
    painter->setPen(colors.textPrimary);
    const QFontMetrics titleMetrics(bold);
    painter->drawText(QRect(left, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(card.title, Qt::ElideRight, textWidth));
    y += titleMetrics.height() + 4;
    QFont line = option.font;
    line.setPointSizeF(option.font.pointSizeF() * 0.92);
    painter->setFont(line);
    const QFontMetrics lineMetrics(line);
    const int bottom = cell.bottom() - 8;
    for (const auto& [text, color] : {std::pair{card.phone, colors.textSecondary}, std::pair{card.address, colors.textSecondary},
                                      std::pair{card.dateLine, accent}}) {
        // An empty text takes no space, so the next one moves up: without a phone number the
        // address stands directly under the title. A line that would reach past the bottom margin
        // is left out whole and not cut through.
        if (text.isEmpty() || y + lineMetrics.height() > bottom) continue;
        painter->setPen(color);
        // An address may contain line breaks. Each becomes a space, so the text is measured,
        // elided and drawn as a single line.
        const QString shown = lineMetrics.elidedText(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                                     Qt::ElideRight, textWidth);
        painter->drawText(QRect(left, y, textWidth, lineMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        y += lineMetrics.height() + 2;
    }
    painter->restore();
}

// ---- due sheet ----

DueInstallmentsSheet::DueInstallmentsSheet(ProviderContainer& container, QWidget* parent)
    : QDialog(parent), container_(container) {
    setObjectName(QStringLiteral("dueInstallmentsSheet"));
    setWindowTitle(QStringLiteral("Vadesi Gelen ve Geciken Taksitler"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(QStringLiteral("▦"), this);
    header->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("Vadesi Gelen ve Geciken Taksitler"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    header->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("dueSheetClose"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Kapat"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    rows_ = new QWidget;
    // The layout has to be on rows_ before setWidget() hands the widget to the scroll area, and
    // fill() casts rows_->layout() to this very type. fill() therefore runs last in the
    // constructor.
    new QVBoxLayout(rows_);
    scroll->setWidget(rows_);
    column->addWidget(scroll, 1);
    fill();
}

// Builds the sheet's content once, from the constructor: a centred message when reading failed or
// nothing is due, otherwise one button with a divider for each installment. The closing stretch
// keeps a short list at the top of the scroll area.
void DueInstallmentsSheet::fill() {
    auto* rows = static_cast<QVBoxLayout*>(rows_->layout());
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const PosColorPalette& colors = posColors(this);
    // The provider's list itself: it may hold thousands of rows.
    std::shared_ptr<const std::vector<CustomerInstallmentEntity>> held;
    QString failure;
    try {
        held = container_.read(upcomingInstallmentsProvider);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
        // An empty list stands in after a failure, so that held is never null and the loop below
        // simply has nothing to go through.
        held = std::make_shared<const std::vector<CustomerInstallmentEntity>>();
    }
    const auto centred = [&](const QString& text, const QColor& color) {
        auto* label = new QLabel(text, rows_);
        label->setObjectName(QStringLiteral("dueSheetMessage"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        // Plain text keeps the label from interpreting markup. The error message comes from
        // outside, and the row titles and subtitles further down are set up the same way.
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("color: %1; padding: 24px;").arg(color.name()));
        rows->addWidget(label);
    };
    if (!failure.isEmpty()) {
        centred(QStringLiteral("Yüklenemedi: ") + failure, colors.danger.text);
    } else if (held->empty()) {
        centred(QStringLiteral("Yakın zamanda vadesi gelen taksit bulunmuyor."), colors.textSecondary);
    }
    for (const CustomerInstallmentEntity& installment : *held) {
        // The tone sets the look of the row. Overdue rows are in the danger colour throughout,
        // rows due today keep the normal title and get a warning subtitle and icon tint, and the
        // others stay neutral.
        const customers_page::DueRow row = customers_page::dueRowOf(installment, SystemClock::instance());
        const bool isOverdue = row.tone == customers_page::DueRow::Tone::overdue;
        const bool isToday = row.tone == customers_page::DueRow::Tone::today;
        auto* button = new QPushButton(rows_);
        button->setObjectName(QStringLiteral("dueSheetRow"));
        button->setFlat(true);
        button->setMinimumHeight(56);
        const QString icon = isOverdue ? QStringLiteral("⚠") : QStringLiteral("▦");
        const QColor titleColor = isOverdue ? colors.danger.text : colors.textPrimary;
        const QColor subtitleColor = isOverdue ? colors.danger.text : isToday ? colors.warning.text : colors.textSecondary;
        auto* line = new QHBoxLayout(button);
        line->setContentsMargins(8, 6, 8, 6);
        auto* mark = new QLabel(icon, button);
        mark->setFixedSize(32, 32);
        mark->setAlignment(Qt::AlignCenter);
        const PosColorPalette::Tone& tone = isOverdue ? colors.danger : isToday ? colors.warning : colors.neutral;
        mark->setStyleSheet(QStringLiteral("background: %1; border-radius: 16px;").arg(tone.tint.name()));
        line->addWidget(mark);
        auto* texts = new QVBoxLayout;
        auto* title = new QLabel(row.title, button);
        title->setTextFormat(Qt::PlainText);
        title->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(titleColor.name()));
        auto* subtitle = new QLabel(row.subtitle, button);
        subtitle->setTextFormat(Qt::PlainText);
        subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(subtitleColor.name()));
        texts->addWidget(title);
        texts->addWidget(subtitle);
        line->addLayout(texts, 1);
        line->addWidget(new QLabel(QStringLiteral("›"), button));
        const std::optional<QString> customer = customers_page::dueRowCustomer(installment);
        // The customer is captured by value, since the list it came from is released when fill()
        // returns. accept() runs before the signal, so the modal sheet is already closed when the
        // page opens the customer or shows its notice.
        connect(button, &QPushButton::clicked, this, [this, customer] {
            accept();
            if (customer) {
                emit rowChosen(*customer);
            } else {
                emit rowWithoutCustomer();
            }
        });
        buttons_.push_back(button);
        rows->addWidget(button);
        auto* divider = new QFrame(rows_);
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color: %1;").arg(colors.divider.name()));
        rows->addWidget(divider);
    }
    rows->addStretch(1);
}

// Docks the sheet to the bottom edge of the parent's window at full width. A window of 1024 x 600
// at the origin gives a height of 390 and a top of 599 + 1 - 390 = 210, with limits of 240 and
// 540. The + 1 is needed because QRect::bottom() is the last row inside the rectangle. Without a
// parent the screen's free area is used, and failing that a fixed rectangle.
void DueInstallmentsSheet::place() {
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = window ? window->geometry()
                              : (screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 600));
    setMinimumHeight(int(area.height() * 0.40));
    setMaximumHeight(int(area.height() * 0.90));
    const int height = int(area.height() * 0.65);
    setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
}

void DueInstallmentsSheet::showEvent(QShowEvent* event) {
    // Placed at each showing and not in the constructor, because the parent window may have been
    // moved or resized in between.
    place();
    QDialog::showEvent(event);
}

// ---- page ----

CustomersPage::CustomersPage(ProviderContainer& container, Options options, QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
    setObjectName(QStringLiteral("customersPage"));
    // Typing restarts this single-shot timer, so the search is applied only after a pause, with
    // the text that is in the field at that moment. The callback uses layout_, which is created
    // further down; that works because only onSearchChanged() starts the timer.
    searchTimer_.setSingleShot(true);
    searchTimer_.setInterval(customers_page::kSearchDelayMs);
    connect(&searchTimer_, &QTimer::timeout, this, [this] {
        container_.read(customerSearchQueryProvider.notifier)->setState(layout_->searchField()->text().trimmed());
    });

    filterButton_ = new QToolButton;
    filterButton_->setObjectName(QStringLiteral("customersFilterButton"));
    filterButton_->setIcon(QIcon(filterIcon(posColors(this).iconMuted, 44)));
    filterButton_->setIconSize(QSize(22, 22));
    filterButton_->setMinimumSize(40, 40);
    filterButton_->setAutoRaise(true);
    badge_ = new QLabel(filterButton_);
    badge_->setObjectName(QStringLiteral("customersFilterBadge"));
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setFixedSize(18, 18);
    // At the button's minimum width of 40 the 18 px badge ends exactly at the right edge, 22 + 18
    // = 40. The radius of 9 in its style makes it a circle.
    badge_->move(22, 0);
    badge_->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 9px; font-size: 11px;")
                              .arg(PosFixedColors::warningAmber.name()));
    connect(filterButton_, &QToolButton::clicked, this, [this] { showFilterSheet(); });

    auto* add = new QPushButton(QStringLiteral("+"));
    add->setObjectName(QStringLiteral("customersAddButton"));
    add->setToolTip(QStringLiteral("Yeni müşteri"));
    add->setAccessibleName(QStringLiteral("Yeni müşteri"));
    add->setFixedSize(56, 56);
    add->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 28px; font-size: 26px; font-weight: bold; }")
                           .arg(PosFixedColors::brandGreen.name()));
    connect(add, &QPushButton::clicked, this, [this] { push(QStringLiteral("/customers/add")); });

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 10, 12, 0);
    column->setSpacing(8);
    summary_ = buildSummary();
    column->addWidget(summary_);
    activeBar_ = new PosActiveFilterBar(body);
    column->addWidget(activeBar_);
    banner_ = new QPushButton(body);
    banner_->setObjectName(QStringLiteral("customersDueBanner"));
    banner_->setMinimumHeight(44);
    connect(banner_, &QPushButton::clicked, this, [this] { showDueInstallmentsSheet(); });
    column->addWidget(banner_);

    area_ = new QStackedWidget(body);
    loading_ = new QWidget;
    auto* loadingColumn = new QVBoxLayout(loading_);
    auto* bar = new QProgressBar(loading_);
    // Equal limits of 0 turn the bar into a busy indicator with no percentage, since the progress
    // of the loading is not known here.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    loadingColumn->addWidget(bar);
    for (int i = 0; i < 6; ++i) {
        auto* placeholder = new QFrame(loading_);
        placeholder->setFixedHeight(68);
        placeholder->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(posColors(this).mutedSurface.name()));
        loadingColumn->addWidget(placeholder);
    }
    loadingColumn->addStretch(1);
    area_->addWidget(loading_);
    message_ = new QLabel;
    message_->setObjectName(QStringLiteral("customersMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    area_->addWidget(message_);
    empty_ = buildEmptyState();
    area_->addWidget(empty_);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("customersList"));
    list_->setFrameShape(QFrame::NoFrame);
    // Lets the view measure one row and use its size for all. This holds because the delegate's
    // size hint ignores the index and the loading row is as tall as a card.
    list_->setUniformItemSizes(true);
    list_->setSpacing(0);
    list_->setResizeMode(QListView::Adjust);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setMouseTracking(true);
    cards_ = new CustomerCardsModel(this);
    list_->setModel(cards_);
    list_->setItemDelegate(new CustomerCardDelegate(list_));
    // The page watches the list for two events: a resize, which may change the number of columns,
    // and Return or Enter, which opens the current customer.
    list_->installEventFilter(this);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { openCustomer(index.row()); });
    connect(list_, &QListView::activated, this, [this](const QModelIndex& index) { openCustomer(index.row()); });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeLoadMore(); });
    // The range changes when rows are added or the view is resized, even if nobody scrolls.
    // Checking then as well allows the next page to load when the end of the list has come close
    // without a scroll movement.
    connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { maybeLoadMore(); });
    area_->addWidget(list_);
    column->addWidget(area_, 1);

    PosPageLayoutConfig config;
    config.title = QStringLiteral("Müşteriler");
    config.hasSearch = true;
    config.searchHint = QStringLiteral("Müşteri adı veya telefon ile ara...");
    config.onSearchChanged = [this](const QString& text) { onSearchChanged(text); };
    config.onSearchToggled = [this](bool isOpen) { onSearchToggled(isOpen); };
    config.actions = {filterButton_};
    config.body = body;
    config.floatingButton = add;
    layout_ = new PosPageLayout(std::move(config), this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(layout_);

    // A search made before leaving the tab is still open and applied on return.
    const QString applied = container_.read(customerSearchQueryProvider.notifier)->state();
    if (!applied.isEmpty()) {
        layout_->setSearchOpen(true);
        isSearchOpen_ = true;
        // Filling in the old text must not count as typing: with signals blocked, the field's
        // change does not restart the search timer for a query that is already applied.
        const QSignalBlocker quiet(layout_->searchField());
        layout_->searchField()->setText(applied);
    }
    // The listener only queues bindList(), which then runs from the event loop after the code that
    // changed the value has finished. When filter and order are reset one after the other, both
    // queued calls see both new values. With the page as context object, a queued call is dropped
    // if the page is destroyed first.
    filterSubscription_ = container_.read(customerBalanceFilterProvider.notifier)->addListener(
        [this](const CustomerBalanceFilter&) { QTimer::singleShot(0, this, [this] { bindList(); }); }, false);
    orderSubscription_ = container_.read(customerSortOptionProvider.notifier)->addListener(
        [this](const CustomerSortOption&) { QTimer::singleShot(0, this, [this] { bindList(); }); }, false);
    loadingMoreSubscription_ = container_.read(customerLoadingMoreProvider.notifier)->addListener(
        [this](const bool&) { render(); }, false);
    // Comes last because bindList() ends in render(), which touches the widgets, the layout and
    // the model created above.
    bindList();
}

CustomersPage::~CustomersPage() { searchTimer_.stop(); }

QWidget* CustomersPage::buildSummary() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("customersSummary"));
    auto* grid = new QGridLayout(bar);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    const PosColorPalette& colors = posColors(this);
    const std::array<std::pair<QString, const PosColorPalette::Tone*>, 3> looks{
        std::pair{QStringLiteral("↓"), &colors.danger}, std::pair{QStringLiteral("↑"), &colors.success},
        std::pair{QStringLiteral("◆"), &colors.warning}};
    // Chips are created here but not put into the grid; renderSummary() does that, since their
    // arrangement depends on the width. Chip i keeps its label in slot 2 * i and its value in slot
    // 2 * i + 1, so the escrow chip, i = 2, uses slots 4 and 5.
    for (std::size_t i = 0; i < 3; ++i) {
        auto* chip = new QFrame(bar);
        chip->setObjectName(QStringLiteral("customersSummaryChip"));
        chip->setProperty("posRole", QStringLiteral("card"));
        chip->setFrameShape(QFrame::StyledPanel);
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(10, 8, 10, 8);
        auto* icon = new QLabel(looks[i].first, chip);
        icon->setFixedSize(34, 34);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; font-weight: bold;")
                                .arg(looks[i].second->tint.name(), looks[i].second->text.name()));
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* label = new QLabel(chip);
        label->setProperty("posRole", QStringLiteral("secondaryText"));
        auto* value = new QLabel(chip);
        value->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(looks[i].second->text.name()));
        texts->addWidget(label);
        texts->addWidget(value);
        row->addLayout(texts, 1);
        summaryLabels_[i * 2] = label;
        summaryLabels_[i * 2 + 1] = value;
        summaryChips_[i] = chip;
        // Only the third chip reacts to the mouse. A QFrame has no clicked signal, so
        // eventFilter() watches for the button release.
        if (i == 2) {
            chip->setCursor(Qt::PointingHandCursor);
            chip->installEventFilter(this);
        }
    }
    return bar;
}

QWidget* CustomersPage::buildEmptyState() {
    auto* empty = new QWidget;
    auto* column = new QVBoxLayout(empty);
    column->addStretch(1);
    // Drawn: the text font has no picture of people, and two dots read as a missing sign.
    auto* icon = new QLabel(empty);
    icon->setObjectName(QStringLiteral("customersEmptyIcon"));
    icon->setPixmap(peopleIcon(QColor(0x94, 0xA3, 0xB8), 48));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* text = new QLabel(QStringLiteral("Müşteri bulunamadı."), empty);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    clearButton_ = new QPushButton(QStringLiteral("Filtreleri Temizle"), empty);
    clearButton_->setObjectName(QStringLiteral("customersClearFilters"));
    connect(clearButton_, &QPushButton::clicked, this, [this] { clearEverything(); });
    column->addWidget(clearButton_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return empty;
}

// Connects the page to the current list controller and draws it. It runs at start, after a change
// of filter or order, and when the controller is replaced. Each time, the new subscriptions take
// the place of the ones stored for the previous controller.
void CustomersPage::bindList() {
    controller_ = container_.read(customersControllerProvider.notifier);
    stateSubscription_ = controller_->addListener([this](const CustomerListState&) { render(); }, false);
    // A rebuilt list is a new controller: read the provider again once the invalidation is over.
    replacedSubscription_ = controller_->onReplaced([this] { QTimer::singleShot(0, this, [this] { bindList(); }); });
    // The sales list is kept across calls and fetched again only when there is none yet or the one
    // held has been disposed.
    if (!sales_ || sales_->isDisposed()) {
        sales_ = container_.read(salesCustomersControllerProvider.notifier);
        salesSubscription_ = sales_->addListener([this](const CustomerListState&) { render(); }, false);
    }
    render();
}

// Brings all widgets in line with the providers and can be called at any time and repeatedly,
// since it keeps no record of what changed. Before bindList() has stored a controller there is
// nothing to show, and it returns at once.
void CustomersPage::render() {
    if (!controller_) return;
    const CustomerBalanceFilter filter = container_.read(customerBalanceFilterProvider.notifier)->state();
    const CustomerSortOption order = container_.read(customerSortOptionProvider.notifier)->state();
    const QString applied = container_.read(customerSearchQueryProvider.notifier)->state();
    const bool isLoadingMore = container_.read(customerLoadingMoreProvider.notifier)->state();

    const int count = customers_page::activeFilterCount(filter, order);
    badge_->setText(QString::number(count));
    badge_->setVisible(count > 0);
    filterButton_->setToolTip(customers_page::filterButtonTooltip(count));
    filterButton_->setAccessibleName(customers_page::filterButtonAccessibleName(count));
    filterButton_->setStyleSheet(QStringLiteral("color: %1;")
                                     .arg(count > 0 ? PosFixedColors::brandGreen.name() : posColors(this).textSecondary.name()));

    std::vector<PosActiveFilter> entries;
    for (const customers_page::ActiveEntry& entry : customers_page::activeEntries(filter, order)) {
        const bool resetsFilter = entry.resets == customers_page::ActiveEntry::Resets::filter;
        // The callback captures a flag and not the entry, because the entries exist only during
        // this loop. Resetting goes through the provider, so the bar is updated by the same
        // listener as after any other filter change.
        entries.push_back({entry.label, [this, resetsFilter] {
                               if (resetsFilter) {
                                   container_.read(customerBalanceFilterProvider.notifier)->setState(CustomerBalanceFilter::all);
                               } else {
                                   container_.read(customerSortOptionProvider.notifier)->setState(CustomerSortOption::nameAsc);
                               }
                           }});
    }
    // The visibility has to be set first: after std::move in the next call, entries can no longer
    // be relied on to tell whether there were any.
    activeBar_->setVisible(!entries.empty());
    activeBar_->setFilters(std::move(entries), [this] {
        container_.read(customerBalanceFilterProvider.notifier)->setState(CustomerBalanceFilter::all);
        container_.read(customerSortOptionProvider.notifier)->setState(CustomerSortOption::nameAsc);
    });

    std::optional<std::map<QString, std::int64_t>> due;
    // A failed read must not stop the rest of the page from being drawn. The value then stays
    // empty, and dueBannerOf() decides what the banner does without figures.
    try {
        due = *container_.read(dueInstallmentsSummaryProvider);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CustomersPage] due summary:" << error.what();
    }
    const customers_page::DueBanner banner = customers_page::dueBannerOf(due);
    banner_->setVisible(banner.isShown);
    banner_->setText(QStringLiteral("⚠  ") + banner.text + QStringLiteral("  ›"));
    const PosColorPalette& colors = posColors(this);
    const PosColorPalette::Tone& tone = banner.isOverdue ? colors.danger : colors.warning;
    banner_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                                          " text-align: left; padding: 8px 12px; }")
                               .arg(tone.tint.name(), tone.text.name(), tone.border.name()));
    banner_->setProperty("tone", banner.isOverdue ? QStringLiteral("danger") : QStringLiteral("warning"));

    // The summary gives up its space while the search is open; this is why onSearchToggled() and
    // clearEverything() set isSearchOpen_ before they call render().
    summary_->setVisible(!isSearchOpen_);
    renderSummary();

    const customers_page::ListArea area =
        customers_page::listAreaOf(controller_->state(), sales_ ? &sales_->state() : nullptr, applied, filter, order);
    switch (area.kind) {
    case customers_page::ListArea::Kind::loading: area_->setCurrentWidget(loading_); break;
    case customers_page::ListArea::Kind::failed:
        message_->setText(area.errorText);
        area_->setCurrentWidget(message_);
        break;
    case customers_page::ListArea::Kind::empty:
        clearButton_->setVisible(area.offersClear);
        area_->setCurrentWidget(empty_);
        break;
    case customers_page::ListArea::Kind::customers: {
        // The reset in setCustomers() clears the current index, so the row number is noted
        // beforehand and set again if the new list still has it. It is the position that is kept:
        // with row 3 current, row 3 is current again, whichever customer is now there. Without a
        // current row the value is -1 and nothing is restored.
        const int row = list_->currentIndex().row();
        cards_->setCustomers(area.customers, order, isLoadingMore);
        if (row >= 0 && row < cards_->rowCount()) list_->setCurrentIndex(cards_->index(row));
        area_->setCurrentWidget(list_);
        applyListLayout();
        break;
    }
    }
}

// Chooses between one card per row and a grid, from the width of the viewport. It stores the card
// width where the delegate reads it, so property, view mode and grid size always have to change
// together.
void CustomersPage::applyListLayout() {
    const int width = list_->viewport()->width();
    const bool isGrid = width >= customers_page::kGridBreakpointPx;
    int cardWidth = std::max(120, width - 2);
    if (isGrid) {
        // This is a division rounded up, so cells never exceed the maximum width. With a maximum
        // of 400 and a viewport of 1000 it gives (1000 + 12 + 411) / 412 = 3 columns. Each card is
        // then 998 / 3 - 13 = 319 wide and each cell 331, and three cells take 993 px, which fits.
        const int columns = (width + 12 + customers_page::kGridCellMaxWidthPx + 11) / (customers_page::kGridCellMaxWidthPx + 12);
        // Each grid cell holds a card and the 12 px gap after it.
        cardWidth = (width - 2) / columns - 13;
    }
    // Most calls come from render() with nothing changed, and a new layout of all items would be
    // wasted work. It also ends the sequence in which a layout changes the viewport, which causes
    // another call here. On the first call the property is unset and reads 0.
    if (list_->property("cardWidth").toInt() == cardWidth && (list_->viewMode() == QListView::IconMode) == isGrid) return;
    list_->setProperty("cardWidth", cardWidth);
    // setViewMode() adjusts list properties that have not been set explicitly, so flow, wrapping
    // and movement are all stated after it. Static movement keeps users from dragging cards around
    // in icon mode.
    list_->setViewMode(isGrid ? QListView::IconMode : QListView::ListMode);
    list_->setFlow(isGrid ? QListView::LeftToRight : QListView::TopToBottom);
    list_->setWrapping(isGrid);
    list_->setMovement(QListView::Static);
    list_->setSpacing(0);
    // An empty size switches the grid off, and rows in list mode then follow the delegate's size
    // hint. In grid mode the cell is the card plus its 12 px gap in both directions.
    list_->setGridSize(isGrid ? QSize(cardWidth + 12, CustomerCardDelegate::cardHeight + 12) : QSize());
    list_->doItemsLayout();
}

void CustomersPage::renderSummary() {
    // Stays empty when the read throws; summaryOf() then has to supply the texts without figures,
    // and the page goes on drawing.
    std::optional<CustomerBalanceSummary> figures;
    try {
        figures = *container_.read(customerBalanceSummaryProvider);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CustomersPage] summary:" << error.what();
    }
    const customers_page::SummaryView view = customers_page::summaryOf(figures, width());
    const std::array<const customers_page::SummaryChip*, 3> chips{&view.debt, &view.credit, &view.escrow};
    for (std::size_t i = 0; i < 3; ++i) {
        summaryLabels_[i * 2]->setText(chips[i]->label);
        summaryLabels_[i * 2 + 1]->setText(chips[i]->value);
    }
    auto* grid = static_cast<QGridLayout*>(summary_->layout());
    // All chips leave the grid before being placed again, because otherwise a change of
    // arrangement would leave old entries for the same widgets in the layout. They remain children
    // of summary_ throughout. In two rows, the escrow chip spans both columns of the second.
    for (QWidget* chip : summaryChips_) grid->removeWidget(chip);
    if (view.layout == customers_page::SummaryView::Layout::twoRows) {
        grid->addWidget(summaryChips_[0], 0, 0);
        grid->addWidget(summaryChips_[1], 0, 1);
        grid->addWidget(summaryChips_[2], 1, 0, 1, 2);
    } else {
        for (int i = 0; i < 3; ++i) grid->addWidget(summaryChips_[std::size_t(i)], 0, i);
    }
    summaryChips_[2]->setVisible(view.showsEscrow);
    // The wide arrangement is capped at 780 px so that the chips do not stretch over the whole
    // window. QWIDGETSIZE_MAX lifts the cap again when the page becomes narrower.
    summary_->setMaximumWidth(view.layout == customers_page::SummaryView::Layout::wide ? 780 : QWIDGETSIZE_MAX);
}

// The text passed in is not needed, as the timer reads the field when it fires. Three letters
// typed quickly restart the timer twice and lead to a single query.
void CustomersPage::onSearchChanged(const QString&) { searchTimer_.start(); }

// Closing the search also removes its effect. The timer is stopped first, so a waiting search
// cannot fire later, and signals are blocked so that clearing the field does not start it again.
// The empty query is then applied at once, without the delay.
void CustomersPage::onSearchToggled(bool isOpen) {
    isSearchOpen_ = isOpen;
    if (!isOpen) {
        searchTimer_.stop();
        const QSignalBlocker quiet(layout_->searchField());
        layout_->searchField()->clear();
        container_.read(customerSearchQueryProvider.notifier)->setState(QString());
    }
    render();
}

// Resets search, filter and order together. The field is cleared with signals blocked, as
// otherwise the change would start the timer that was just stopped. The extra braces end the
// blocking before the search is closed through the layout.
void CustomersPage::clearEverything() {
    searchTimer_.stop();
    {
        const QSignalBlocker quiet(layout_->searchField());
        layout_->searchField()->clear();
    }
    container_.read(customerSearchQueryProvider.notifier)->setState(QString());
    container_.read(customerBalanceFilterProvider.notifier)->setState(CustomerBalanceFilter::all);
    container_.read(customerSortOptionProvider.notifier)->setState(CustomerSortOption::nameAsc);
    if (layout_->isSearchOpen()) layout_->setSearchOpen(false);
    isSearchOpen_ = false;
    render();
}

void CustomersPage::maybeLoadMore() {
    if (!controller_ || area_->currentWidget() != list_) return;
    const QScrollBar* bar = list_->verticalScrollBar();
    // Loads once the view is within the margin of the end: with a maximum of 1000 and a margin of
    // 200, from a value of 800 on. A list that fits without scrolling has a maximum of 0 and
    // passes this test too.
    if (bar->value() < bar->maximum() - customers_page::kNextPageMarginPx) return;
    // Scrolling calls this function many times near the end. The loading flag keeps a second
    // request from starting during the first, and hasMoreData() stops requests after the last
    // page.
    if (!controller_->hasMoreData() || container_.read(customerLoadingMoreProvider.notifier)->state()) return;
    const std::shared_ptr<CustomersController> list = controller_;
    // The controller goes in as an argument and not as a capture. Arguments are copied into the
    // coroutine's frame, while captures would belong to the temporary lambda, which is gone once
    // the coroutine first suspends. The shared pointer also keeps the controller alive until the
    // page is loaded, even if bindList() has moved on to another.
    GuardedTaskRunner::start(this, [](std::shared_ptr<CustomersController> held) -> QCoro::Task<> {
        co_await held->loadNextPage();
    }(list), QStringLiteral("[CustomersPage] next page"));
}

void CustomersPage::openCustomer(int row) {
    if (const CustomerEntity* customer = cards_->customerAt(row)) push(QStringLiteral("/customers/detail/") + customer->id);
}

void CustomersPage::showDueInstallmentsSheet() {
    // Further clicks on the banner do nothing while a sheet is held. open() returns immediately,
    // so the choice made in the sheet arrives through the two signals connected below.
    if (sheet_) return;
    auto* sheet = new DueInstallmentsSheet(container_, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &DueInstallmentsSheet::rowChosen, this,
            [this](const QString& id) { push(QStringLiteral("/customers/detail/") + id); });
    connect(sheet, &DueInstallmentsSheet::rowWithoutCustomer, this, [this] {
        AppNotice notice;
        notice.text = customers_page::kNoCustomerNotice;
        notice.duration = std::chrono::milliseconds(4000);
        notify(std::move(notice));
    });
    sheet_ = sheet;
    sheet->open();
}

void CustomersPage::showFilterSheet() {
    // The widgets change only these two draft values. They are shared between the handlers and the
    // apply callback, so they live as long as any of those needs them, and the list behind the
    // sheet stays as it is until the draft is applied.
    auto filter = std::make_shared<CustomerBalanceFilter>(container_.read(customerBalanceFilterProvider.notifier)->state());
    auto order = std::make_shared<CustomerSortOption>(container_.read(customerSortOptionProvider.notifier)->state());
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("customersFilterContent"));
    auto* column = new QVBoxLayout(content);
    column->addWidget(new QLabel(QStringLiteral("⇅ Sıralama"), content));
    auto* orders = new QComboBox(content);
    orders->setObjectName(QStringLiteral("customersOrderChoice"));
    for (const CustomerSortOption option : customers_page::orders()) {
        orders->addItem(customers_page::orderLabel(option), int(option));
        if (option == *order) orders->setCurrentIndex(orders->count() - 1);
    }
    // Connected only after the box is filled. Adding the first item makes index 0 current and
    // emits this signal, which would overwrite the draft order while the loop is still comparing
    // against it.
    connect(orders, &QComboBox::currentIndexChanged, content, [orders, order](int index) {
        if (index >= 0) *order = CustomerSortOption(orders->itemData(index).toInt());
    });
    column->addWidget(orders);
    auto* heading = new QLabel(QStringLiteral("Bakiye Durumu"), content);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    column->addWidget(heading);
    auto* group = new QButtonGroup(content);
    group->setExclusive(true);
    const std::array<QString, 5> icons{QStringLiteral("●"), QStringLiteral("↓"), QStringLiteral("↑"), QStringLiteral("⊖"),
                                       QStringLiteral("◆")};
    // Icons are matched to filters by position, so filters() may have at most five entries, and a
    // change in its order needs the same change in the icons.
    for (std::size_t i = 0; i < customers_page::filters().size(); ++i) {
        const CustomerBalanceFilter option = customers_page::filters()[i];
        auto* radio = new QRadioButton(icons[i] + QStringLiteral("  ") + customers_page::sheetText(option), content);
        radio->setChecked(option == *filter);
        group->addButton(radio, int(option));
        column->addWidget(radio);
    }
    // idClicked is emitted for clicks by the user and not for setChecked(), so preselecting the
    // current filter above leaves the draft alone. The id is the enum value given in addButton().
    connect(group, &QButtonGroup::idClicked, content, [filter](int id) {
        if (id >= 0) *filter = CustomerBalanceFilter(id);
    });
    // The callbacks hold the container and the drafts but not the page, so they do not depend on
    // the page still existing. The container has to outlive the sheet.
    ProviderContainer* const container = &container_;
    PosFilterSheet::open(
        content, this,
        [container, filter, order] {
            container->read(customerBalanceFilterProvider.notifier)->setState(*filter);
            container->read(customerSortOptionProvider.notifier)->setState(*order);
        },
        [container] {
            container->read(customerBalanceFilterProvider.notifier)->setState(CustomerBalanceFilter::all);
            container->read(customerSortOptionProvider.notifier)->setState(CustomerSortOption::nameAsc);
        });
}

void CustomersPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The arrangement of the summary depends on the page's width, so a resize needs a full render
    // and not just a new layout.
    render();
}

bool CustomersPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == summaryChips_[2] && event->type() == QEvent::MouseButtonRelease) {
        // The holder is kept in a shared pointer while its state is read and written.
        // escrowChipChoice() derives the new filter from the current one, and returning true ends
        // the handling of the click here.
        const std::shared_ptr<StateController<CustomerBalanceFilter>> holder =
            container_.read(customerBalanceFilterProvider.notifier);
        holder->setState(customers_page::escrowChipChoice(holder->state()));
        return true;
    }
    // The filter sees the resize before the list has handled it, when the viewport still has its
    // old width. Running applyListLayout() from the event loop makes it measure the new one.
    if (watched == list_ && event->type() == QEvent::Resize) QTimer::singleShot(0, this, [this] { applyListLayout(); });
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning true keeps the key from the list itself, which could otherwise emit activated
        // for it and open the customer a second time. Without a current row the key goes on to the
        // normal handling.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && list_->currentIndex().isValid()) {
            openCustomer(list_->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A push function given in the options replaces the router completely. Otherwise the router is
// read from the container; if there is none, nothing happens, and if reading it throws, the
// failure is logged and the page stays open.
void CustomersPage::push(const QString& location) {
    if (options_.push) {
        options_.push(location);
        return;
    }
    try {
        if (const std::shared_ptr<Router> router = container_.read(routerProvider)) {
            // The task is started on an object from the container and not on this page, since
            // navigation may remove the page while the push is still running. Router and location
            // are passed as arguments so that the coroutine owns its copies.
            QObject* const anchor = container_.read(containerAnchorProvider).get();
            GuardedTaskRunner::start(anchor, [](std::shared_ptr<Router> held, QString where) -> QCoro::Task<> {
                co_await held->push(std::move(where));
            }(router, location), QStringLiteral("[CustomersPage] push"));
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << "[CustomersPage] navigation failed:" << error.what();
    }
}

// Follows the same pattern as push(): a handler in the options takes the notice, and the
// application's notification host shows it only when there is none.
void CustomersPage::notify(AppNotice notice) {
    if (options_.notify) {
        options_.notify(std::move(notice));
    } else {
        AppNotificationHost::show(std::move(notice));
    }
}

// The factory keeps a reference to the container, so the container must exist for as long as the
// router can create this page. Each call builds a new page without a parent; what should survive
// between visits, such as the search text, is therefore kept in providers.
void registerCustomersPage(Router& router, ProviderContainer& container) {
    router.registerPage(QStringLiteral("/customers"), [&container](const RouteState&) { return new CustomersPage(container); });
}

}  // namespace korvala
