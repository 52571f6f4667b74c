/*
 * Paints the rows of the sales history as cards, and the cell that has no sale as an arc. For a
 * sale, paint brings the fonts up to date, copies the card's picture, fetches the row's laid-out
 * texts, places them at fixed distances from the card's edges and ends with the pill. Fonts,
 * pictures and texts sit in mutable members that the const helpers fill on first use, so the order
 * counts: fontsFor runs before textsFor, which reads the fonts it stored, and a changed base font
 * empties the other two stores.
 */
#include "presentation/pages/sales_history_row_delegate.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "config/id_shortener.h"
#include "config/number_formatting.h"
#include "presentation/controllers/sales_history_view.h"
#include "presentation/pages/sales_history_page.h"

namespace korvala {

namespace {

const QColor kRowRed(0xDC, 0x26, 0x26);
const QColor kOrange(0xEA, 0x58, 0x0C);
const QColor kAmber(0xD9, 0x77, 0x06);
const QColor kRowGreen(0x11, 0x87, 0x5D);
const QColor kBlue(0x25, 0x63, 0xEB);
const QColor kAccent(0x7C, 0x3A, 0xED);
const QColor kRowMuted(0x6B, 0x72, 0x80);
const QColor kTagBack(0xFE, 0xE2, 0xE2);
// The refund's tag and amount, legible on the light card and on the dark one.
const QColor kRefundText(0xC2, 0x41, 0x0C);
const QColor kRefundTextDark(0xFB, 0x92, 0x3C);
const QColor kRefundTagBack(0xFF, 0xED, 0xD5);
constexpr int kRowHeight = 84;
constexpr int kRowGap = 12;
// Where the texts start, right of the icon, from the card's left.
constexpr int kTextLeft = 71;
// The rows of a few screens; past that the texts are laid out again as they come into view.
constexpr int kKeptRows = 400;
// The card's border is stroked on its edge, so its picture has a pixel more on every side.
constexpr int kEdge = 1;

QColor barColour(HistoryRowStatus status) {
    switch (status) {
        case HistoryRowStatus::cancelled: return kRowRed;
        case HistoryRowStatus::refunded: return kOrange;
        case HistoryRowStatus::onAccount: return kAmber;
        case HistoryRowStatus::normal: break;
    }
    return kRowGreen;
}

std::pair<QColor, QColor> pillColours(HistoryMethodGroup group) {
    switch (group) {
        case HistoryMethodGroup::cash: return {kRowGreen, QColor(0xDC, 0xFC, 0xE7)};
        case HistoryMethodGroup::card: return {kBlue, QColor(0xDB, 0xEA, 0xFE)};
        case HistoryMethodGroup::onAccount: return {kOrange, QColor(0xFF, 0xED, 0xD5)};
        case HistoryMethodGroup::mixed: return {kAccent, QColor(0xDC, 0xFC, 0xE7)};
        case HistoryMethodGroup::other: break;
    }
    return {kRowMuted, QColor(0xFF, 0xFF, 0xFF)};
}

// Plain text is set because QStaticText otherwise guesses the format, and a name holding angle
// brackets could be read as markup. prepare lays the text out for this font ahead of drawing; the
// painter must have the same font set when it draws, or Qt lays the text out again.
QStaticText laidOut(const QString& text, const QFont& font) {
    QStaticText laid(text);
    laid.setTextFormat(Qt::PlainText);
    laid.prepare(QTransform(), font);
    return laid;
}

// Takes its size in logical pixels but stores it at the device's density: 602 × 86 at a ratio of
// 1.5 gets 903 × 129 real pixels, and painters still work in 602 × 86. The fill is needed because
// a new QPixmap starts with undefined contents.
QPixmap transparentPicture(const QSize& size, qreal ratio) {
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    return picture;
}

// One line on its baseline, as drawText(QPoint, text) puts it.
void drawOnBaseline(QPainter& painter, int left, int baseline, int ascent, const QStaticText& text) {
    // drawStaticText takes the top of the text, not its baseline: a baseline at 26 with an ascent
    // of 15 puts the top at 11.
    painter.drawStaticText(QPoint(left, baseline - ascent), text);
}

// Centred in `area` the way drawText(area, Qt::AlignCenter, text) centres a line of that
// natural width and height.
void drawCentred(QPainter& painter, const QRect& area, const QStaticText& text, qreal width, qreal height) {
    painter.drawStaticText(QPointF(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2),
                           text);
}

}  // namespace

// No width of its own: a row is as wide as the list, also after the window shrank (a width
// asked of the last layout kept the rows as wide as the window once was).
QSize SalesHistoryRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {0, kRowHeight + kRowGap};
}

