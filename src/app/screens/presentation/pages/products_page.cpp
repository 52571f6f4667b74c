/*
 * Shows the product list with search, filters, summary figures, shelf-label selection and a second
 * tab for warehouses. Search and filters live in container providers, not in the page: controls
 * write them, listeners queue bindList, and bindList takes the current controller and calls
 * render. render reads providers, controller and selection_ afresh and updates the existing
 * widgets. ProductCardsModel and ProductCardDelegate draw the cards, using cell sizes that
 * applyListLayout leaves as properties on the list view. Mouse and key input on the list passes
 * through eventFilter, which leads to quick price, editing or selection.
 */
#include "presentation/pages/products_page.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/number_formatting.h"
#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "config/theme/theme_providers.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/list_controller_support.h"
#include "presentation/controllers/product_quick_actions.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_filter_bar.h"
#include "presentation/widgets/pos_page_layout.h"
#include "presentation/widgets/product_image.h"
#include "presentation/widgets/rbac_guard.h"
#include "presentation/widgets/rounded_box_paths.h"
#include "presentation/widgets/sales/catalog_product_grid.h"
#include "presentation/widgets/sales/product_filter_sort_dialog.h"
#include "providers/product_image_providers.h"
#include "providers/product_providers.h"
#include "providers/products_page_services.h"
#include "providers/shell_providers.h"
#include "presentation/widgets/drawn_icons.h"

namespace korvala {

namespace {

// Side of the product picture in logical pixels; the placeholder pixmap is made for the same side,
// so either fits the same place on a card.
constexpr int kPictureSize = 44;
// The shell index at which this page accepts barcode scans; canHandleBarcodeScan compares it with
// the active one.
constexpr int kShellIndex = 4;

// The view leaves its cell width as a dynamic property. Zero means that no widget came with the
// option or that no layout has been applied yet.
int cellWidthOf(const QStyleOptionViewItem& option) {
    return option.widget ? option.widget->property("cellWidth").toInt() : 0;
}

}  // namespace

// ---- model ----

void ProductCardsModel::setProducts(ProductList products, bool showsLoadingMore) {
    // Picks the smallest change the view has to be told about. Each begin call has its matching
    // end call, and products_ or showsLoadingMore_ changes between the two, so rowCount agrees
    // with what was announced.
    const std::size_t before = products_.size();
    const std::size_t after = products.size();
    // A next page or a row read again keeps the rows before it: the view keeps its place and
    // lays out only what is new.
    const bool isKept = before > 0 && after >= before && products[0].id == products_[0].id &&
                        products[before - 1].id == products_[before - 1].id;
    // A shorter list, another first product, or another product at the old last place resets the
    // model, which drops the view's current index. For old rows a, b, c the list a, b, c, d is
    // kept and a, b is not. Just the two ends are compared, so a change in between is kept as well
    // and shown through dataChanged.
    if (!isKept) {
        beginResetModel();
        products_ = std::move(products);
        showsLoadingMore_ = showsLoadingMore;
        endResetModel();
        return;
    }
    // The loading row sits at index before, exactly where the next product will go, so it has to
    // leave first.
    if (showsLoadingMore_) {
        beginRemoveRows({}, int(before), int(before));
        showsLoadingMore_ = false;
        endRemoveRows();
    }
    if (after > before) {
        // With 20 rows growing to 40, rows 20 to 39 are announced as new. The whole vector is
        // replaced, though, so rows 0 to 19 are reported as changed afterwards in case their
        // values differ.
        beginInsertRows({}, int(before), int(after) - 1);
        products_ = std::move(products);
        endInsertRows();
        emit dataChanged(index(0), index(int(before) - 1));
    } else {
        products_ = std::move(products);
        // The kept branch needs at least one old row and no fewer new ones, so after is at least 1
        // and the last index is valid.
        emit dataChanged(index(0), index(int(after) - 1));
    }
    // The loading row returns at the new end, after the products are in place, so its index is
    // counted from the new size.
    if (showsLoadingMore) {
        beginInsertRows({}, int(after), int(after));
        showsLoadingMore_ = true;
        endInsertRows();
    }
}

int ProductCardsModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a row has no children, and a valid parent has to answer zero for Qt's model
    // rules.
    if (parent.isValid()) return 0;
    return int(products_.size()) + (showsLoadingMore_ ? 1 : 0);
}

QVariant ProductCardsModel::data(const QModelIndex& index, int role) const {
    const ProductEntity* product = productAt(index.row());
    // The loading row has no product and answers every role with an empty value; the delegate
    // writes its text itself.
    if (!product) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return product->name;
    // The check state exists only while labels are being selected, so assistive tools do not
    // report a checkbox that is not drawn.
    if (role == Qt::CheckStateRole && isSelectable()) return isSelected(product->id) ? Qt::Checked : Qt::Unchecked;
    return {};
}

// Returns nullptr for the loading row and for any row out of range, and callers use that as their
// test. The pointer leads into products_ and ends with the next setProducts, so copy the product
// before anything that may wait or render.
const ProductEntity* ProductCardsModel::productAt(int row) const {
    if (row < 0 || row >= int(products_.size())) return nullptr;
    return &products_[std::size_t(row)];
}

// The marks are held by the page's selection object, which the model only points to. It cannot
// notice a change there, so the page calls this after each one. With no products there is no valid
// index to announce.
void ProductCardsModel::selectionChanged() {
    if (!products_.empty()) emit dataChanged(index(0), index(int(products_.size()) - 1), {Qt::CheckStateRole});
}

// ---- delegate ----

ProductCardDelegate::ProductCardDelegate(CatalogPictureCache* pictures, QWidget* parent)
    : QStyledItemDelegate(parent), pictures_(pictures) {}

// Reads the cell size that applyListLayout stored on the view, so that has to run before the items
// are laid out. Until then the width is 400 and the height is one card plus its gap.
QSize ProductCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int width = cellWidthOf(option);
    const int height = option.widget ? option.widget->property("cellHeight").toInt() : 0;
    return {width > 0 ? width : 400, height > 0 ? height : products_page::kCardHeightPx + products_page::kColumnGapPx};
}

// Keeps one drawn placeholder and draws it again when a colour or the pixel ratio differs, for
// example after a theme change or a move to another screen. Many cards can show it in one repaint,
// so drawing it each time would be wasteful.
const QPixmap& ProductCardDelegate::placeholder(const QColor& fill, const QColor& icon, qreal ratio) const {
    if (placeholder_.isNull() || placeholderFill_ != fill || placeholderIcon_ != icon ||
        placeholder_.devicePixelRatio() != ratio) {
        // The pixmap has physical pixels while painting uses logical ones: at ratio 2 it is 88 by
        // 88 and is still painted as 44 by 44.
        QPixmap drawn(QSize(kPictureSize, kPictureSize) * ratio);
        drawn.setDevicePixelRatio(ratio);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        product_image::paintPlaceholder(painter, QRectF(0, 0, kPictureSize, kPictureSize), kPictureSize, fill, icon);
        painter.end();
        placeholder_ = drawn;
        placeholderFill_ = fill;
        placeholderIcon_ = icon;
    }
    return placeholder_;
}

