/*
 * Shows products as a grid of tiles and turns mouse and key input on them into order changes. The
 * model holds the product list plus an optional loading row after it; the delegate draws from that
 * list and from the quantities in state_. Painting, hit testing and editor placement share
 * zoneRect, so they must all start from the same rectangle, the cell inset by one pixel. The
 * delegate and the view change no quantity themselves: they pass taps, typed amounts and keys to
 * callbacks, which may be unset. The model holds no quantities, so a change to them needs
 * refreshTiles to show.
 */
#include "presentation/pages/orders/order_product_grid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <utility>

#include "config/theme/pos_color_palette.h"
#include "domain/repositories/product_entity.h"
#include "presentation/controllers/order_product_tile.h"
#include "presentation/controllers/order_wizard_state.h"
#include "presentation/pages/orders/components/inline_quantity_field.h"
#include "presentation/widgets/rounded_box_paths.h"

namespace korvala {

namespace {

// Both the painted stepper and its tap zones are built from these two sizes through bottomRow, so
// changing one moves the picture and the zones together.
constexpr int kPadding = 10;
constexpr int kButton = 30;
constexpr double kOutOfStockOpacity = 0.85;
const QColor kAmber{0xD9, 0x77, 0x06};

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(float(alpha));
    return colour;
}

// One line where a rectangle aligned vertically centred would put it: the line's height is the
// font's ascent and descent, the baseline an ascent below the line's top. `width` is the text's
// advance, needed only when centred across.
void drawInRect(QPainter& painter, const QFontMetricsF& metrics, const QRect& rect, const QString& text, bool isCentred,
                qreal width = 0) {
    // In a rectangle 22 high at y 0, a font with ascent 14 and descent 4 gets its top at 2 and its
    // baseline at 16.
    const qreal top = rect.y() + (rect.height() - (metrics.ascent() + metrics.descent())) / 2;
    const qreal left = isCentred ? rect.x() + (rect.width() - width) / 2 : rect.x();
    painter.drawText(QPointF(left, top + metrics.ascent()), text);
}

// The text as an elision to `width` would give it, with its advance, from the whole text's
// `advance`: no further measure when it fits.
std::pair<QString, qreal> fitted(const QFontMetrics& metrics, const QFontMetricsF& exact, const QString& text, qreal advance,
                                 int width) {
    if (advance <= width) return {text, advance};
    QString elided = metrics.elidedText(text, Qt::ElideRight, width);
    // The cut text needs its own measure, because a centred caller places it by the advance that
    // is really drawn.
    const qreal elidedAdvance = exact.horizontalAdvance(elided);
    return {std::move(elided), elidedAdvance};
}

// The strip of button height along the tile's lower padding. QRect::bottom() is the last pixel
// inside, hence the + 1: a tile 150 by 200 at the origin gives a row at (10, 160), 130 wide and 30
// high.
QRect bottomRow(const QRect& rect) {
    const QRect inner = rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    return {inner.left(), inner.bottom() + 1 - kButton, inner.width(), kButton};
}

}  // namespace

// Picks the fewest columns that keep a tile within maxTileWidth, then shares the width out among
// them. The floor of 80 keeps the sizes positive while the view has no real width yet.
OrderProductGridGeometry OrderProductGridGeometry::of(int usableWidth) {
    OrderProductGridGeometry geometry;
    const int width = std::max(usableWidth, 80);
    // A division rounded up: each column takes a tile and a gap, and the last gap is not needed,
    // so one gap is added to the width. If maxTileWidth were 180 and gap 10, a width of 400 would
    // give 599 / 190 = 3 columns of (400 - 20) / 3 = 126 pixels.
    geometry.columns = std::max(1, (width + gap + maxTileWidth + gap - 1) / (maxTileWidth + gap));
    geometry.tileWidth = std::min(maxTileWidth, (width - (geometry.columns - 1) * gap) / geometry.columns);
    geometry.tileHeight = int(geometry.tileWidth / aspect);
    return geometry;
}

