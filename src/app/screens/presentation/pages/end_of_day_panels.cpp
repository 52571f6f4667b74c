/*
 * Draws the day's money figures: headline tiles and the payment split with its counter total,
 * along with small helpers for cards, tints and section headers. Amounts arrive as MoneyCents and
 * get their text from panelsMoney, while a MoneyTone gets its colour from moneyToneColor. The tile
 * and the payment rows measure text lazily into mutable caches that both the layout and the paint
 * code read, so a new font or new rows must drop the cache before a new layout is requested. A
 * report enters through EndOfDayPaymentBreakdown::setReport, which refreshes the total and passes
 * changed rows to the nested Rows widget.
 */
#include "presentation/pages/end_of_day_panels.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QEvent>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/korvala_surface.h"

namespace korvala {

namespace {

QString panelsMoney(MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()); }

QString tileGlyph(EndOfDayBanner::TileIcon icon) {
    switch (icon) {
        case EndOfDayBanner::TileIcon::trendingUp: return QStringLiteral("↗");
        case EndOfDayBanner::TileIcon::wallet: return QStringLiteral("₺");
        case EndOfDayBanner::TileIcon::creditCard: return QStringLiteral("▭");
        case EndOfDayBanner::TileIcon::discount: return QStringLiteral("%");
    }
    return {};
}

QString paymentGlyph(EndOfDayBanner::PaymentIcon icon) {
    switch (icon) {
        case EndOfDayBanner::PaymentIcon::cash: return QStringLiteral("₺");
        case EndOfDayBanner::PaymentIcon::creditCard: return QStringLiteral("▭");
        case EndOfDayBanner::PaymentIcon::pieChart: return QStringLiteral("◔");
        case EndOfDayBanner::PaymentIcon::clock: return QStringLiteral("◷");
    }
    return {};
}

// A glyph in bold on a light tint of `color`.
void paintIconBox(QPainter& painter, const QRect& box, const QString& glyph, const QColor& color, const QFont& font) {
    // The ground is the glyph's own colour at alpha 36 of 255, about 14%, so one colour argument
    // keeps box and glyph matched.
    paintBox(painter, box, {.fill = tinted(color, 36), .radius = 8});
    QFont bold = font;
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, glyph);
}

// The split's last line on a muted ground whose bottom corners follow the card's.
class CounterFooter final : public QWidget {
public:
    CounterFooter(const QColor& fill, QWidget* parent) : QWidget(parent), fill_(fill) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintCardFoot(painter, rect(), fill_);
    }

private:
    QColor fill_;
};

}  // namespace

// The palette tones follow the theme of `context`, while the others are fixed colours that stay
// the same in each theme. A value outside the enum ends at the plain text colour.
QColor moneyToneColor(MoneyTone tone, const QWidget* context) {
    const PosColorPalette& colors = posColors(context);
    switch (tone) {
        case MoneyTone::paletteSuccess: return colors.success.text;
        case MoneyTone::paletteWarning: return colors.warning.text;
        case MoneyTone::paletteDanger: return colors.danger.text;
        case MoneyTone::cashGreen: return PosFixedColors::brandGreen;
        case MoneyTone::cardBlue: return PosFixedColors::infoBlue;
        case MoneyTone::debtOrange: return QColor(0xF9, 0x73, 0x16);
        case MoneyTone::outRed: return PosFixedColors::dangerRed;
        case MoneyTone::gold: return QColor(0xB8, 0x87, 0x0E);
        case MoneyTone::purple: return QColor(0x8E, 0x24, 0xAA);
    }
    return colors.textPrimary;
}

// Alpha is written as an integer from 0 to 255, which Qt style sheets accept. The colour (22, 163,
// 74) at alpha 150 gives "rgba(22, 163, 74, 150)". The colour's own alpha is ignored.
QString tintOf(const QColor& color, int alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

void paintCardFoot(QPainter& painter, const QRect& box, const QColor& fill, int radius) {
    // Saved and restored so that the caller's pen, brush and render hints survive the call.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // The union of the rounded box and its square top.
    QPainterPath path;
    // The two shapes overlap in the top strip. Under the default odd-even rule that overlap would
    // be left unpainted, while winding fill joins both into one area.
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(box), radius, radius);
    // Squares off the top corners only. With radius 12 and a box 40 high the strip covers the top
    // 12 pixels; a box lower than the radius is covered whole, so the strip never sticks out below
    // it.
    path.addRect(QRectF(box.left(), box.top(), box.width(), std::min(radius, box.height())));
    painter.drawPath(path);
    painter.restore();
}

