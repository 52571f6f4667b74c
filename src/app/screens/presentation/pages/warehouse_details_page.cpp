/*
 * Shows one warehouse with its stock figures, its movements and the hazelnut held there for
 * customers, and opens the dialogs that change it. WarehouseDetailsPage listens to three
 * providers; a change queues one render(), which reads them again and fills the summary card and
 * both tabs. The escrow tab reads no provider: the page hands it the loaded list and the total
 * through setLoad. Both lists work alike: the full rows stay shared, a search yields the positions
 * to show, and a delegate paints each row. Widgets are built once and only refilled, so the search
 * text, filter and tab survive a reload.
 */
#include "presentation/pages/warehouse_details_page.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QDebug>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <exception>

#include "config/number_formatting.h"
#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/widgets/back_button.h"
#include "presentation/widgets/hazelnut/warehouse_dialogs.h"
#include "presentation/widgets/hazelnut/warehouse_fill_bar.h"
#include "presentation/widgets/hazelnut/warehouses_tab_view.h"
#include "providers/hazelnut_providers.h"
#include "providers/product_providers.h"

namespace korvala {

namespace {

using namespace warehouse_screens;

// These tones are fixed, while the other colours the delegates paint with come from the palette of
// the widget being drawn. Green and red also mark the sign of an amount, and blue marks transfers.
const QColor kIncoming{0x11, 0x87, 0x5D};
const QColor kOutgoing{0xDC, 0x26, 0x26};
const QColor kTransfer{0x25, 0x63, 0xEB};
const QColor kWarning{0xD9, 0x77, 0x06};

// Escapes reserved characters so that an id stays one path segment: "a/b" becomes "a%2Fb".
// Unescaped, a slash or question mark in an id would change which route is matched.
QString encoded(const QString& id) { return QString::fromUtf8(QUrl::toPercentEncoding(id)); }

// Leaves the painter with the tinted brush and a bold font. Code that draws shapes afterwards must
// set its own brush, and the delegates wrap their painting in save and restore. The mark is half
// the circle's height: 18 pixels in a circle of 36.
void drawCircleMark(QPainter& painter, const QRect& circle, const QColor& colour, const QString& mark) {
    painter.setPen(Qt::NoPen);
    QColor tint = colour;
    tint.setAlpha(38);
    painter.setBrush(tint);
    painter.drawEllipse(circle);
    painter.setPen(colour);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(circle.height() / 2);
    painter.setFont(font);
    painter.drawText(circle, Qt::AlignCenter, mark);
}

// Size, weight and slant are set on each call because the painter keeps the font of the line
// before. Underlining is not reset, so underlined text has to be drawn after the last call. The
// text is measured with the very font it is drawn in, so the ellipsis falls at the area's edge.
void drawLine(QPainter& painter, const QRect& area, const QString& text, const QColor& colour, int pixelSize,
              bool isBold = false, Qt::Alignment align = Qt::AlignLeft, bool isItalic = false) {
    QFont font = painter.font();
    font.setPixelSize(pixelSize);
    font.setBold(isBold);
    font.setItalic(isItalic);
    painter.setFont(font);
    painter.setPen(colour);
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, area.width());
    painter.drawText(area, static_cast<int>(align | Qt::AlignVCenter), shown);
}

// The grey text comes from the role property. Callers set a red style sheet for an error and must
// clear it again for a plain message, since the label is reused.
QLabel* messageLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setProperty("posRole", QStringLiteral("secondaryText"));
    return label;
}

// An invalid colour, such as a default QColor, selects the outlined look; a valid one fills the
// button and turns its text white.
QPushButton* detailsActionButton(const QString& name, const QString& text, const QColor& colour, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumHeight(36);
    button->setStyleSheet(colour.isValid()
                              ? QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; padding: 4px "
                                               "14px; font-weight: 600; } QPushButton:focus { border: 2px solid #111; }")
                                    .arg(colour.name())
                              : QStringLiteral("QPushButton { border: 1px solid #9CA3AF; border-radius: 8px; padding: 4px "
                                               "14px; } QPushButton:focus { border: 2px solid #11875D; }"));
    return button;
}

}  // namespace

