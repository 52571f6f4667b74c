/*
 * Builds the home page's list of recent orders or recent sales under a two-way switch. The
 * constructor makes both tab buttons, then fills the column with either the empty text or one row
 * for each entry of the selected list; home_view turns the entries into display text. A tap, or
 * Left and Right, only reports the wanted tab through selectTab: the widget stays fixed to the tab
 * it was built with. Callbacks and ids are copied into the rows, so a row needs nothing from the
 * lists once it is built.
 */
#include "presentation/pages/home/operations_feed.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/home_view_model.h"
#include "presentation/widgets/elided_label.h"
#include "presentation/widgets/order_status_style.h"

namespace korvala {

namespace {

// A one pixel frame coloured by its own style sheet. The parent owns it; the caller still has to
// put it in a layout.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(posColors(parent).divider.name()));
    return line;
}

// Changes the weight and nothing else: the label's current font is copied, altered and set back,
// so family and size stay as they were.
void useFigures(QLabel* label, QFont::Weight weight) {
    QFont font = label->font();
    font.setWeight(weight);
    label->setFont(font);
}

}  // namespace

// Only the selected side gets a card fill, a border and the accent icon; the other is left with
// the base's look and muted tones. The choice is made once here, so a switch needs a new button.
FeedTabButton::FeedTabButton(const QString& label, const QString& glyph, bool isSelected, std::function<void()> onTap,
                             QWidget* parent)
    : HomeTapArea(std::move(onTap), parent, 10), isSelected_(isSelected) {
    setObjectName(QStringLiteral("feedTabButton"));
    setAccessibleName(label);
    const PosColorPalette& colors = posColors(parent);
    if (isSelected) setFill(colors.card, colors.border);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(6);
    const QColor tone = isSelected ? colors.accent : colors.textMuted;
    auto* icon = new QLabel(glyph, this);
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(tone.name()));
    row->addWidget(icon);
    label_ = homeLabel(this, label, isSelected ? colors.textPrimary : colors.textMuted, isSelected);
    row->addWidget(label_, 1);
}

OrderCompactBadge::OrderCompactBadge(const QString& status, QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("orderCompactBadge"));
    const PosColorPalette& colors = posColors(parent);
    const OrderStatusStyle style = OrderStatusStyle::resolve(colors, colors.isDark, status);
    setText(QStringLiteral("● ") + style.shortLabel);
    setAlignment(Qt::AlignCenter);
    // The style's colours are packed values with an alpha part. HexArgb writes that part into the
    // sheet as #AARRGGBB; plain name() would drop it and draw a translucent tint opaque.
    setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; color: %3; border-radius: 9px; "
                                 "padding: 1px 8px; font-weight: 700; font-size: 11px; }")
                      .arg(QColor::fromRgba(style.background).name(QColor::HexArgb),
                           QColor::fromRgba(style.border).name(QColor::HexArgb),
                           QColor::fromRgba(style.foreground).name(QColor::HexArgb)));
}

// A tab number other than 1 falls back to the orders, so 7 or -1 selects tab 0. One of two
// outcomes follows: empty_ is set and rows_ stays empty, or rows_ is filled and empty_ stays null.
OperationsFeed::OperationsFeed(int selectedTab, Actions actions, const std::vector<DashboardRecentOrder>& orders,
                               const std::vector<SaleEntity>& sales, QWidget* parent)
    : HomeCardFrame(parent), selectedTab_(selectedTab == 1 ? 1 : 0), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("operationsFeed"));
    const PosColorPalette& colors = posColors(parent);
    auto* track = new QFrame(this);
    track->setObjectName(QStringLiteral("feedTrack"));
    track->setStyleSheet(QStringLiteral("#feedTrack { background: %1; border-radius: 12px; }").arg(colors.mutedSurface.name()));
    auto* tabs = new QHBoxLayout(track);
    tabs->setContentsMargins(4, 4, 4, 4);
    tabs->setSpacing(4);
    // Makes the tap handler for one tab. The inner closure holds its own copy of selectTab and the
    // tab number, so a tap does not go through the feed's members; with no callback set it does
    // nothing.
    const auto choose = [this](int tab) {
        return [select = actions_.selectTab, tab] {
            if (select) select(tab);
        };
    };
    ordersTab_ = new FeedTabButton(home_view::feedTabLabel(0, static_cast<int>(orders.size())), QStringLiteral("➜"),
                                   selectedTab_ == 0, choose(0), track);
    salesTab_ = new FeedTabButton(home_view::feedTabLabel(1, static_cast<int>(sales.size())), QStringLiteral("▤"),
                                  selectedTab_ == 1, choose(1), track);
    tabs->addWidget(ordersTab_, 1);
    tabs->addWidget(salesTab_, 1);
    column()->addWidget(track);

    const bool isEmpty = selectedTab_ == 0 ? orders.empty() : sales.empty();
    if (isEmpty) {
        empty_ = new QLabel(selectedTab_ == 0 ? home_view::ordersEmptyText : home_view::salesEmptyText, this);
        empty_->setObjectName(QStringLiteral("feedEmpty"));
        empty_->setAlignment(Qt::AlignCenter);
        empty_->setMinimumHeight(96);
        empty_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textMuted.name()));
        column()->addWidget(empty_);
        return;
    }
    const std::size_t count = selectedTab_ == 0 ? orders.size() : sales.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Dividers go between rows only: three rows get two, a single row none. They are not put
        // in rows_.
        if (i > 0) column()->addWidget(divider(this));
        HomeTapArea* row = selectedTab_ == 0 ? orderRow(orders[i]) : saleRow(sales[i]);
        rows_.push_back(row);
        column()->addWidget(row);
    }
}