// Rebuilds the fonts and their measurements when the view's font differs from the last one, so
// rows painted in the same font share them. The returned reference points into fonts_ and keeps
// its values until the next change of font.
const SalesHistoryRowDelegate::Fonts& SalesHistoryRowDelegate::fontsFor(const QFont& base) const {
    if (fonts_ && base == fontsBase_) return *fonts_;
    fontsBase_ = base;
    Fonts fonts;
    fonts.regular = base;
    fonts.bold = base;
    fonts.bold.setBold(true);
    fonts.small = base;
    fonts.small.setPointSizeF(base.pointSizeF() * 0.9);
    fonts.struck = fonts.bold;
    fonts.struck.setStrikeOut(true);
    fonts.cancelledTag = laidOut(QStringLiteral("İPTAL"), fonts.small);
    fonts.cancelledTagWidth = QFontMetricsF(fonts.small).horizontalAdvance(QStringLiteral("İPTAL"));
    fonts.smallHeight = QFontMetricsF(fonts.small).height();
    fonts.regularAscent = QFontMetrics(fonts.regular).ascent();
    fonts.boldAscent = QFontMetrics(fonts.bold).ascent();
    fonts.smallAscent = QFontMetrics(fonts.small).ascent();
    fonts_ = fonts;
    pictures_.clear();
    // textsFor does not compare the font, so texts laid out and measured in the old one would
    // still be found by their sale id.
    texts_.clear();
    return *fonts_;
}

