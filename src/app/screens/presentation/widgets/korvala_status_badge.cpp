/*
 * Paints a label with an optional icon as a pill in its tone's colours, and tells layouts how wide
 * it wants to be and how far it can shrink. The size hints, the elision and the painting share one
 * font, padding and icon space, so a change to the spacing must reach all of them or labels are
 * cut too early or overrun the edge.
 */
#include "presentation/widgets/korvala_status_badge.h"

#include <QPainter>

#include "config/theme/pos_color_palette.h"

namespace korvala {

namespace {

constexpr int horizontalPadding = 10;
constexpr int iconSize = 14;

// There is no default case, so compilers can warn when a new tone is not handled; a value outside
// the enum falls back to neutral.
const PosColorPalette::Tone& toneOf(const PosColorPalette& colors, PosTone tone) {
    switch (tone) {
        case PosTone::success:
            return colors.success;
        case PosTone::info:
            return colors.info;
        case PosTone::warning:
            return colors.warning;
        case PosTone::danger:
            return colors.danger;
        case PosTone::neutral:
            return colors.neutral;
        case PosTone::lightOrange:
            return colors.lightOrange;
    }
    return colors.neutral;
}

}  // namespace

KorvalaStatusBadge::KorvalaStatusBadge(QString label, PosTone tone, QIcon icon, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), tone_(tone), icon_(std::move(icon)) {
    setObjectName(QStringLiteral("korvalaStatusBadge"));
    // Maximum keeps the pill from growing past its label, yet lets a tight layout shrink it until
    // the text is elided.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setToolTip(label_);
}

void KorvalaStatusBadge::setLabel(QString label) {
    label_ = std::move(label);
    setToolTip(label_);
    // A new label changes the size hint, so the layout must ask again; a new tone only needs a
    // repaint.
    updateGeometry();
    update();
}

void KorvalaStatusBadge::setTone(PosTone tone) {
    tone_ = tone;
    update();
}

QFont KorvalaStatusBadge::badgeFont() const {
    QFont bold = font();
    bold.setPointSizeF(font().pointSizeF() * 0.9);
    bold.setWeight(QFont::DemiBold);
    return bold;
}

// The icon and its gap take 19 px, or nothing without an icon.
int KorvalaStatusBadge::iconSpace() const { return icon_.isNull() ? 0 : iconSize + 5; }

QString KorvalaStatusBadge::shownText() const {
    // A 100 px badge with an icon leaves 100 - 20 - 19 = 61 px for text. A very narrow one would
    // go negative, hence the clamp to 0.
    const int room = width() - 2 * horizontalPadding - iconSpace();
    return QFontMetrics(badgeFont()).elidedText(label_, Qt::ElideRight, std::max(room, 0));
}

QSize KorvalaStatusBadge::sizeHint() const {
    const QFontMetrics metrics(badgeFont());
    // The extra pixel leaves shownText() slightly more room than the label needs, so at this width
    // it is not elided.
    return {metrics.horizontalAdvance(label_) + 2 * horizontalPadding + iconSpace() + 1, metrics.height() + 8};
}

QSize KorvalaStatusBadge::minimumSizeHint() const {
    const QFontMetrics metrics(badgeFont());
    return {2 * horizontalPadding + iconSpace() + metrics.horizontalAdvance(QStringLiteral("…")), metrics.height() + 8};
}

void KorvalaStatusBadge::paintEvent(QPaintEvent*) {
    const PosColorPalette::Tone& tone = toneOf(posColors(this), tone_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(tone.border, 1));
    painter.setBrush(tone.tint);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the border sharp and inside
    // the widget. Half the height as radius makes the ends semicircles.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    int x = horizontalPadding;
    if (!icon_.isNull()) {
        icon_.paint(&painter, QRect(x, (height() - iconSize) / 2, iconSize, iconSize));
        x += iconSpace();
    }
    painter.setFont(badgeFont());
    painter.setPen(tone.text);
    painter.drawText(QRect(x, 0, width() - x - horizontalPadding, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     shownText());
}

}  // namespace korvala
