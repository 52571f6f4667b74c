/*
 * Lets a cashier divide one total over cash, card and, with a customer, debt, then confirm or
 * cancel the division. The state is the three line edits plus total_, hasCustomer_ and isBlocked_;
 * split() reads them into a fresh MixedPaymentSplit each time. An edit or a chip click goes
 * through changed(), which calls refresh() and then reports the amounts. refresh() redraws the
 * summary, badge, chips and confirm button and ends in arrange(), which wraps the boxes to the
 * panel's width. submit() checks the split again, reports it and queues onSubmit on the event
 * loop.
 */
#include "presentation/widgets/sales/mixed_payment_editor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/sales/karma_payment_summary_bar.h"
#include "presentation/widgets/style_sheet_update.h"

namespace korvala {
namespace {

const QColor kCashGreen(0x11, 0x87, 0x5D);
const QColor kCardBlue(0x25, 0x63, 0xEB);
const QColor kDebtOrange(0xF9, 0x73, 0x16);

// The widget arrays, the looks table and the literal index 2 for debt all rest on the enum's
// order: cash 0, card 1, debt 2.
int indexOf(MixedPaymentSplit::Field field) { return static_cast<int>(field); }

}  // namespace

MixedPaymentEditor::MixedPaymentEditor(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
    // refresh() selects the panel's border by this name, so the border does not spread to the
    // child widgets.
    setObjectName(QStringLiteral("karmaSplitPanel"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("⇄ Karma Ödeme Dağılımı"), this);
    title->setProperty("posRole", QStringLiteral("sectionTitle"));
    validBadge_ = new QLabel(QStringLiteral("✓ Tamam"), this);
    validBadge_->setStyleSheet(QStringLiteral("color: white; background: #086B48; border-radius: 8px; padding: 1px 8px; "
                                              "font-weight: 700;"));
    validBadge_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    header->addWidget(title, 1);
    header->addWidget(validBadge_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    summary_ = new KarmaPaymentSummaryBar(this);
    column->addWidget(summary_);

    struct FieldLook {
        QString label;
        QColor accent;
    };
    const FieldLook looks[3] = {{QStringLiteral("Alınan Nakit"), kCashGreen},
                           {QStringLiteral("Kart"), kCardBlue},
                           {QStringLiteral("Vadeli"), kDebtOrange}};
    // One validator serves all three fields. It checks characters, not form: "1,,2" can be typed,
    // and what it is worth is decided by MixedPaymentSplit::readAmount().
    auto* validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\d,.]*")), this);
    for (int index = 0; index < 3; ++index) {
        auto* box = new QWidget(this);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->setSpacing(2);
        auto* label = new QLabel(looks[index].label, box);
        label->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(looks[index].accent.name()));
        auto* row = new QHBoxLayout;
        auto* edit = new QLineEdit(box);
        edit->setPlaceholderText(QStringLiteral("₺"));
        edit->setValidator(validator);
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 6px; }")
                                .arg(looks[index].accent.name()));
        auto* chip = new QPushButton(box);
        // Without focus on the chip, a click leaves the keyboard in the field that had it.
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 8px; padding: 4px 6px; }")
                                .arg(looks[index].accent.name()));
        row->addWidget(edit, 1);
        row->addWidget(chip);
        boxLayout->addWidget(label);
        boxLayout->addLayout(row);
        fieldBoxes_[index] = box;
        fields_[index] = edit;
        chips_[index] = chip;
        // textEdited comes only from the user's edits, not from setText() or clear(). Code that
        // changes a text must therefore call changed() or refresh() itself.
        connect(edit, &QLineEdit::textEdited, this, [this] { changed(); });
        const auto which = static_cast<Field>(index);
        connect(chip, &QPushButton::clicked, this, [this, which] {
            // The split is read at the click, not when the chip was drawn. The text replaces what
            // the field held, since the remainder leaves this field out: with a total of ₺100,00
            // and ₺30,00 on card, the cash chip writes 70.00 over any earlier cash.
            const std::optional<QString> text = split().quickFillText(which);
            if (!text) return;
            field(which)->setText(*text);
            changed();
        });
    }
    grid_ = new QGridLayout;
    grid_->setSpacing(8);
    column->addLayout(grid_);

    auto* buttons = new QHBoxLayout;
    confirm_ = new QPushButton(this);
    confirm_->setObjectName(QStringLiteral("karmaConfirmButton"));
    confirm_->setMinimumHeight(64);
    cancel_ = new QPushButton(QStringLiteral("İptal"), this);
    cancel_->setProperty("posRole", QStringLiteral("dialogCancel"));
    cancel_->setMinimumHeight(64);
    cancel_->setFixedWidth(72);
    connect(confirm_, &QPushButton::clicked, this, [this] { submit(); });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        // Emptied before the callback, so onCancel already finds a blank editor. Clearing does not
        // go through changed(), so no amounts are reported.
        clearFields();
        if (callbacks_.onCancel) callbacks_.onCancel();
    });
    buttons->addWidget(confirm_, 1);
    buttons->addWidget(cancel_);
    column->addLayout(buttons);
    // Last, because it touches every widget created above.
    refresh();
}