// Works only on a view whose model is a WarehouseMovementsModel itself: the cast is unchecked, so
// a proxy model in between would break it. A row the model cannot give is left unpainted.
void WarehouseMovementDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = static_cast<const WarehouseMovementsModel*>(index.model());
    const WarehouseHazelnutMovementEntity* movement = model->rowAt(index.row());
    if (!movement) return;
    const PosColorPalette& colours = posColors(option.widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect cell = option.rect;
    painter->fillRect(cell, option.state & QStyle::State_Selected ? colours.hover : colours.card);
    painter->setPen(colours.divider);
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());

    const QString code = movement->movementType;
    const bool isIn = isIncomingMovement(code);
    // The transfer test comes first, so a transfer gets the blue mark in either direction. The
    // amount below still takes its sign and its green or red from isIn alone.
    const QColor tone = isTransferMovement(code) ? kTransfer : (isIn ? kIncoming : kOutgoing);
    const QString mark = isTransferMovement(code) ? QStringLiteral("⇄") : (isIn ? QStringLiteral("↓") : QStringLiteral("↑"));
    drawCircleMark(*painter, QRect(cell.left() + 14, cell.center().y() - 18, 36, 36), tone, mark);

    // The amounts get a third of the row, at most 220: a row 900 wide gives 220, one of 450 gives
    // 150. The text column starts at 62, clear of the circle, and stops 10 short of the amounts.
    const int rightWidth = std::min(220, cell.width() / 3);
    const QRect right(cell.right() - rightWidth - 14, cell.top() + 8, rightWidth, cell.height() - 16);
    const QRect text(cell.left() + 62, cell.top() + 8, right.left() - cell.left() - 72, cell.height() - 16);
    // With the 68-pixel row of sizeHint, 52 are left inside the padding, so each of the three
    // lines gets 17.
    const int third = text.height() / 3;
    drawLine(*painter, QRect(text.left(), text.top(), text.width(), third), movementTypeLabel(code), colours.textPrimary, 14, true);
    const QString description = movement->description.value_or(QString());
    // The time moves up to the second line when there is no description, so no gap is left in the
    // middle.
    int timeRow = 1;
    if (!description.isEmpty()) {
        drawLine(*painter, QRect(text.left(), text.top() + third, text.width(), third), description, colours.textSecondary, 12);
        timeRow = 2;
    }
    drawLine(*painter, QRect(text.left(), text.top() + third * timeRow, text.width(), third), timeText(movement->createdAt),
             colours.textMuted, 11);

    const QString sign = isIn ? QStringLiteral("+") : QStringLiteral("-");
    drawLine(*painter, QRect(right.left(), right.top(), right.width(), third), sign + kgText(movement->quantityKg),
             isIn ? kIncoming : kOutgoing, 14, true, Qt::AlignRight);
    drawLine(*painter, QRect(right.left(), right.top() + third, right.width(), third),
             NumberFormatting::toTurkishFixed(movement->rendiment, 1) + QStringLiteral(" Randıman"), colours.textSecondary, 12, false,
             Qt::AlignRight);
    drawLine(*painter, QRect(right.left(), right.top() + third * 2, right.width(), third),
             QStringLiteral("Bakiye: ") + kgText(movement->balanceKgAfter), colours.textMuted, 11, false, Qt::AlignRight);
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(colours.accent, 2));
        // The circle mark left its tint in the brush; without this reset drawRect would fill the
        // whole row with it. The frame is drawn slightly inside the cell so that its 2-pixel pen
        // is not cut off by the neighbouring rows.
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(cell.adjusted(1, 1, -2, -2));
    }
    painter->restore();
}

// The same size for every row, which setUniformItemSizes on the list depends on. The width is only
// a hint, as paint works from the rectangle it is given.
QSize WarehouseMovementDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {400, 68}; }

// Draws one escrow as a rounded card: initial, name and receipt on the left, the remaining weight
// on the right. The model must be a WarehouseEscrowsModel itself, as the cast is unchecked.
void WarehouseEscrowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = static_cast<const WarehouseEscrowsModel*>(index.model());
    const CustomerHazelnutEscrowEntity* escrow = model->rowAt(index.row());
    if (!escrow) return;
    const PosColorPalette& colours = posColors(option.widget);
    // The brush, the bold fonts and the underline set below must not reach the next row. A
    // leftover tint, for one, would fill the next card when drawPath outlines it.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(8, 4, -8, -4);
    QPainterPath path;
    path.addRoundedRect(card, 10, 10);
    painter->fillPath(path, option.state & QStyle::State_Selected ? colours.hover : colours.card);
    painter->setPen(option.state & QStyle::State_HasFocus ? QPen(colours.accent, 2) : QPen(colours.border, 1));
    painter->drawPath(path);

    const QString name = escrowCustomerLabel(*escrow);
    const QRect avatar(card.left() + 12, card.top() + 12, 36, 36);
    drawCircleMark(*painter, avatar, colours.accent, name.left(1).toUpper());

    const int rightWidth = std::min(200, card.width() / 3);
    const QRect right(card.right() - rightWidth - 12, card.top() + 8, rightWidth, card.height() - 16);
    const QRect text(avatar.right() + 12, card.top() + 8, right.left() - avatar.right() - 24, card.height() - 16);
    const int line = 20;
    const QString receipt = QStringLiteral("Fiş #") + escrow->receiptNo.value_or(QStringLiteral("-"));
    QFont bold = painter->font();
    bold.setPixelSize(14);
    bold.setBold(true);
    // Measured in the same 14-pixel bold that drawLine uses, with 4 spare pixels so that rounding
    // does not cut the name short. The cap keeps room for the receipt number: in a column 300 wide
    // the name gets at most 200, and the receipt starts at 208 with 92 left.
    const int nameWidth = std::min(QFontMetrics(bold).horizontalAdvance(name) + 4, text.width() * 2 / 3);
    drawLine(*painter, QRect(text.left(), text.top(), nameWidth, line), name, colours.textPrimary, 14, true);
    drawLine(*painter, QRect(text.left() + nameWidth + 8, text.top(), text.width() - nameWidth - 8, line), receipt, kWarning, 12,
             true);
    QStringList details;
    // Without a phone number the time stands alone, with no separator before it.
    if (escrow->customerPhone && !escrow->customerPhone->isEmpty()) details << QStringLiteral("☎ ") + *escrow->customerPhone;
    details << timeText(escrow->createdAt);
    drawLine(*painter, QRect(text.left(), text.top() + line, text.width(), line), details.join(QStringLiteral("   ")),
             colours.textSecondary, 12);
    const QString note = escrowNoteText(escrow->notes);
    if (!note.isEmpty()) {
        drawLine(*painter, QRect(text.left(), text.top() + line * 2, text.width(), line), QStringLiteral("Not: ") + note,
                 colours.textMuted, 12, false, Qt::AlignLeft, true);
    }

    drawLine(*painter, QRect(right.left(), right.top(), right.width(), line), kgText(escrow->remainingKg), kIncoming, 15, true,
             Qt::AlignRight);
    drawLine(*painter, QRect(right.left(), right.top() + line, right.width(), line),
             NumberFormatting::toTurkishFixed(escrow->rendiment, 1) + QStringLiteral(" Randıman"), colours.textSecondary, 12, false,
             Qt::AlignRight);
    int linkRow = 2;
    // The first weight is shown only once it differs from what remains. The small tolerance keeps
    // rounding in the doubles from counting as a difference. The line takes row 2 and pushes the
    // link to row 3, so the link starts 40 or 60 pixels below the top.
    if (std::abs(escrow->remainingKg - escrow->netKg) > 1e-9) {
        drawLine(*painter, QRect(right.left(), right.top() + line * 2, right.width(), line),
                 QStringLiteral("İlk: ") + kgText(escrow->netKg), colours.textMuted, 11, false, Qt::AlignRight);
        linkRow = 3;
    }
    // Drawn last because drawLine would not take the underline off again. It is only painted text:
    // a click anywhere on the card opens the customer through the list's signals.
    QFont link = painter->font();
    link.setPixelSize(12);
    link.setUnderline(true);
    link.setBold(true);
    painter->setFont(link);
    painter->setPen(colours.accent);
    painter->drawText(QRect(right.left(), right.top() + line * linkRow, right.width(), line),
                      static_cast<int>(Qt::AlignRight | Qt::AlignVCenter), QStringLiteral("Müşteri Kartı →"));
    painter->restore();
}

