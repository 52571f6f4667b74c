/*
 * Shows a mixed payment as three tiles in a row, with a line for the change below. The constructor
 * creates the empty labels once, and setValues() then fills and colours them from one set of
 * amounts, so no tile depends on an earlier call. MixedPaymentSplit decides what the third tile
 * says; this widget picks the colours to go with it. The text getters read the labels back, so
 * they report what was last set.
 */
#include "presentation/widgets/sales/karma_payment_summary_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/sales/mixed_payment_split.h"
#include "presentation/widgets/style_sheet_update.h"

namespace korvala {
namespace {

// Badge backgrounds of the third tile: green for "Tamam", amber for "Vadeli".
const QColor kOkGreen(0x08, 0x6B, 0x48);
const QColor kDebtAmber(0xB8, 0x87, 0x0E);

}  // namespace

KarmaPaymentSummaryBar::KarmaPaymentSummaryBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("karmaSummaryBar"));
    // A plain QWidget subclass paints no style sheet background or border unless this attribute is
    // set; without it the frame that setValues() describes would not appear.
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    auto* row = new QHBoxLayout;
    for (TileLabels& tile : tiles_) {
        auto* box = new QVBoxLayout;
        auto* head = new QHBoxLayout;
        tile.label = new QLabel(this);
        tile.label->setProperty("posRole", QStringLiteral("mutedText"));
        tile.label->setContentsMargins(0, 3, 0, 0);  // room for the dots of "Ö"
        tile.badge = new QLabel(this);
        QFont small = tile.badge->font();
        small.setPixelSize(10);
        tile.badge->setFont(small);
        head->addWidget(tile.label, 1);
        tile.value = new QLabel(this);
        QFont font = tile.value->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.2);
        tile.value->setFont(font);
        tile.subtitle = new QLabel(this);
        tile.subtitle->setProperty("posRole", QStringLiteral("mutedText"));
        // The badge beside the value, so that a long label keeps its width.
        auto* valueRow = new QHBoxLayout;
        valueRow->addWidget(tile.value);
        valueRow->addWidget(tile.badge);
        valueRow->addStretch();
        box->addLayout(head);
        box->addLayout(valueRow);
        box->addWidget(tile.subtitle);
        row->addLayout(box, 1);
    }
    column->addLayout(row);
    change_ = new QLabel(this);
    column->addWidget(change_);
    // Fills the tiles with default amounts, so the bar is complete before its owner sends any. It
    // needs all labels, including change_, to exist.
    setValues({});
}

// Each call writes every label and visibility anew, so a debt, badge or change from the previous
// call cannot linger. The palette is read again each time as well.
void KarmaPaymentSummaryBar::setValues(const Values& values) {
    const PosColorPalette& colors = posColors(this);
    const auto money = [](MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()); };
    const auto setBadge = [](QLabel* badge, const QString& text, const QColor& color) {
        badge->setText(text);
        badge->setVisible(!text.isEmpty());
        // The width follows the text plus 16 pixels: 10 for the side padding in the style sheet
        // and 6 to spare. An empty text hides the badge, whatever colour is passed.
        badge->setMinimumWidth(badge->fontMetrics().horizontalAdvance(text) + 16);
        badge->setAlignment(Qt::AlignCenter);
        setStyleSheetIfChanged(*badge, QStringLiteral("color: white; background: %1; border-radius: 6px; padding: 0 5px; "
                                                      "font-weight: 700;")
                                           .arg(color.name()));
    };
    tiles_[0].label->setText(QStringLiteral("TOPLAM"));
    tiles_[0].value->setText(money(values.total));
    setBadge(tiles_[0].badge, {}, colors.border);
    tiles_[0].subtitle->hide();
    tiles_[1].label->setText(QStringLiteral("ÖDENEN"));
    tiles_[1].value->setText(money(values.paid));
    setBadge(tiles_[1].badge, {}, colors.border);
    // The debt appears under the paid amount as an extra, for example "+" with the amount and
    // "Vadeli". Without a debt the text is cleared as well as hidden, because tileText() reads
    // hidden labels too.
    const bool hasDebt = MixedPaymentSplit::isPresent(values.debt);
    tiles_[1].subtitle->setText(hasDebt ? QStringLiteral("+") + money(values.debt) + QStringLiteral(" Vadeli") : QString());
    tiles_[1].subtitle->setVisible(hasDebt);

    const MixedPaymentSplit::Tile third = MixedPaymentSplit::thirdTile(values.isValid, values.remaining, values.debt);
    tiles_[2].label->setText(third.label);
    tiles_[2].value->setText(money(third.value));
    // The colour follows the wording of the badge, so a renamed badge in MixedPaymentSplit has to
    // be renamed here too; any text other than these two turns red.
    const QColor badgeColor = third.badge == QLatin1String("Tamam")   ? kOkGreen
                              : third.badge == QLatin1String("Vadeli") ? kDebtAmber
                                                                        : PosFixedColors::dangerRed;
    setBadge(tiles_[2].badge, third.badge, badgeColor);
    // The remaining amount turns red only while the payment is not valid and something is left to
    // pay. In the other cases the empty style sheet takes the red away again.
    const bool isAlert = !values.isValid && MixedPaymentSplit::isPresent(values.remaining);
    setStyleSheetIfChanged(*tiles_[2].value,
                           isAlert ? QStringLiteral("color: %1;").arg(PosFixedColors::dangerRed.name()) : QString());
    tiles_[2].subtitle->hide();

    const bool hasChange = MixedPaymentSplit::isPresent(values.change);
    change_->setText(hasChange ? QStringLiteral("Para Üstü: ") + money(values.change) : QString());
    change_->setVisible(hasChange);
    // A valid payment gets a green border of 2 pixels, any other a neutral one of 1. The selector
    // uses the object name from the constructor, which keeps the border off the labels inside;
    // changing one means changing both.
    setStyleSheetIfChanged(*this, QStringLiteral("QWidget#karmaSummaryBar { border: %1px solid %2; border-radius: 10px; "
                                                 "background: %3; }")
                                      .arg(values.isValid ? 2 : 1)
                                      .arg((values.isValid ? PosFixedColors::brandGreen : colors.border).name(),
                                           colors.surface.name()));
}

// The index runs from 0 to 2, from left to right. The three separators are there even when parts
// are empty, so a tile without badge and subtitle ends in "||".
QString KarmaPaymentSummaryBar::tileText(int index) const {
    const TileLabels& tile = tiles_[index];
    return QStringList{tile.label->text(), tile.value->text(), tile.badge->text(), tile.subtitle->text()}.join('|');
}

// Empty when there is no change to give, since setValues() clears the text as well as hiding the
// label.
QString KarmaPaymentSummaryBar::changeText() const { return change_->text(); }

}  // namespace korvala
