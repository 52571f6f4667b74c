#include "presentation/pages/end_of_day_panels.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/korvala_surface.h"

namespace korvala {

namespace {

QString money(MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()); }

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

QLabel* iconBox(const QString& glyph, const QColor& color, QWidget* parent, int side = 32) {
    BoxLook look;
    look.fill = tinted(color, 36);
    look.text = color;
    look.radius = 8;
    look.isBold = true;
    auto* box = new PaintedBox(glyph, look, parent);
    box->setAlignment(Qt::AlignCenter);
    box->setFixedSize(side, side);
    return box;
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

QString tintOf(const QColor& color, int alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

void paintCardFoot(QPainter& painter, const QRect& box, const QColor& fill, int radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // The union of the rounded box and its square top.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(box), radius, radius);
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
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    const PosColorPalette& colors = posColors(header);
    BoxLook look;
    look.fill = colors.success.tint;
    look.text = colors.success.text;
    look.radius = 6;
    auto* box = new PaintedBox(icon, look, header);
    box->setAlignment(Qt::AlignCenter);
    box->setFixedSize(26, 26);
    auto* text = new QLabel(title, header);
    text->setObjectName(QStringLiteral("sectionTitle"));
    QFont font = text->font();
    font.setBold(true);
    font.setPixelSize(15);
    text->setFont(font);
    row->addWidget(box);
    row->addWidget(text, 1);
    return header;
}

EndOfDayMetricTile::EndOfDayMetricTile(const EndOfDayBanner::Tile& tile, QWidget* parent)
    : QWidget(parent), fullValue_(money(tile.value)) {
    setObjectName(QStringLiteral("metricTile"));
    const PosColorPalette& colors = posColors(this);
    const QColor color = moneyToneColor(tile.tone, this);
    fill_ = tile.isHighlighted ? tinted(color, 28) : colors.surface;
    border_ = tile.isHighlighted ? color : colors.border;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(iconBox(tileGlyph(tile.icon), color, this, 36));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* label = toneLabel(new QLabel(tile.label, this), colors.textMuted);
    value_ = toneLabel(new QLabel(fullValue_, this), tile.isHighlighted ? color : colors.textPrimary, true, 17);
    value_->setObjectName(QStringLiteral("metricValue"));
    value_->setMinimumWidth(0);
    value_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(label);
    texts->addWidget(value_);
    row->addLayout(texts, 1);
}

void EndOfDayMetricTile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    showValue();
}

void EndOfDayMetricTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintRoundedCard(painter, rect(), fill_, border_, 12);
}

void EndOfDayMetricTile::setValue(MoneyCents value) {
    const QString text = money(value);
    if (text == fullValue_) return;
    fullValue_ = text;
    showValue();
}

void EndOfDayMetricTile::showValue() {
    value_->setText(value_->fontMetrics().elidedText(fullValue_, Qt::ElideRight, std::max(value_->width(), 0)));
}

EndOfDayPaymentBreakdown::EndOfDayPaymentBreakdown(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("paymentBreakdown"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* rows = new QWidget(this);
    rows_ = new QVBoxLayout(rows);
    rows_->setContentsMargins(16, 8, 16, 8);
    rows_->setSpacing(8);
    column->addWidget(rows);
    const PosColorPalette& colors = posColors(this);
    auto* footer = new CounterFooter(colors.mutedSurface, this);
    footer->setObjectName(QStringLiteral("counterFooter"));
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 10, 16, 10);
    auto* check = new QLabel(QStringLiteral("✔"), footer);
    toneLabel(check, colors.success.text);
    footerRow->addWidget(check);
    footerRow->addWidget(new QLabel(QStringLiteral("Tezgah Toplamı"), footer), 1);
    total_ = new QLabel(footer);
    total_->setObjectName(QStringLiteral("counterTotal"));
    toneLabel(total_, colors.success.text, true);
    footerRow->addWidget(total_);
    column->addWidget(footer);
}

void EndOfDayPaymentBreakdown::setReport(const EndOfDayReport& report) {
    total_->setText(money(EndOfDayBanner::counterTotal(report)));
    std::vector<EndOfDayBanner::PaymentRow> rows = EndOfDayBanner::paymentRows(report);
    const PosColorPalette& colors = posColors(this);
    // A reload with the same split keeps its rows.
    if (rows == shownRows_ && &colors == shownColors_) return;
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* widget = item->widget()) delete widget;
        delete item;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const EndOfDayBanner::PaymentRow& row = rows[i];
        const QColor color = moneyToneColor(row.tone, this);
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("paymentRow"));
        auto* lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 4, 0, 4);
        lineLayout->setSpacing(10);
        lineLayout->addWidget(iconBox(paymentGlyph(row.icon), color, line), 0, Qt::AlignTop);
        auto* middle = new QVBoxLayout;
        middle->setSpacing(3);
        auto* head = new QHBoxLayout;
        auto* label = toneLabel(new QLabel(row.label, line), colors.textPrimary, true);
        auto* count = toneLabel(new QLabel(row.countText, line), colors.textMuted);
        auto* amount = toneLabel(new QLabel(money(row.amount), line), color, true);
        amount->setObjectName(QStringLiteral("paymentAmount"));
        head->addWidget(label, 1);
        head->addWidget(count);
        head->addSpacing(8);
        head->addWidget(amount);
        middle->addLayout(head);
        if (row.note) {
            auto* note = toneLabel(new QLabel(*row.note, line), colors.textMuted, false, 12);
            note->setObjectName(QStringLiteral("paymentNote"));
            note->setWordWrap(true);
            middle->addWidget(note);
        }
        if (row.share) {
            auto* bar = new ShareBar(*row.share, color, colors.mutedSurface, 5, line);
            bar->setObjectName(QStringLiteral("paymentShare"));
            middle->addWidget(bar);
        }
        lineLayout->addLayout(middle, 1);
        rows_->addWidget(line);
        if (i + 1 < rows.size()) {
            auto* divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Plain);
            QPalette palette = divider->palette();
            palette.setColor(QPalette::WindowText, colors.divider);
            divider->setPalette(palette);
            rows_->addWidget(divider);
        }
    }
    shownRows_ = std::move(rows);
    shownColors_ = &colors;
}

}  // namespace korvala
