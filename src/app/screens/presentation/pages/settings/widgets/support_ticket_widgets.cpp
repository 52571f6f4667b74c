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

SupportTicketCard::SupportTicketCard(SupportTicket ticket, std::function<void(const SupportTicket&)> onOpen, QWidget* parent)
    : QWidget(parent),
      ticket_(std::move(ticket)),
      status_(supportStatusBadge(ticket_.status)),
      priority_(supportPriorityBadge(ticket_.priority)),
      onOpen_(std::move(onOpen)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(ticket_.subject);
}

QSize SupportTicketCard::sizeHint() const {
    QFont bold = font();
    bold.setBold(true);
    return {320, kCardPadding * 2 + QFontMetrics(bold).height() + 8 + kBadgeHeight};
}

QSize SupportTicketCard::minimumSizeHint() const { return {160, sizeHint().height()}; }

void SupportTicketCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PosColorPalette& colors = posColors(this);
    painter.setPen(QPen(hasFocus() ? colors.accent : colors.border, hasFocus() ? 2 : 1));
    painter.setBrush(underMouse() ? colors.hover : colors.surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);

    const int chevronSpace = 28;
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int textWidth = std::max(0, width() - 2 * kCardPadding - chevronSpace);
    painter.setFont(bold);
    painter.setPen(colors.textPrimary);
    painter.drawText(QRect(kCardPadding, kCardPadding, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(ticket_.subject, Qt::ElideRight, textWidth));
    const int badgesTop = kCardPadding + metrics.height() + 8;
    const int afterStatus = drawBadge(painter, this, status_, kCardPadding, badgesTop);
    drawBadge(painter, this, priority_, afterStatus + 8, badgesTop);

    painter.setFont(font());
    painter.setPen(colors.iconMuted);
    painter.drawText(QRect(width() - kCardPadding - chevronSpace, 0, chevronSpace, height()), Qt::AlignCenter,
                     QStringLiteral("›"));
}

void SupportTicketCard::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && event->modifiers() == Qt::NoModifier) {
        if (onOpen_) onOpen_(ticket_);
        return;
    }
    QWidget::keyPressEvent(event);
}

void SupportTicketCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onOpen_) {
        onOpen_(ticket_);
        return;
    }
    QWidget::mouseReleaseEvent(event);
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