// Also one height for all, enough for a card with a note; cards without one keep the blank space.
QSize WarehouseEscrowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {400, 100}; }

// Opening a customer is left to the push callback, so the view needs no router; an empty callback
// makes the cards do nothing. The field and the list exist before the first render(), which shows
// an empty message until setLoad brings data.
WarehouseEscrowsTabView::WarehouseEscrowsTabView(std::function<void(const QString& location)> push, QWidget* parent)
    : QWidget(parent), push_(std::move(push)) {
    setObjectName(QStringLiteral("warehouseEscrowsTabView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    header_ = new QWidget(this);
    auto* headerRow = new QBoxLayout(QBoxLayout::LeftToRight, header_);
    headerRow->setContentsMargins(8, 0, 8, 0);
    search_ = new QLineEdit(header_);
    search_->setObjectName(QStringLiteral("warehouseEscrowSearch"));
    search_->setPlaceholderText(QStringLiteral("Müşteri adı, telefon, fiş no veya nota göre ara..."));
    search_->setClearButtonEnabled(true);
    chip_ = new QLabel(header_);
    chip_->setObjectName(QStringLiteral("warehouseEscrowChip"));
    chip_->setStyleSheet(QStringLiteral("QLabel { background: rgba(217,119,6,0.12); color: #B45309; border-radius: 12px; "
                                        "padding: 4px 12px; font-weight: 600; }"));
    headerRow->addWidget(search_, 1);
    headerRow->addWidget(chip_);
    column->addWidget(header_);
    area_ = new QStackedWidget(this);
    message_ = messageLabel(QStringLiteral("warehouseEscrowMessage"), area_);
    list_ = new QListView(area_);
    list_->setObjectName(QStringLiteral("warehouseEscrowList"));
    // The list measures one row and uses that size for the rest, which keeps long lists quick. It
    // holds only while sizeHint returns a constant.
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    model_ = new WarehouseEscrowsModel(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new WarehouseEscrowDelegate(list_));
    connect(list_, &QListView::activated, this, &WarehouseEscrowsTabView::open);
    connect(list_, &QListView::clicked, this, &WarehouseEscrowsTabView::open);
    area_->addWidget(message_);
    area_->addWidget(list_);
    column->addWidget(area_, 1);
    connect(search_, &QLineEdit::textChanged, this, [this] { render(); });
    setTabOrder(search_, list_);
    render();
}

// The id is escaped before it enters the path, and the query asks for tab 1 of the customer's
// page. For the id "42" this gives "/customers/detail/42?tab=1".
QString WarehouseEscrowsTabView::customerLocation(const QString& customerId) {
    return QStringLiteral("/customers/detail/") + encoded(customerId) + QStringLiteral("?tab=1");
}

// The total is passed in rather than summed here, so the chip shows the same figure as the
// obligation cell of the summary card. The search text is kept, so a reload is filtered by it at
// once.
void WarehouseEscrowsTabView::setLoad(WarehouseEscrowsLoad load, double obligationKg) {
    load_ = std::move(load);
    obligationKg_ = obligationKg;
    render();
}

// Ends in one of three states: no list, nothing to show, or the list. An error wins over a list
// that came with it. The header goes only when there is no list; after a search without matches it
// stays, so that the search can be changed.
void WarehouseEscrowsTabView::render() {
    const bool hasList = !load_.error && load_.escrows;
    header_->setVisible(hasList);
    if (!hasList) {
        message_->setText(load_.error ? QStringLiteral("Emanet listesi yüklenemedi. Lütfen tekrar deneyin.") : QString());
        message_->setStyleSheet(QStringLiteral("color: #DC2626;"));
        // Drops the old rows too, so the hidden list does not hold on to data that is no longer
        // current.
        model_->setRows(nullptr, {});
        area_->setCurrentWidget(message_);
        return;
    }
    // Counts all escrows in the warehouse, not those the search leaves: with 12 records and 3
    // matches it still says 12.
    chip_->setText(QStringLiteral("%1 Emanet Kaydı • Toplam %2").arg(load_.escrows->size()).arg(kgText(obligationKg_)));
    // Positions in the full list, not copies of the records; the model gets both and looks the
    // rows up.
    std::vector<int> shown = matchingEscrows(*load_.escrows, search_->text());
    if (shown.empty()) {
        // Takes off the red that an earlier failure may have left on the shared label.
        message_->setStyleSheet(QString());
        message_->setText(load_.escrows->empty() ? QStringLiteral("Bu depoda şu anda emanet fındık bulunmuyor.")
                                                 : QStringLiteral("Arama kriterlerine uygun emanet kaydı bulunamadı."));
        model_->setRows(load_.escrows, {});
        area_->setCurrentWidget(message_);
        return;
    }
    model_->setRows(load_.escrows, std::move(shown));
    area_->setCurrentWidget(list_);
}

// Puts the chip under the search field when the view is too narrow for both. The cast relies on
// the constructor giving the header a QBoxLayout; another layout type there would break it.
void WarehouseEscrowsTabView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    auto* row = static_cast<QBoxLayout*>(header_->layout());
    row->setDirection(width() >= kEscrowHeaderRowMinWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// The index counts shown rows, so the record has to come from the model; the same number used on
// the full list would pick a wrong customer during a search.
void WarehouseEscrowsTabView::open(const QModelIndex& index) {
    const CustomerHazelnutEscrowEntity* escrow = model_->rowAt(index.row());
    if (escrow && push_) push_(customerLocation(escrow->customerId));
}

// The widgets come first, then the subscriptions, then one direct render(), so the page is filled
// before it is shown. An empty callback in the options selects the default route handling in
// push() and leave().
WarehouseDetailsPage::WarehouseDetailsPage(ProviderContainer& container, QString warehouseId,
                                           WarehouseDetailsPageOptions options, QWidget* parent)
    : QWidget(parent), container_(container), warehouseId_(std::move(warehouseId)), options_(std::move(options)) {
    setObjectName(QStringLiteral("warehouseDetailsPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 12);
    column->setSpacing(10);

    auto* bar = new QHBoxLayout;
    QPushButton* back = makeBackButton(this);
    connect(back, &QPushButton::clicked, this, [this] { leave(); });
    bar->addWidget(back);
    title_ = new QLabel(kTitle, this);
    title_->setObjectName(QStringLiteral("warehouseDetailsTitle"));
    title_->setProperty("posRole", QStringLiteral("pageTitle"));
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(20);
    title_->setFont(titleFont);
    bar->addWidget(title_, 1);
    refresh_ = new QToolButton(this);
    refresh_->setObjectName(QStringLiteral("warehouseRefresh"));
    refresh_->setText(QStringLiteral("⟳ Yenile"));
    refresh_->setToolTip(QStringLiteral("Yenile"));
    refresh_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    refresh_->setFocusPolicy(Qt::StrongFocus);
    connect(refresh_, &QToolButton::clicked, this, [this] { refresh(); });
    bar->addWidget(refresh_);
    // The second string of an entry is the command that runMenuEntry compares with, so the two
    // must be changed together.
    menu_ = makeWarehouseMenuButton(this, QStringLiteral("warehouseMenu"), QStringLiteral("Depo İşlemleri"),
                                    {{QStringLiteral("Depo Bilgilerini Düzenle"), QStringLiteral("edit")},
                                     {QStringLiteral("Depolar Arası Transfer"), QStringLiteral("transfer")},
                                     {QStringLiteral("Depodan Mal Çıkışı"), QStringLiteral("dispatch")},
                                     {QString(), QString()},
                                     {QStringLiteral("Depoyu Sil / Arşive Al"), QStringLiteral("delete")}},
                                    [this](const QString& value) { runMenuEntry(value); });
    bar->addWidget(menu_);
    column->addLayout(bar);

    pages_ = new QStackedWidget(this);
    message_ = messageLabel(QStringLiteral("warehouseDetailsMessage"), pages_);
    pages_->addWidget(message_);
    // The content has to be page 1, after the message at 0, because render() selects it by that
    // number.
    pages_->addWidget(buildContent());
    column->addWidget(pages_, 1);

    subscribe();
    render();
}

WarehouseDetailsPage::~WarehouseDetailsPage() = default;

// The order matters at the end: setCurrentTab touches both tab buttons and the stack, so it may
// run only after all of them exist. The pages are added in the order of the tab numbers, movements
// at 0 and escrows at 1.
QWidget* WarehouseDetailsPage::buildContent() {
    auto* content = new QWidget(pages_);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(buildSummaryCard());

    auto* tabRow = new QHBoxLayout;
    const std::array<QString, 2> labels{QStringLiteral("Depo Ekstresi (Hareketler)"), QStringLiteral("Depodaki Emanetler")};
    for (int tab = 0; tab < 2; ++tab) {
        auto* button = new QPushButton(labels[static_cast<std::size_t>(tab)], content);
        button->setObjectName(QStringLiteral("warehouseTab%1").arg(tab));
        button->setCheckable(true);
        button->setMinimumHeight(40);
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; border-bottom: 3px solid transparent; padding: 4px "
                                             "12px; font-weight: 600; } QPushButton:checked { border-bottom-color: #11875D; "
                                             "color: #11875D; } QPushButton:focus { background: rgba(17,135,93,0.10); }"));
        // A click has already toggled the checkable button, so clicking the open tab would uncheck
        // it. setCurrentTab sets both buttons again and puts that right.
        connect(button, &QPushButton::clicked, this, [this, tab] { setCurrentTab(tab); });
        auto* badge = new QLabel(content);
        badge->setObjectName(QStringLiteral("warehouseTabBadge%1").arg(tab));
        badge->setStyleSheet(QStringLiteral("QLabel { background: #11875D; color: white; border-radius: 9px; padding: 1px 8px; "
                                            "font-weight: 700; }"));
        // Hidden until a render has a count to show.
        badge->hide();
        tabs_[static_cast<std::size_t>(tab)] = button;
        badges_[static_cast<std::size_t>(tab)] = badge;
        tabRow->addWidget(button);
        tabRow->addWidget(badge, 0, Qt::AlignVCenter);
        tabRow->addSpacing(12);
    }
    tabRow->addStretch(1);
    column->addLayout(tabRow);

    tabStack_ = new QStackedWidget(content);
    tabStack_->addWidget(buildMovementsTab());
    escrowsTab_ = new WarehouseEscrowsTabView([this](const QString& location) { push(location); }, tabStack_);
    tabStack_->addWidget(escrowsTab_);
    column->addWidget(tabStack_, 1);
    setCurrentTab(0);
    return content;
}

// Builds the card with empty values; renderSummary fills them. The card has no parent here and
// gets one when buildContent adds it to its layout.
QWidget* WarehouseDetailsPage::buildSummaryCard() {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("warehouseSummaryCard"));
    card->setProperty("posRole", QStringLiteral("card"));
    card->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(QStringLiteral("⌂"), card);
    icon->setStyleSheet(QStringLiteral("font-size: 22px;"));
    header->addWidget(icon);
    auto* names = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    nameLabel_ = new QLabel(card);
    nameLabel_->setObjectName(QStringLiteral("warehouseName"));
    QFont nameFont = nameLabel_->font();
    nameFont.setBold(true);
    nameFont.setPixelSize(17);
    nameLabel_->setFont(nameFont);
    nameLabel_->setMinimumWidth(60);
    nameRow->addWidget(nameLabel_, 0);
    activeBadge_ = new QLabel(card);
    activeBadge_->setObjectName(QStringLiteral("warehouseActiveBadge"));
    nameRow->addWidget(activeBadge_);
    nameRow->addStretch(1);
    names->addLayout(nameRow);
    locationLabel_ = new QLabel(card);
    locationLabel_->setObjectName(QStringLiteral("warehouseLocation"));
    locationLabel_->setProperty("posRole", QStringLiteral("secondaryText"));
    names->addWidget(locationLabel_);
    header->addLayout(names, 1);
    // Each entry holds the name suffix that cardButton looks up, the label, the fill colour and
    // the command for runMenuEntry. The buttons therefore run the same code as the menu.
    const std::vector<std::tuple<QString, QString, QColor, QString>> buttons{
        {QStringLiteral("edit"), QStringLiteral("✎ Düzenle"), QColor(), QStringLiteral("edit")},
        {QStringLiteral("transfer"), QStringLiteral("⇄ Transfer"), kTransfer, QStringLiteral("transfer")},
        {QStringLiteral("dispatch"), QStringLiteral("↑ Mal Çıkışı"), kOutgoing, QStringLiteral("dispatch")},
    };
    for (const auto& [name, text, colour, value] : buttons) {
        QPushButton* button = detailsActionButton(QStringLiteral("warehouseCard_") + name, text, colour, card);
        // The copy gives each handler its own string; a reference would point into the local
        // vector, which is gone once the card is built.
        connect(button, &QPushButton::clicked, this, [this, value = value] { runMenuEntry(value); });
        header->addWidget(button);
    }
    column->addLayout(header);

    auto* stats = new QHBoxLayout;
    stats->setSpacing(18);
    const std::vector<std::pair<QString, QString>> captions{
        {QStringLiteral("stock"), QStringLiteral("Toplam Fiziksel Stok")},
        {QStringLiteral("obligation"), QStringLiteral("Emanet Yükümlülüğü")},
        {QStringLiteral("free"), QStringLiteral("Serbest / Öz Stok")},
        {QStringLiteral("average"), QStringLiteral("Ortalama Randıman")},
        {QStringLiteral("capacity"), QStringLiteral("Kapasite")},
    };
    // The keys tie each cell to its branch in renderSummary. A new key needs a branch there too,
    // since one that is not recognised is shown as the capacity.
    for (const auto& [key, caption] : captions) {
        auto* cell = new QVBoxLayout;
        auto* value = new QLabel(card);
        value->setObjectName(QStringLiteral("warehouseStat_") + key);
        QFont bold = value->font();
        bold.setBold(true);
        bold.setPixelSize(16);
        value->setFont(bold);
        auto* label = new QLabel(caption, card);
        label->setObjectName(QStringLiteral("warehouseStatCaption_") + key);
        label->setProperty("posRole", QStringLiteral("secondaryText"));
        label->setWordWrap(true);
        cell->addWidget(value);
        cell->addWidget(label);
        stats->addLayout(cell, 1);
        stats_.push_back({key, {value, label}});
    }
    column->addLayout(stats);

    // Bar and texts share one parent so that a single call hides them when there is no fill ratio.
    fillArea_ = new QWidget(card);
    fillArea_->setObjectName(QStringLiteral("warehouseFillArea"));
    auto* fill = new QVBoxLayout(fillArea_);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->setSpacing(4);
    fillBar_ = new WarehouseFillBar(fillArea_);
    fill->addWidget(fillBar_);
    auto* fillTexts = new QHBoxLayout;
    freeCapacity_ = new QLabel(fillArea_);
    freeCapacity_->setObjectName(QStringLiteral("warehouseFreeCapacity"));
    freeCapacity_->setProperty("posRole", QStringLiteral("secondaryText"));
    fillText_ = new QLabel(fillArea_);
    fillText_->setObjectName(QStringLiteral("warehouseFillText"));
    fillText_->setProperty("posRole", QStringLiteral("secondaryText"));
    fillTexts->addWidget(freeCapacity_);
    fillTexts->addStretch(1);
    fillTexts->addWidget(fillText_);
    fill->addLayout(fillTexts);
    column->addWidget(fillArea_);
    return card;
}

// The field and the chips only store their choice in query_ and filter_ and call renderMovements,
// which applies both together. Nothing is fetched again.
QWidget* WarehouseDetailsPage::buildMovementsTab() {
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 8, 0, 0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 0, 8, 0);
    search_ = new QLineEdit(tab);
    search_->setObjectName(QStringLiteral("warehouseMovementSearch"));
    search_->setPlaceholderText(QStringLiteral("Açıklama, sevk no veya türe göre ara..."));
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        query_ = text;
        renderMovements();
    });
    row->addWidget(search_, 1);
    chips_ = new QButtonGroup(tab);
    chips_->setExclusive(true);
    const std::vector<std::pair<QString, QString>> chips{{QStringLiteral("ALL"), QStringLiteral("Tümü")},
                                                         {QStringLiteral("IN"), QStringLiteral("Girişler")},
                                                         {QStringLiteral("OUT"), QStringLiteral("Çıkışlar")},
                                                         {QStringLiteral("TRANSFER"), QStringLiteral("Transferler")}};
    for (const auto& [code, label] : chips) {
        auto* chip = new QPushButton(label, tab);
        chip->setObjectName(QStringLiteral("warehouseFilter_") + code);
        chip->setCheckable(true);
        // The chip that matches the starting filter_ is checked here, so the buttons agree with
        // the first list. From then on the exclusive group keeps one of them checked.
        chip->setChecked(code == filter_);
        chip->setMinimumHeight(32);
        chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #9CA3AF; border-radius: 16px; padding: 2px 12px; } "
                                           "QPushButton:checked { border-color: #11875D; color: #11875D; font-weight: 700; "
                                           "background: rgba(17,135,93,0.10); } QPushButton:focus { border-width: 2px; }"));
        chips_->addButton(chip);
        const QString chosen = code;
        connect(chip, &QPushButton::clicked, this, [this, chosen] {
            filter_ = chosen;
            renderMovements();
        });
        row->addWidget(chip);
    }
    column->addLayout(row);
    movementArea_ = new QStackedWidget(tab);
    movementMessage_ = messageLabel(QStringLiteral("warehouseMovementMessage"), movementArea_);
    movements_ = new QListView(movementArea_);
    movements_->setObjectName(QStringLiteral("warehouseMovementList"));
    movements_->setUniformItemSizes(true);
    movements_->setFrameShape(QFrame::NoFrame);
    movements_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    movementModel_ = new WarehouseMovementsModel(movements_);
    movements_->setModel(movementModel_);
    movements_->setItemDelegate(new WarehouseMovementDelegate(movements_));
    movementArea_->addWidget(movementMessage_);
    movementArea_->addWidget(movements_);
    column->addWidget(movementArea_, 1);
    return tab;
}