// Shared by paint, which draws the price here, and by the page's mouse handling, which tests
// clicks against it; a change moves both together. In list mode a cell 400 wide at x 0 gives 400 /
// 3 = 133 px, starting at 399 - 133 - 10 = 256. Narrow cards stop at 88 px and wide ones at 140.
QRect ProductCardDelegate::priceArea(const QRect& cell, bool isGrid) {
    const int gap = isGrid ? products_page::kGridGapPx : products_page::kColumnGapPx;
    // The gap belongs to the cell, not to the card: it lies below the card in both modes and also
    // to its right in the grid. paint cuts the card out of its cell the same way.
    const QRect card = cell.adjusted(0, 0, isGrid ? -gap : 0, -gap);
    const int width = std::clamp(card.width() / 3, 88, 140);
    return {card.right() - width - 10, card.top() + 10, width, 34};
}

// Draws a card from the outside in: background, checkbox, picture, then the right column, and last
// the texts in the width that is left. Fonts and pens are changed freely on the way, so both exits
// restore the painter for the next card.
void ProductCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = static_cast<const ProductCardsModel*>(index.model());
    const PosColorPalette& colors = posColors(qobject_cast<const QWidget*>(parent()));
    const bool isGrid = option.widget && option.widget->property("isGrid").toBool();
    const int gap = isGrid ? products_page::kGridGapPx : products_page::kColumnGapPx;
    const QRect card = option.rect.adjusted(0, 0, isGrid ? -gap : 0, -gap);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const ProductEntity* product = model->productAt(index.row());
    // No product here means the loading row at the end of the list.
    if (!product) {
        painter->setPen(colors.textSecondary);
        painter->drawText(card, Qt::AlignCenter, QStringLiteral("Yükleniyor…"));
        painter->restore();
        return;
    }
    const bool isSelected = model->isSelected(product->id);
    const products_page::StockBadge badge = products_page::stockBadgeOf(*product);
    const QRectF outline = QRectF(card).adjusted(1, 1, -1, -1);
    QColor fill = colors.card;
    if (isSelected) fill = colors.success.tint;
    const bool hasFocus = option.state & QStyle::State_HasFocus;
    // Selection outranks focus: a selected card keeps its green border of width 2 even when it has
    // the focus, and an unselected card with the focus gets the darker border.
    rounded_box::paint(*painter, outline, 12, fill,
                       isSelected ? PosFixedColors::brandGreen : (hasFocus ? colors.textSecondary : colors.border),
                       isSelected ? 2 : 1);
    // The stock stripe runs along the left edge inside the rounded corners.
    painter->translate(outline.topLeft());
    // The band's path is built from a size alone and starts at the origin, so the painter is moved
    // to the card for it and moved back right after.
    painter->fillPath(rounded_box::leftBandOf(outline.size(), 12, 4), badge.stripe);
    painter->translate(-outline.topLeft());

    int left = card.left() + 16;
    if (model->isSelectable()) {
        const QRect box(left, card.center().y() - 10, 20, 20);
        painter->setPen(QPen(isSelected ? PosFixedColors::brandGreen : colors.textSecondary, 2));
        painter->setBrush(isSelected ? PosFixedColors::brandGreen : Qt::transparent);
        painter->drawRoundedRect(box, 4, 4);
        if (isSelected) {
            painter->setPen(QPen(Qt::white, 2.4));
            painter->drawPolyline(QPolygonF{QPointF(box.left() + 4.5, box.center().y()),
                                            QPointF(box.left() + 8.5, box.bottom() - 5.0),
                                            QPointF(box.right() - 4.0, box.top() + 5.5)});
        }
        // The checkbox pushes everything after it to the right. At card x 0 the box covers 16 to
        // 35 and the picture starts at 47 instead of 16.
        left = box.right() + 12;
    }
    const QRect picture(left, card.top() + 14, kPictureSize, kPictureSize);
    // A null pixmap means that no picture is available now. The placeholder is drawn then, and the
    // cache's pictureArrived signal repaints the viewport when one comes in.
    const QPixmap shown = pictures_ ? pictures_->picture(*product, kPictureSize, painter->device()->devicePixelRatioF())
                                    : QPixmap();
    if (shown.isNull()) {
        painter->drawPixmap(picture.topLeft(),
                            placeholder(colors.mutedSurface, colors.iconMuted, painter->device()->devicePixelRatioF()));
    } else {
        painter->drawPixmap(picture, shown);
    }

    // Right column: price with its edit mark, badge, quantity.
    const QRect price = priceArea(option.rect, isGrid);
    QFont priceFont = option.font;
    priceFont.setBold(true);
    priceFont.setPointSizeF(option.font.pointSizeF() * 1.1);
    painter->setFont(priceFont);
    painter->setPen(colors.textPrimary);
    const QFontMetrics priceMetrics(priceFont);
    const QString priceText = NumberFormatting::toTurkishCurrency(product->price);
    // The right 20 px of the area are kept free for the pencil sign, which is drawn in the last
    // 16. A price that is too long loses characters on its left.
    painter->drawText(price.adjusted(0, 0, -20, 0), Qt::AlignRight | Qt::AlignVCenter,
                      priceMetrics.elidedText(priceText, Qt::ElideLeft, price.width() - 20));
    painter->setPen(colors.textSecondary);
    painter->setFont(option.font);
    painter->drawText(QRect(price.right() - 16, price.top(), 16, price.height()), Qt::AlignCenter, QStringLiteral("✎"));
    QFont small = option.font;
    small.setPointSizeF(option.font.pointSizeF() * 0.85);
    small.setBold(true);
    painter->setFont(small);
    const QFontMetrics smallMetrics(small);
    // The badge is as wide as its text plus 8 px on each side, and it ends at the right edge of
    // the price area.
    const int badgeWidth = smallMetrics.horizontalAdvance(badge.text) + 16;
    const QRect badgeBox(price.right() - badgeWidth, price.bottom() + 4, badgeWidth, smallMetrics.height() + 6);
    // The fill is the badge's own colour at alpha 40 of 255. Without a colour of its own, the fill
    // falls back to the secondary text colour and the text to the primary one.
    QColor badgeTint = badge.color.value_or(colors.textSecondary);
    badgeTint.setAlpha(40);
    painter->setPen(Qt::NoPen);
    painter->setBrush(badgeTint);
    painter->drawRoundedRect(badgeBox, badgeBox.height() / 2.0, badgeBox.height() / 2.0);
    painter->setPen(badge.color.value_or(colors.textPrimary));
    painter->drawText(badgeBox, Qt::AlignCenter, badge.text);
    // An empty quantity line is skipped altogether. A quantity of zero or less is written in red.
    const QString quantity = products_page::quantityLine(*product);
    if (!quantity.isEmpty()) {
        small.setBold(false);
        painter->setFont(small);
        painter->setPen(product->quantity <= 0 ? PosFixedColors::dangerRed : colors.textSecondary);
        painter->drawText(QRect(price.left(), badgeBox.bottom() + 4, price.width(), smallMetrics.height()),
                          Qt::AlignRight | Qt::AlignVCenter, smallMetrics.elidedText(quantity, Qt::ElideLeft, price.width()));
    }

    // Text column.
    const int textLeft = picture.right() + 12;
    // The text takes what lies between picture and price. In a 400 px list cell at x 0 without a
    // checkbox the picture ends at 59, the text starts at 71 and has 256 - 10 - 71 = 175 px. The
    // floor of 40 keeps the width positive on very narrow cards.
    const int textWidth = std::max(40, price.left() - 10 - textLeft);
    QFont nameFont = option.font;
    nameFont.setBold(true);
    painter->setFont(nameFont);
    painter->setPen(colors.textPrimary);
    const QFontMetrics nameMetrics(nameFont);
    int y = card.top() + 14;
    painter->drawText(QRect(textLeft, y, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(product->name, Qt::ElideRight, textWidth));
    y += nameMetrics.height() + 4;
    QFont line = option.font;
    line.setPointSizeF(option.font.pointSizeF() * 0.92);
    painter->setFont(line);
    const QFontMetrics lineMetrics(line);
    // With a brand, the second line shows the brand and the category becomes a tag below it.
    // Without one the category takes the second line, and no tag repeats it.
    const bool hasBrand = !product->brand.trimmed().isEmpty();
    painter->setPen(colors.textSecondary);
    painter->drawText(QRect(textLeft, y, textWidth, lineMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      lineMetrics.elidedText(hasBrand ? product->brand : product->category, Qt::ElideRight, textWidth));
    y += lineMetrics.height() + 6;
    // The tag is dropped when it would come closer than 6 px to the card's bottom edge, as can
    // happen with large fonts.
    if (hasBrand && y + lineMetrics.height() + 4 <= card.bottom() - 6) {
        // The 12 px taken off here are the tag's side padding, added again for the box below, so
        // the box does not outgrow the text column.
        const QString tag = lineMetrics.elidedText(product->category, Qt::ElideRight, textWidth - 12);
        const QRect tagBox(textLeft, y, lineMetrics.horizontalAdvance(tag) + 12, lineMetrics.height() + 4);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.mutedSurface);
        painter->drawRoundedRect(tagBox, 6, 6);
        painter->setPen(colors.textSecondary);
        painter->drawText(tagBox, Qt::AlignCenter, tag);
    }
    painter->restore();
}

