/*
 * Backs the product card grid of the sales page with a list model, a picture cache and a delegate
 * that paints the cards. The model holds the products, a card view per product built on first use,
 * and an optional spinner row after the last one. For each cell the delegate asks the model for
 * product and view, then the cache for a pixmap. The cache answers at once, with a null pixmap
 * while a download runs, and emits pictureArrived when the download ends, so the card can be
 * painted again.
 */
#include "presentation/widgets/sales/catalog_product_grid.h"

#include <QApplication>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QUrl>
#include <algorithm>

#include "config/environment_config.h"
#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/product_image.h"

namespace korvala {

namespace {

// Picture memory of one grid: about two thousand 72 px cards at a pixel ratio of 2.
constexpr int kPictureCacheKilobytes = 48 * 1024;

// Pixel measures of a card: inner margin, gap between rows, side of the picture, and name size
// before text scaling.
struct CardMetrics {
    int inner;
    int gap;
    int picture;
    int nameSize;
};

CardMetrics metricsOf(int tileWidth) {
    const bool isCompact = tileWidth < CatalogGridGeometry::compactTileWidth;
    return isCompact ? CardMetrics{9, 4, 46, 13} : CardMetrics{11, 6, 72, 14};
}

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

QColor badgeColour(CatalogBadgeTone tone, const PosColorPalette& colors) {
    switch (tone) {
        case CatalogBadgeTone::accent: return colors.accent;
        case CatalogBadgeTone::untracked: return colors.textMuted;
        case CatalogBadgeTone::warning: return PosFixedColors::warningAmber;
        case CatalogBadgeTone::danger: return PosFixedColors::dangerRed;
    }
    // Reached only by a value outside the cases above.
    return colors.accent;
}

// Pixel sizes are whole and must be above 0, hence the rounding and the floor of 1: 10.5 at scale
// 1.35 is 14.175 and becomes 14.
QFont sized(const QFont& base, double pixels, bool isBold) {
    QFont font = base;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    font.setBold(isBold);
    return font;
}

void paintPlusMark(QPainter& painter, const QRectF& square) {
    painter.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
    const QPointF middle = square.center();
    painter.drawLine(middle - QPointF(7, 0), middle + QPointF(7, 0));
    painter.drawLine(middle - QPointF(0, 7), middle + QPointF(0, 7));
}

void paintBlockedMark(QPainter& painter, const QRectF& square, const QColor& colour) {
    painter.setPen(QPen(colour, 2));
    painter.setBrush(Qt::NoBrush);
    const QRectF circle(square.center() - QPointF(8, 8), QSizeF(16, 16));
    painter.drawEllipse(circle);
    // The 2.8 px inset keeps the ends of the slash inside the circle: they lie about 7.4 px from
    // the centre, and the radius is 8.
    painter.drawLine(QPointF(circle.left() + 2.8, circle.bottom() - 2.8), QPointF(circle.right() - 2.8, circle.top() + 2.8));
}

// At most `maxLines` lines, wrapped at words (inside a word that is too long), the last one cut
// with an ellipsis.
QStringList nameLines(const QString& text, const QFont& font, int width, int maxLines) {
    // `maxLines` must be at least 1: with 0 the cut-off test below would never hold and the whole
    // text would come back.
    QTextLayout layout(text, font);
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrapping);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the line's start and length are read, since it decides
        // where the line breaks.
        line.setLineWidth(width);
        // The last allowed line takes all the remaining text, not just its own wrapped part, so
        // that the ellipsis shows when more follows.
        if (lines.size() == maxLines - 1) {
            lines.append(QFontMetrics(font).elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

}  // namespace

// ---- the model

bool CatalogProductsModel::continuesShownList(const SharedList<ProductEntity>& next) const {
    // With a, b shown, a, b, c continues the list; a, c, b doesn't, and neither does a list of the
    // same length. An empty grid is never continued, so the first load goes through a reset.
    if (next.size() <= products_.size() || products_.empty()) return false;
    for (std::size_t index = 0; index < products_.size(); ++index) {
        if (next[index].id != products_[index].id) return false;
    }
    return true;
}

// The spinner's row number equals the product count, both when it comes and when it goes. The flag
// changes between the begin and end calls, so that rowCount() agrees with what the views are told.
// Asking for the present state does nothing.
void CatalogProductsModel::setLoadingMore(bool isLoadingMore) {
    if (isLoadingMore == isLoadingMore_) return;
    const int spinnerRow = static_cast<int>(products_.size());
    if (isLoadingMore) {
        beginInsertRows({}, spinnerRow, spinnerRow);
        isLoadingMore_ = true;
        endInsertRows();
    } else {
        beginRemoveRows({}, spinnerRow, spinnerRow);
        isLoadingMore_ = false;
        endRemoveRows();
    }
}

void CatalogProductsModel::setProducts(SharedList<ProductEntity> products, bool isLoadingMore) {
    if (products == products_) {
        setLoadingMore(isLoadingMore);
        return;
    }
    if (continuesShownList(products)) {
        // The next page: only the new cards are laid out, the grid keeps its scroll place.
        setLoadingMore(false);
        // The spinner had to go first because the new cards start at its row. With 40 cards shown
        // and 60 in the new list, rows 40 to 59 are inserted and a spinner returns at row 60.
        const int first = static_cast<int>(products_.size());
        beginInsertRows({}, first, static_cast<int>(products.size()) - 1);
        products_ = std::move(products);
        // Keeps one view slot per product; the new slots stay empty until viewAt() fills them.
        views_.resize(products_.size());
        endInsertRows();
        setLoadingMore(isLoadingMore);
        return;
    }
    // Any other list replaces everything. The flag is set directly here, since a reset already
    // covers the spinner row.
    beginResetModel();
    products_ = std::move(products);
    views_.assign(products_.size(), std::nullopt);
    isLoadingMore_ = isLoadingMore;
    endResetModel();
}

int CatalogProductsModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: no row has children.
    if (parent.isValid()) return 0;
    return static_cast<int>(products_.size()) + (isLoadingMore_ ? 1 : 0);
}

// Null for the spinner row and for rows out of range. Use the pointer before the next
// setProducts(), which may replace the list behind it.
const ProductEntity* CatalogProductsModel::productAt(int row) const {
    if (row < 0 || row >= static_cast<int>(products_.size())) return nullptr;
    return &products_[static_cast<std::size_t>(row)];
}

// Builds the view on first request and keeps it, so repainting a card doesn't build it again. The
// row isn't checked: it must be one for which productAt() gives a product.
const CatalogCardView& CatalogProductsModel::viewAt(int row) const {
    std::optional<CatalogCardView>& view = views_[static_cast<std::size_t>(row)];
    if (!view) view = CatalogCardView::of(products_[static_cast<std::size_t>(row)]);
    return *view;
}

QVariant CatalogProductsModel::data(const QModelIndex& index, int role) const {
    const ProductEntity* product = productAt(index.row());
    // Answered before the null check, because the spinner row is the one without a product.
    if (role == isSpinnerRole) return product == nullptr;
    if (!product) return {};
    switch (role) {
        case Qt::DisplayRole: return product->name;
        case Qt::ToolTipRole: return product->name;
        case productRole: return product->id;
        default: return {};
    }
}

// ---- pictures

CatalogPictureCache::CatalogPictureCache(std::optional<QString> supportFolder, QObject* parent)
    : QObject(parent), supportFolder_(std::move(supportFolder)), pictures_(kPictureCacheKilobytes) {}

CatalogPictureCache::~CatalogPictureCache() {
    for (const QPointer<QNetworkReply>& reply : replies_) {
        // A QPointer turns null once its reply is deleted, so only replies that still exist are
        // aborted.
        if (reply) reply->abort();
    }
}

// `side` is in device pixels, so a product shown at two sizes has two entries, and a changed image
// address leads to a new lookup.
QString CatalogPictureCache::keyOf(const ProductEntity& product, int side) const {
    return QString::number(side) + u'|' + product.id + u'|' + product.imageUrl.value_or(QString());
}

// Gives the cached pixmap, or looks for the picture on the first request: a file is read within
// this call, a download is only started. A null pixmap means there is nothing to draw yet, or
// nothing at all. Keys in `missing_` or `pending_` aren't tried again, which matters because this
// runs on every paint.
QPixmap CatalogPictureCache::picture(const ProductEntity& product, int side, qreal pixelRatio) {
    if (!supportFolder_ || (product.imageUrl.value_or(QString()).isEmpty() && product.id.isEmpty())) return {};
    // A 72 px picture at a pixel ratio of 2 is kept as 144 pixels square.
    const int pixels = static_cast<int>(std::lround(side * pixelRatio));
    const QString key = keyOf(product, pixels);
    if (const QPixmap* found = pictures_.object(key)) return *found;
    if (missing_.count(key) || pending_.count(key)) return {};

    // Shared by the file and network paths. It captures by value because a download calls it after
    // this method has returned; for a file the erase finds nothing.
    const auto store = [this, key, pixelRatio, pixels](const QImage& image) {
        pending_.erase(key);
        if (image.isNull()) {
            missing_.insert(key);
            return;
        }
        auto* pixmap = new QPixmap(QPixmap::fromImage(product_image::coverSquare(image, pixels)));
        pixmap->setDevicePixelRatio(pixelRatio);
        // The cache owns the pixmap from here on and counts its cost in kilobytes: 144 x 144 x 4 /
        // 1024 gives 81. The minimum of 1 makes tiny pictures count too.
        pictures_.insert(key, pixmap, std::max<qsizetype>(1, pixels * pixels * 4 / 1024));
    };
    static const ProductImagePeerLookup noPeers;
    const ProductImageSource source = product_image::resolve(product.imageUrl, product.id, *supportFolder_,
                                                             QUrl(EnvironmentConfig::current().apiBaseUrl), noPeers);
    switch (source.kind) {
        case ProductImageSource::Kind::placeholder: missing_.insert(key); return {};
        case ProductImageSource::Kind::file: store(product_image::readNear(source.location, pixels)); break;
        case ProductImageSource::Kind::network: {
            // Marked before the fetch starts, so that repaints in the meantime don't start a
            // second download and store() finds the key to erase.
            pending_.insert(key);
            QNetworkReply* reply = product_image::fetch(QUrl(source.location), this, [this, store](const QImage& image) {
                store(image);
                emit pictureArrived();
            });
            // Drops replies that are already deleted, so the list doesn't grow with every picture
            // fetched.
            std::erase_if(replies_, [](const QPointer<QNetworkReply>& item) { return item.isNull(); });
            if (reply) replies_.emplace_back(reply);
            break;
        }
    }
    // Looked up again because the cache may delete a pixmap on insertion, when its cost exceeds
    // the limit.
    const QPixmap* found = pictures_.object(key);
    return found ? *found : QPixmap();
}

// ---- painting

CatalogCardDelegate::CatalogCardDelegate(CatalogPictureCache* pictures, QObject* parent)
    : QStyledItemDelegate(parent), pictures_(pictures) {}

void CatalogCardDelegate::setGeometry(const CatalogGridGeometry& geometry, double textScale) {
    geometry_ = geometry;
    // Text never goes below its design size, and grows by 35 percent at most.
    textScale_ = std::clamp(textScale, 1.0, 1.35);
}

QSize CatalogCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {geometry_.tileWidth, geometry_.tileHeight};
}

void CatalogCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The cast is unchecked: the view must use CatalogProductsModel directly, without a proxy
    // model in between.
    const auto* model = static_cast<const CatalogProductsModel*>(index.model());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (const ProductEntity* product = model->productAt(index.row())) {
        paintCard(*painter, option.rect, *product, model->viewAt(index.row()),
                  option.state.testFlag(QStyle::State_MouseOver));
    } else {
        paintSpinner(*painter, option.rect);
    }
    painter->restore();
}