// Subscribes to whatever is not yet listened to. Each provider has its own flag, set only after
// listen() succeeded, so a failure of one does not stop the others and a repeated call never
// subscribes twice. queueRender calls it again before each render, which gives a failed one
// another try.
void WarehouseDetailsPage::subscribe() {
    const auto listener = [this](const auto&) { queueRender(); };
    const auto attempt = [&](bool& has, auto&& make) {
        if (has) return;
        try {
            subscriptions_.push_back(make());
            has = true;
        } catch (const std::exception& error) {
            // Shown by render(), which reads it again.
            qDebug().noquote() << "[WarehouseDetailsPage] watch:" << error.what();
        }
    };
    attempt(hasDetailSubscription_, [&] { return warehouseDetailProvider.listen(container_, warehouseId_, listener); });
    attempt(hasMovementsSubscription_, [&] { return warehouseMovementsProvider.listen(container_, warehouseId_, listener); });
    attempt(hasEscrowsSubscription_, [&] { return warehouseEscrowsProvider.listen(container_, warehouseId_, listener); });
}

// Gathers changes into one render: if all three providers report before the event loop runs again,
// the page is drawn once. The listener returns at once and the reading happens later. With the
// page as context, Qt drops the queued call if the page is destroyed first.
void WarehouseDetailsPage::queueRender() {
    if (isRenderQueued_) return;
    isRenderQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so a change that arrives during the render queues another
            // one instead of being lost.
            isRenderQueued_ = false;
            subscribe();
            render();
        },
        Qt::QueuedConnection);
}