// Takes a new list with the smallest change that fits: appended rows when the old list is a prefix
// of the new one, a reset when the lists otherwise differ, and nothing but the loading row when
// they are equal. Appending lets a view keep its current index and scroll position, which a reset
// would lose.
void OrderProductTilesModel::setProducts(SharedList<ProductEntity> products, bool isLoadingMore) {
    const std::vector<ProductEntity>& shown = products_.items();
    const std::vector<ProductEntity>& next = products.items();
    // Products are compared by id alone, so an edited price or name still counts as a
    // continuation. An empty model never continues; its first products arrive by a reset.
    const bool continues = next.size() > shown.size() && !shown.empty() &&
                           std::equal(shown.begin(), shown.end(), next.begin(),
                                      [](const ProductEntity& a, const ProductEntity& b) { return a.id == b.id; });
    // The loading row leaves first, since the new products take its place. With 20 products and a
    // loading row at 20, row 20 is removed, rows 20 to 39 are inserted for a list of 40, and a
    // loading row still wanted comes back at 40 below. The data must change between each begin and
    // end call, or attached views lose count of the rows.
    if (continues) {
        if (isLoadingMore_) {
            beginRemoveRows({}, int(shown.size()), int(shown.size()));
            isLoadingMore_ = false;
            endRemoveRows();
        }
        const int first = int(shown.size());
        beginInsertRows({}, first, int(next.size()) - 1);
        products_ = std::move(products);
        endInsertRows();
        // The old rows matched by id only, so their other fields may have changed and they need a
        // repaint.
        if (first > 0) emit dataChanged(index(0), index(first - 1));
    } else if (!(products == products_)) {
        // A reset drops the loading row along with everything else, so the flag is cleared inside
        // it and the block below adds the row again if it is wanted.
        beginResetModel();
        products_ = std::move(products);
        isLoadingMore_ = false;
        endResetModel();
    }
    // By now the list is the new one, so the loading row's index is the new product count.
    if (isLoadingMore != isLoadingMore_) {
        const int row = int(products_.size());
        if (isLoadingMore) {
            beginInsertRows({}, row, row);
            isLoadingMore_ = true;
            endInsertRows();
        } else {
            beginRemoveRows({}, row, row);
            isLoadingMore_ = false;
            endRemoveRows();
        }
    }
}

// Repaints the product tiles without touching rows, for changes that live outside the model, such
// as cart quantities. The loading row is left out, and an empty list emits nothing, as it has no
// valid first index.
void OrderProductTilesModel::refreshTiles() {
    if (!products_.empty()) emit dataChanged(index(0), index(int(products_.size()) - 1));
}

int OrderProductTilesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(products_.size()) + (isLoadingMore_ ? 1 : 0);
}

QVariant OrderProductTilesModel::data(const QModelIndex& index, int role) const {
    const ProductEntity* product = productAt(index.row());
    if (!product) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return product->name;
    return {};
}