QColor tinted(const QColor& color, int alpha) {
    QColor tint = color;
    tint.setAlpha(alpha);
    return tint;
}

KorvalaSurface* endOfDayCard(QWidget* child, int padding, QWidget* parent) {
    auto* card = new KorvalaSurface(child, padding, parent);
    card->setObjectName(QStringLiteral("endOfDayCard"));
    return card;
}

QWidget* endOfDaySectionHeader(const QString& icon, const QString& title, QWidget* parent) {
    // Created without cells first, because the palette lookup needs the widget itself; the cells
    // follow once the colours are known.
    auto* header = new PaintedLine({}, 8, parent);
    header->setObjectName(QStringLiteral("sectionHeader"));
    header->setContentsMargins(0, 4, 0, 4);
    const PosColorPalette& colors = posColors(header);
    header->setCells({{.text = icon, .color = colors.success.text, .badge = {.fill = colors.success.tint, .radius = 6}, .badgeSide = 26},
                      {.text = title, .isBold = true, .pixelSize = 15, .isStretched = true}});
    return header;
}

namespace {

constexpr int tilePaddingX = 12;
constexpr int tilePaddingY = 10;
constexpr int tileIcon = 36;
constexpr int tileGap = 10;
constexpr int tileLineGap = 2;

}  // namespace

// Label, glyph and colours are fixed here for the tile's life, and only the value can change
// later. A tile for another tone, label or theme therefore has to be built anew.
EndOfDayMetricTile::EndOfDayMetricTile(const EndOfDayBanner::Tile& tile, QWidget* parent)
    : QWidget(parent), glyph_(tileGlyph(tile.icon)), label_(tile.label), fullValue_(panelsMoney(tile.value)) {
    setObjectName(QStringLiteral("metricTile"));
    const PosColorPalette& colors = posColors(this);
    color_ = moneyToneColor(tile.tone, this);
    fill_ = tile.isHighlighted ? tinted(color_, 28) : colors.surface;
    border_ = tile.isHighlighted ? color_ : colors.border;
    labelColor_ = colors.textMuted;
    valueColor_ = tile.isHighlighted ? color_ : colors.textPrimary;
}

QFont EndOfDayMetricTile::valueFont() const {
    QFont shown = font();
    shown.setBold(true);
    shown.setPixelSize(17);
    return shown;
}

// Measures on first use and also fills labelHeight_ and valueHeight_ for valueRect(). The width is
// 70 plus the label's width; the value is left out, since it is cut to fit. With a label 15 high
// and a value 20 high the texts take 15 + 2 + 20 = 37, more than the icon's 36, so the hint is 57
// high.
QSize EndOfDayMetricTile::sizeHint() const {
    if (!hint_.isValid()) {
        const QSize label = labelTextSize(fontMetrics(), label_);
        labelHeight_ = label.height();
        valueHeight_ = labelTextSize(QFontMetrics(valueFont()), fullValue_).height();
        const int texts = labelHeight_ + tileLineGap + valueHeight_;
        hint_ = QSize(2 * tilePaddingX + tileIcon + tileGap + label.width(), 2 * tilePaddingY + std::max(tileIcon, texts));
    }
    return hint_;
}

// The layout may not squeeze a tile below its hint, so the label keeps its full width.
QSize EndOfDayMetricTile::minimumSizeHint() const { return sizeHint(); }