// The warehouse is read first, as the page is nothing without it: a missing or failed one shows
// the message and the other two providers are not read. A failure of the escrows or movements is
// kept and shown in its own tab, while the rest of the page stays usable.
void WarehouseDetailsPage::render() {
    try {
        warehouse_ = *container_.read(warehouseDetailProvider.of(warehouseId_));
        view_ = warehouse_ ? View::loaded : View::notFound;
    } catch (const std::exception& error) {
        qWarning().noquote() << "[WarehouseDetailsPage] depo:" << error.what();
        // Without this the last good record would remain, and runMenuEntry would go on opening
        // dialogs for it.
        warehouse_.reset();
        view_ = View::failed;
    }
    const bool isLoaded = view_ == View::loaded;
    title_->setText(isLoaded ? warehouse_->name : kTitle);
    refresh_->setVisible(isLoaded);
    menu_->setVisible(isLoaded);
    if (!isLoaded) {
        message_->setText(view_ == View::failed ? kFailed : kNotFound);
        message_->setStyleSheet(view_ == View::failed ? QStringLiteral("color: #DC2626;") : QString());
        pages_->setCurrentWidget(message_);
        return;
    }
    try {
        // List and error replace each other as a pair, so an old error never stands beside a new
        // list. The escrow tab looks only at whether there is an error and shows its own wording.
        escrows_ = {container_.read(warehouseEscrowsProvider.of(warehouseId_)), std::nullopt};
    } catch (const std::exception& error) {
        escrows_ = {nullptr, QString::fromUtf8(error.what())};
    }
    try {
        const auto rows = container_.read(warehouseMovementsProvider.of(warehouseId_));
        // Compares the pointers, not the contents. The search index is rebuilt only for a new
        // list, so a render caused by the escrows alone costs nothing here. After a failure
        // movementRows_ is null, so the next list is indexed again.
        if (rows != movementRows_) {
            movementRows_ = rows;
            movementIndex_ = MovementSearchIndex(rows);
        }
        movementError_.reset();
    } catch (const std::exception& error) {
        movementRows_.reset();
        movementIndex_ = MovementSearchIndex();
        movementError_ = userMessageOf(error);
    }
    renderSummary();
    renderMovements();
    // Switched last, so the content appears already filled.
    pages_->setCurrentIndex(1);
}

