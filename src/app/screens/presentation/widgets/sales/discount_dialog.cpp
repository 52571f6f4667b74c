/*
 * Builds the dialog that takes one discount for the whole cart, as lira or as a percentage, and
 * hands the resulting amount to a callback. The amounts and rules live in model_: an edit, a
 * segment click or a preset click changes the model first, then refresh() redraws the labels,
 * chips and apply button from it. The clicks also write the model's text back into the field,
 * while typing leaves the field alone unless the filter drops something. Applying and removing
 * call onApply_ before accept(); the close and cancel buttons just reject().
 */
#include "presentation/widgets/sales/discount_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"

namespace korvala {

// The model comes before the widgets, because the field starts from its text and "Kaldır" depends
// on its canRemove(). Some handlers connected here use widgets that are created further down; that
// works since they run on a click or an edit, after the constructor is done.
DiscountDialog::DiscountDialog(MoneyCents currentDiscount, MoneyCents subtotal, std::function<void(MoneyCents)> onApply,
                               QWidget* parent)
    : QDialog(parent), model_(currentDiscount, subtotal), onApply_(std::move(onApply)) {
    setWindowTitle(QStringLiteral("İskonto / İndirim"));
    setMaximumWidth(400);
    setMinimumWidth(360);
    const PosColorPalette& colors = posColors(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("% İskonto / İndirim"), this);
    title->setProperty("posRole", QStringLiteral("sectionTitle"));
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Kapat"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(title, 1);
    header->addWidget(close);
    column->addLayout(header);

    auto* subtotalRow = new QHBoxLayout;
    auto* subtotalLabel = new QLabel(QStringLiteral("Sepet Tutarı (Ara Toplam):"), this);
    subtotalLabel->setProperty("posRole", QStringLiteral("secondaryText"));
    subtotalRow->addWidget(subtotalLabel, 1);
    subtotalRow->addWidget(new QLabel(NumberFormatting::kurusToTurkishCurrency(subtotal.value()), this));
    column->addLayout(subtotalRow);

    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    fixedSegment_ = new QPushButton(QStringLiteral("₺ Sabit Tutar"), this);
    percentSegment_ = new QPushButton(QStringLiteral("% Yüzde Oranı"), this);
    for (QPushButton* segment : {fixedSegment_, percentSegment_}) {
        segment->setCheckable(true);
        segment->setMinimumHeight(36);
        // Without focus of their own, the segments and presets leave the cursor in the field, so
        // the cashier can click one and go on typing.
        segment->setFocusPolicy(Qt::NoFocus);
        segments->addWidget(segment, 1);
    }
    connect(fixedSegment_, &QPushButton::clicked, this, [this] {
        model_.setMode(DiscountModel::Mode::fixedAmount);
        input_->setText(model_.text());
        refresh();
    });
    // setMode() turns the current amount into the other unit: with a subtotal of 200,00 and a
    // discount of 30,00 the field changes from "30" to "15". Writing it with setText() does not
    // emit textEdited, so the typing handler below is not entered.
    connect(percentSegment_, &QPushButton::clicked, this, [this] {
        model_.setMode(DiscountModel::Mode::percentage);
        input_->setText(model_.text());
        refresh();
    });
    column->addLayout(segments);

    auto* presetRow = new QHBoxLayout;
    for (const int percent : DiscountModel::presets) {
        auto* chip = new QPushButton(QStringLiteral("%") + QString::number(percent), this);
        chip->setCheckable(true);
        chip->setFocusPolicy(Qt::NoFocus);
        // A preset works from either mode, as setPreset() switches the model to percentage itself
        // and refresh() then moves the segment highlight along.
        connect(chip, &QPushButton::clicked, this, [this, percent] {
            model_.setPreset(percent);
            input_->setText(model_.text());
            refresh();
        });
        presetRow->addWidget(chip);
        presets_.emplace_back(percent, chip);
    }
    column->addLayout(presetRow);

    inputLabel_ = new QLabel(this);
    column->addWidget(inputLabel_);
    auto* inputRow = new QHBoxLayout;
    input_ = new QLineEdit(model_.text(), this);
    input_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    input_->setMinimumHeight(40);
    suffix_ = new QLabel(this);
    inputRow->addWidget(input_, 1);
    inputRow->addWidget(suffix_);
    column->addLayout(inputRow);
    // textEdited reports the user's edits only, not setText(), so putting a text back inside this
    // handler cannot call it again.
    connect(input_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString kept = DiscountModel::filtered(text);
        if (kept != text) {
            // What the filter drops never reaches the field: the last good text stays.
            const int cursor = input_->cursorPosition();
            input_->setText(model_.text());
            // The cursor steps back over the refused character. Typing 7 after "12,50" gives
            // "12,507" with the cursor at 6; the text returns to "12,50" and the cursor to 5. The
            // length limit covers a restored text that is shorter.
            input_->setCursorPosition(std::min(cursor - 1, int(model_.text().size())));
            return;
        }
        model_.setText(kept);
        refresh();
    });