// The value's place under the label; a taller tile shares its height between the two lines.
QRect EndOfDayMetricTile::valueRect() const {
    // Called for its side effect: it fills the two cached heights, which are stale or zero after a
    // font change or before the first measurement.
    sizeHint();
    const int labelHeight = labelHeight_;
    const int valueHeight = valueHeight_;
    // Spare height is split between the lines, the odd pixel going to the value. A tile 70 high
    // with a label of 15 and a value of 20 has 70 - 20 - 15 - 2 - 20 = 13 spare: the label gets 6,
    // the value starts at 33 and is 27 high, ending at 60, just above the bottom padding.
    const int extra = std::max(height() - 2 * tilePaddingY - labelHeight - tileLineGap - valueHeight, 0);
    const int left = tilePaddingX + tileIcon + tileGap;
    const int top = tilePaddingY + labelHeight + extra / 2 + tileLineGap;
    return QRect(left, top, std::max(width() - left - tilePaddingX, 0), valueHeight + extra - extra / 2);
}

QString EndOfDayMetricTile::valueText() const {
    // Depends on the current width, so the same value can read differently after a resize.
    return QFontMetrics(valueFont()).elidedText(fullValue_, Qt::ElideRight, valueRect().width());
}

void EndOfDayMetricTile::setValue(MoneyCents value) {
    const QString text = panelsMoney(value);
    // Compares the formatted text, so an equal amount causes no repaint. A changed one needs no
    // new layout either, because the hint's width does not count the value.
    if (text == fullValue_) return;
    fullValue_ = text;
    update();
}

void EndOfDayMetricTile::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // An invalid size marks the hint as unmeasured; the layout is told afterwards, so its next
        // question measures with the new font.
        hint_ = QSize();
        updateGeometry();
    }
}

void EndOfDayMetricTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintRoundedCard(painter, rect(), fill_, border_, 12);
    paintIconBox(painter, QRect(tilePaddingX, (height() - tileIcon) / 2, tileIcon, tileIcon), glyph_, color_, font());
    const QRect value = valueRect();
    // The label takes all the height from the top padding to the gap above the value, including
    // its half of the spare height.
    const QRect label(value.left(), tilePaddingY, value.width(), value.top() - tileLineGap - tilePaddingY);
    painter.setFont(font());
    painter.setPen(labelColor_);
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(label_, Qt::ElideRight, label.width()));
    painter.setFont(valueFont());
    painter.setPen(valueColor_);
    painter.drawText(value, Qt::AlignLeft | Qt::AlignVCenter, valueText());
}

namespace {

constexpr int rowsPaddingX = 16;
constexpr int rowsPaddingY = 8;
constexpr int rowsGap = 8;
// A band of 3 pixels between two lines, of which only the middle one is painted. With rowsGap on
// both sides, neighbouring lines stand 2 * 8 + 3 = 19 pixels apart.
constexpr int rowsDivider = 3;
constexpr int rowMargin = 4;
constexpr int rowIcon = 32;
constexpr int rowIconGap = 10;
constexpr int rowLineGap = 3;
constexpr int rowBar = 5;

QFont noteFontOf(const QFont& font) {
    QFont note = font;
    note.setPixelSize(12);
    return note;
}

QFont boldOf(const QFont& font) {
    QFont bold = font;
    bold.setBold(true);
    return bold;
}

}  // namespace