void CatalogCardDelegate::paintSpinner(QPainter& painter, const QRect& cell) const {
    painter.setPen(QPen(PosFixedColors::brandGreen, 3, Qt::SolidLine, Qt::RoundCap));
    const QRect arc(cell.center() - QPoint(14, 14), QSize(28, 28));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise. The minus sign makes a
    // growing angle turn clockwise; the arc covers three quarters of the circle.
    painter.drawArc(arc, -spinnerAngle_ * 16, 270 * 16);
}

// Works from both ends: badge and picture go down from the top, price and add square sit on the
// bottom edge, and the name comes last because its room is what remains between them.
void CatalogCardDelegate::paintCard(QPainter& painter, const QRect& card, const ProductEntity& product,
                                    const CatalogCardView& view, bool isHovered) const {
    const auto* widget = qobject_cast<const QWidget*>(parent());
    const PosColorPalette& colors = posColors(widget);
    const CardMetrics metrics = metricsOf(card.width());
    const double s = textScale_;
    const bool isOut = view.look == CatalogCardLook::outOfStock;
    const bool isLow = view.look == CatalogCardLook::lowStock;
    // Fades everything painted from here on; the opacity is set back at the end of the method.
    if (isOut) painter.setOpacity(0.65);

    QPainterPath outline;
    // The half pixel inset centres the 1 px border on whole pixels and keeps it within the card.
    outline.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(outline, colors.card);
    // Stock colours replace this border below, so hovering changes the border only on cards with
    // neither low nor missing stock.
    QColor border = isHovered ? colors.accent : colors.border;
    if (isOut) {
        painter.fillPath(outline, withAlpha(PosFixedColors::dangerRed, 0.06));
        border = withAlpha(PosFixedColors::dangerRed, 0.45);
    } else if (isLow) {
        painter.fillPath(outline, withAlpha(PosFixedColors::warningAmber, 0.06));
        border = withAlpha(PosFixedColors::warningAmber, 0.55);
    }
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);

    const QRect inner = card.adjusted(metrics.inner, metrics.inner, -metrics.inner, -metrics.inner);
    int y = inner.top();

    // Top row: category and the stock badge.
    const QFont badgeFont = sized(painter.font(), 11 * s, true);
    const QFontMetrics badgeMetrics(badgeFont);
    const QColor tone = badgeColour(view.badgeTone, colors);
    const int badgeHeight = badgeMetrics.height() + 4;
    // The badge gets 6 px of padding on each side but at most half the row, so a long badge is
    // elided and the category keeps its room.
    const int badgeWidth = std::min(inner.width() / 2, badgeMetrics.horizontalAdvance(view.badge) + 12);
    // QRect::right() is the last column inside the rectangle, hence the + 1 here and in similar
    // sums below.
    const QRect badge(inner.right() + 1 - badgeWidth, y, badgeWidth, badgeHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(tone, 0.12));
    painter.drawRoundedRect(badge, 6, 6);
    painter.setFont(badgeFont);
    painter.setPen(tone);
    painter.drawText(badge, Qt::AlignCenter, badgeMetrics.elidedText(view.badge, Qt::ElideRight, badgeWidth - 8));
    // painter.font() is the badge font by now; sized() replaces its size and weight, so only the
    // remaining traits carry over.
    const QFont categoryFont = sized(painter.font(), 10.5 * s, true);
    painter.setFont(categoryFont);
    painter.setPen(colors.textMuted);
    const QRect category(inner.left(), y, badge.left() - inner.left() - 6, badgeHeight);
    painter.drawText(category, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(categoryFont).elidedText(view.category, Qt::ElideRight, category.width()));
    y += badgeHeight + metrics.gap;

    // The picture, centred.
    const QRect picture(inner.center().x() - metrics.picture / 2 + 1, y, metrics.picture, metrics.picture);
    const QPixmap pixmap = pictures_ ? pictures_->picture(product, metrics.picture, painter.device()->devicePixelRatioF())
                                     : QPixmap();
    if (pixmap.isNull()) {
        product_image::paintPlaceholder(painter, picture, metrics.picture, colors.mutedSurface, colors.iconMuted);
    } else {
        QPainterPath clip;
        clip.addRoundedRect(picture, 6, 6);
        // Limits the rounded clip to the picture; without the restore, the price and name would be
        // clipped to it as well.
        painter.save();
        painter.setClipPath(clip);
        painter.drawPixmap(picture, pixmap);
        painter.restore();
    }
    y = picture.bottom() + 1 + metrics.gap;

    // The bottom row: price and the add square.
    const int square = 32;
    const QRect action(inner.right() + 1 - square, inner.bottom() + 1 - square, square, square);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isOut ? colors.mutedSurface : PosFixedColors::brandGreen);
    painter.drawRoundedRect(action, 8, 8);
    if (isOut) {
        paintBlockedMark(painter, action, colors.textMuted);
    } else {
        paintPlusMark(painter, action);
    }
    // Starts at 15 px times the text scale (20 at 1.35), and the loop takes off one pixel at a
    // time, stopping at 8.
    QFont priceFont = sized(painter.font(), 15 * s, true);
    const int priceWidth = action.left() - inner.left() - 6;
    // Shrunk to fit, never cut.
    while (priceFont.pixelSize() > 8 && QFontMetrics(priceFont).horizontalAdvance(view.price) > priceWidth) {
        priceFont.setPixelSize(priceFont.pixelSize() - 1);
    }
    painter.setFont(priceFont);
    painter.setPen(isOut ? colors.textMuted : colors.textPrimary);
    painter.drawText(QRect(inner.left(), action.top(), priceWidth, square), Qt::AlignLeft | Qt::AlignVCenter,
                     view.price);

    // The name, two lines at most, in what is left between.
    const QFont nameFont = sized(painter.font(), metrics.nameSize * s, false);
    const QFontMetrics nameMetrics(nameFont);
    // The height is held at 0 when large text leaves no room above the add square.
    const QRect nameArea(inner.left(), y, inner.width(), std::max(0, action.top() - metrics.gap - y));
    // A 40 px area with 17 px line spacing holds 2 lines, a 30 px one holds 1. At least one line
    // is drawn even when the area is lower than that.
    const int lines = std::clamp(nameArea.height() / std::max(1, nameMetrics.lineSpacing()), 1, 2);
    painter.setFont(nameFont);
    painter.setPen(colors.textPrimary);
    const int lineHeight = nameMetrics.lineSpacing();
    int top = nameArea.top();
    for (const QString& line : nameLines(view.name, nameFont, inner.width(), lines)) {
        painter.drawText(QRect(nameArea.left(), top, nameArea.width(), lineHeight), Qt::AlignLeft | Qt::AlignTop, line);
        top += lineHeight;
    }
    painter.setOpacity(1.0);
}

}  // namespace korvala