// ---- page ----

ProductsPage::ProductsPage(ProviderContainer& container, Options options, QWidget* parent)
    : QWidget(parent),
      BarcodeScannerMixin(this, options.clock ? *options.clock : SystemClock::instance()),
      container_(container),
      options_(std::move(options)) {
    setObjectName(QStringLiteral("productsPage"));
    // Each change of the search text starts this timer again, so the query is applied once typing
    // has paused. The text is read from the field when the timer fires and not when it was
    // started.
    searchTimer_.setSingleShot(true);
    searchTimer_.setInterval(products_page::kSearchDelayMs);
    connect(&searchTimer_, &QTimer::timeout, this, [this] {
        container_.read(productSearchQueryProvider.notifier)->setState(layout_->searchField()->text());
    });
    // A press starts this timer and the release stops it. If it fires first, isLongPressed_ tells
    // the release that the gesture is used up.
    pressTimer_.setSingleShot(true);
    pressTimer_.setInterval(products_page::kLongPressMs);
    connect(&pressTimer_, &QTimer::timeout, this, [this] {
        if (pressedRow_ < 0) return;
        isLongPressed_ = true;
        longPressCard(pressedRow_);
    });

    selectAllButton_ = new QToolButton;
    selectAllButton_->setObjectName(QStringLiteral("productsSelectAll"));
    selectAllButton_->setText(QStringLiteral("☑"));
    selectAllButton_->setToolTip(QStringLiteral("Filtreye uyan tüm ürünleri seç / temizle"));
    selectAllButton_->setMinimumSize(40, 40);
    selectAllButton_->setAutoRaise(true);
    connect(selectAllButton_, &QToolButton::clicked, this, [this] { toggleAllMatchingLabels(); });
    labelButton_ = new QToolButton;
    labelButton_->setObjectName(QStringLiteral("productsLabelButton"));
    labelButton_->setMinimumSize(40, 40);
    labelButton_->setAutoRaise(true);
    // One button opens and closes the selection; render gives it the text and tooltip for the
    // current mode.
    connect(labelButton_, &QToolButton::clicked, this, [this] {
        if (selection_.isActive()) {
            closeLabelSelection();
        } else {
            openLabelSelection();
        }
    });
    filterButton_ = new QToolButton;
    filterButton_->setObjectName(QStringLiteral("productsFilterButton"));
    filterButton_->setIcon(QIcon(filterIcon(posColors(this).iconMuted, 44)));
    filterButton_->setIconSize(QSize(22, 22));
    filterButton_->setMinimumSize(40, 40);
    filterButton_->setAutoRaise(true);
    // The badge is a child of the button placed by hand, outside any layout: 22 + 18 px ends at
    // the right edge of a 40 px button. render fills it and hides it at zero filters.
    badge_ = new QLabel(filterButton_);
    badge_->setObjectName(QStringLiteral("productsFilterBadge"));
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setFixedSize(18, 18);
    badge_->move(22, 0);
    badge_->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 9px; font-size: 11px;")
                              .arg(PosFixedColors::brandGreen.name()));
    connect(filterButton_, &QToolButton::clicked, this, [this] { showFilterSheet(); });

    floating_ = new QPushButton;
    floating_->setObjectName(QStringLiteral("productsFloatingButton"));
    floating_->setMinimumHeight(52);
    // The button has two jobs, decided at the moment of the click: it prints labels while a
    // selection is open and adds a product otherwise.
    connect(floating_, &QPushButton::clicked, this, [this] {
        if (selection_.isActive()) {
            queueShelfLabels();
        } else {
            push(QStringLiteral("/products/add"));
        }
    });

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 10, 12, 0);
    column->setSpacing(8);
    summary_ = buildTopBar();
    column->addWidget(summary_);
    tabArea_ = new QStackedWidget(body);
    auto* productsTab = new QWidget;
    auto* productsColumn = new QVBoxLayout(productsTab);
    productsColumn->setContentsMargins(0, 0, 0, 0);
    productsColumn->setSpacing(8);
    activeBar_ = new PosActiveFilterBar(productsTab);
    productsColumn->addWidget(activeBar_);
    // Loading, message, empty state and list share this stack, and render brings one to the front.
    // maybeLoadMore also looks here to see whether the list is showing.
    area_ = new QStackedWidget(productsTab);
    loading_ = new QWidget;
    auto* loadingColumn = new QVBoxLayout(loading_);
    auto* bar = new QProgressBar(loading_);
    // A range of zero to zero makes a progress bar run without a known end.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    bar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: %1; }").arg(PosFixedColors::brandGreen.name()));
    loadingColumn->addWidget(bar);
    for (int i = 0; i < 6; ++i) {
        auto* placeholder = new QFrame(loading_);
        placeholder->setFixedHeight(72);
        placeholder->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(posColors(this).mutedSurface.name()));
        loadingColumn->addWidget(placeholder);
    }
    loadingColumn->addStretch(1);
    area_->addWidget(loading_);
    message_ = new QLabel;
    message_->setObjectName(QStringLiteral("productsMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    // Plain text, so nothing put into this label is read as markup.
    message_->setTextFormat(Qt::PlainText);
    area_->addWidget(message_);
    empty_ = buildEmptyState();
    area_->addWidget(empty_);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("productsList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setUniformItemSizes(true);
    list_->setSpacing(0);
    list_->setResizeMode(QListView::Adjust);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    cards_ = new ProductCardsModel(this);
    // The model keeps a pointer to the page's selection, so cards and page look at the same marks
    // without copying them.
    cards_->setSelection(&selection_);
    list_->setModel(cards_);
    std::optional<QString> supportFolder;
    // Without a folder the page still opens, and the picture cache is built with no folder at all.
    try {
        supportFolder = *container_.read(appDocumentsDirectoryProvider);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[ProductsPage] no picture folder:" << error.what();
    }
    auto* pictures = new CatalogPictureCache(supportFolder, container_.read(productImagePeerLookupProvider), list_);
    // Pictures arrive after the cards have been drawn. The whole viewport is repainted, which
    // spares finding the rows that show the picture.
    connect(pictures, &CatalogPictureCache::pictureArrived, list_->viewport(), [this] { list_->viewport()->update(); });
    list_->setItemDelegate(new ProductCardDelegate(pictures, this));
    // Keys go to the list itself while mouse and resize events go to its viewport, so the filter
    // has to sit on both.
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    connect(list_, &QListView::activated, this, [this](const QModelIndex& index) { activateCard(index.row()); });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeLoadMore(); });
    // New rows or a new height move the end of the list without moving the scroll position, so a
    // changed range is checked as well as a changed value.
    connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { maybeLoadMore(); });
    area_->addWidget(list_);
    productsColumn->addWidget(area_, 1);
    tabArea_->addWidget(productsTab);
    // The factory given in the options comes first, then the one from the provider. If neither
    // yields a widget, a plain label fills the tab. The stack therefore always has two pages,
    // matching tab indexes 0 and 1.
    std::function<QWidget*(QWidget*)> makeWarehouses = options_.warehouses;
    if (!makeWarehouses) makeWarehouses = container_.read(warehousesTabViewProvider)->make;
    QWidget* warehouses = makeWarehouses ? makeWarehouses(tabArea_) : nullptr;
    if (!warehouses) {
        auto* neutral = new QLabel(QStringLiteral("Depolar bu sürümde henüz gösterilmiyor."));
        neutral->setObjectName(QStringLiteral("productsWarehousesPlaceholder"));
        neutral->setAlignment(Qt::AlignCenter);
        neutral->setProperty("posRole", QStringLiteral("secondaryText"));
        warehouses = neutral;
    }
    tabArea_->addWidget(warehouses);
    column->addWidget(tabArea_, 1);

    PosPageLayoutConfig config;
    config.title = QStringLiteral("Ürünler");
    config.hasSearch = true;
    config.searchHint = QStringLiteral("Ürün adı veya açıklama ara...");
    config.onSearchChanged = [this](const QString& text) { onSearchChanged(text); };
    config.onSearchToggled = [this](bool isOpen) { onSearchToggled(isOpen); };
    config.actions = {selectAllButton_, labelButton_, filterButton_};
    config.body = body;
    config.floatingButton = floating_;
    layout_ = new PosPageLayout(std::move(config), this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(layout_);

    // The query lives in the container and can be older than this page. A query still in force is
    // shown in an open search field, so that a shortened list explains itself.
    const QString applied = container_.read(productSearchQueryProvider.notifier)->state();
    if (!applied.isEmpty()) {
        layout_->setSearchOpen(true);
        isSearchOpen_ = true;
        // With the field's signals blocked, filling it does not pass for typing and cannot start
        // another delayed search.
        const QSignalBlocker quiet(layout_->searchField());
        layout_->searchField()->setText(applied);
    }
    // These listeners do not rebind on the spot: a zero timer lets the provider finish telling its
    // listeners first. The page is the timer's context, so a call still waiting is dropped when
    // the page is deleted.
    for (const auto* holder : {&productCategoryFilterProvider, &productStockFilterProvider, &productSortProvider}) {
        filterSubscriptions_.push_back(container_.read(holder->notifier)->addListener(
            [this](const std::optional<QString>&) { QTimer::singleShot(0, this, [this] { bindList(); }); }, false));
    }
    filterSubscriptions_.push_back(container_.read(productSearchQueryProvider.notifier)->addListener(
        [this](const QString&) { QTimer::singleShot(0, this, [this] { bindList(); }); }, false));
    loadingMoreSubscription_ =
        container_.read(productLoadingMoreProvider.notifier)->addListener([this](const bool&) { render(); }, false);
    // A product write invalidates the figures after the list has shown the write.
    try {
        // Figures can change without a change in the list, so they have their own listener that
        // redraws just the top bar. It can be called before bindList has set a controller, hence
        // the check.
        summarySubscription_ = container_.listen(productInventorySummaryProvider, [this](const std::shared_ptr<ProductInventorySummary>&) {
            if (controller_) renderSummary(controller_->state());
        });
    } catch (const std::exception& error) {
        qDebug().noquote() << "[ProductsPage] summary:" << error.what();
    }
    // Ctrl+F opens the search from anywhere on the tab; Esc in the field closes it.
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        // The shortcut works across the whole page, but search belongs to the product tab.
        if (activeTab_ != 0) return;
        layout_->setSearchOpen(true);
        layout_->searchField()->setFocus();
    });
    // Binding comes last because it renders, and render touches nearly every widget made above. A
    // render called earlier, for example by a resize, returns at once since controller_ is still
    // empty.
    initBarcodeScanner();
    bindList();
}