// Returns the kept texts while what they were made from is unchanged, else lays them out anew.
// Needs fontsFor to have run, because fonts_ is dereferenced unchecked. The reference holds until
// texts_ next changes; paint keeps it while pillBase fills pictures_, which leaves texts_ alone.
const SalesHistoryRowDelegate::RowTexts& SalesHistoryRowDelegate::textsFor(const SaleEntity& sale,
                                                                            const QString& customer, bool isCancelled,
                                                                            int cardWidth, int textLeft) const {
    const auto found = texts_.constFind(sale.id);
    // A sale can come back under the same id with other values, such as a refunded amount, so the
    // id alone is no hit. A further value that changes a text has to be stored in RowTexts and
    // compared here, or the row keeps its old text. textLeft is not compared, as paint always
    // passes kTextLeft.
    if (found != texts_.constEnd() && found->customer == customer && found->totalAmount == sale.totalAmount &&
        found->createdAt == sale.createdAt && found->paymentMethod == sale.paymentMethod &&
        found->isCancelled == isCancelled && found->cardWidth == cardWidth &&
        found->refundedAmount == sale.refundedAmount && found->refundState == sale.refundState) {
        return *found;
    }
    // The store is emptied whole instead of dropping its oldest entry: with 400 rows kept, the
    // next one laid out starts again from one. The iterator found above is invalid after this.
    if (texts_.size() >= kKeptRows) texts_.clear();
    const Fonts& fonts = *fonts_;
    const QFontMetrics boldMetrics(fonts.bold);
    const QFontMetrics smallMetrics(fonts.small);
    RowTexts texts;
    texts.customer = customer;
    texts.totalAmount = sale.totalAmount;
    texts.createdAt = sale.createdAt;
    texts.paymentMethod = sale.paymentMethod;
    texts.isCancelled = isCancelled;
    texts.cardWidth = cardWidth;
    texts.refundedAmount = sale.refundedAmount;
    texts.refundState = sale.refundState;
    if (const std::optional<QString> tag = historyRefundTag(sale)) {
        texts.refundTag = laidOut(*tag, fonts.small);
        texts.refundTagWidth = QFontMetricsF(fonts.small).horizontalAdvance(*tag);
    }
    const QString refunded = historyRefundText(sale).value_or(QString());

    const QString number = QStringLiteral("#") + IdShortener::toShortId(sale.id);
    texts.number = laidOut(number, fonts.bold);
    texts.numberWidth = boldMetrics.horizontalAdvance(number);
    const QString amount = NumberFormatting::toTurkishCurrency(sale.totalAmount);
    texts.amountText = amount;
    texts.amount = laidOut(amount, fonts.bold);
    texts.amountWidth = boldMetrics.horizontalAdvance(amount);
    const HistoryMethodPill method = historyMethodPill(sale.paymentMethod);
    texts.group = method.group;
    // The label plus 8 px on each side, 140 px at most. A label of 40 px gives a pill of 56; one
    // of 150 px is capped at 140 and elided to 132, which leaves 4 px on each side.
    texts.pillWidth = std::min(140, smallMetrics.horizontalAdvance(method.label) + 16);
    const QString pillText = smallMetrics.elidedText(method.label, Qt::ElideRight, texts.pillWidth - 8);
    texts.pill = laidOut(pillText, fonts.small);
    texts.pillTextWidth = QFontMetricsF(fonts.small).horizontalAdvance(pillText);

    // The name ends before the amount and the pill beside it, but keeps a few letters on the
    // narrowest cards.
    const int rightEdge = cardWidth - 1 - 16;
    // Measured from the card's left edge. A card 600 wide has its right edge at 583; with an
    // amount of 90 and a pill of 60 the name may end at min(477, 515) = 477, which leaves 477 - 71
    // = 406 px.
    const int nameEnd = std::min(rightEdge - texts.amountWidth - 16, rightEdge - texts.pillWidth - 8);
    const int nameWidth = std::max(40, nameEnd - textLeft);
    texts.customerLine = laidOut(QFontMetrics(fonts.regular).elidedText(customer, Qt::ElideRight, nameWidth), fonts.regular);
    texts.time = laidOut(historyTimeText(sale), fonts.small);
    texts.timeWidth = smallMetrics.horizontalAdvance(historyTimeText(sale));
    if (!refunded.isEmpty()) {
        // After the time, ending before the pill on the right, which reaches down to this line.
        const int refundWidth = rightEdge - texts.pillWidth - 8 - (textLeft + texts.timeWidth + 6);
        // On that card a time 40 px wide leaves 583 - 60 - 8 - (71 + 40 + 6) = 398 px. The 6 is
        // the gap paint leaves after the time, so both have to change together. On a narrow card
        // the floor of 40 px wins over keeping clear of the pill.
        texts.refundLine = laidOut(smallMetrics.elidedText(QStringLiteral("· ") + refunded, Qt::ElideRight,
                                                           std::max(40, refundWidth)),
                                   fonts.small);
    }
    return *texts_.insert(sale.id, texts);
}