// The payment lines drawn by one widget: the icon box, the label, count and amount, the note
// wrapped under them and the share bar, a divider between lines.
class EndOfDayPaymentBreakdown::Rows final : public QWidget {
public:
    explicit Rows(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("paymentRows"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The notes wrap, so the height depends on the width the layout gives.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // The cache must be dropped together with the rows: paintEvent indexes placed.lines by row
    // number, and an old layout at the same width could hold fewer lines than there are rows.
    void setRows(std::vector<EndOfDayBanner::PaymentRow> rows) {
        rows_ = std::move(rows);
        forget();
        updateGeometry();
        update();
    }
    const std::vector<EndOfDayBanner::PaymentRow>& rows() const { return rows_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return placed(width).height; }
    // The width covers only the paddings and the icon column, 32 + 32 + 10 = 74, which lets the
    // card shrink; the height is the one needed at a sample width of 360. This query replaces the
    // cached layout, so the next one at the real width wraps the notes again.
    QSize sizeHint() const override { return QSize(2 * rowsPaddingX + rowIcon + rowIconGap, heightForWidth(360)); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            forget();
            updateGeometry();
        }
    }

    void paintEvent(QPaintEvent*) override {
        // A reference into the cache. Asking placed() for another width during the paint, directly
        // or through sizeHint(), would rewrite the lines being read.
        const Placed& placed = this->placed(width());
        const PosColorPalette& colors = posColors(this);
        const QFont bold = boldOf(font());
        const QFont note = noteFontOf(font());
        const QFontMetrics plainMetrics = fontMetrics();
        const QFontMetrics boldMetrics(bold);
        QPainter painter(this);
        const int left = rowsPaddingX + rowIcon + rowIconGap;
        const int right = width() - rowsPaddingX;
        int y = rowsPaddingY;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const EndOfDayBanner::PaymentRow& row = rows_[i];
            const Line& line = placed.lines[i];
            const QColor color = moneyToneColor(row.tone, this);
            const int top = y + rowMargin;
            paintIconBox(painter, QRect(rowsPaddingX, top, rowIcon, rowIcon), paymentGlyph(row.icon), color, font());
            painter.setFont(bold);
            painter.setPen(color);
            const QString amount = panelsMoney(row.amount);
            // The head is filled from the right: amount, then count, then the label in what
            // remains. At a width of 400, left is 58 and right is 384; an amount 80 wide starts at
            // 304, a count 50 wide starts at 304 - 3 - 8 - 50 = 243, and the label gets 243 - 3 -
            // 58 = 182.
            const int amountLeft = right - labelTextSize(boldMetrics, amount).width();
            painter.drawText(QRect(amountLeft, top, right - amountLeft, line.head), Qt::AlignLeft | Qt::AlignVCenter, amount);
            const int countLeft = amountLeft - rowLineGap - 8 - labelTextSize(plainMetrics, row.countText).width();
            painter.setPen(colors.textPrimary);
            const int labelWidth = std::max(countLeft - rowLineGap - left, 0);
            painter.drawText(QRect(left, top, labelWidth, line.head), Qt::AlignLeft | Qt::AlignVCenter,
                             boldMetrics.elidedText(row.label, Qt::ElideRight, labelWidth));
            painter.setFont(font());
            painter.setPen(colors.textMuted);
            painter.drawText(QRect(countLeft, top, amountLeft - countLeft, line.head), Qt::AlignLeft | Qt::AlignVCenter,
                             row.countText);
            // Tracks the bottom of the last part drawn, so the share bar moves up under the head
            // when there is no note. The conditions and gaps have to match those in placed(),
            // which reserved the room.
            int below = top + line.head;
            if (row.note) {
                painter.setFont(note);
                painter.drawText(QRect(left, below + rowLineGap, right - left, line.note),
                                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, *row.note);
                below += rowLineGap + line.note;
            }
            if (row.share) {
                paintShareBar(painter, QRectF(left, below + rowLineGap, right - left, rowBar), *row.share, color, colors.mutedSurface);
            }
            y += line.height;
            if (i + 1 < rows_.size()) {
                // y is already past the line's bottom margin; 8 + 1 pixels further lies the middle
                // of the divider band. The last line gets no divider.
                painter.fillRect(QRect(rowsPaddingX, y + rowsGap + 1, right - rowsPaddingX, 1), colors.divider);
                y += 2 * rowsGap + rowsDivider;
            }
        }
    }

private:
    struct Line {
        int head = 0;
        int note = 0;
        int height = 0;
    };
    struct Placed {
        // -1 means nothing is laid out yet, as the widget's own width is never negative.
        int width = -1;
        int height = 0;
        std::vector<Line> lines;
    };

    // Const because it touches only the mutable caches. Needed after a change of rows or font; a
    // change of width is noticed by placed() itself.
    void forget() const {
        placed_.width = -1;
        heads_.clear();
    }