ProductsPage::~ProductsPage() {
    // Timers and scanner are shut down while the members that their handlers use still exist.
    searchTimer_.stop();
    pressTimer_.stop();
    disposeBarcodeScanner();
}

// Creates the tab buttons and the two figure chips but does not place them in the grid.
// renderSummary does that, because their places depend on the page's width.
QWidget* ProductsPage::buildTopBar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("productsTopBar"));
    auto* grid = new QGridLayout(bar);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    auto* tabs = new QWidget(bar);
    tabs->setObjectName(QStringLiteral("productsTabs"));
    auto* tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(4);
    const std::array<QString, 2> titles{QStringLiteral("Ürünler"), QStringLiteral("Depolar")};
    for (int i = 0; i < 2; ++i) {
        auto* tab = new QPushButton(titles[std::size_t(i)], tabs);
        tab->setObjectName(i == 0 ? QStringLiteral("productsTabProducts") : QStringLiteral("productsTabWarehouses"));
        tab->setCheckable(true);
        tab->setMinimumHeight(40);
        // Clicking the tab already on show would uncheck its button; setActiveTab ends in render,
        // which sets both check marks again.
        connect(tab, &QPushButton::clicked, this, [this, i] { setActiveTab(i); });
        tabRow->addWidget(tab, 1);
        tabs_[std::size_t(i)] = tab;
    }
    chips_ = new QWidget(bar);
    chips_->setObjectName(QStringLiteral("productsSummaryChips"));
    auto* chipRow = new QHBoxLayout(chips_);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    const PosColorPalette& colors = posColors(this);
    const std::array<std::pair<QString, const PosColorPalette::Tone*>, 2> looks{
        std::pair{QStringLiteral("Toplam Envanter"), &colors.success}, std::pair{QStringLiteral("Stok Değeri"), &colors.warning}};
    for (std::size_t i = 0; i < 2; ++i) {
        auto* chip = new QFrame(chips_);
        chip->setObjectName(QStringLiteral("productsSummaryChip"));
        chip->setProperty("posRole", QStringLiteral("card"));
        chip->setFrameShape(QFrame::StyledPanel);
        auto* texts = new QVBoxLayout(chip);
        texts->setContentsMargins(10, 6, 10, 6);
        texts->setSpacing(0);
        auto* label = new QLabel(looks[i].first, chip);
        label->setProperty("posRole", QStringLiteral("secondaryText"));
        auto* value = new QLabel(chip);
        value->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(looks[i].second->text.name()));
        auto* caption = new QLabel(chip);
        caption->setProperty("posRole", QStringLiteral("secondaryText"));
        texts->addWidget(label);
        texts->addWidget(value);
        texts->addWidget(caption);
        // The array holds value and caption in turn: 0 and 1 for the inventory chip, 2 and 3 for
        // the stock value chip. renderSummary writes by these numbers.
        chipLabels_[i * 2] = value;
        chipLabels_[i * 2 + 1] = caption;
        chipRow->addWidget(chip, 1);
    }
    return bar;
}