// The loading row gets no flags, so it can't be selected or edited. Product rows must stay
// editable, because QAbstractItemView::edit refuses an index without that flag and the quantity
// field would not open.
Qt::ItemFlags OrderProductTilesModel::flags(const QModelIndex& index) const {
    if (!productAt(index.row())) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// Returns null for the loading row and for an invalid index, whose row is -1; callers use that to
// tell a product from the loading row. The pointer reaches into the model's list, so it must not
// be kept across a change of that list.
const ProductEntity* OrderProductTilesModel::productAt(int row) const {
    return row >= 0 && std::size_t(row) < products_.size() ? &products_.items()[std::size_t(row)] : nullptr;
}

OrderProductTileDelegate::OrderProductTileDelegate(const OrderWizardState& state, QWidget* parent)
    : QStyledItemDelegate(parent), state_(state) {}

namespace {

// Bold is only ever switched on: a base font that is already bold stays bold in the small text
// too.
QFont sized(const QFont& font, int pixels, bool isBold) {
    QFont sizedFont = font;
    sizedFont.setPixelSize(pixels);
    if (isBold) sizedFont.setBold(true);
    return sizedFont;
}

}  // namespace

// Holds the fonts and metrics a tile needs, so they are not built again for each tile painted.
// Members initialise in the order they are declared, so each font must be declared before its
// metrics, and markExact before plusWidth and minusWidth.
OrderProductTileDelegate::Type::Type(const QFont& font)
    : base(font), small(sized(font, 11, false)), badge(sized(font, 11, true)), name(sized(font, 14, true)),
      price(sized(font, 15, true)), mark(sized(font, 18, true)), quantity(sized(font, 14, true)), smallMetrics(small),
      badgeMetrics(badge), nameMetrics(name), priceMetrics(price), smallExact(small), badgeExact(badge), priceExact(price),
      markExact(mark), quantityExact(quantity), plusWidth(markExact.horizontalAdvance(QStringLiteral("+"))),
      minusWidth(markExact.horizontalAdvance(QStringLiteral("−"))) {}

// Keeps one set, for the last font asked for. A call with another font replaces it, which leaves
// earlier references dangling.
const OrderProductTileDelegate::Type& OrderProductTileDelegate::typeFor(const QFont& font) const {
    if (!type_ || !(type_->base == font)) type_ = std::make_unique<Type>(font);
    return *type_;
}

// Takes the inset tile rectangle, not the whole cell. The tile zone is the rectangle itself.
QRect OrderProductTileDelegate::zoneRect(const QRect& rect, OrderTileZone zone) {
    const QRect row = bottomRow(rect);
    switch (zone) {
    case OrderTileZone::minus:
        return {row.left(), row.top(), kButton, kButton};
    case OrderTileZone::plus:
        return {row.right() + 1 - kButton, row.top(), kButton, kButton};
    case OrderTileZone::field: {
        // The field gives way on narrow tiles so that it stays clear of both buttons. With a row
        // 130 wide starting at 10, the buttons cover 10 to 39 and 110 to 139, and the field is
        // min(58, 62) = 58 wide, from 45 to 102.
        const int width = std::min(58, row.width() - 2 * kButton - 8);
        return {row.center().x() - width / 2, row.top() + 1, width, 28};
    }
    case OrderTileZone::tile:
        break;
    }
    return rect;
}

// Without a stepper the whole tile is one zone, so a tap on the painted plus counts as a tap on
// the tile.
OrderTileZone OrderProductTileDelegate::zoneAt(const QRect& rect, const QPoint& point, bool hasStepper) {
    if (!hasStepper) return OrderTileZone::tile;
    for (const OrderTileZone zone : {OrderTileZone::minus, OrderTileZone::plus, OrderTileZone::field}) {
        if (zoneRect(rect, zone).contains(point)) return zone;
    }
    // The stepper's row swallows taps between its parts.
    return bottomRow(rect).contains(point) ? OrderTileZone::field : OrderTileZone::tile;
}

QSize OrderProductTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {geometry_.tileWidth, geometry_.tileHeight};
}

void OrderProductTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The cast is unchecked, so the view must use this model directly; a proxy model between them
    // would break it.
    const auto* model = static_cast<const OrderProductTilesModel*>(index.model());
    const PosColorPalette& colors = posColors(qobject_cast<const QWidget*>(parent()));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect.adjusted(1, 1, -1, -1);
    const ProductEntity* product = model->productAt(index.row());
    if (!product) {
        painter->setPen(QPen(PosFixedColors::brandGreen, 3, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, so this is a still three-quarter ring in
        // the middle of the cell.
        painter->drawArc(QRect(rect.center() - QPoint(14, 14), QSize(28, 28)), 0, 270 * 16);
        painter->restore();
        return;
    }
    const OrderProductTileView view = OrderProductTileView::of(*product, state_);
    QColor frame = colors.border;
    QColor fill = colors.card;
    int frameWidth = 1;
    switch (view.look) {
    case OrderProductTileView::Look::inCart:
        frame = PosFixedColors::brandGreen;
        frameWidth = 2;
        break;
    case OrderProductTileView::Look::outOfStock:
        frame = withAlpha(PosFixedColors::dangerRed, 0.6);
        fill = colors.danger.tint;
        break;
    case OrderProductTileView::Look::lowStock:
        frame = withAlpha(kAmber, 0.7);
        fill = colors.warning.tint;
        break;
    case OrderProductTileView::Look::plain:
        break;
    }
    // Opacity multiplies the alpha of everything drawn after it until restore: the badge's 0.14
    // fill ends up at about 0.12.
    if (view.isOutOfStock) painter->setOpacity(kOutOfStockOpacity);
    rounded_box::paint(*painter, QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 12, fill, frame, frameWidth);
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        painter->setPen(QPen(colors.accent, 2, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(rect).adjusted(3, 3, -3, -3), 10, 10);
    }

    const QRect inner = rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const Type& type = typeFor(option.font);
    QColor badgeColour = colors.accent;
    switch (view.badgeTone) {
    case OrderProductTileView::BadgeTone::untracked: badgeColour = colors.textSecondary; break;
    case OrderProductTileView::BadgeTone::warning: badgeColour = kAmber; break;
    case OrderProductTileView::BadgeTone::danger: badgeColour = PosFixedColors::dangerRed; break;
    case OrderProductTileView::BadgeTone::plain: break;
    }
    const qreal badgeAdvance = type.badgeExact.horizontalAdvance(view.badge);
    // The badge has 6 pixels on each side of its text and at most two thirds of the row, so the
    // category keeps some room. In a row 130 wide, an advance of 40 gives 52, while an advance of
    // 100 is held to 86 and its text is cut to fit 78.
    const int badgeWidth = std::min(inner.width() * 2 / 3, qRound(badgeAdvance) + 12);
    const QRect badge(inner.right() + 1 - badgeWidth, inner.top(), badgeWidth, 20);
    painter->setPen(Qt::NoPen);
    painter->setBrush(withAlpha(badgeColour, 0.14));
    painter->drawRoundedRect(badge, 6, 6);
    painter->setFont(type.badge);
    painter->setPen(badgeColour);
    const auto [badgeText, badgeTextAdvance] =
        fitted(type.badgeMetrics, type.badgeExact, view.badge, badgeAdvance, badge.width() - 8);
    drawInRect(*painter, type.badgeExact, badge.adjusted(4, 0, -4, 0), badgeText, true, badgeTextAdvance);
    painter->setFont(type.small);
    painter->setPen(colors.textSecondary);
    // The category gets what the badge leaves, less a gap of 6: beside a badge of 52 in a row of
    // 130, that is 72 pixels.
    const QRect category(inner.left(), inner.top(), badge.left() - inner.left() - 6, 20);
    drawInRect(*painter, type.smallExact, category,
               fitted(type.smallMetrics, type.smallExact, view.category, type.smallExact.horizontalAdvance(view.category),
                      category.width()).first, false);

    const QFontMetrics& nameMetrics = type.nameMetrics;
    painter->setFont(type.name);
    painter->setPen(colors.textPrimary);
    const QRect nameRect(inner.left(), inner.top() + 28, inner.width(), nameMetrics.lineSpacing() * 2);
    // Two lines at most, the second cut with an ellipsis; the text is drawn as it is.
    QString rest = view.name;
    // Drawing at a point does not break lines, so a newline in the name is turned into a space
    // first.
    rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString first = rest;
    QString second;
    if (nameMetrics.horizontalAdvance(rest) > inner.width()) {
        // The longest start that fits, found by halving: measuring one letter shorter at a
        // time shaped a long name dozens of times per tile.
        int fits = 1;
        // The start of length over is too wide and the start of length fits is not, except that
        // one character is accepted unmeasured so the first line is never empty. For 40 characters
        // of which 17 fit, the lengths tried are 20, 10, 15, 17 and 18, and the loop stops at 17.
        int over = int(rest.size());
        while (over - fits > 1) {
            const int middle = (fits + over) / 2;
            if (nameMetrics.horizontalAdvance(rest.left(middle)) > inner.width()) {
                over = middle;
            } else {
                fits = middle;
            }
        }
        int cut = fits;
        const int space = rest.left(cut).lastIndexOf(QLatin1Char(' '));
        // Breaks at a space so a word is not split. With no space, or only one at the very start,
        // the cut stays inside the word, as breaking there would leave the first line empty.
        if (space > 0) cut = space;
        first = rest.left(cut);
        second = nameMetrics.elidedText(rest.mid(cut).trimmed(), Qt::ElideRight, inner.width());
    }
    painter->drawText(QPoint(nameRect.left(), nameRect.top() + nameMetrics.ascent()), first);
    if (!second.isEmpty()) {
        painter->drawText(QPoint(nameRect.left(), nameRect.top() + nameMetrics.lineSpacing() + nameMetrics.ascent()), second);
    }

    painter->setFont(type.price);
    painter->setPen(PosFixedColors::brandGreen);
    const QRect row = bottomRow(rect);
    drawInRect(*painter, type.priceExact, QRect(inner.left(), row.top() - 26, inner.width(), 22),
               fitted(type.priceMetrics, type.priceExact, view.price, type.priceExact.horizontalAdvance(view.price),
                      inner.width()).first, false);

    painter->setFont(type.mark);
    // A product not in the cart gets a single plus, exactly where the stepper's plus will appear,
    // so the button does not jump when the first one is added.
    if (view.quantity <= 0.0) {
        const QRect add(row.right() + 1 - kButton, row.top(), kButton, kButton);
        painter->setPen(Qt::NoPen);
        painter->setBrush(view.isOutOfStock ? colors.border : PosFixedColors::brandGreen);
        painter->drawRoundedRect(add, 8, 8);
        painter->setPen(Qt::white);
        drawInRect(*painter, type.markExact, add, QStringLiteral("+"), true, type.plusWidth);
    } else {
        const QRect minus = zoneRect(rect, OrderTileZone::minus);
        const QRect plus = zoneRect(rect, OrderTileZone::plus);
        painter->setPen(Qt::NoPen);
        painter->setBrush(PosFixedColors::dangerRed);
        painter->drawRoundedRect(minus, 8, 8);
        painter->setBrush(PosFixedColors::brandGreen);
        painter->drawRoundedRect(plus, 8, 8);
        painter->setPen(Qt::white);
        drawInRect(*painter, type.markExact, minus, QStringLiteral("−"), true, type.minusWidth);
        drawInRect(*painter, type.markExact, plus, QStringLiteral("+"), true, type.plusWidth);
        const QRect field = zoneRect(rect, OrderTileZone::field);
        painter->setPen(QPen(colors.border, 1));
        painter->setBrush(colors.surface);
        painter->drawRoundedRect(field, 6, 6);
        painter->setFont(type.quantity);
        painter->setPen(colors.textPrimary);
        drawInRect(*painter, type.quantityExact, field, view.quantityText, true,
                   type.quantityExact.horizontalAdvance(view.quantityText));
    }
    painter->restore();
}

// Acts on the release of the left button and passes the product and zone to onTap, except for the
// field zone, which opens the editor instead. Returning true tells the view the event is dealt
// with.
bool OrderProductTileDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) {
    const auto* tiles = static_cast<const OrderProductTilesModel*>(model);
    const ProductEntity* product = tiles->productAt(index.row());
    if (!product) return false;
    // Taking these events keeps the view from going on to its own edit triggers, such as opening
    // an editor on a double click.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) return true;
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Releasing outside the cell does nothing, so a press can be cancelled by sliding off the
    // tile.
    if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint())) return true;
    const bool hasStepper = state_.quantityOf(product->id) > 0.0;
    // The same one pixel inset as in paint; without it the zones would sit slightly off the drawn
    // buttons.
    const OrderTileZone zone = zoneAt(option.rect.adjusted(1, 1, -1, -1), mouse->position().toPoint(), hasStepper);
    // A copy: the answer may change the list under the reference.
    const ProductEntity tapped = *product;
    if (zone == OrderTileZone::field) {
        // The view has to open the editor, as it owns the editor's life and calls createEditor and
        // updateEditorGeometry in turn. The option carries a const widget, hence the cast.
        if (auto* view = qobject_cast<QAbstractItemView*>(const_cast<QWidget*>(option.widget))) view->edit(index);
        return true;
    }
    if (onTap) onTap(tapped, zone);
    return true;
}

