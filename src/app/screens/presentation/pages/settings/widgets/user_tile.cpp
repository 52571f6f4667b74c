#include "presentation/pages/settings/widgets/user_tile.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "config/theme/pos_color_palette.h"

namespace korvala {

namespace {

const QString kPermissions = QStringLiteral("✪ Yetkiler");
const QString kReadOnly = QStringLiteral("Salt Okunur");
constexpr int kPadding = 14;
constexpr int kAvatar = 42;

QFont weighted(QFont font, QFont::Weight weight, double scale = 1.0) {
    font.setWeight(weight);
    if (scale != 1.0) font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

}  // namespace

UserTile::UserTile(UserTileView view, bool isCard, int height, QWidget* parent)
    : QWidget(parent), view_(std::move(view)), isCard_(isCard) {
    setObjectName(QStringLiteral("userTile"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(view_.title);
    setToolTip(view_.isDeviceOnly ? deviceOnlyUserText : QString());
    setFixedHeight(height);
    setAttribute(Qt::WA_Hover);
}

QSize UserTile::sizeHint() const { return {360, height()}; }

QRect UserTile::trailingRect() const {
    const QFontMetrics metrics(weighted(font(), QFont::DemiBold));
    const int width = view_.isManageable ? metrics.horizontalAdvance(kPermissions) + 16 + 18
                                         : QFontMetrics(weighted(font(), QFont::Normal, 0.85)).horizontalAdvance(kReadOnly) + 18;
    const int top = view_.isDeviceOnly ? 8 : 0;
    const int rowHeight = view_.isDeviceOnly ? height() - 30 : height();
    return QRect(this->width() - kPadding + 4 - width, top + (rowHeight - 28) / 2, width, 28);
}

QRect UserTile::permissionsRect() const {
    if (!view_.isManageable) return {};
    QRect area = trailingRect();
    area.setRight(area.right() - 18);
    return area;
}

void UserTile::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isCard_) {
        QPainterPath card;
        card.addRoundedRect(frame, 12, 12);
        painter.fillPath(card, isHovered_ ? colors.hover : colors.card);
        painter.setPen(QPen(hasFocus() ? colors.accent : colors.border, hasFocus() ? 2 : 1));
        painter.drawPath(card);
    } else if (hasFocus() || isHovered_) {
        painter.fillRect(rect(), colors.hover);
    }
    // The note takes a line under the whole row.
    const int rowHeight = view_.isDeviceOnly ? height() - 22 : height();
    const QRect avatar(kPadding, (rowHeight - kAvatar) / 2 + (view_.isDeviceOnly ? 4 : 0), kAvatar, kAvatar);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.accentTint);
    painter.drawEllipse(avatar);
    painter.setPen(colors.accent);
    painter.setFont(weighted(font(), QFont::Bold, 1.25));
    painter.drawText(avatar, Qt::AlignCenter, view_.avatarLetter);

    const QRect trailing = trailingRect();
    const int textLeft = avatar.right() + 13;
    const int textWidth = std::max(0, trailing.left() - 8 - textLeft);
    const QFont nameFont = weighted(font(), QFont::Bold);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics roleMetrics(font());
    const int block = nameMetrics.height() + 2 + roleMetrics.height();
    const int top = avatar.center().y() - block / 2;
    painter.setFont(nameFont);
    painter.setPen(colors.textPrimary);
    painter.drawText(QRect(textLeft, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(view_.title, Qt::ElideRight, textWidth));
    painter.setFont(font());
    painter.setPen(colors.textSecondary);
    painter.drawText(QRect(textLeft, top + nameMetrics.height() + 2, textWidth, roleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, roleMetrics.elidedText(view_.roleLabel, Qt::ElideRight, textWidth));
    if (view_.isDeviceOnly) {
        const QFont small = weighted(font(), QFont::Normal, 0.85);
        const QFontMetrics smallMetrics(small);
        const int width = this->width() - textLeft - kPadding;
        painter.setFont(small);
        painter.setPen(colors.warning.text);
        painter.drawText(QRect(textLeft, height() - 8 - smallMetrics.height(), width, smallMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, smallMetrics.elidedText(deviceOnlyUserText, Qt::ElideRight, width));
    }
    if (view_.isManageable) {
        painter.setFont(weighted(font(), QFont::DemiBold));
        painter.setPen(colors.accent);
        painter.drawText(permissionsRect(), Qt::AlignCenter, kPermissions);
        painter.setFont(weighted(font(), QFont::Normal, 1.4));
        painter.setPen(colors.textSecondary);
        painter.drawText(QRect(trailing.right() - 16, trailing.top(), 16, trailing.height()), Qt::AlignCenter, QStringLiteral("›"));
    } else {
        const QRectF chip = QRectF(trailing).adjusted(0.5, 4.5, -0.5, -4.5);
        QPainterPath pill;
        pill.addRoundedRect(chip, chip.height() / 2, chip.height() / 2);
        painter.fillPath(pill, colors.neutral.tint);
        painter.setPen(QPen(colors.neutral.border, 1));
        painter.drawPath(pill);
        painter.setFont(weighted(font(), QFont::Normal, 0.85));
        painter.setPen(colors.neutral.text);
        painter.drawText(chip, Qt::AlignCenter, kReadOnly);
    }
}

void UserTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (permissionsRect().contains(event->position().toPoint())) {
        emit permissionsPressed();
    } else {
        emit pressed();
    }
}

void UserTile::enterEvent(QEnterEvent* event) {
    isHovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void UserTile::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void UserTile::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void UserTile::leaveEvent(QEvent* event) {
    isHovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

}  // namespace korvala