QLineEdit* MixedPaymentEditor::field(Field which) const { return fields_[indexOf(which)]; }
QPushButton* MixedPaymentEditor::quickFill(Field which) const { return chips_[indexOf(which)]; }

MixedPaymentSplit MixedPaymentEditor::split() const {
    return MixedPaymentSplit(total_, hasCustomer_, fields_[0]->text(), fields_[1]->text(), fields_[2]->text());
}

// Takes over the caller's values and redraws. When a customer was set and is now gone, the debt
// text is erased too, so it does not come back with the next customer. This path does not call
// onMixedPaymentChanged.
void MixedPaymentEditor::setInputs(MoneyCents total, bool hasCustomer, bool isBlocked) {
    const bool lostCustomer = hasCustomer_ && !hasCustomer;
    total_ = total;
    hasCustomer_ = hasCustomer;
    isBlocked_ = isBlocked;
    if (lostCustomer && !fields_[2]->text().isEmpty()) fields_[2]->clear();
    refresh();
}

void MixedPaymentEditor::clearFields() {
    for (QLineEdit* edit : fields_) edit->clear();
    refresh();
}

// Redraws first, then reports the amounts as read, also while the split is not yet valid. Each
// callback is optional and is tested before its call.
void MixedPaymentEditor::changed() {
    refresh();
    const MixedPaymentSplit now = split();
    if (callbacks_.onMixedPaymentChanged) callbacks_.onMixedPaymentChanged(now.cash(), now.card(), now.debt());
}

// Confirms in a fixed order: drop a debt text that has no customer, check, report the amounts,
// then queue onSubmit. The check is repeated here although refresh() disables the button for an
// invalid split. A split that fails it ends in a notice, with neither amounts nor submission sent.
void MixedPaymentEditor::submit() {
    if (!hasCustomer_ && !fields_[2]->text().isEmpty()) fields_[2]->clear();
    const MixedPaymentSplit now = split();
    if (!now.isValid()) {
        AppNotice notice;
        notice.text = QStringLiteral("Toplam tutar eşleşmiyor. Kalan: ") + NumberFormatting::kurusToTurkishCurrency(now.remaining().value());
        notice.backgroundColor = PosFixedColors::dangerRed;
        if (callbacks_.notify) callbacks_.notify(std::move(notice));
        refresh();
        return;
    }
    // Must stay ahead of the queued onSubmit. The timer holds its own copy of that callback and
    // has this editor as its context, so the call is dropped if the editor is destroyed first.
    if (callbacks_.onMixedPaymentChanged) callbacks_.onMixedPaymentChanged(now.cash(), now.card(), now.debt());
    // The submission reads the split just stored.
    if (callbacks_.onSubmit) QTimer::singleShot(0, this, [submit = callbacks_.onSubmit] { submit(); });
}

void MixedPaymentEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

int MixedPaymentEditor::minimumFieldWidth() const {
    // Room for a five-digit amount with its kuruş, whatever is typed now.
    return fields_[0]->fontMetrics().horizontalAdvance(QStringLiteral("₺ 99.999,99")) + 24;
}

