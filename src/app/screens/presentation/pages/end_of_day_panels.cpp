#include "presentation/pages/end_of_day_panels.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QVBoxLayout>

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
    auto* box = new QLabel(glyph, parent);
    box->setAlignment(Qt::AlignCenter);
    box->setFixedSize(side, side);
    box->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; font-weight: bold;")
                           .arg(tintOf(color, 36), color.name()));
    return box;
}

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

QLabel* toneLabel(QLabel* label, const QColor& color, bool isBold, int pixelSize) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    if (isBold || pixelSize > 0) {
        QFont font = label->font();
        if (isBold) font.setBold(true);
        if (pixelSize > 0) font.setPixelSize(pixelSize);
        label->setFont(font);
    }
    return label;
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
    auto* box = new QLabel(icon, header);
    box->setAlignment(Qt::AlignCenter);
    box->setFixedSize(26, 26);
    box->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 6px;")
                           .arg(colors.success.tint.name(QColor::HexArgb), colors.success.text.name()));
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
    setAttribute(Qt::WA_StyledBackground);
    const PosColorPalette& colors = posColors(this);
    const QColor color = moneyToneColor(tile.tone, this);
    setStyleSheet(tile.isHighlighted
                      ? QStringLiteral("#metricTile { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(tintOf(color, 28), color.name())
                      : QStringLiteral("#metricTile { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(colors.surface.name(), colors.border.name()));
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
    auto* footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("counterFooter"));
    const PosColorPalette& colors = posColors(this);
    footer->setStyleSheet(QStringLiteral("#counterFooter { background: %1; border-bottom-left-radius: 12px; "
                                         "border-bottom-right-radius: 12px; }")
                              .arg(colors.mutedSurface.name()));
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
            auto* bar = new QProgressBar(line);
            bar->setObjectName(QStringLiteral("paymentShare"));
            bar->setRange(0, 1000);
            bar->setValue(static_cast<int>(*row.share * 1000 + 0.5));
            bar->setTextVisible(false);
            bar->setFixedHeight(5);
            bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; }"
                                              "QProgressBar::chunk { background: %2; border-radius: 2px; }")
                                   .arg(colors.mutedSurface.name(), color.name()));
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