// Needs a loaded warehouse, which render() makes sure of. With the escrows failed, the figures are
// worked out from a null list. The escrow tab is refilled here as well, because it needs the
// obligation computed above.
void WarehouseDetailsPage::renderSummary() {
    const WarehouseEntity& warehouse = *warehouse_;
    const WarehouseFigures figures = figuresOf(warehouse, escrows_.error ? nullptr : escrows_.escrows.get());
    nameLabel_->setText(warehouse.name);
    activeBadge_->setText(warehouse.isActive ? QStringLiteral("Aktif") : QStringLiteral("Pasif"));
    activeBadge_->setStyleSheet(
        QStringLiteral("QLabel { border-radius: 9px; padding: 1px 8px; font-weight: 700; background: %1; color: %2; }")
            .arg(warehouse.isActive ? QStringLiteral("rgba(17,135,93,0.14)") : QStringLiteral("rgba(220,38,38,0.14)"),
                 warehouse.isActive ? QStringLiteral("#11875D") : QStringLiteral("#DC2626")));
    const QString location = warehouse.location.value_or(QString());
    locationLabel_->setText(QStringLiteral("• ") + location);
    // Hidden without a location, since the text would be a lone bullet.
    locationLabel_->setVisible(!location.isEmpty());
    for (auto& [key, labels] : stats_) {
        QLabel* value = labels.first;
        QLabel* caption = labels.second;
        // Left invalid for stock, average and capacity, which clears the style sheet and returns
        // the label to the theme's colour.
        QColor colour;
        if (key == u"stock") {
            value->setText(kgText(warehouse.currentStockKg));
        } else if (key == u"obligation") {
            value->setText(kgText(figures.obligationKg));
            colour = kWarning;
        } else if (key == u"free") {
            // This cell has two meanings. Normally it shows the free stock in blue; when
            // isShippedFromEscrow is set, it shows the weight shipped out of the escrow in red.
            // Caption, value and colour are all set on each pass, so the cell also changes back.
            caption->setText(figures.isShippedFromEscrow ? QStringLiteral("Emanetten Sevk (Açık)")
                                                         : QStringLiteral("Serbest / Öz Stok"));
            value->setText(kgText(figures.isShippedFromEscrow ? figures.shippedFromEscrowKg : figures.freeKg));
            colour = figures.isShippedFromEscrow ? kOutgoing : kTransfer;
        } else if (key == u"average") {
            value->setText(yieldText(warehouse.averageRendiment));
        } else {
            value->setText(capacityText(warehouse.capacityKg));
        }
        value->setStyleSheet(colour.isValid() ? QStringLiteral("color: %1;").arg(colour.name()) : QString());
    }
    // There is no ratio in some cases, and the bar is then hidden rather than drawn empty.
    fillArea_->setVisible(figures.fill.has_value());
    if (figures.fill) {
        fillBar_->setRatio(*figures.fill);
        freeCapacity_->setText(QStringLiteral("Kalan Boş Kapasite: ") + kgText(figures.freeCapacityKg));
        fillText_->setText(figures.fillText);
    }
    // A failed list counts as 0, and 0 hides the badge. The movements badge differs: it also shows
    // a 0 when the list loaded empty.
    const int escrowCount = escrows_.escrows && !escrows_.error ? static_cast<int>(escrows_.escrows->size()) : 0;
    badges_[1]->setText(QString::number(escrowCount));
    badges_[1]->setVisible(escrowCount > 0);
    escrowsTab_->setLoad(escrows_, figures.obligationKg);
}