// Returning null means no editor opens, which covers the loading row and products with no
// quantity, whose tiles show no field.
QWidget* OrderProductTileDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    const auto* tiles = static_cast<const OrderProductTilesModel*>(index.model());
    const ProductEntity* product = tiles->productAt(index.row());
    if (!product || state_.quantityOf(product->id) <= 0.0) return nullptr;
    auto* field = new InlineQuantityField(state_.quantityOf(product->id), parent);
    // The signals may come after the list has changed, so the handlers hold their own copy of the
    // product instead of a pointer into the model.
    const ProductEntity entry = *product;
    connect(field, &InlineQuantityField::quantityChanged, this, [this, entry](double quantity) {
        if (onTyped) onTyped(entry, quantity);
    });
    connect(field, &InlineQuantityField::removeRequested, this, [this, entry] {
        if (onRemove) onRemove(entry);
    });
    return field;
}

// Left empty on purpose of the data flow: the field gets its quantity in createEditor and the
// model has no edit value to offer. The view calls this again on dataChanged, so writing here
// could overwrite what is being typed.
void OrderProductTileDelegate::setEditorData(QWidget*, const QModelIndex&) const {}

// Centres the editor on the painted field but keeps the editor's own size, which may differ from
// the field's.
void OrderProductTileDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                    const QModelIndex&) const {
    const QRect field = zoneRect(option.rect.adjusted(1, 1, -1, -1), OrderTileZone::field);
    editor->setGeometry(QRect(field.center().x() - editor->width() / 2, field.center().y() - editor->height() / 2,
                              editor->width(), editor->height()));
}

