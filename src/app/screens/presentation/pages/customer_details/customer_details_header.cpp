/*
 * Paints the customer page's header on a gradient and shrinks it as the page scrolls. setCustomer
 * supplies the texts and the full height, setScrolled turns the scroll offset into the current
 * height, and paintEvent works out from that height whether to draw the full identity or just a
 * title in the bar.
 */
#include "presentation/pages/customer_details/customer_details_header.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvala {

namespace {

constexpr int kBarHeight = customer_ledger::kPinnedHeaderHeight;

std::pair<QColor, QColor> gradientOf(customer_ledger::HeaderTone tone) {
    switch (tone) {
        case customer_ledger::HeaderTone::debt: return {QColor(0xB9, 0x1C, 0x1C), QColor(0xEF, 0x44, 0x44)};
        case customer_ledger::HeaderTone::clear: return {QColor(0x33, 0x41, 0x55), QColor(0x64, 0x74, 0x8B)};
        case customer_ledger::HeaderTone::credit: return {QColor(0x0F, 0x76, 0x4E), QColor(0x22, 0xA0, 0x6B)};
    }
    return {QColor(0x33, 0x41, 0x55), QColor(0x64, 0x74, 0x8B)};
}

QFont sized(const QFont& base, int pixels, bool isBold) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(isBold);
    return font;
}

// A pill of white on a faint white fill, right-aligned at `right`; returns its left edge.
int pill(QPainter& painter, const QString& text, int right, int top) {
    const QFontMetrics metrics(painter.font());
    // 11 pixels of padding on each side. paintEvent adds the same 22 when it measures the chips,
    // so change both together. An 80 pixel text with `right` at 380 gives a box 102 wide, and 278
    // is returned.
    const int width = metrics.horizontalAdvance(text) + 22;
    const QRect box(right - width, top, width, 26);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 46));
    painter.drawRoundedRect(box, 13, 13);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, text);
    return box.left();
}

}  // namespace

CustomerDetailsHeader::CustomerDetailsHeader(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("customerDetailsHeader"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 12, 0);
    bar_ = new QHBoxLayout;
    bar_->setSpacing(4);
    column->addLayout(bar_);
    // The stretch takes up the changing height, so the bar stays at the top.
    column->addStretch(1);
    setFixedHeight(heroHeight_);
}

void CustomerDetailsHeader::setCustomer(const customer_ledger::HeaderView& view, customer_ledger::HeaderTone tone,
                                        const QString& chip, int heroHeight) {
    view_ = view;
    tone_ = tone;
    chip_ = chip;
    heroHeight_ = heroHeight;
    setAccessibleName(view.title + QStringLiteral(", ") + chip);
    // The height depends on the new heroHeight, so the present offset is applied again; otherwise
    // a scrolled header would keep its old height.
    setScrolled(scrolled_);
    update();
}

void CustomerDetailsHeader::setScrolled(int offset) {
    // A negative offset counts as 0, so the header never grows beyond its full height.
    scrolled_ = std::max(0, offset);
    setFixedHeight(std::max(kBarHeight, heroHeight_ - scrolled_));
    update();
}

void CustomerDetailsHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto [from, to] = gradientOf(tone_);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(rect(), gradient);

    // The switch comes 24 pixels before the minimum height is reached.
    const bool isCollapsed = height() <= kBarHeight + 24;
    // The bar's own title shows once the identity has scrolled under it.
    if (isCollapsed) {
        painter.setPen(Qt::white);
        painter.setFont(sized(font(), 16, true));
        const int left = 64;
        // Ends at the middle of the header: at a width of 800 it runs from 64 to 400.
        const QRect titleBox(left, 8, width() / 2 - left, kBarHeight - 16);
        painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(painter.font()).elidedText(view_.title, Qt::ElideRight, titleBox.width()));
        return;
    }
    // The pixels scrolled away: a full height of 220 at a current 160 gives 60, and the identity
    // moves up by that much.
    const int shift = heroHeight_ - height();
    painter.translate(0, -shift);
    // The clip is set after the translation, so `shift` is added to keep its top edge at
    // kBarHeight on screen. Without it the moving identity would be drawn over the bar.
    painter.setClipRect(QRect(0, kBarHeight + shift, width(), height()));
    const int top = kBarHeight;
    const QRect avatar(20, top, 56, 56);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 56));
    painter.drawEllipse(avatar);
    painter.setPen(Qt::white);
    painter.setFont(sized(font(), 24, true));
    painter.drawText(avatar, Qt::AlignCenter, view_.avatar);

    painter.setFont(sized(font(), 14, true));
    const int chipsLeft = [&] {
        // Measured first, so the name leaves them room.
        const QFontMetrics metrics(painter.font());
        int widest = metrics.horizontalAdvance(chip_) + 22;
        // The chips stand one above the other, so the wider one counts, not the sum. Both are
        // measured in the font paintChips will draw with, as it sets none itself.
        if (!view_.escrowChip.isEmpty()) widest = std::max(widest, metrics.horizontalAdvance(view_.escrowChip) + 22);
        return width() - 20 - widest;
    }();
    paintChips(painter, width() - 20, top);

    const int textLeft = avatar.right() + 16;
    // With a width of 800 and a widest chip of 120, chipsLeft is 660 and textLeft 91, which leaves
    // the name 557 pixels. In a narrow window the width stops at 0.
    const QRect nameBox(textLeft, top + 2, std::max(0, chipsLeft - textLeft - 12), 28);
    painter.setPen(Qt::white);
    painter.setFont(sized(font(), 20, true));
    painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(painter.font()).elidedText(view_.title, Qt::ElideRight, nameBox.width()));
    painter.setFont(sized(font(), 14, false));
    painter.setPen(QColor(255, 255, 255, 220));
    painter.drawText(nameBox.translated(0, 28), Qt::AlignLeft | Qt::AlignVCenter, view_.subtitle);

    int lineTop = top + 70;
    const QRect lineBox(20, 0, width() - 40, 22);
    for (const QString& line : {view_.taxLine, view_.address}) {
        // An empty line takes no room: without a tax line the address moves up from top + 92 to
        // top + 70.
        if (line.isEmpty()) continue;
        const QRect box = lineBox.translated(0, lineTop);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(painter.font()).elidedText(line, Qt::ElideRight, box.width()));
        lineTop += 22;
    }
}

void CustomerDetailsHeader::paintChips(QPainter& painter, int right, int top) {
    pill(painter, chip_, right, top + 2);
    if (view_.escrowChip.isEmpty()) return;
    // The fonts have no chestnut: a small drawn nut stands before the figures.
    const QString figures = view_.escrowChip.mid(view_.escrowChip.indexOf(QLatin1Char(' ')) + 1);
    // The leading blanks make room for the nut. The pill grows leftwards with its text, so the nut
    // is placed from the returned left edge.
    const int left = pill(painter, QStringLiteral("     ") + figures, right, top + 32);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xC2, 0x8A, 0x4E));
    painter.drawEllipse(QRect(left + 10, top + 39, 12, 12));
    painter.setBrush(QColor(0x7A, 0x4E, 0x22));
    // Angles are in sixteenths of a degree: a half turn from the right-hand side, which draws the
    // upper half as the nut's cap.
    painter.drawChord(QRect(left + 10, top + 37, 12, 8), 0, 180 * 16);
}

}  // namespace korvala