// Runs from render() and also on each keystroke and chip click, hence the check for a warehouse.
// It works on the rows and the index already held.
void WarehouseDetailsPage::renderMovements() {
    if (!warehouse_) return;
    badges_[0]->setVisible(movementRows_ != nullptr);
    if (!movementRows_) {
        movementModel_->setRows(nullptr, {});
        movementMessage_->setText(QStringLiteral("Hareketler yüklenemedi: ") + movementError_.value_or(QString()));
        movementMessage_->setStyleSheet(QStringLiteral("color: #DC2626;"));
        movementArea_->setCurrentWidget(movementMessage_);
        return;
    }
    // The number of all movements, whatever the filter and the search leave.
    badges_[0]->setText(QString::number(movementRows_->size()));
    // Chip and search both have to match. The result lists positions in movementRows_, so the
    // index and the rows must belong to the same list; render() replaces them together.
    std::vector<int> shown = movementIndex_.matching(filter_, query_);
    if (shown.empty()) {
        movementModel_->setRows(movementRows_, {});
        movementMessage_->setStyleSheet(QString());
        // Tells a warehouse without movements from a search or filter that hides them all.
        movementMessage_->setText(movementRows_->empty() ? QStringLiteral("Bu depoda henüz bir hareket kaydedilmemiş.")
                                                         : QStringLiteral("Arama kriterlerine uygun hareket bulunamadı."));
        movementArea_->setCurrentWidget(movementMessage_);
        return;
    }
    movementModel_->setRows(movementRows_, std::move(shown));
    movementArea_->setCurrentWidget(movements_);
}