    // Each line's parts at `width`: the heads measured once per rows or font, the notes once
    // per width.
    const Placed& placed(int width) const {
        if (placed_.width == width) return placed_;
        // The heads are measured again only when the counts differ, which forget() brings about by
        // emptying them. New rows of the same number would otherwise keep the old heights.
        if (heads_.size() != rows_.size()) {
            const QFontMetrics bold(boldOf(font()));
            heads_.clear();
            for (const EndOfDayBanner::PaymentRow& row : rows_) {
                heads_.push_back(std::max({labelTextSize(bold, row.label).height(), labelTextSize(fontMetrics(), row.countText).height(),
                                           labelTextSize(bold, panelsMoney(row.amount)).height()}));
            }
        }
        placed_.width = width;
        placed_.lines.clear();
        const QFontMetrics note(noteFontOf(font()));
        // Kept at 1 or more, so that even a very narrow widget gives the note a valid rectangle to
        // wrap in.
        const int room = std::max(width - 2 * rowsPaddingX - rowIcon - rowIconGap, 1);
        int height = 2 * rowsPaddingY;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const EndOfDayBanner::PaymentRow& row = rows_[i];
            Line line;
            // The height of 100000 only leaves room for as many lines as the note needs. Font and
            // wrapping have to agree with paintEvent, or the note would not fit its place.
            line.note = row.note ? note.boundingRect(QRect(0, 0, room, 100000), Qt::AlignLeft | Qt::TextWordWrap, *row.note).height() : 0;
            // What follows the head. A share bar alone gives 3 + 5 = 8, so a text 18 high gets a
            // head of 32 - 8 = 24 and the line is 8 + 24 + 8 = 40 high. A note of 15 raises this
            // to 26; the head stays at 18 and the line is 52 high.
            const int rest = (row.note ? rowLineGap + line.note : 0) + (row.share ? rowLineGap + rowBar : 0);
            // A short line's head takes the height the icon box gives it.
            line.head = std::max(heads_[i], rowIcon - rest);
            line.height = 2 * rowMargin + line.head + rest;
            height += line.height;
            placed_.lines.push_back(line);
        }
        // The check matters because size() is unsigned and 0 - 1 would wrap round. Without rows
        // just the padding of 16 remains; three rows add 2 * 19 = 38.
        if (!rows_.empty()) height += static_cast<int>(rows_.size() - 1) * (2 * rowsGap + rowsDivider);
        placed_.height = height;
        return placed_;
    }

    std::vector<EndOfDayBanner::PaymentRow> rows_;
    mutable std::vector<int> heads_;
    mutable Placed placed_;
};

EndOfDayPaymentBreakdown::EndOfDayPaymentBreakdown(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("paymentBreakdown"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    rows_ = new Rows(this);
    column->addWidget(rows_);
    const PosColorPalette& colors = posColors(this);
    auto* footer = new CounterFooter(colors.mutedSurface, this);
    footer->setObjectName(QStringLiteral("counterFooter"));
    auto* footerRow = new QHBoxLayout(footer);
    // The side margin of 16 equals rowsPaddingX, so the total ends at the same right edge as the
    // amounts above it.
    footerRow->setContentsMargins(16, 10, 16, 10);
    footerRow->addWidget(new PaintedLine({{.text = QStringLiteral("✔"), .color = colors.success.text},
                                          {.text = QStringLiteral("Tezgah Toplamı"), .isStretched = true}},
                                         -1, footer),
                         1);
    total_ = new QLabel(footer);
    total_->setObjectName(QStringLiteral("counterTotal"));
    toneLabel(total_, colors.success.text, true);
    footerRow->addWidget(total_);
    column->addWidget(footer);
}

void EndOfDayPaymentBreakdown::setReport(const EndOfDayReport& report) {
    // Set before the early return below, so the total is refreshed even when the rows are
    // unchanged.
    total_->setText(panelsMoney(EndOfDayBanner::counterTotal(report)));
    std::vector<EndOfDayBanner::PaymentRow> rows = EndOfDayBanner::paymentRows(report);
    // The palette's address stands for the theme: another palette passes the same rows on again,
    // which repaints them in its colours. On the first call shownColors_ is null, so the rows are
    // always set.
    const PosColorPalette& colors = posColors(this);
    // A reload with the same split keeps its rows.
    if (rows == shownRows_ && &colors == shownColors_) return;
    shownRows_ = rows;
    shownColors_ = &colors;
    rows_->setRows(std::move(rows));
}

QStringList EndOfDayPaymentBreakdown::rowTexts() const {
    QStringList texts;
    for (const EndOfDayBanner::PaymentRow& row : rows_->rows()) {
        texts << row.label << row.countText << panelsMoney(row.amount);
        // A row adds three or four texts, so the list can't be read in fixed steps.
        if (row.note) texts << *row.note;
    }
    return texts;
}

}  // namespace korvala
