/*
 * Draws the orders and receivables as a block of painted lines above the movements panel. A report
 * enters through setReport, which rebuilds the upper block only when its orders, its receivables
 * or the palette differ from what was last drawn, and hands the movements on each time. The
 * helpers above the class build single lines and leave a "label=amount" text on them as a
 * property, which shownLines later collects. Labels, sub rows and tones that depend on the figures
 * come from OrdersPanelRules.
 */
#include "presentation/pages/end_of_day_orders_and_receivables.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/end_of_day_banner.h"
#include "presentation/pages/end_of_day_movements_panel.h"
#include "presentation/pages/end_of_day_panels.h"
#include "presentation/widgets/deferred_rebuild.h"

namespace korvala {

namespace {

QString receivableMoney(MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()); }

// A Plain frame line is drawn in the palette's WindowText colour, so setting that role is enough
// to colour it. The line is made without a parent and gets one from the layout it is added to.
QFrame* hDivider(const QColor& color) {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, color);
    line->setPalette(palette);
    return line;
}

// A line drawn as one widget: the optional badge, the label taking the room, the bold amount.
QWidget* amountRow(const QString& text, MoneyCents amount, const QColor& labelColor, const QColor& amountColor,
                   const QString& icon = {}) {
    std::vector<LineCell> cells;
    if (!icon.isEmpty()) {
        cells.push_back({.text = icon, .color = amountColor, .badge = {.fill = tinted(amountColor, 36), .radius = 6}, .badgeSide = 24});
    }
    cells.push_back({.text = text, .color = labelColor, .isStretched = true});
    cells.push_back({.text = receivableMoney(amount), .color = amountColor, .isBold = true});
    auto* row = new PaintedLine(std::move(cells), 8);
    row->setObjectName(QStringLiteral("amountRow"));
    // The text is painted and not held by child labels, so the property is what lets shownLines
    // read it back: the label, '=', then the amount formatted as on screen.
    row->setProperty("line", text + u'=' + receivableMoney(amount));
    row->setContentsMargins(0, 2, 0, 2);
    return row;
}

QWidget* statusChip(const QString& text, int count, const QColor& color, const QString& icon) {
    auto* chip = new PaintedLine({{.text = icon, .color = color, .isBold = true},
                                  {.text = text, .color = color, .isBold = true, .isStretched = true},
                                  {.text = QString::number(count), .color = color, .isBold = true}},
                                 6);
    chip->setBox({.fill = tinted(color, 30), .radius = 10, .paddingX = 10, .paddingY = 8});
    chip->setObjectName(QStringLiteral("statusChip"));
    // The count goes in as plain digits: "İptal Sipariş" with 3 orders gives "İptal Sipariş=3".
    chip->setProperty("line", text + u'=' + QString::number(count));
    chip->setToolTip(text);
    return chip;
}

}  // namespace

EndOfDayOrdersAndReceivables::EndOfDayOrdersAndReceivables(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ordersAndReceivables"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    upper_ = new QWidget(this);
    upperLayout_ = new QVBoxLayout(upper_);
    upperLayout_->setContentsMargins(16, 14, 16, 14);
    upperLayout_->setSpacing(10);
    column->addWidget(upper_);
    column->addWidget(hDivider(posColors(this).divider));
    movements_ = new EndOfDayMovementsPanel(this, posColors(this).mutedSurface);
    column->addWidget(movements_);
}

void EndOfDayOrdersAndReceivables::setReport(const EndOfDayReport& report) {
    // Copies the report once into shared ownership and takes the other overload's path, so both
    // callers get the same comparison and the movements can point into that copy.
    setReport(std::make_shared<const EndOfDayReport>(report));
}

void EndOfDayOrdersAndReceivables::setReport(const std::shared_ptr<const EndOfDayReport>& held) {
    const EndOfDayReport& report = *held;
    // The palette is compared by address. Colours are fixed into the lines as they are built, so
    // another palette object has to force a rebuild even when every figure is equal.
    const void* colors = &posColors(this);
    if (shownColors_ != colors || shownOrders_ != report.orderBreakdown || shownReceivables_ != report.receivables) {
        renderUpper(report);
        shownColors_ = colors;
        shownOrders_ = report.orderBreakdown;
        shownReceivables_ = report.receivables;
    }
    // This pointer addresses the movements but shares ownership of the whole report, so the panel
    // keeps the report alive for as long as it holds the list. It is passed on even when the upper
    // block was left as it is, since the movements can change alone.
    movements_->setMovements(std::shared_ptr<const std::vector<DailyMovementLine>>(held, &report.movements));
}