int WarehouseDetailsPage::currentTab() const { return tabStack_->currentIndex(); }

// Only 1 selects the escrows; anything else, such as -1 or 5, falls back to the movements, so the
// stack never gets an index it lacks.
void WarehouseDetailsPage::setCurrentTab(int tab) {
    const int chosen = tab == 1 ? 1 : 0;
    tabStack_->setCurrentIndex(chosen);
    tabs_[0]->setChecked(chosen == 0);
    tabs_[1]->setChecked(chosen == 1);
}

// Finds the chip by its object name, for example "OUT" gives "warehouseFilter_OUT". A code without
// a chip gives null.
QPushButton* WarehouseDetailsPage::filterChip(const QString& code) const {
    return findChild<QPushButton*>(QStringLiteral("warehouseFilter_") + code);
}

// Returns the texts as shown, value first and caption second, or two empty strings for an unknown
// key.
std::pair<QString, QString> WarehouseDetailsPage::statistic(const QString& key) const {
    for (const auto& [name, labels] : stats_) {
        if (name == key) return {labels.first->text(), labels.second->text()};
    }
    return {};
}

QPushButton* WarehouseDetailsPage::cardButton(const QString& name) const {
    return findChild<QPushButton*>(QStringLiteral("warehouseCard_") + name);
}

// The one entry point for the menu and the card's buttons. Without a loaded warehouse, or with an
// unknown command, it does nothing.
void WarehouseDetailsPage::runMenuEntry(const QString& value) {
    if (!warehouse_) return;
    // A copy, because a render may replace or clear warehouse_ while a dialog is still working
    // with the record.
    const WarehouseEntity shown = *warehouse_;
    if (value == u"edit") {
        WarehouseDialogs::showEditWarehouseDialog(this, container_, shown);
    } else if (value == u"transfer") {
        WarehouseDialogs::showTransferDialog(this, container_, shown);
    } else if (value == u"dispatch") {
        WarehouseDialogs::showDispatchDialog(this, container_, shown);
    } else if (value == u"delete") {
        // The page may be gone by the time the deletion is reported. The pointer then reads as
        // null and the callback does nothing, where a plain this would dangle.
        const QPointer<WarehouseDetailsPage> page(this);
        WarehouseDialogs::showDeleteWarehouseDialog(this, container_, shown, [page] {
            if (page) page->leave();
        });
    }
}

// Only marks the three values as stale; there is no render() here, as the redraw is left to the
// listeners set up in subscribe().
void WarehouseDetailsPage::refresh() {
    warehouseDetailProvider.invalidate(container_, warehouseId_);
    warehouseMovementsProvider.invalidate(container_, warehouseId_);
    warehouseEscrowsProvider.invalidate(container_, warehouseId_);
}

void WarehouseDetailsPage::push(const QString& location) {
    if (options_.push) {
        options_.push(location);
        return;
    }
    pushWarehouseRoute(this, container_, location);
}

// Shared by the back button, Escape and a finished deletion. The callback from the options
// replaces the router entirely; without a router nothing happens.
void WarehouseDetailsPage::leave() {
    if (options_.leave) {
        options_.leave();
        return;
    }
    if (const std::shared_ptr<Router> router = container_.read(routerProvider)) router->pop();
}

// Reached only when the focused child did not use the key itself. Other keys go to the base class,
// which passes them on to the parent.
void WarehouseDetailsPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        leave();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Both callbacks keep a reference to the container, so it must outlive the router's pages and the
// stored factory. The details page is made without options, so it moves through the router. For
// "/products/warehouses/42" the page gets the id "42".
void registerWarehouseScreens(Router& router, ProviderContainer& container) {
    router.registerPage(QStringLiteral("/products/warehouses/:id"), [&container](const RouteState& state) {
        return new WarehouseDetailsPage(container, state.pathParameters.value(QStringLiteral("id")));
    });
    // Fills in the factory held by the provider, so code that needs the warehouses tab can create
    // it without including its class.
    container.read(warehousesTabViewProvider)->make = [&container](QWidget* parent) -> QWidget* {
        return new WarehousesTabView(container, {}, parent);
    };
}

}  // namespace korvala
