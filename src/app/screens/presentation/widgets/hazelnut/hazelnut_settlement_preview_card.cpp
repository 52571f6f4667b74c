/*
 * Shows the outcome of a settlement before it is made: rows of figures, a divider and the balance
 * that would follow. The constructor builds the fixed parts and leaves the figures empty until
 * show() is called with the amounts. The arithmetic and the choice of tone lie in
 * HazelnutSettlementPreview; the card only turns them into text and colours.
 */
#include "presentation/widgets/hazelnut/hazelnut_settlement_preview_card.h"

#include <QLabel>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/hazelnut/wizard/wizard_step_parts.h"
#include "presentation/widgets/pos_flow_layout.h"

namespace korvala {

HazelnutSettlementPreviewCard::HazelnutSettlementPreviewCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("hazelnutSettlementPreview"));
    const PosColorPalette& colors = posColors(this);
    // The selector names this object, so the background and border apply to the card and are not
    // inherited by the widgets inside it.
    setStyleSheet(QStringLiteral("#hazelnutSettlementPreview { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(colors.card.name(), colors.border.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    auto* title = new QLabel(QStringLiteral("İşlem Sonucu Özeti"), this);
    title->setStyleSheet(QStringLiteral("font-weight: 800; color: %1; border: none;").arg(colors.textPrimary.name()));
    column->addWidget(title);
    rows_ = new HazelnutFigureRows(this);
    column->addWidget(rows_);
    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(colors.divider.name()));
    column->addWidget(divider);
    auto* after = new QWidget(this);
    auto* flow = new PosFlowLayout(after, 6);
    auto* caption = new QLabel(QStringLiteral("İşlem Sonrası Cari Durum:"), after);
    caption->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(colors.textSecondary.name()));
    balance_ = new QLabel(after);
    balance_->setObjectName(QStringLiteral("hazelnutBalanceAfter"));
    flow->addWidget(caption);
    flow->addWidget(balance_);
    column->addWidget(after);
}

// Replaces the figures with those for the given amounts and can be called again on each change.
// Despite its name it does not make the card visible, as QWidget::show() does.
void HazelnutSettlementPreviewCard::show(double currentBalance, double netAmount, const QString& settlementType) {
    const HazelnutSettlementPreview preview = HazelnutSettlementPreview::of(currentBalance, netAmount, settlementType);
    rows_->show(preview.rows);
    const PosColorPalette& colors = posColors(this);
    const PosColorPalette::Tone& tone = preview.balanceTone == HazelnutBalanceTone::debt     ? colors.danger
                                        : preview.balanceTone == HazelnutBalanceTone::credit ? colors.success
                                                                                             : colors.neutral;
    // Debt takes its tint and border from the palette's danger tone but its text from the fixed
    // red, the same red escrowToneColor uses for danger; credit and neutral take all three colours
    // from their tone.
    const QColor text = preview.balanceTone == HazelnutBalanceTone::debt ? PosFixedColors::dangerRed : tone.text;
    balance_->setText(preview.balanceText);
    setStyleSheetIfChanged(balance_, QStringLiteral("background: %1; color: %2; border: 1px solid %3; border-radius: 8px; "
                                           "padding: 2px 8px; font-weight: 700;")
                                .arg(tone.tint.name(), text.name(), tone.border.name()));
}

}  // namespace korvala