    auto* summary = new QFrame(this);
    summary->setObjectName(QStringLiteral("discountSummary"));
    // The object name in the selector keeps the background and radius off the labels and the
    // divider inside, which are QFrames as well.
    summary->setStyleSheet(QStringLiteral("QFrame#discountSummary { background: %1; border-radius: 10px; }")
                               .arg(colors.mutedSurface.name()));
    auto* summaryColumn = new QVBoxLayout(summary);
    auto* appliedRow = new QHBoxLayout;
    appliedRow->addWidget(new QLabel(QStringLiteral("Uygulanan İndirim:"), summary), 1);
    applied_ = new QLabel(summary);
    applied_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(PosFixedColors::dangerRed.name()));
    appliedRow->addWidget(applied_);
    summaryColumn->addLayout(appliedRow);
    auto* divider = new QFrame(summary);
    divider->setProperty("posRole", QStringLiteral("divider"));
    summaryColumn->addWidget(divider);
    auto* totalRow = new QHBoxLayout;
    auto* totalLabel = new QLabel(QStringLiteral("GENEL TOPLAM:"), summary);
    totalLabel->setStyleSheet(QStringLiteral("font-weight: 700;"));
    totalRow->addWidget(totalLabel, 1);
    grandTotal_ = new QLabel(summary);
    QFont big = grandTotal_->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    grandTotal_->setFont(big);
    totalRow->addWidget(grandTotal_);
    summaryColumn->addLayout(totalRow);
    column->addWidget(summary);
    refusal_ = new QLabel(this);
    refusal_->setObjectName(QStringLiteral("discountRefusal"));
    refusal_->setWordWrap(true);
    refusal_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(PosFixedColors::dangerRed.name()));
    refusal_->hide();
    column->addWidget(refusal_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Removing is offered only when the dialog opened with a discount above zero; otherwise the
    // button does not exist at all.
    if (model_.canRemove()) {
        auto* remove = new QPushButton(QStringLiteral("Kaldır"), this);
        remove->setObjectName(QStringLiteral("Kaldır"));
        remove->setStyleSheet(QStringLiteral("color: %1;").arg(PosFixedColors::dangerRed.name()));
        remove->setAutoDefault(false);
        // Removal hands over zero without looking at the field, so it also works while the typed
        // amount is refused.
        connect(remove, &QPushButton::clicked, this, [this] {
            if (onApply_) onApply_(MoneyCents::zero);
            accept();
        });
        buttons->addWidget(remove);
    }
    auto* cancel = new QPushButton(QStringLiteral("Vazgeç"), this);
    cancel->setObjectName(QStringLiteral("Vazgeç"));
    cancel->setProperty("posRole", QStringLiteral("dialogCancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* apply = new QPushButton(QStringLiteral("Uygula"), this);
    apply->setObjectName(QStringLiteral("Uygula"));
    apply->setProperty("posRole", QStringLiteral("dialogConfirm"));
    // Enter in the field applies what was typed; left to Qt, the first button after the field
    // ("Kaldır" or "Vazgeç") would take it and close the dialog without the amount.
    apply->setDefault(true);
    apply_ = apply;
    // The button is disabled while the model refuses the amount, and the check repeats that rule
    // at the moment of the click. The callback gets the model's discount, in kuruş even when a
    // percentage was typed.
    connect(apply, &QPushButton::clicked, this, [this] {
        if (!model_.canApply()) return;
        if (onApply_) onApply_(model_.discount());
        accept();
    });
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    // Only the action buttons at the bottom get this height: segments and presets are checkable
    // and therefore skipped, and the "✕" is a QToolButton, which the search does not return.
    for (QPushButton* each : findChildren<QPushButton*>()) {
        if (each->parent() == this && !each->isCheckable()) each->setMinimumHeight(38);
    }
    column->addLayout(buttons);

    input_->setFocus(Qt::OtherFocusReason);
    // The first refresh() has to come last, since it writes to the labels, segments and apply
    // button without checking that they exist.
    refresh();
}

void DiscountDialog::show(QWidget* parent, std::function<void(MoneyCents)> onApply, MoneyCents currentDiscount,
                          MoneyCents subtotal) {
    // Window-modal through open(): no nested event loop, and the dialog ends itself.
    auto* dialog = new DiscountDialog(currentDiscount, subtotal, std::move(onApply), parent);
    // The dialog deletes itself once closed, so nobody has to keep or free the pointer; the result
    // arrives through onApply alone.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void DiscountDialog::keyPressEvent(QKeyEvent* event) {
    // With "Uygula" refused, Enter would fall to another button and close the dialog unseen.
    const bool isEnter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter is swallowed only while the amount is refused. Otherwise it goes on to QDialog, which
    // clicks the default button, "Uygula".
    if (isEnter && !model_.canApply()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The search goes by object name, not by caption. It finds the three action buttons, whose names
// equal their texts, and gives null for the segments and presets, and for "Kaldır" when there was
// no discount to remove.
QPushButton* DiscountDialog::button(const QString& text) const { return findChild<QPushButton*>(text); }

// Redraws everything that depends on the model except the field itself, so it can run after each
// keystroke without moving the cursor.
void DiscountDialog::refresh() {
    const bool isPercent = model_.mode() == DiscountModel::Mode::percentage;
    const QString filled = QStringLiteral("QPushButton { background: #11875D; color: white; font-weight: 700; }");
    // A click on a checkable button flips it, even when its mode is already active. Setting both
    // segments from the model puts the check mark back; the presets below rely on the same.
    fixedSegment_->setChecked(!isPercent);
    percentSegment_->setChecked(isPercent);
    fixedSegment_->setStyleSheet(isPercent ? QString() : filled);
    percentSegment_->setStyleSheet(isPercent ? filled : QString());
    for (const auto& [percent, chip] : presets_) chip->setChecked(model_.isPresetHighlighted(percent));
    inputLabel_->setText(isPercent ? QStringLiteral("İndirim Yüzdesi") : QStringLiteral("İndirim Tutarı"));
    suffix_->setText(isPercent ? QStringLiteral("%") : QStringLiteral("₺"));
    // The amounts shown are the limited ones: typing 150 for a cart of 100,00 shows a discount of
    // 100,00 and a total of zero, together with the refusal text and a disabled "Uygula".
    applied_->setText(QStringLiteral("-") + NumberFormatting::kurusToTurkishCurrency(model_.discount().value()));
    grandTotal_->setText(NumberFormatting::kurusToTurkishCurrency(model_.grandTotal().value()));
    const QString refusal = model_.refusal();
    refusal_->setText(refusal);
    refusal_->setVisible(!refusal.isEmpty());
    apply_->setEnabled(refusal.isEmpty());
}

}  // namespace korvala