QWidget* ProductsPage::buildEmptyState() {
    auto* empty = new QWidget;
    auto* column = new QVBoxLayout(empty);
    column->addStretch(1);
    auto* icon = new QLabel(QStringLiteral("▦"), empty);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("font-size: 40px;"));
    column->addWidget(icon);
    auto* text = new QLabel(products_page::kEmptyText, empty);
    text->setObjectName(QStringLiteral("productsEmptyText"));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    // Kept as a member because render shows the button only when the empty result offers something
    // to clear.
    clearButton_ = new QPushButton(QStringLiteral("Filtreleri Temizle"), empty);
    clearButton_->setObjectName(QStringLiteral("productsClearFilters"));
    connect(clearButton_, &QPushButton::clicked, this, [this] { clearEverything(); });
    column->addWidget(clearButton_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return empty;
}

// Takes the current controller from the provider, listens to it and draws. It runs at the end of
// construction, after each change of search, filter or sort, and when the controller is replaced,
// so it has to stay repeatable.
void ProductsPage::bindList() {
    controller_ = container_.read(productsControllerProvider.notifier);
    stateSubscription_ = controller_->addListener([this](const ProductListState&) { render(); }, false);
    // A rebuilt list is a new controller: read the provider again once the invalidation is over.
    replacedSubscription_ = controller_->onReplaced([this] { QTimer::singleShot(0, this, [this] { bindList(); }); });
    render();
}

// If the font setting cannot be read, cards are laid out at normal size instead of the render
// failing.
double ProductsPage::textScale() const {
    try {
        return AppFontScaleInfo::factorOf(container_.read(fontScaleProvider.notifier)->state());
    } catch (const std::exception&) {
        return 1.0;
    }
}

// Brings all visible parts in line with the present state and is safe to call repeatedly. It
// stores no choice of its own: the values are read from providers, controller_, selection_ and the
// page's few flags. Without a controller it does nothing, which covers calls during construction.
void ProductsPage::render() {
    if (!controller_) return;
    const std::optional<QString> category = container_.read(productCategoryFilterProvider.notifier)->state();
    const std::optional<QString> stock = container_.read(productStockFilterProvider.notifier)->state();
    const std::optional<QString> sort = container_.read(productSortProvider.notifier)->state();
    const QString applied = container_.read(productSearchQueryProvider.notifier)->state();
    const bool isLoadingMore = container_.read(productLoadingMoreProvider.notifier)->state();
    const bool isProductsTab = activeTab_ == 0;

    const int count = products_page::activeFilterCount(category, stock, sort);
    badge_->setText(QString::number(count));
    badge_->setVisible(count > 0);
    filterButton_->setToolTip(products_page::filterButtonTooltip(count));
    filterButton_->setAccessibleName(products_page::filterButtonAccessibleName(count));
    filterButton_->setStyleSheet(QStringLiteral("color: %1;")
                                     .arg(count > 0 ? PosFixedColors::brandGreen.name() : posColors(this).textSecondary.name()));
    const bool isLabelMode = selection_.isActive();
    selectAllButton_->setVisible(isProductsTab && isLabelMode);
    selectAllButton_->setEnabled(!isSelectingAll_);
    selectAllButton_->setText(isSelectingAll_ ? QStringLiteral("…") : QStringLiteral("☑"));
    labelButton_->setVisible(isProductsTab);
    labelButton_->setText(isLabelMode ? QStringLiteral("✕") : QStringLiteral("Etiket"));
    labelButton_->setToolTip(isLabelMode ? QStringLiteral("Etiket seçimini kapat") : QStringLiteral("Raf etiketi bas"));
    labelButton_->setStyleSheet(isLabelMode ? QStringLiteral("color: %1;").arg(PosFixedColors::dangerRed.name()) : QString());
    filterButton_->setVisible(isProductsTab);
    layout_->searchToggle()->setVisible(isProductsTab);
    // The field shows only if the search is open and the product tab is active, so changing tabs
    // hides it without closing the search.
    if (layout_->searchField()) layout_->searchField()->setVisible(isProductsTab && isSearchOpen_);
    floating_->setVisible(isProductsTab);
    const QString floatingText = isLabelMode ? products_page::printButtonTooltip(selection_.ids().size())
                                             : QStringLiteral("+  Yeni ürün");
    floating_->setText(floatingText);
    floating_->setToolTip(isLabelMode ? products_page::printButtonTooltip(selection_.ids().size()) : QStringLiteral("Yeni ürün"));
    floating_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 26px; padding: 0 22px;"
                                            " font-weight: bold; }")
                                 .arg(isLabelMode ? PosFixedColors::infoBlue.name() : PosFixedColors::brandGreen.name()));
    // The button's text changes with the mode and with the number of marked products, so its size
    // is computed again.
    floating_->adjustSize();
    for (int i = 0; i < 2; ++i) tabs_[std::size_t(i)]->setChecked(i == activeTab_);

    std::vector<PosActiveFilter> entries;
    for (const products_page::ActiveEntry& entry : products_page::activeEntries(category, stock, sort)) {
        // The closure outlives this loop, so it takes a copy of the value and not a reference to
        // the entry. Resetting one filter sets its provider to nullopt, and the listener there
        // leads to a new bind.
        const products_page::ActiveEntry::Resets resets = entry.resets;
        entries.push_back({entry.label, [this, resets] {
                               const auto* holder = resets == products_page::ActiveEntry::Resets::category ? &productCategoryFilterProvider
                                                    : resets == products_page::ActiveEntry::Resets::stock  ? &productStockFilterProvider
                                                                                                            : &productSortProvider;
                               container_.read(holder->notifier)->setState(std::nullopt);
                           }});
    }
    // Visibility is decided before the next statement moves the entries away.
    activeBar_->setVisible(!entries.empty());
    activeBar_->setFilters(std::move(entries), [this] {
        container_.read(productCategoryFilterProvider.notifier)->setState(std::nullopt);
        container_.read(productStockFilterProvider.notifier)->setState(std::nullopt);
        container_.read(productSortProvider.notifier)->setState(std::nullopt);
    });

    const ProductListState& state = controller_->state();
    renderSummary(state);
    const products_page::ListArea area = products_page::listAreaOf(state, applied, count);
    switch (area.kind) {
    case products_page::ListArea::Kind::loading: area_->setCurrentWidget(loading_); break;
    case products_page::ListArea::Kind::failed:
        message_->setText(products_page::kListFailedText);
        area_->setCurrentWidget(message_);
        break;
    case products_page::ListArea::Kind::empty:
        clearButton_->setVisible(area.offersClear);
        area_->setCurrentWidget(empty_);
        break;
    case products_page::ListArea::Kind::products: {
        // A model reset clears the current index, so the row number is remembered and set again if
        // that row still exists. It restores the position, which may now hold another product.
        const int row = list_->currentIndex().row();
        // Counts on latest() holding a list whenever the kind is products. The list is handed to
        // the model in full, and the model works out what really changed.
        cards_->setProducts(*state.latest(), isLoadingMore);
        if (row >= 0 && row < cards_->rowCount() && list_->currentIndex().row() != row) {
            list_->setCurrentIndex(cards_->index(row));
        }
        area_->setCurrentWidget(list_);
        // Measures the viewport after the list has come to the front; if showing it resizes the
        // viewport, the event filter runs this again.
        applyListLayout();
        break;
    }
    }
}