OrderProductGridView::OrderProductGridView(QWidget* parent, std::function<void()> onResized)
    : QListView(parent), onResized_(std::move(onResized)) {}

// The callback runs before the base class handles the resize, so a tile size it sets is already in
// place when the list reacts. The widget itself has its new size by then.
void OrderProductGridView::resizeEvent(QResizeEvent* event) {
    if (onResized_) onResized_();
    QListView::resizeEvent(event);
}

// Space, plus, minus, Return, Enter and F2 act on the current tile through onKeyTap. The zone is
// sent even if the tile shows no stepper, so the receiver must cope with minus or field for a
// product of quantity zero.
void OrderProductGridView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    const auto tap = [&](OrderTileZone zone) {
        if (current.isValid() && onKeyTap) onKeyTap(current, zone);
        // These keys are consumed even with no current tile, so they neither reach the list's own
        // key handling nor travel up to a parent widget.
        event->accept();
    };
    switch (event->key()) {
    case Qt::Key_Space:
        return tap(OrderTileZone::tile);
    case Qt::Key_Plus:
        return tap(OrderTileZone::plus);
    case Qt::Key_Minus:
        return tap(OrderTileZone::minus);
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        return tap(OrderTileZone::field);
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

}  // namespace korvala

// Compiled here, not with the other screens' meta-objects: they need not compile again when the
// product record changes.
#include "moc_order_product_grid.cpp"