// The row is a child of the feed but in no layout yet; the constructor places it. Its wording
// comes from saleFeedRow, so a change of format belongs there.
HomeTapArea* OperationsFeed::saleRow(const SaleEntity& sale) {
    const home_view::SaleFeedRow text = home_view::saleFeedRow(sale);
    const PosColorPalette& colors = posColors(this);
    std::function<void()> open;
    // Without openSale, open stays empty and the row is built without an action. The id is copied
    // because text ends with this method while the row lives on.
    if (actions_.openSale) open = [openSale = actions_.openSale, id = text.saleId] { openSale(id); };
    auto* row = new HomeTapArea(std::move(open), this);
    row->setObjectName(QStringLiteral("feedSaleRow"));
    row->setAccessibleName(text.amount);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 8, 8, 8);
    line->setSpacing(10);
    line->addWidget(homeGlyphBadge(row, QStringLiteral("▤"), colors.accent, 34));
    auto* middle = new QVBoxLayout;
    middle->setSpacing(2);
    ElidedLabel* amount = homeLabel(row, text.amount, colors.textPrimary, true);
    amount->setObjectName(QStringLiteral("feedSaleAmount"));
    useFigures(amount, QFont::Bold);
    middle->addWidget(amount);
    ElidedLabel* detail = homeLabel(row, text.detail, colors.textMuted, false, 0.9);
    detail->setObjectName(QStringLiteral("feedSaleDetail"));
    middle->addWidget(detail);
    line->addLayout(middle, 1);
    auto* pill = new QLabel(text.paymentLabel, row);
    pill->setObjectName(QStringLiteral("feedPaymentPill"));
    pill->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 9px; padding: 2px 10px; "
                                       "font-weight: 700; }")
                            .arg(colors.accentTint.name(), colors.accent.name()));
    line->addWidget(pill, 0, Qt::AlignVCenter);
    return row;
}

// Built like saleRow, with a third part on the right for amount and status. The same rule holds
// for the callback: no openOrder, no action.
HomeTapArea* OperationsFeed::orderRow(const DashboardRecentOrder& order) {
    const home_view::OrderFeedRow text = home_view::orderFeedRow(order);
    const PosColorPalette& colors = posColors(this);
    std::function<void()> open;
    if (actions_.openOrder) open = [openOrder = actions_.openOrder, id = text.orderId] { openOrder(id); };
    auto* row = new HomeTapArea(std::move(open), this);
    row->setObjectName(QStringLiteral("feedOrderRow"));
    row->setAccessibleName(text.customerName);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 8, 8, 8);
    line->setSpacing(10);
    line->addWidget(homeGlyphBadge(row, QStringLiteral("◈"), PosFixedColors::infoBlue, 34));
    auto* middle = new QVBoxLayout;
    middle->setSpacing(2);
    auto* names = new QHBoxLayout;
    names->setSpacing(6);
    ElidedLabel* name = homeLabel(row, text.customerName, colors.textPrimary, true);
    name->setObjectName(QStringLiteral("feedOrderCustomer"));
    // The name takes the spare width and the chip none, so a long customer name is what gives way,
    // not the order number.
    names->addWidget(name, 1);
    auto* chip = new QLabel(text.numberChip, row);
    chip->setObjectName(QStringLiteral("feedOrderNumber"));
    useFigures(chip, QFont::DemiBold);
    chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px; padding: 0px 6px; "
                                       "font-size: 11px; }")
                            .arg(colors.mutedSurface.name(), colors.textSecondary.name()));
    names->addWidget(chip, 0);
    middle->addLayout(names);
    ElidedLabel* detail = homeLabel(row, text.detail, colors.textMuted, false, 0.9);
    detail->setObjectName(QStringLiteral("feedOrderDetail"));
    middle->addWidget(detail);
    line->addLayout(middle, 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    auto* amount = new QLabel(text.amount, row);
    amount->setObjectName(QStringLiteral("feedOrderAmount"));
    amount->setAlignment(Qt::AlignRight);
    useFigures(amount, QFont::ExtraBold);
    amount->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textPrimary.name()));
    right->addWidget(amount, 0, Qt::AlignRight);
    right->addWidget(new OrderCompactBadge(text.status, row), 0, Qt::AlignRight);
    line->addLayout(right);
    return row;
}

// Left means tab 0 and Right tab 1, with no wrapping: Left on tab 0 is used up and changes
// nothing. Without selectTab both keys go to the base like the others.
void OperationsFeed::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && actions_.selectTab) {
        const int next = key == Qt::Key_Left ? 0 : 1;
        // Accepting keeps the key from travelling on to the parents, such as a scroll area. It is
        // done before selectTab, and nothing of the feed is read afterwards, because the page
        // answers by building a new feed.
        event->accept();
        if (next != selectedTab_) actions_.selectTab(next);
        return;
    }
    HomeCardFrame::keyPressEvent(event);
}

}  // namespace korvala