// Fills the chips and arranges the top bar for the page's width. If the figures cannot be read,
// they stay empty and summaryOf gets the loaded products alone, or an empty list before the first
// load.
void ProductsPage::renderSummary(const ProductListState& state) {
    std::optional<ProductInventorySummary> figures;
    try {
        figures = *container_.read(productInventorySummaryProvider);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[ProductsPage] summary:" << error.what();
    }
    const std::vector<ProductEntity> none;
    const products_page::SummaryView view =
        products_page::summaryOf(figures, state.latest() ? state.latest()->items() : none);
    chipLabels_[0]->setText(view.inventoryValue);
    chipLabels_[1]->setText(view.inventoryCaption);
    chipLabels_[2]->setText(view.stockValueText);
    chipLabels_[3]->setText(view.stockCaption);
    chips_->setVisible(activeTab_ == 0);
    auto* grid = static_cast<QGridLayout*>(summary_->layout());
    QWidget* tabs = tabs_[0]->parentWidget();
    // Both widgets are taken out first, since adding a widget again at another cell would leave
    // its old place in the layout.
    grid->removeWidget(tabs);
    grid->removeWidget(chips_);
    // The page's own width: the bar is laid out after this render.
    const int width = this->width() - 24;
    // The 24 px taken off are the body's left and right margins of 12. From the breakpoint on,
    // tabs and chips share one row.
    if (width >= products_page::kSummaryRowBreakpointPx) {
        tabs->setMinimumWidth(280);
        tabs->setMaximumWidth(280);
        chips_->setMaximumWidth(540);
        grid->addWidget(tabs, 0, 0, Qt::AlignLeft);
        grid->addWidget(chips_, 0, 1, Qt::AlignRight);
    } else {
        tabs->setMinimumWidth(0);
        // In two rows the widths are capped from 600 px on: where the breakpoint is not reached, a
        // page 624 wide gives 600 and caps the tabs at 360 and the chips at 560, while at 623 both
        // may fill the row.
        tabs->setMaximumWidth(width >= 600 ? 360 : QWIDGETSIZE_MAX);
        chips_->setMaximumWidth(width >= 600 ? 560 : QWIDGETSIZE_MAX);
        grid->addWidget(tabs, 0, 0, Qt::AlignLeft);
        grid->addWidget(chips_, 1, 0);
    }
}

// Chooses between list and grid from the viewport's width and the text scale, and publishes the
// cell size for the delegate.
void ProductsPage::applyListLayout() {
    // A wrapping list keeps room for its scroll bar whether it shows or not.
    const int reserved = list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_) + 2;
    const products_page::CardLayout layout = products_page::cardLayoutOf(list_->viewport()->width(), textScale(), reserved);
    // Laying out can show or hide the scroll bar, which resizes the viewport and brings control
    // back here. Leaving when nothing changed ends that circle and spares a full layout on each
    // render.
    if (list_->property("cellWidth").toInt() == layout.cellWidth && list_->property("cellHeight").toInt() == layout.cellHeight &&
        list_->property("isGrid").toBool() == layout.isGrid) {
        return;
    }
    // The properties come before doItemsLayout, because the delegate's sizeHint reads them during
    // that layout.
    list_->setProperty("cellWidth", layout.cellWidth);
    list_->setProperty("cellHeight", layout.cellHeight);
    list_->setProperty("isGrid", layout.isGrid);
    list_->setViewMode(layout.isGrid ? QListView::IconMode : QListView::ListMode);
    list_->setFlow(layout.isGrid ? QListView::LeftToRight : QListView::TopToBottom);
    list_->setWrapping(layout.isGrid);
    // setViewMode brings its own defaults for movement and spacing, so both are set again after
    // it. Static keeps the cards from being dragged about in icon mode.
    list_->setMovement(QListView::Static);
    list_->setSpacing(0);
    // An invalid size turns the grid off, and the list then uses the delegate's size hints.
    list_->setGridSize(layout.isGrid ? QSize(layout.cellWidth, layout.cellHeight) : QSize());
    list_->doItemsLayout();
}

void ProductsPage::setActiveTab(int tab) {
    // Out of range values are pulled in: -1 becomes 0 and 5 becomes 1, so the index always fits
    // the two tab buttons.
    activeTab_ = std::clamp(tab, 0, 1);
    tabArea_->setCurrentIndex(activeTab_);
    render();
}

// The text itself is not needed here; starting a running timer again restarts its delay, and the
// field is read when it fires.
void ProductsPage::onSearchChanged(const QString&) { searchTimer_.start(); }

// Closing the search also ends it: the pending delay is stopped, the field emptied without
// signals, and the query cleared at once. Opening it leaves the query as it is.
void ProductsPage::onSearchToggled(bool isOpen) {
    isSearchOpen_ = isOpen;
    if (!isOpen) {
        searchTimer_.stop();
        const QSignalBlocker quiet(layout_->searchField());
        layout_->searchField()->clear();
        container_.read(productSearchQueryProvider.notifier)->setState(QString());
    }
    render();
}

void ProductsPage::clearEverything() {
    // Stopped first, so a delay still running from the last key does not apply the query a second
    // time after the reset.
    searchTimer_.stop();
    {
        const QSignalBlocker quiet(layout_->searchField());
        layout_->searchField()->clear();
    }
    container_.read(productSearchQueryProvider.notifier)->setState(QString());
    container_.read(productCategoryFilterProvider.notifier)->setState(std::nullopt);
    container_.read(productStockFilterProvider.notifier)->setState(std::nullopt);
    container_.read(productSortProvider.notifier)->setState(std::nullopt);
    render();
}

// Called for each scroll step, so the cheap tests come first. A load starts when the position is
// within kNextPageMarginPx of the end; the loading provider keeps a second one from starting while
// it is set.
void ProductsPage::maybeLoadMore() {
    if (!controller_ || area_->currentWidget() != list_) return;
    const QScrollBar* bar = list_->verticalScrollBar();
    if (bar->value() < bar->maximum() - products_page::kNextPageMarginPx) return;
    if (!controller_->hasMoreData() || container_.read(productLoadingMoreProvider.notifier)->state()) return;
    const std::shared_ptr<ProductsController> held = controller_;
    // The controller goes in as a parameter, which is copied into the coroutine's frame and keeps
    // it alive across co_await. A capture would sit in the temporary lambda object, which is gone
    // once this statement ends.
    GuardedTaskRunner::start(this, [](std::shared_ptr<ProductsController> list) -> QCoro::Task<> {
        co_await list->loadNextPage();
    }(held), QStringLiteral("[ProductsPage] next page"));
}

