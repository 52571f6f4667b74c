/*
 * Paints a customer's balance figures as rounded cards and lines them up in one row. The row
 * creates its cards once and later only hands them new values. Each card keeps its own value and
 * paints straight from it, looking colours up in the palette at paint time.
 */
#include "presentation/pages/customer_details/customer_balance_cards.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "presentation/pages/customer_details/customer_details_colors.h"

namespace korvala {

CustomerStatCard::CustomerStatCard(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // paintEvent places its lines at fixed offsets for this height: the last box runs from 82 to
    // 100 and leaves 12 pixels below it.
    setFixedHeight(112);
}

void CustomerStatCard::setCard(customer_ledger::StatCard card) {
    card_ = std::move(card);
    // The texts are painted, not held in child labels, so the accessible name has to carry them,
    // as "title: value, subtitle".
    setAccessibleName(card_.title + QStringLiteral(": ") + card_.value + QStringLiteral(", ") + card_.subtitle);
    update();
}

void CustomerStatCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PosColorPalette& colors = posColors(this);
    const PosColorPalette::Tone& tone = ledgerTone(card_.tone, colors);
    const QColor foreground = ledgerTextColor(card_.tone, colors);
    QPainterPath outline;
    // The border pen is centred on the path; the half-pixel inset keeps its outer half from being
    // cut off at the widget's edge.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(outline, tone.tint);
    painter.setPen(tone.border);
    painter.drawPath(outline);
    const int left = 14;
    const int width = this->width() - 2 * left;
    QFont font = this->font();
    font.setPixelSize(18);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(foreground);
    painter.drawText(QRect(left, 10, width, 22), Qt::AlignLeft | Qt::AlignVCenter, customerLedgerGlyph(card_.icon));
    font.setPixelSize(18);
    painter.setFont(font);
    painter.setPen(colors.textPrimary);
    // Measures with the painter's current font, so setFont must come before each call.
    const auto elided = [&painter](const QString& text, int space) {
        return QFontMetrics(painter.font()).elidedText(text, Qt::ElideRight, space);
    };
    painter.drawText(QRect(left, 36, width, 24), Qt::AlignLeft | Qt::AlignVCenter, elided(card_.value, width));
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(colors.textSecondary);
    painter.drawText(QRect(left, 62, width, 18), Qt::AlignLeft | Qt::AlignVCenter, elided(card_.title, width));
    font.setBold(false);
    painter.setFont(font);
    QColor faded = foreground;
    faded.setAlphaF(0.78f);
    painter.setPen(faded);
    painter.drawText(QRect(left, 82, width, 18), Qt::AlignLeft | Qt::AlignVCenter, elided(card_.subtitle, width));
}

CustomerBalanceCards::CustomerBalanceCards(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("customerBalanceCards"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // A reference to the pointer, so the loop fills cards_ itself.
    for (CustomerStatCard*& card : cards_) {
        card = new CustomerStatCard(this);
        row->addWidget(card, 1);
    }
}

void CustomerBalanceCards::setCards(const std::array<customer_ledger::StatCard, 3>& cards) {
    for (std::size_t index = 0; index < cards.size(); ++index) cards_[index]->setCard(cards[index]);
}

}  // namespace korvala
