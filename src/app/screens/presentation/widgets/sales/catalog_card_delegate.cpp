/*
 * Draws the cells of the product grid in two layers. A cell with a product first gets a copy of a
 * cached pixmap with the frame, tint, placeholder and action square, then its own badge, category,
 * picture, price and name on top; a cell without one gets the spinner. Both layers compute their
 * places with the same layout code from the tile size and the badge font, so the cached pixmaps
 * must go whenever either changes. The fonts are therefore brought up to date before a pixmap is
 * fetched.
 */
#include "presentation/widgets/sales/catalog_card_delegate.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/product_image.h"
#include "presentation/widgets/sales/catalog_product_grid.h"

namespace korvala {

namespace {

constexpr int kActionSide = 32;
constexpr double kOutOfStockOpacity = 0.65;

// Pixel sizes: inner is the margin inside the card's edge, gap the space above and below the
// picture, picture the side of its square, and nameSize the name's font size before text scaling.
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

// Where each part of a card lies, from its tile and the badge's text height.
struct CardLayout {
    QRect inner;
    QRect topRow;
    QRect picture;
    QRect action;
    int nameTop;

    static CardLayout of(const QRect& card, const CardMetrics& metrics, const QFontMetrics& badge) {
        CardLayout layout;
        layout.inner = card.adjusted(metrics.inner, metrics.inner, -metrics.inner, -metrics.inner);
        layout.topRow = QRect(layout.inner.left(), layout.inner.top(), layout.inner.width(), badge.height() + 4);
        // QRect's right() and bottom() name the last pixel inside, hence the + 1 here and below.
        // On a 200 wide tile with margin 11, inner runs from 11 to 188 and its centre is 99; 99 -
        // 36 + 1 = 64 leaves 53 pixels on both sides of a 72 pixel picture.
        layout.picture = QRect(layout.inner.center().x() - metrics.picture / 2 + 1, layout.topRow.bottom() + 1 + metrics.gap,
                               metrics.picture, metrics.picture);
        layout.action = QRect(layout.inner.right() + 1 - kActionSide, layout.inner.bottom() + 1 - kActionSide,
                              kActionSide, kActionSide);
        layout.nameTop = layout.picture.bottom() + 1 + metrics.gap;
        return layout;
    }
};

QColor delegateWithAlpha(QColor colour, double alpha) {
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
    return colors.accent;
}

QFont delegateSized(const QFont& base, double pixels, bool isBold) {
    QFont font = base;
    // QFont needs a pixel size above zero. Halves round up: 10.5 at scale 1.0 becomes 11, while at
    // 1.35 it is 14.175 and becomes 14.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    font.setBold(isBold);
    return font;
}

void paintFrame(QPainter& painter, const QRect& card, CatalogCardLook look, bool isHovered, const PosColorPalette& colors) {
    QPainterPath outline;
    // A one pixel pen is centred on its path. The half pixel inset puts the stroke fully on the
    // card's outermost pixels instead of spreading it over two rows and past the edge.
    outline.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(outline, colors.card);
    // The hover colour lasts only for looks without a stock tint; both branches below replace it,
    // so those cards have the same frame hovered or not.
    QColor border = isHovered ? colors.accent : colors.border;
    if (look == CatalogCardLook::outOfStock) {
        painter.fillPath(outline, delegateWithAlpha(PosFixedColors::dangerRed, 0.06));
        border = delegateWithAlpha(PosFixedColors::dangerRed, 0.45);
    } else if (look == CatalogCardLook::lowStock) {
        painter.fillPath(outline, delegateWithAlpha(PosFixedColors::warningAmber, 0.06));
        border = delegateWithAlpha(PosFixedColors::warningAmber, 0.55);
    }
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

// A white plus on the brand green, or a circle with a bar on the neutral surface.
void paintActionSquare(QPainter& painter, const QRect& square, bool isOutOfStock, const PosColorPalette& colors) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(isOutOfStock ? colors.mutedSurface : PosFixedColors::brandGreen);
    painter.drawRoundedRect(square, 8, 8);
    const QPointF middle = QRectF(square).center();
    if (isOutOfStock) {
        painter.setPen(QPen(colors.textMuted, 2));
        painter.setBrush(Qt::NoBrush);
        const QRectF circle(middle - QPointF(8, 8), QSizeF(16, 16));
        painter.drawEllipse(circle);
        // A circle of radius 8 crosses the diagonal about 2.34 pixels in from the corner of its
        // box, so an inset of 2.8 ends the bar just inside the ring.
        painter.drawLine(QPointF(circle.left() + 2.8, circle.bottom() - 2.8),
                         QPointF(circle.right() - 2.8, circle.top() + 2.8));
        return;
    }
    painter.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(middle - QPointF(7, 0), middle + QPointF(7, 0));
    painter.drawLine(middle - QPointF(0, 7), middle + QPointF(0, 7));
}

// At most `maxLines` lines, wrapped at words (inside a word that is too long), the last one cut
// with an ellipsis.
QStringList nameLines(const QString& text, const QFont& font, int width, int maxLines) {
    QTextLayout layout(text, font);
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrapping);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line's length is read or the next line is created,
        // since it decides where the text breaks.
        line.setLineWidth(width);
        // The last permitted line takes all the remaining text, not just its wrapped part, so that
        // elidedText() can see that something is left over. maxLines must be at least 1, or this
        // test never holds and the whole text is returned.
        if (lines.size() == maxLines - 1) {
            lines.append(QFontMetrics(font).elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

// Qt's raster engine hands a blend taller than about a hundred lines to its thread pool, and the
// hand-off costs more than a card's copy itself: cards are copied in strips below that.
void copyInStrips(QPainter& painter, const QRect& card, const QPixmap& base) {
    constexpr int kStrip = 48;
    const qreal ratio = base.devicePixelRatio();
    for (int y = 0; y < card.height(); y += kStrip) {
        const int height = std::min(kStrip, card.height() - y);
        // The target is in logical pixels and the source in the pixmap's own. At ratio 1.25 the
        // second strip starts at 48 on the card and at 60 in the pixmap; a card 100 high is copied
        // in strips of 48, 48 and 4.
        painter.drawPixmap(QRect(card.left(), card.top() + y, card.width(), height), base,
                           QRect(0, qRound(y * ratio), qRound(card.width() * ratio), qRound(height * ratio)));
    }
}

// One line of text in `area` on its baseline, cut with an ellipsis only when too long: cheaper
// than the rectangle form, which lays the text out as a paragraph.
void drawOneLine(QPainter& painter, const QRect& area, const QString& text, const QFontMetrics& metrics,
                 Qt::Alignment horizontal) {
    QString shown = text;
    int width = metrics.horizontalAdvance(shown);
    if (width > area.width()) {
        shown = metrics.elidedText(text, Qt::ElideRight, area.width());
        // Measured again, so that centring uses the width of the text actually drawn.
        width = metrics.horizontalAdvance(shown);
    }
    const int x = horizontal == Qt::AlignHCenter ? area.left() + (area.width() - width) / 2 : area.left();
    // Centres the font's height in the area, then goes down by the ascent: height 32 with a font
    // height of 18 and an ascent of 14 puts the baseline at 7 + 14 = 21 below the top.
    const int baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
    painter.drawText(QPoint(x, baseline), shown);
}

}  // namespace

CatalogCardDelegate::CatalogCardDelegate(CatalogPictureCache* pictures, QWidget* parent)
    : QStyledItemDelegate(parent), pictures_(pictures) {}

void CatalogCardDelegate::setGeometry(const CatalogGridGeometry& geometry, double textScale) {
    const double scale = std::clamp(textScale, 1.0, 1.35);
    // Compares the clamped scale, so going from 1.35 to 1.5 changes nothing and keeps the caches.
    if (geometry == geometry_ && scale == textScale_) return;
    geometry_ = geometry;
    textScale_ = scale;
    bases_.clear();
    // The name's size depends on the tile width and all four sizes on the scale, so the next
    // fontsFor() has to build them again.
    fonts_.reset();
}

QSize CatalogCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {geometry_.tileWidth, geometry_.tileHeight};
}

// The reference points into fonts_ and holds only until the fonts are next reset or rebuilt.
const CatalogCardDelegate::Fonts& CatalogCardDelegate::fontsFor(const QFont& base) const {
    if (!fonts_ || base != fontsBase_) {
        fontsBase_ = base;
        const CardMetrics metrics = metricsOf(geometry_.tileWidth);
        fonts_ = Fonts{delegateSized(base, 11 * textScale_, true), delegateSized(base, 10.5 * textScale_, true),
                       delegateSized(base, 15 * textScale_, true), delegateSized(base, metrics.nameSize * textScale_, false)};
        // The badge font's height sets the top row and with it the place of the picture. Old
        // pixmaps would show the placeholder at a different height from the product picture drawn
        // over it.
        bases_.clear();
    }
    return *fonts_;
}

const QPixmap& CatalogCardDelegate::cardBase(CatalogCardLook look, bool isHovered, qreal pixelRatio) const {
    const PosColorPalette& colors = posColors(qobject_cast<const QWidget*>(parent()));
    // The key leaves out the tile size and the font, so whatever changes those must empty bases_,
    // as setGeometry() and fontsFor() do. The returned reference points into the hash: use it
    // before the next insertion or clearing.
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(int(look)).arg(isHovered).arg(colors.isDark).arg(pixelRatio);
    if (const auto found = bases_.constFind(key); found != bases_.constEnd()) return *found;

    const QSize tile(geometry_.tileWidth, geometry_.tileHeight);
    // Allocated in device pixels; with the ratio set, painting goes on in logical ones. A 200 wide
    // tile at 1.5 has 300 pixels but is still drawn as 200.
    QPixmap base(tile * pixelRatio);
    base.setDevicePixelRatio(pixelRatio);
    // A new pixmap has undefined content, and the corners outside the rounded outline must let the
    // background through.
    base.fill(Qt::transparent);
    QPainter painter(&base);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool isOut = look == CatalogCardLook::outOfStock;
    if (isOut) painter.setOpacity(kOutOfStockOpacity);
    const CardMetrics metrics = metricsOf(tile.width());
    // Passing the recorded base font back means that fontsFor() rebuilds only when no fonts exist,
    // never because of a differing font.
    const CardLayout layout = CardLayout::of(QRect(QPoint(), tile), metrics, QFontMetrics(fontsFor(fontsBase_).badge));
    paintFrame(painter, QRect(QPoint(), tile), look, isHovered, colors);
    product_image::paintPlaceholder(painter, layout.picture, metrics.picture, colors.mutedSurface, colors.iconMuted);
    paintActionSquare(painter, layout.action, isOut, colors);
    painter.end();
    return *bases_.insert(key, base);
}

void CatalogCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The index must come straight from a CatalogProductsModel: the cast is unchecked, and an
    // index of a proxy model would make it invalid.
    const auto* model = static_cast<const CatalogProductsModel*>(index.model());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (const ProductEntity* product = model->productAt(index.row())) {
        // paintCard() takes its base font from the painter, so the view's font has to be set
        // first.
        painter->setFont(option.font);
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
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The minus makes a growing
    // spinnerAngle_ turn clockwise; the arc covers three quarters of the circle.
    painter.drawArc(arc, -spinnerAngle_ * 16, 270 * 16);
}

void CatalogCardDelegate::paintCard(QPainter& painter, const QRect& card, const ProductEntity& product,
                                    const CatalogCardView& view, bool isHovered) const {
    const PosColorPalette& colors = posColors(qobject_cast<const QWidget*>(parent()));
    // Must come before cardBase(): a changed font empties the cached pixmaps here, and the pixmap
    // is then drawn with the new layout.
    const Fonts& fonts = fontsFor(painter.font());
    // Taken from the cell, while the pixmap uses geometry_; the two layers line up as long as the
    // view gives cells the size from sizeHint().
    const CardMetrics metrics = metricsOf(card.width());
    const QFontMetrics badgeMetrics(fonts.badge);
    const CardLayout layout = CardLayout::of(card, metrics, badgeMetrics);
    const qreal pixelRatio = painter.device()->devicePixelRatioF();
    copyInStrips(painter, card, cardBase(view.look, isHovered, pixelRatio));
    // Set after the copy because the pixmap already holds this opacity. Set earlier, it would
    // apply twice and leave 0.65 * 0.65, about 0.42.
    if (view.isOutOfStock) painter.setOpacity(kOutOfStockOpacity);

    // Top row: the category and at the right the stock badge.
    const QColor tone = badgeColour(view.badgeTone, colors);
    // At most two thirds of the row, so the category keeps some room. With an inner width of 178
    // the limit is 118; a text 40 wide gives a badge of 52 and leaves 178 - 52 - 6 = 120 for the
    // category.
    const int badgeWidth = std::min(layout.inner.width() * 2 / 3, badgeMetrics.horizontalAdvance(view.badge) + 12);
    const QRect badge(layout.inner.right() + 1 - badgeWidth, layout.topRow.top(), badgeWidth, layout.topRow.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(delegateWithAlpha(tone, 0.12));
    painter.drawRoundedRect(badge, 6, 6);
    painter.setFont(fonts.badge);
    painter.setPen(tone);
    drawOneLine(painter, badge.adjusted(4, 0, -4, 0), view.badge, badgeMetrics, Qt::AlignHCenter);
    const QRect category(layout.inner.left(), layout.topRow.top(), badge.left() - layout.inner.left() - 6,
                         layout.topRow.height());
    painter.setFont(fonts.category);
    painter.setPen(CatalogCardView::categoryColour(colors));
    drawOneLine(painter, category, view.category, QFontMetrics(fonts.category), Qt::AlignLeft);

    // The picture over the empty one of the base, when there is one.
    if (pictures_) {
        const QPixmap picture = pictures_->picture(product, metrics.picture, pixelRatio);
        // A null picture leaves the placeholder of the copied pixmap visible.
        if (!picture.isNull()) painter.drawPixmap(layout.picture, picture);
    }

    // The price left of the add square, shrunk to fit and never cut.
    QFont priceFont = fonts.price;
    const int priceWidth = layout.action.left() - layout.inner.left() - 6;
    // Takes off one pixel at a time and measures again, down to a floor of 8. It works on a copy,
    // so the shared price font keeps its size for the next card.
    while (priceFont.pixelSize() > 8 && QFontMetrics(priceFont).horizontalAdvance(view.price) > priceWidth) {
        priceFont.setPixelSize(priceFont.pixelSize() - 1);
    }
    painter.setFont(priceFont);
    painter.setPen(colors.textPrimary);
    drawOneLine(painter, QRect(layout.inner.left(), layout.action.top(), priceWidth, kActionSide), view.price,
                QFontMetrics(priceFont), Qt::AlignLeft);

    // The name, two lines at most, in what is left between the picture and the bottom row.
    const int lineHeight = QFontMetrics(fonts.name).lineSpacing();
    // With 44 pixels left and a line height of 17 this gives 2 lines. The clamp keeps one line
    // even where there is no room for it, and max() prevents a division by zero.
    const int lines = std::clamp((layout.action.top() - metrics.gap - layout.nameTop) / std::max(1, lineHeight), 1, 2);
    painter.setFont(fonts.name);
    int top = layout.nameTop;
    const QFontMetrics nameMetrics(fonts.name);
    for (const QString& line : nameLines(view.name, fonts.name, layout.inner.width(), lines)) {
        // drawText() with a point expects the baseline, so the ascent is added to the top of the
        // line.
        painter.drawText(QPoint(layout.inner.left(), top + nameMetrics.ascent()), line);
        top += lineHeight;
    }
    painter.setOpacity(1.0);
}

}  // namespace korvala