void EndOfDayOrdersAndReceivables::renderUpper(const EndOfDayReport& report) {
    clearLayoutLater(upperLayout_);
    // The box is built again only when there are sub rows. Without this reset, a report that has
    // none would leave deliveredBox() pointing at the box of the report before.
    deliveredBox_ = nullptr;
    const PosColorPalette& colors = posColors(this);
    const OrderBreakdown& orders = report.orderBreakdown;

    // pixelMetric returns -1 when a style has no single horizontal spacing, so the gap between the
    // label and the count below it is held at 0 or more.
    auto* delivered = new PaintedLine(
        {{.text = QStringLiteral("⇆"), .color = PosFixedColors::brandGreen, .pixelSize = 18},
         {.text = QStringLiteral("Teslim Edilen Siparişler"),
          .color = colors.textPrimary,
          .isBold = true,
          .isStretched = true,
          .subText = OrdersPanelRules::deliveredCountText(orders),
          .subColor = colors.textMuted,
          // A column inside a row keeps the row's spacing.
          .lineGap = std::max(upper_->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, upper_), 0)},
         {.text = receivableMoney(orders.deliveredTotal), .color = colors.success.text, .isBold = true, .pixelSize = 16}},
        -1, upper_);
    delivered->setObjectName(QStringLiteral("deliveredRow"));
    upperLayout_->addWidget(delivered);

    const std::vector<OrdersPanelRules::SubRow> subRows = OrdersPanelRules::deliveredRows(orders);
    if (!subRows.empty()) {
        auto* box = new PaintedFrame({.fill = colors.mutedSurface, .radius = 10}, upper_);
        box->setObjectName(QStringLiteral("deliveredBox"));
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(12, 8, 12, 8);
        boxLayout->setSpacing(2);
        for (const OrdersPanelRules::SubRow& row : subRows) {
            // A sub row without a tone shows its amount in the same muted colour as its label.
            const QColor color = row.tone ? moneyToneColor(*row.tone, this) : colors.textMuted;
            boxLayout->addWidget(amountRow(row.label, row.amount, colors.textMuted, color));
        }
        upperLayout_->addWidget(box);
        deliveredBox_ = box;
    }

    // The chips are made without a parent and get `upper_` as theirs when this layout is added to
    // the upper one. Equal stretches of 1 share the width between them.
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addWidget(statusChip(OrdersPanelRules::pendingLabel(orders), orders.pendingCount, colors.warning.text,
                                QStringLiteral("◷")), 1);
    chips->addWidget(statusChip(QStringLiteral("İptal Sipariş"), orders.cancelledCount, colors.danger.text,
                                QStringLiteral("⊗")), 1);
    upperLayout_->addLayout(chips);
    upperLayout_->addWidget(hDivider(colors.divider));

    const ReceivablesSummary& receivables = report.receivables;
    const QColor orange = moneyToneColor(MoneyTone::debtOrange, this);
    upperLayout_->addWidget(amountRow(QStringLiteral("Yeni Alacak"), receivables.newDebt, colors.textMuted, orange,
                                      QStringLiteral("↑")));
    upperLayout_->addWidget(amountRow(QStringLiteral("Tahsil Edilen"), receivables.collectedToday, colors.textMuted,
                                      PosFixedColors::brandGreen, QStringLiteral("↓")));

    // One tone decides the text colour, the fill and the "tone" property, so the three agree.
    // debtOrange gives the tinted orange fill and "debt"; another tone gives the success tint and
    // "success", while its text still takes that tone's own colour.
    const MoneyTone tone = OrdersPanelRules::totalReceivablesTone(receivables);
    const QColor totalColor = moneyToneColor(tone, this);
    const QColor fill = tone == MoneyTone::debtOrange ? tinted(orange, 30) : colors.success.tint;
    auto* totalBox = new PaintedLine({{.text = QStringLiteral("₺"), .color = totalColor, .isBold = true},
                                      {.text = QStringLiteral("Toplam Alacak"), .color = colors.textPrimary, .isBold = true, .isStretched = true},
                                      {.text = receivableMoney(receivables.totalReceivables), .color = totalColor, .isBold = true, .pixelSize = 16}},
                                     -1, upper_);
    totalBox->setBox({.fill = fill, .radius = 10, .paddingX = 12, .paddingY = 10});
    totalBox_ = totalBox;
    totalBox_->setObjectName(QStringLiteral("totalReceivables"));
    totalBox_->setProperty("tone", tone == MoneyTone::debtOrange ? QStringLiteral("debt") : QStringLiteral("success"));
    upperLayout_->addWidget(totalBox_);
}

QStringList EndOfDayOrdersAndReceivables::shownLines() const {
    QStringList lines;
    const QList<QWidget*> rows = upper_->findChildren<QWidget*>();
    // The search is recursive, which is how the amounts inside the delivered box are found too.
    // Widgets without the property, such as the dividers, return an invalid value and are passed
    // over; amountRow and statusChip are the helpers that set it.
    for (QWidget* row : rows) {
        const QVariant line = row->property("line");
        if (line.isValid()) lines << line.toString();
    }
    return lines;
}

}  // namespace korvala