// The normal action of a card, shared by mouse, Enter, Space in label mode and the view's
// activated signal. It toggles the mark while a selection is open and opens the edit page
// otherwise. The loading row is ignored.
void ProductsPage::activateCard(int row) {
    const ProductEntity* product = cards_->productAt(row);
    if (!product) return;
    if (selection_.isActive()) {
        selection_.toggle(product->id);
        cards_->selectionChanged();
        render();
        // Returning here also avoids using the product pointer after render, which may have
        // replaced the list it leads into.
        return;
    }
    // The product travels along as a copy inside the std::any, so it does not depend on the
    // model's list.
    push(QStringLiteral("/products/edit/") + product->id, *product);
}

// Opens the selection if needed and toggles the pressed card, so one gesture both starts label
// mode and marks the first product.
void ProductsPage::longPressCard(int row) {
    const ProductEntity* product = cards_->productAt(row);
    if (!product) return;
    if (!selection_.isActive()) selection_.open();
    selection_.toggle(product->id);
    cards_->selectionChanged();
    render();
}

void ProductsPage::openLabelSelection() {
    selection_.open();
    cards_->selectionChanged();
    // The checkbox appears on every card and shifts its contents, so the whole viewport is
    // repainted.
    list_->viewport()->update();
    render();
}

void ProductsPage::closeLabelSelection() {
    selection_.close();
    cards_->selectionChanged();
    list_->viewport()->update();
    render();
}

void ProductsPage::toggleAllMatchingLabels() {
    // The flag keeps a second run from starting inside the first. It is cleared after the catch,
    // so a failed run leaves the button usable again.
    if (isSelectingAll_ || !controller_) return;
    isSelectingAll_ = true;
    render();
    try {
        // The ids come from the controller and not from the model, whose rows are just the pages
        // loaded so far.
        selection_.toggleAll(controller_->findAllMatchingIds());
    } catch (const std::exception& error) {
        qDebug().noquote() << "[ProductsPage] select all:" << error.what();
        notifyText(QStringLiteral("Ürünler toplu seçilemedi. Tekrar deneyin."), true, true);
    }
    isSelectingAll_ = false;
    cards_->selectionChanged();
    list_->viewport()->update();
    render();
}

// Hands copies of the marked ids and the services to a coroutine, so later changes to the
// selection do not alter a running job. The page is held by QPointer, since it can be deleted
// while the job waits.
void ProductsPage::queueShelfLabels() {
    const QPointer<ProductsPage> alive(this);
    ShelfLabelServices services = shelfLabelServices(container_);
    std::set<QString> marked = selection_.ids();
    std::function<bool()> isAlive = [alive] { return !alive.isNull(); };
    GuardedTaskRunner::start(
        this,
        [](QPointer<ProductsPage> page, ShelfLabelServices held, std::set<QString> ids,
           std::function<bool()> check) -> QCoro::Task<> {
            const ShelfLabelOutcome outcome = co_await korvala::queueShelfLabels(std::move(held), std::move(ids), std::move(check));
            // The page is tested after the wait and before any use. An outcome without a notice
            // ends here too, so it neither shows anything nor closes the selection.
            if (!page || !outcome.notice) co_return;
            page->notifyText(*outcome.notice, outcome.isError, outcome.isError);
            if (outcome.closesSelection) page->closeLabelSelection();
        }(alive, std::move(services), std::move(marked), std::move(isAlive)),
        QStringLiteral("[ProductsPage] shelf labels"));
}

void ProductsPage::requestQuickPrice(int row) {
    const ProductEntity* found = cards_->productAt(row);
    if (!found) return;
    // Copied because the permission step may finish later, when the model can have replaced the
    // list that found points into.
    const ProductEntity product = *found;
    const QPointer<ProductsPage> alive(this);
    // The dialog opens from the callback, once access has been granted, and only if the page still
    // exists.
    requirePermissionAccess(
        this, container_,
        [alive, product](const QString&, const QString&) {
            if (alive) alive->showQuickPrice(product);
        },
        Permission::inventoryAdjust, quick_price::kGuardLabel);
}

// Asks for a new price and saves it after the dialog has closed. The dialog deletes itself on
// close, so nothing that runs later may touch its widgets.
void ProductsPage::showQuickPrice(const ProductEntity& product) {
    // While one dialog is recorded here, another request does nothing.
    if (priceDialog_) return;
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("quickPriceDialog"));
    dialog->setWindowTitle(quick_price::kTitle);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    auto* column = new QVBoxLayout(dialog);
    auto* title = new QLabel(QStringLiteral("₺  ") + quick_price::kTitle, dialog);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    title->setFont(titleFont);
    column->addWidget(title);
    auto* name = new QLabel(product.name, dialog);
    name->setObjectName(QStringLiteral("quickPriceName"));
    // Product names are data; plain text keeps characters such as angle brackets from being read
    // as markup.
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    // Room for two lines of text plus 4 px, so a very long name cannot stretch the dialog.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 4);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    column->addWidget(name);
    column->addWidget(new QLabel(QStringLiteral("Mevcut Fiyat: ") + NumberFormatting::toTurkishCurrency(product.price), dialog));
    column->addWidget(new QLabel(QStringLiteral("Yeni Satış Fiyatı"), dialog));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("₺ "), dialog));
    auto* field = new QLineEdit(quick_price::initialText(product), dialog);
    field->setObjectName(QStringLiteral("quickPriceField"));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    row->addWidget(field, 1);
    column->addLayout(row);
    auto* error = new QLabel(dialog);
    error->setObjectName(QStringLiteral("quickPriceError"));
    error->setStyleSheet(QStringLiteral("color: %1;").arg(PosFixedColors::dangerRed.name()));
    error->hide();
    column->addWidget(error);
    // The first edit after an error removes the message, as it spoke of the earlier text.
    connect(field, &QLineEdit::textChanged, error, [error] { error->hide(); });
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Vazgeç"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("quickPriceCancel"));
    QPushButton* save = buttons->addButton(QStringLiteral("Kaydet"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("quickPriceSave"));
    save->setDefault(true);
    column->addWidget(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    const QPointer<ProductsPage> alive(this);
    connect(save, &QPushButton::clicked, dialog, [this, alive, dialog, field, error, product] {
        const std::optional<MoneyCents> price = quick_price::parse(field->text());
        // A text that does not parse keeps the dialog open with the message, so the user can
        // correct it.
        if (!price) {
            error->setText(quick_price::kInvalidText);
            error->show();
            return;
        }
        // The price has been read by now, so the dialog can go. Its deletion is deferred, which
        // lets this handler finish, but the coroutine below gets values and never the dialog's
        // widgets.
        dialog->accept();
        // Captures the container and not the page, and asks for the controller when the write
        // runs. The save can thus go on after the page is gone and uses the controller that is
        // current then.
        std::function<QCoro::Task<>(ProductEntity)> update = [container = &container_](ProductEntity changed) -> QCoro::Task<> {
            const std::shared_ptr<ProductsController> list = container->read(productsControllerProvider.notifier);
            co_await list->updateProduct(std::move(changed));
        };
        GuardedTaskRunner::start(
            this,
            [](QPointer<ProductsPage> page, std::function<QCoro::Task<>(ProductEntity)> write, ProductEntity held,
               MoneyCents cents) -> QCoro::Task<> {
                const quick_price::Outcome outcome = co_await quick_price::save(std::move(write), std::move(held), cents);
                // The result is reported only if the page still exists; a failure is shown in red
                // and for longer.
                if (page) page->notifyText(outcome.notice, !outcome.isSaved, !outcome.isSaved);
            }(alive, std::move(update), product, *price),
            QStringLiteral("[ProductsPage] quick price"));
    });
    priceDialog_ = dialog;
    dialog->open();
    field->setFocus();
    field->selectAll();
}

void ProductsPage::showFilterSheet() {
    ProductFilterSortDialog::Inputs inputs;
    try {
        // If the categories cannot be read, the dialog still opens, with no category options.
        inputs.categoryOptions = *container_.read(productCategoriesProvider);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[ProductsPage] categories:" << error.what();
    }
    inputs.currentCategory = container_.read(productCategoryFilterProvider.notifier)->state();
    inputs.currentSort = container_.read(productSortProvider.notifier)->state();
    inputs.currentStockFilter = container_.read(productStockFilterProvider.notifier)->state();
    ProviderContainer* const container = &container_;
    // The callback holds a pointer to the container and not to the page. It just writes the three
    // providers; their listeners bring the page up to date.
    inputs.onApplyFilters = [container](const ProductFilterChoice& choice) {
        container->read(productCategoryFilterProvider.notifier)->setState(choice.category);
        container->read(productStockFilterProvider.notifier)->setState(choice.stockFilter);
        container->read(productSortProvider.notifier)->setState(choice.sortBy);
    };
    ProductFilterSortDialog::open(this, std::move(inputs));
}

// The mixin has its say first, then this page has to be the active one in the shell. If the index
// cannot be read, the answer is no, so a scan is not taken on uncertain ground.
bool ProductsPage::canHandleBarcodeScan() const {
    if (!BarcodeScannerMixin::canHandleBarcodeScan()) return false;
    try {
        return container_.read(activeShellIndexProvider.notifier)->state() == kShellIndex;
    } catch (const std::exception&) {
        return false;
    }
}

// A scan first becomes the search text, so the list narrows even if no product has exactly this
// code. If one is found, its edit page opens as well. A code of spaces alone is ignored.
void ProductsPage::onBarcodeScanned(const QString& code) {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty() || !controller_) return;
    // Without this, a delay still running from typing would apply the query once more after the
    // scan.
    searchTimer_.stop();
    if (!layout_->isSearchOpen()) layout_->setSearchOpen(true);
    isSearchOpen_ = true;
    {
        const QSignalBlocker quiet(layout_->searchField());
        layout_->searchField()->setText(trimmed);
    }
    container_.read(productSearchQueryProvider.notifier)->setState(trimmed);
    try {
        if (const std::optional<ProductEntity> found = controller_->findProductByIdOrBarcode(trimmed)) {
            push(QStringLiteral("/products/edit/") + found->id, *found);
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << "[ProductsPage] barcode lookup" << trimmed << "failed:" << error.what();
        TelemetryService::instance().logError(error, QString(), QStringLiteral("products_page_barcode_lookup"));
    }
}

// The top bar's arrangement and the card sizes depend on the width, so a resize renders the page
// again.
void ProductsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    render();
}