// Draws the card without its texts once per key and then returns the kept picture. Whatever alters
// the drawing has to be part of the key, or a card of another look would come back. The reference
// points into pictures_, which a later insert may rearrange, so paint uses it at once.
const QPixmap& SalesHistoryRowDelegate::cardBase(HistoryRowStatus status, const QSize& card, const QBrush& base,
                                                 qreal ratio) const {
    // The list's style sheet leaves its base brush empty: the page shows through the card.
    const QString key = QStringLiteral("card|%1|%2x%3|%4|%5|%6")
                            .arg(int(status))
                            .arg(card.width())
                            .arg(card.height())
                            .arg(int(base.style()))
                            .arg(base.color().rgba())
                            .arg(ratio);
    if (const auto found = pictures_.constFind(key); found != pictures_.constEnd()) return *found;

    QPixmap picture = transparentPicture(card + QSize(2 * kEdge, 2 * kEdge), ratio);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(kEdge, kEdge);
    const bool isCancelled = status == HistoryRowStatus::cancelled;
    const QRect frame(QPoint(), card);
    const QColor bar = barColour(status);
    QColor tint = bar;
    tint.setAlpha(isCancelled ? 18 : 10);
    QColor border = bar;
    border.setAlpha(70);
    QPainterPath path;
    path.addRoundedRect(frame, 12, 12);
    painter.fillPath(path, base);
    painter.fillPath(path, tint);
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
    // Begins and ends 12 px from the top and bottom, the radius of the corners, so the square bar
    // does not stick out of the curve: on an 84 px card it is 60 px tall.
    painter.fillRect(QRect(0, 12, 5, card.height() - 24), bar);

    const QRect icon(18, frame.center().y() - 20, 40, 40);
    QColor iconTint = isCancelled ? kRowRed : kRowGreen;
    iconTint.setAlpha(30);
    painter.setPen(Qt::NoPen);
    painter.setBrush(iconTint);
    painter.drawEllipse(icon);
    // The glyph keeps the tint brush: its paper is the circle's tint laid twice.
    painter.setPen(QPen(isCancelled ? kRowRed : kRowGreen, 2));
    if (isCancelled) {
        painter.drawLine(icon.center() + QPoint(-7, -7), icon.center() + QPoint(7, 7));
        painter.drawLine(icon.center() + QPoint(7, -7), icon.center() + QPoint(-7, 7));
    } else {
        // A receipt: torn foot and printed lines, so it never reads as the box of a missing sign.
        const QPointF c = QRectF(icon).center();
        QPainterPath receipt;
        receipt.moveTo(c + QPointF(-6.5, 8.5));
        receipt.lineTo(c + QPointF(-6.5, -8.5));
        receipt.lineTo(c + QPointF(6.5, -8.5));
        receipt.lineTo(c + QPointF(6.5, 8.5));
        // Walks the foot from right to left in four teeth of 3.25 px, 13 px in all. The first
        // rises to (4.875, 6.5) and falls to (3.25, 8.5); the last ends at (-6.5, 8.5), where the
        // outline started.
        for (int tooth = 0; tooth < 4; ++tooth) {
            const double right = 6.5 - tooth * 3.25;
            receipt.lineTo(c + QPointF(right - 1.625, 6.5));
            receipt.lineTo(c + QPointF(right - 3.25, 8.5));
        }
        painter.setPen(QPen(isCancelled ? kRowRed : kRowGreen, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(receipt);
        for (const double y : {-4.5, -1.0, 2.5}) painter.drawLine(c + QPointF(-3.5, y), c + QPointF(y > 2 ? 1.0 : 3.5, y));
    }
    painter.end();
    return *pictures_.insert(key, picture);
}

// Corners of 11 px are half the height of 22, which makes the ends round. The prefix in the key
// keeps pills and cards apart in the hash they share.
const QPixmap& SalesHistoryRowDelegate::pillBase(HistoryMethodGroup group, int width, qreal ratio) const {
    const QString key = QStringLiteral("pill|%1|%2|%3").arg(int(group)).arg(width).arg(ratio);
    if (const auto found = pictures_.constFind(key); found != pictures_.constEnd()) return *found;
    QPixmap picture = transparentPicture(QSize(width, 22), ratio);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pillColours(group).second);
    painter.drawRoundedRect(QRect(0, 0, width, 22), 11, 11);
    painter.end();
    return *pictures_.insert(key, picture);
}

void SalesHistoryRowDelegate::paintSpinner(QPainter& painter, const QRect& card) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kRowGreen, 3));
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock, so this is
    // three quarters of a circle.
    painter.drawArc(QRect(card.center() - QPoint(12, 12), QSize(24, 24)), 0, 270 * 16);
}

void SalesHistoryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    // The cast is unchecked: the index has to come straight from a SalesHistoryListModel, not
    // through a proxy model.
    const auto* model = static_cast<const SalesHistoryListModel*>(index.model());
    painter->save();
    const QRect card = option.rect.adjusted(0, 0, 0, -kRowGap);
    const SaleEntity* sale = model->saleAt(index.row());
    if (!sale) {
        paintSpinner(*painter, card);
        painter->restore();
        return;
    }
    const Fonts& fonts = fontsFor(option.font);
    const HistoryRowStatus status = historyRowStatus(*sale);
    const bool isCancelled = status == HistoryRowStatus::cancelled;
    // Part of both picture keys, so painting onto a screen of another density draws new pictures
    // instead of scaling the kept ones.
    const qreal ratio = painter->device()->devicePixelRatioF();
    painter->drawPixmap(card.topLeft() - QPoint(kEdge, kEdge),
                        cardBase(status, card.size(), option.palette.base(), ratio));

    const QColor text = option.palette.color(QPalette::Text);
    const int textLeft = card.left() + kTextLeft;
    const RowTexts& texts = textsFor(*sale, index.data(SalesHistoryListModel::customerRole).toString(), isCancelled,
                                     card.width(), kTextLeft);
    painter->setFont(fonts.bold);
    painter->setPen(text);
    drawOnBaseline(*painter, textLeft, card.top() + 26, fonts.boldAscent, texts.number);
    if (isCancelled) {
        const QRect tag(textLeft + texts.numberWidth + 8, card.top() + 12, 44, 18);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(kTagBack);
        painter->drawRoundedRect(tag, 4, 4);
        painter->setPen(kRowRed);
        painter->setFont(fonts.small);
        drawCentred(*painter, tag, fonts.cancelledTag, fonts.cancelledTagWidth, fonts.smallHeight);
    }
    // The list leaves its base brush empty; light text is what tells the dark theme.
    const bool isDark = text.lightness() > 128;
    const QColor refundColour = isDark ? kRefundTextDark : kRefundText;
    if (texts.refundTag) {
        const QRect tag(textLeft + texts.numberWidth + 8, card.top() + 12, int(std::ceil(texts.refundTagWidth)) + 12, 18);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        QColor back = kRefundTagBack;
        if (isDark) back.setAlpha(40);
        painter->setBrush(back);
        painter->drawRoundedRect(tag, 4, 4);
        painter->setPen(refundColour);
        painter->setFont(fonts.small);
        drawCentred(*painter, tag, *texts.refundTag, texts.refundTagWidth, fonts.smallHeight);
    }

    // The same edge as in textsFor, now in the painter's coordinates: a card at 12 that is 600
    // wide has its right at 611, which gives 595 = 12 + 583.
    const int rightEdge = card.right() - 16;
    painter->setFont(fonts.regular);
    painter->setPen(text);
    drawOnBaseline(*painter, textLeft, card.top() + 48, fonts.regularAscent, texts.customerLine);
    painter->setFont(fonts.small);
    painter->setPen(kRowMuted);
    drawOnBaseline(*painter, textLeft, card.top() + 68, fonts.smallAscent, texts.time);
    if (texts.refundLine) {
        painter->setPen(refundColour);
        drawOnBaseline(*painter, textLeft + texts.timeWidth + 6, card.top() + 68, fonts.smallAscent, *texts.refundLine);
    }

    if (isCancelled) {
        // Laid-out text draws its strike-through too long; cancelled rows are few.
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setFont(fonts.struck);
        painter->setPen(kRowRed);
        painter->drawText(QPoint(rightEdge - texts.amountWidth, card.top() + 30), texts.amountText);
        painter->setRenderHint(QPainter::Antialiasing, false);
    } else {
        painter->setFont(fonts.bold);
        painter->setPen(text);
        drawOnBaseline(*painter, rightEdge - texts.amountWidth, card.top() + 30, fonts.boldAscent, texts.amount);
    }

    const QRect pill(rightEdge - texts.pillWidth, card.top() + 42, texts.pillWidth, 22);
    painter->drawPixmap(pill.topLeft(), pillBase(texts.group, texts.pillWidth, ratio));
    painter->setFont(fonts.small);
    painter->setPen(pillColours(texts.group).first);
    drawCentred(*painter, pill, texts.pill, texts.pillTextWidth, fonts.smallHeight);
    painter->restore();
}

}  // namespace korvala
