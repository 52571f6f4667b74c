#include "presentation/pages/settings/widgets/support_ticket_widgets.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolTip>
#include <algorithm>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/pos_flow_layout.h"

namespace korvala {

namespace {

constexpr int kCardPadding = 14;
constexpr int kBadgeHeight = 22;

const PosColorPalette::Tone& paletteTone(const PosColorPalette& colors, PosTone tone) {
    switch (tone) {
        case PosTone::success: return colors.success;
        case PosTone::info: return colors.info;
        case PosTone::warning: return colors.warning;
        case PosTone::danger: return colors.danger;
        case PosTone::neutral: return colors.neutral;
        case PosTone::lightOrange: return colors.lightOrange;
    }
    return colors.neutral;
}

QFont badgeFont(const QWidget* widget) {
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Draws one pill at `left` and gives its right edge.
int drawBadge(QPainter& painter, const QWidget* widget, const SupportBadge& badge, int left, int top) {
    const PosColorPalette::Tone& tone = paletteTone(posColors(widget), posToneOf(badge.tone));
    const QFont font = badgeFont(widget);
    const int width = QFontMetrics(font).horizontalAdvance(badge.label) + 16;
    const QRectF pill(left, top, width, kBadgeHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tone.tint);
    painter.drawRoundedRect(pill, kBadgeHeight / 2.0, kBadgeHeight / 2.0);
    painter.setPen(tone.text);
    painter.setFont(font);
    painter.drawText(pill, Qt::AlignCenter, badge.label);
    return left + width;
}

}  // namespace

PosTone posToneOf(SupportBadgeTone tone) {
    switch (tone) {
        case SupportBadgeTone::neutral: return PosTone::neutral;
        case SupportBadgeTone::accent: return PosTone::success;
        case SupportBadgeTone::warning: return PosTone::warning;
        case SupportBadgeTone::information: return PosTone::info;
        case SupportBadgeTone::error: return PosTone::danger;
    }
    return PosTone::neutral;
}

QWidget* supportBadgeRow(const SupportTicket& ticket, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("supportBadgeRow"));
    auto* flow = new PosFlowLayout(row, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    const SupportBadge status = supportStatusBadge(ticket.status);
    const SupportBadge priority = supportPriorityBadge(ticket.priority);
    auto* statusBadge = new KorvalaStatusBadge(status.label, posToneOf(status.tone), {}, row);
    statusBadge->setObjectName(QStringLiteral("supportStatusBadge"));
    auto* priorityBadge = new KorvalaStatusBadge(priority.label, posToneOf(priority.tone), {}, row);
    priorityBadge->setObjectName(QStringLiteral("supportPriorityBadge"));
    flow->addWidget(statusBadge);
    flow->addWidget(priorityBadge);
    return row;
}

SupportTicketList::SupportTicketList(std::function<void(const SupportTicket&)> onOpen, QWidget* parent)
    : QWidget(parent), onOpen_(std::move(onOpen)) {
    setObjectName(QStringLiteral("supportTicketList"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Grown by a ticket, the list draws only the new part.
    setAttribute(Qt::WA_StaticContents);
}

void SupportTicketList::setTickets(const std::vector<SupportTicket>& tickets) {
    const int oldCount = static_cast<int>(rows_.size());
    std::vector<SupportTicketRow> rows;
    rows.reserve(tickets.size());
    std::vector<QPixmap> pictures(tickets.size());
    for (std::size_t index = 0; index < tickets.size(); ++index) {
        const SupportTicket& ticket = tickets[index];
        const bool isSame = index < rows_.size() && rows_[index].ticket == ticket;
        if (isSame) {
            rows.push_back(std::move(rows_[index]));
            pictures[index] = std::move(rowPictures_[index]);
        } else {
            rows.push_back(SupportTicketRow{ticket, supportStatusBadge(ticket.status), supportPriorityBadge(ticket.priority)});
            // Only a changed card is drawn again; the rest of the list stays as it is on screen.
            if (index < rows_.size()) update(rowRect(static_cast<int>(index)));
        }
    }
    rows_ = std::move(rows);
    rowPictures_ = std::move(pictures);
    const int count = static_cast<int>(rows_.size());
    if (count < oldCount) update(QRect(0, rowRect(count).top() - spacing, width(), height()));
    const int last = count - 1;
    if (current_ > last) current_ = last;
    if (hovered_ > last) hovered_ = -1;
    if (count != oldCount) updateGeometry();
}

int SupportTicketList::rowHeight() const {
    QFont bold = font();
    bold.setBold(true);
    return kCardPadding * 2 + QFontMetrics(bold).height() + 8 + kBadgeHeight;
}

QRect SupportTicketList::rowRect(int row) const {
    const int height = rowHeight();
    return {0, row * (height + spacing), width(), height};
}

int SupportTicketList::rowAt(const QPoint& point) const {
    const int step = rowHeight() + spacing;
    if (point.y() < 0 || point.x() < 0 || point.x() >= width()) return -1;
    const int row = point.y() / step;
    if (row >= static_cast<int>(rows_.size()) || point.y() - row * step >= rowHeight()) return -1;
    return row;
}

QSize SupportTicketList::sizeHint() const {
    const int count = static_cast<int>(rows_.size());
    return {320, count == 0 ? 0 : count * rowHeight() + (count - 1) * spacing};
}

QSize SupportTicketList::minimumSizeHint() const { return {160, sizeHint().height()}; }

void SupportTicketList::paintEvent(QPaintEvent* event) {
    if (rows_.empty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the cards in sight: a list in a scroll area is asked for all of itself at times.
    const QRect exposed = event->rect().intersected(visibleRegion().boundingRect());
    if (exposed.isEmpty()) return;
    const int step = rowHeight() + spacing;
    const int first = std::max(0, exposed.top() / step);
    const int last = std::min(static_cast<int>(rows_.size()) - 1, exposed.bottom() / step);
    for (int row = first; row <= last; ++row) paintRow(painter, row);
    // Pictures of cards far out of sight are let go: a long list scrolled through keeps few.
    const int keep = last - first + 1;
    for (int row = 0; row < static_cast<int>(rowPictures_.size()); ++row) {
        if (row < first - keep || row > last + keep) rowPictures_[static_cast<std::size_t>(row)] = QPixmap();
    }
}

const QPixmap& SupportTicketList::cardPicture(bool isHovered, bool isFocused) {
    const QSize size(width(), rowHeight());
    const qreal ratio = devicePixelRatioF();
    if (size != pictureSize_ || ratio != pictureRatio_) {
        for (QPixmap& picture : pictures_) picture = QPixmap();
        pictureSize_ = size;
        pictureRatio_ = ratio;
    }
    QPixmap& picture = pictures_[(isHovered ? 1 : 0) + (isFocused ? 2 : 0)];
    if (picture.isNull()) {
        // The rounded, smoothed outline is most of a card's cost: drawn once per look and size.
        picture = QPixmap(size * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const PosColorPalette& colors = posColors(this);
        painter.setPen(QPen(isFocused ? colors.accent : colors.border, isFocused ? 2 : 1));
        painter.setBrush(isHovered ? colors.hover : colors.surface);
        painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(1, 1, -1, -1), 12, 12);
    }
    return picture;
}

void SupportTicketList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only a taller list keeps what it drew; at another width every card is drawn again.
    if (event->oldSize().width() != width()) update();
}

void SupportTicketList::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        pictureSize_ = QSize();
        update();
    }
}

void SupportTicketList::paintRow(QPainter& painter, int row) {
    const QRect card = rowRect(row);
    const bool isHovered = row == hovered_;
    const bool isFocused = hasFocus() && row == current_;
    if (isHovered || isFocused) {
        drawCard(painter, row, card, isHovered, isFocused);
        return;
    }
    // A card at rest is kept as a picture: a list drawn again after a reload shapes no text.
    QPixmap& picture = rowPictures_[static_cast<std::size_t>(row)];
    const qreal ratio = devicePixelRatioF();
    if (picture.isNull() || picture.size() != card.size() * ratio) {
        picture = QPixmap(card.size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter onPicture(&picture);
        onPicture.setRenderHint(QPainter::Antialiasing);
        drawCard(onPicture, row, QRect(QPoint(0, 0), card.size()), false, false);
    }
    painter.drawPixmap(card.topLeft(), picture);
}

void SupportTicketList::drawCard(QPainter& painter, int row, const QRect& card, bool isHovered, bool isFocused) {
    const SupportTicketRow& shown = rows_[static_cast<std::size_t>(row)];
    const PosColorPalette& colors = posColors(this);
    painter.drawPixmap(card.topLeft(), cardPicture(isHovered, isFocused));

    const int chevronSpace = 28;
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int textWidth = std::max(0, card.width() - 2 * kCardPadding - chevronSpace);
    painter.setFont(bold);
    painter.setPen(colors.textPrimary);
    painter.drawText(QRect(card.left() + kCardPadding, card.top() + kCardPadding, textWidth, metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(shown.ticket.subject, Qt::ElideRight, textWidth));
    const int badgesTop = card.top() + kCardPadding + metrics.height() + 8;
    const int afterStatus = drawBadge(painter, this, shown.status, card.left() + kCardPadding, badgesTop);
    drawBadge(painter, this, shown.priority, afterStatus + 8, badgesTop);

    painter.setFont(font());
    painter.setPen(colors.iconMuted);
    painter.drawText(QRect(card.right() - kCardPadding - chevronSpace, card.top(), chevronSpace, card.height()),
                     Qt::AlignCenter, QStringLiteral("›"));
}

void SupportTicketList::moveTo(int row) {
    if (row == current_) return;
    if (current_ >= 0) update(rowRect(current_));
    current_ = row;
    update(rowRect(current_));
    // Inside the page's scroll area: the card with the keyboard's place stays in sight.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            const QRect card = rowRect(current_);
            const QPoint centre = mapTo(scroll->widget(), card.center());
            scroll->ensureVisible(centre.x(), centre.y(), 0, card.height() / 2 + spacing);
            break;
        }
    }
}

bool SupportTicketList::focusNextPrevChild(bool next) {
    const int row = current_ + (next ? 1 : -1);
    if (hasFocus() && row >= 0 && row < static_cast<int>(rows_.size())) {
        moveTo(row);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void SupportTicketList::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (rows_.empty()) return;
    if (event->reason() == Qt::BacktabFocusReason) {
        moveTo(static_cast<int>(rows_.size()) - 1);
    } else if (event->reason() == Qt::TabFocusReason || current_ < 0) {
        moveTo(0);
    }
    update(rowRect(current_));
}

void SupportTicketList::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (current_ >= 0) update(rowRect(current_));
}

void SupportTicketList::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const int count = static_cast<int>(rows_.size());
    if (event->modifiers() == Qt::NoModifier && count > 0) {
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && current_ >= 0) {
            if (onOpen_) onOpen_(rows_[static_cast<std::size_t>(current_)].ticket);
            return;
        }
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            moveTo(std::clamp(current_ + (key == Qt::Key_Down ? 1 : -1), 0, count - 1));
            return;
        }
        if (key == Qt::Key_Home || key == Qt::Key_End) {
            moveTo(key == Qt::Key_Home ? 0 : count - 1);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void SupportTicketList::mouseMoveEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    if (row != hovered_) {
        if (hovered_ >= 0) update(rowRect(hovered_));
        hovered_ = row;
        if (hovered_ >= 0) update(rowRect(hovered_));
    }
    QWidget::mouseMoveEvent(event);
}

void SupportTicketList::leaveEvent(QEvent* event) {
    if (hovered_ >= 0) update(rowRect(hovered_));
    hovered_ = -1;
    QWidget::leaveEvent(event);
}

void SupportTicketList::mouseReleaseEvent(QMouseEvent* event) {
    const int row = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
    if (row >= 0) {
        moveTo(row);
        if (onOpen_) onOpen_(rows_[static_cast<std::size_t>(row)].ticket);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

bool SupportTicketList::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = rowAt(help->pos());
        if (row >= 0) {
            QToolTip::showText(help->globalPos(), rows_[static_cast<std::size_t>(row)].ticket.subject, this, rowRect(row));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

SupportPrioritySelector::SupportPrioritySelector(std::function<void(const QString&)> onChoose, QWidget* parent)
    : QWidget(parent), onChoose_(std::move(onChoose)) {
    setObjectName(QStringLiteral("supportPrioritySelector"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QHBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    rebuild(true);
}

std::vector<QAbstractButton*> SupportPrioritySelector::buttons() const {
    std::vector<QAbstractButton*> found;
    for (QAbstractButton* button : group_->buttons()) found.push_back(button);
    return found;
}

void SupportPrioritySelector::rebuild(bool segmented) {
    isSegmented_ = segmented;
    const bool wasEnabled = isEnabled();
    if (holder_) {
        holder_->hide();
        holder_->deleteLater();
    }
    holder_ = new QWidget(this);
    holder_->setObjectName(segmented ? QStringLiteral("supportPrioritySegments") : QStringLiteral("supportPriorityChips"));
    layout()->addWidget(holder_);
    group_ = new QButtonGroup(holder_);
    group_->setExclusive(true);
    QLayout* row = nullptr;
    if (segmented) {
        auto* segments = new QHBoxLayout(holder_);
        segments->setSpacing(0);
        row = segments;
    } else {
        row = new PosFlowLayout(holder_, 8);
    }
    row->setContentsMargins(0, 0, 0, 0);
    int index = 0;
    for (const SupportChoice& choice : supportPriorities()) {
        auto* button = new QPushButton(choice.label, holder_);
        button->setObjectName(QStringLiteral("supportPriority_") + choice.code);
        button->setCheckable(true);
        button->setChecked(choice.code == chosen_);
        button->setProperty("code", choice.code);
        button->setCursor(Qt::PointingHandCursor);
        group_->addButton(button, index++);
        if (segmented) {
            static_cast<QHBoxLayout*>(row)->addWidget(button, 1);
        } else {
            row->addWidget(button);
        }
        connect(button, &QPushButton::clicked, this, [this, code = choice.code] {
            setChosen(code);
            if (onChoose_) onChoose_(code);
        });
    }
    holder_->setEnabled(wasEnabled);
    style();
    updateGeometry();
}

void SupportPrioritySelector::style() {
    const PosColorPalette& colors = posColors(this);
    const QString accent = colors.accent.name();
    for (QAbstractButton* button : group_->buttons()) {
        const bool isChosen = button->property("code").toString() == chosen_;
        QFont font = button->font();
        font.setBold(isChosen);
        button->setFont(font);
        if (isSegmented_) {
            button->setStyleSheet(
                QStringLiteral("QPushButton { padding: 8px 6px; border: 1px solid %1; background: %2; color: %3; }"
                               "QPushButton:checked { background: %4; color: %5; }")
                    .arg(colors.border.name(), colors.surface.name(), colors.textPrimary.name(), colors.accentTint.name(), accent));
        } else {
            button->setStyleSheet(
                QStringLiteral("QPushButton { padding: 6px 12px; border: 1px solid %1; border-radius: 14px; background: %2;"
                               " color: %3; } QPushButton:checked { border-color: %4; color: %4; background: %5; }")
                    .arg(colors.border.name(), colors.chipFill.name(), colors.textPrimary.name(), accent,
                         colors.accentTint.name()));
        }
    }
}

void SupportPrioritySelector::setChosen(const QString& code) {
    // The page draws every state again: the buttons are styled again only for a new choice.
    if (code == chosen_) return;
    chosen_ = code;
    for (QAbstractButton* button : group_->buttons()) button->setChecked(button->property("code").toString() == code);
    style();
}

void SupportPrioritySelector::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool segmented = event->size().width() >= segmentsWidth;
    if (segmented != isSegmented_) rebuild(segmented);
}

void SupportPrioritySelector::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && holder_) holder_->setEnabled(isEnabled());
}

}  // namespace korvala