bool ProductsPage::eventFilter(QObject* watched, QEvent* event) {
    // The viewport's width, not the list's: a scroll bar coming or going changes only the former.
    if (watched == list_->viewport() && event->type() == QEvent::Resize) applyListLayout();
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = list_->currentIndex();
        // Enter is taken here and kept from the view, whose activated signal would otherwise run
        // activateCard a second time.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && current.isValid()) {
            activateCard(current.row());
            return true;
        }
        // Space toggles the current card in label mode; outside it the key goes on to the view.
        if (key->key() == Qt::Key_Space && current.isValid() && selection_.isActive()) {
            activateCard(current.row());
            return true;
        }
    }
    if (watched == list_->viewport()) {
        const auto* mouse = dynamic_cast<QMouseEvent*>(event);
        // Events other than mouse events become None and fall through to the default, so the cast
        // pointer is used only where it is valid.
        switch (mouse ? event->type() : QEvent::None) {
        case QEvent::MouseButtonPress: {
            if (mouse->button() != Qt::LeftButton) break;
            const QModelIndex index = list_->indexAt(mouse->position().toPoint());
            // Remembers the row under the press, or -1 for empty space. The event then goes on to
            // the view as usual.
            pressedRow_ = index.isValid() ? index.row() : -1;
            isLongPressed_ = false;
            if (pressedRow_ >= 0) pressTimer_.start();
            break;
        }
        case QEvent::MouseButtonRelease: {
            if (mouse->button() != Qt::LeftButton) break;
            pressTimer_.stop();
            const int row = pressedRow_;
            pressedRow_ = -1;
            // After a long press the card has already been handled, and a press on empty space has
            // no card. Both releases are swallowed.
            if (isLongPressed_ || row < 0) return true;
            const QModelIndex index = list_->indexAt(mouse->position().toPoint());
            // Press and release have to meet on the same row: pressing row 3, sliding to row 4 and
            // letting go does nothing.
            if (!index.isValid() || index.row() != row) return true;
            list_->setCurrentIndex(index);
            const QRect price = ProductCardDelegate::priceArea(list_->visualRect(index), list_->property("isGrid").toBool());
            // The price opens the quick change only outside label mode; with a selection open, the
            // entire card acts as its checkbox.
            if (price.contains(mouse->position().toPoint()) && !selection_.isActive()) {
                requestQuickPrice(row);
            } else {
                activateCard(row);
            }
            // The view does not see this release, so a style that activates items on a single
            // click cannot trigger the card again.
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ProductsPage::push(const QString& location, std::any extra) {
    // A push function given in the options replaces the router completely.
    if (options_.push) {
        options_.push(location, std::move(extra));
        return;
    }
    try {
        if (const std::shared_ptr<Router> router = container_.read(routerProvider)) {
            // The task is started on the container's anchor object and not on this page.
            QObject* const anchor = container_.read(containerAnchorProvider).get();
            GuardedTaskRunner::start(anchor, [](std::shared_ptr<Router> held, QString where, std::any handed) -> QCoro::Task<> {
                co_await held->push(std::move(where), std::move(handed));
            }(router, location, std::move(extra)), QStringLiteral("[ProductsPage] push"));
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << "[ProductsPage] navigation failed:" << error.what();
    }
}

void ProductsPage::notify(AppNotice notice) {
    if (options_.notify) {
        options_.notify(std::move(notice));
    } else {
        AppNotificationHost::show(std::move(notice));
    }
}

// Picks colour and duration: red for errors, green otherwise, for 4 seconds if isLong and 2.5 if
// not. Callers here pass both flags alike, so errors stay longer.
void ProductsPage::notifyText(const QString& text, bool isError, bool isLong) {
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = isError ? PosFixedColors::dangerRed : PosFixedColors::brandGreen;
    notice.duration = std::chrono::milliseconds(isLong ? 4000 : 2500);
    notify(std::move(notice));
}

void registerProductsPage(Router& router, ProviderContainer& container) {
    // The factory keeps a reference to the container, which therefore has to outlive the
    // registered route. Each call creates a new page with default options.
    router.registerPage(QStringLiteral("/products"), [&container](const RouteState&) { return new ProductsPage(container); });
}

}  // namespace korvala

// Compiled here, not with the other screens' meta-objects: its models hold the product record,
// which those need not see.
#include "moc_products_page.cpp"
