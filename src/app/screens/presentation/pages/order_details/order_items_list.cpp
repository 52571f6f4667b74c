/*
 * Paints an order's lines as rows of one fixed height, without a child widget or layout per row.
 * Setting the lines also fixes the widget's height to the row count times the row height, and this
 * lets the paint code turn the exposed rectangle into row indexes by division alone. The badge
 * column is measured over the whole order, so the names start at the same x whichever rows are
 * being repainted.
 */
#include "presentation/pages/order_details/order_items_list.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"

namespace korvala {

namespace {

constexpr int kBadge = 32;
constexpr int kGap = 12;

// One row holds one line of text; a typed line break would push into the next row.
QString oneLine(QString text) {
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

}  // namespace

OrderItemsList::OrderItemsList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("itemsList"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OrderItemsList::setLines(std::vector<OrderDetailsViewModel::ItemLine> lines) {
    lines_ = std::move(lines);
    // The height must equal the row count times rowHeight, as paintEvent places row n at n *
    // rowHeight: 3 lines make 168 px, no lines make 0.
    setFixedHeight(int(lines_.size()) * rowHeight);
    setAccessibleName(QStringLiteral("Sipariş Kalemleri: %1 kalem").arg(lines_.size()));
    update();
}

QSize OrderItemsList::sizeHint() const { return {400, int(lines_.size()) * rowHeight}; }

int OrderItemsList::badgeWidth() const {
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(bold);
    int widest = 0;
    for (const OrderDetailsViewModel::ItemLine& line : lines_) widest = std::max(widest, metrics.horizontalAdvance(line.badge));
    // The extra 12 px leaves 6 on each side of the count. Text 15 px wide needs 27 and keeps the
    // 32 px square; text 30 px wide widens the column to 42.
    return std::max(kBadge, widest + 12);
}

void OrderItemsList::paintEvent(QPaintEvent* event) {
    if (lines_.empty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PosColorPalette& colors = posColors(this);
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics boldMetrics(bold);
    const QFontMetrics plainMetrics(font());
    // An exposed area from y 60 to y 170 gives rows 1 to 3 (60 / 56 and 170 / 56). The clamps keep
    // the indexes inside lines_.
    const int first = std::max(0, event->rect().top() / rowHeight);
    const int last = std::min(int(lines_.size()) - 1, event->rect().bottom() / rowHeight);
    // A weighed line's "1.25" is read from the badge, so it is never cut short.
    const int badgeWide = badgeWidth();
    for (int index = first; index <= last; ++index) {
        const OrderDetailsViewModel::ItemLine& line = lines_[std::size_t(index)];
        const int top = index * rowHeight;
        if (index > 0) {
            painter.fillRect(QRect(0, top, width(), 1), colors.divider);
        }
        const QRect badge(0, top + (rowHeight - kBadge) / 2, badgeWide, kBadge);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(badge), 8, 8);
        painter.fillPath(outline, colors.success.tint);
        painter.setFont(bold);
        painter.setPen(colors.success.text);
        painter.drawText(badge, Qt::AlignCenter, line.badge);

        const QString total = NumberFormatting::kurusToTurkishCurrency(line.lineTotal.value());
        const int totalWidth = boldMetrics.horizontalAdvance(total);
        painter.setPen(colors.textPrimary);
        painter.drawText(QRect(width() - totalWidth, top, totalWidth, rowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         total);
        const int left = badgeWide + kGap;
        // The name and price line get what the badge, the total and two gaps leave: at 400 px with
        // a 32 px badge and an 80 px total, 400 - 44 - 80 - 12 = 264. On a very narrow widget it
        // stops at 0 instead of going negative.
        const int space = std::max(0, width() - left - totalWidth - kGap);
        const int textTop = top + (rowHeight - boldMetrics.height() - plainMetrics.height()) / 2;
        painter.drawText(QRect(left, textTop, space, boldMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         boldMetrics.elidedText(oneLine(line.name), Qt::ElideRight, space));
        painter.setFont(font());
        painter.setPen(colors.textSecondary);
        painter.drawText(QRect(left, textTop + boldMetrics.height(), space, plainMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, plainMetrics.elidedText(oneLine(line.priceLine), Qt::ElideRight, space));
    }
}

}  // namespace korvala