// Tries the greatest number of columns first and takes the first at which each box keeps its
// minimum width. It never returns less than 1, even when a single box does not fit.
int MixedPaymentEditor::columnsFor(int width) const {
    // The quick-fill chip's widest text, so that typing never moves the boxes.
    const int chip = chips_[0]->fontMetrics().horizontalAdvance(QStringLiteral("+₺99.999,99")) + 16;
    const int box = minimumFieldWidth() + 6 + chip;
    const QMargins margins = layout()->contentsMargins();
    const int inner = width - margins.left() - margins.right();
    const int spacing = grid_->horizontalSpacing();
    // The gaps are taken off before dividing. With a box of 220, a spacing of 8 and three boxes,
    // an inner width of 676 gives (676 - 16) / 3 = 220, so three columns; 675 gives 219, and two
    // columns then fit with 333 each.
    for (int columns = shownBoxes(); columns > 1; --columns) {
        if ((inner - (columns - 1) * spacing) / columns >= box) return columns;
    }
    return 1;
}

// Lays the boxes out afresh on each resize and each refresh(). removeWidget() only takes a box out
// of the grid; it remains a child of the editor and can be added again.
void MixedPaymentEditor::arrange() {
    for (QWidget* box : fieldBoxes_) grid_->removeWidget(box);
    fieldBoxes_[2]->setVisible(hasCustomer_);
    const int columns = columnsFor(width());
    const int shown = shownBoxes();
    // Boxes fill row by row. Three boxes in two columns put index 2 at row 1, column 0 with a span
    // of 2 - 0 = 2, while index 1 at column 1 spans one.
    for (int index = 0; index < shown; ++index) {
        const int column = index % columns;
        // The last box of a short row takes the rest of it.
        const int span = index == shown - 1 ? columns - column : 1;
        grid_->addWidget(fieldBoxes_[index], index / columns, column, 1, span);
    }
    // The grid remembers stretch factors, so all three are written: after going from three columns
    // to two, the third would otherwise still claim a share of the width.
    for (int column = 0; column < 3; ++column) grid_->setColumnStretch(column, column < columns ? 1 : 0);
    // Another row, or one fewer: the checkout around it must ask for a new height.
    if (columns != arrangedColumns_) {
        arrangedColumns_ = columns;
        updateGeometry();
    }
}

// Derives all that is shown from one split, so the parts cannot disagree. It calls no callback,
// which lets setInputs() and clearFields() use it freely.
void MixedPaymentEditor::refresh() {
    const PosColorPalette& colors = posColors(this);
    const MixedPaymentSplit now = split();
    const MixedPaymentResult& result = now.result();
    summary_->setValues({total_, now.paid(), result.remaining, now.debt(), result.change, result.isValid});
    validBadge_->setVisible(now.isValid());
    for (int index = 0; index < 3; ++index) {
        // The chip shows the remainder as currency, but a click writes the editable form from
        // quickFillText(). Without a fill text the chip is hidden.
        const std::optional<QString> fill = now.quickFillText(static_cast<Field>(index));
        chips_[index]->setVisible(fill.has_value());
        if (fill) {
            chips_[index]->setText(QStringLiteral("+") +
                                   NumberFormatting::kurusToTurkishCurrency(now.remainderFor(static_cast<Field>(index)).value()));
        }
    }
    confirm_->setText(QStringLiteral("KARMA ONAYLA\n") + now.confirmLine());
    confirm_->setEnabled(!isBlocked_ && now.isValid());
    setStyleSheetIfChanged(*confirm_, QStringLiteral("QPushButton { background: #11875D; color: white; border-radius: 10px; "
                                                     "font-weight: 700; }"
                                                     "QPushButton:disabled { background: %1; color: %2; border: 1px solid %3; }")
                                          .arg(colors.mutedSurface.name(), colors.textMuted.name(), colors.border.name()));
    setStyleSheetIfChanged(*this, QStringLiteral("QWidget#karmaSplitPanel { border: %1px solid %2; border-radius: 12px; }")
                                      .arg(now.isValid() ? 2 : 1)
                                      .arg((now.isValid() ? PosFixedColors::brandGreen : colors.border).name()));
    // Needed here as well as on resize: a change of hasCustomer_ adds or removes the debt box at
    // an unchanged width.
    arrange();
}

}  // namespace korvala
