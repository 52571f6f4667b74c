/*
 * Supplies the building blocks of the cash-out dialog: method tiles, the copy count field, the
 * split amounts panel, the printer picture and the summary rows. The copy field and the panel hand
 * typed text to a callback without judging it, and are then set from outside through setCount()
 * and render(). Such a redraw can come while the user is typing, so both avoid overwriting text
 * needlessly.
 */
#include "presentation/pages/order_details/cash_out_sheet_components.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include "presentation/widgets/sales/karma_payment_summary_bar.h"

namespace korvala {

CashOutMethodTile::CashOutMethodTile(QString method, const QString& label, QColor accent, QWidget* parent)
    : QPushButton(label, parent), method_(std::move(method)), accent_(std::move(accent)) {
    setObjectName(QStringLiteral("tile_") + method_);
    setCheckable(true);
    // With autoDefault on, a focused tile would take Enter as a click; without it the key goes on
    // to the dialog, which confirms on Enter.
    setAutoDefault(false);
    setMinimumHeight(48);
    setFocusPolicy(Qt::StrongFocus);
    setChosen(false);
}

void CashOutMethodTile::setChosen(bool isChosen) {
    // A checkable button flips itself when clicked, so a click on the chosen tile would switch it
    // off. The sheet calls this for each tile after a click, which brings the checks back in line
    // with the controller.
    setChecked(isChosen);
    const QString accent = accent_.name();
    setStyleSheet(isChosen ? QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; border: 2px solid %1; "
                                            "border-radius: 10px; } QPushButton:focus { border: 2px solid #111827; }")
                                 .arg(accent)
                           : QStringLiteral("QPushButton { color: %1; font-weight: 600; border: 1px solid %1; border-radius: 10px; "
                                            "background: transparent; } QPushButton:focus { border: 2px solid %1; }")
                                 .arg(accent));
}

InlineCopyCountField::InlineCopyCountField(std::function<void(const QString&)> onSubmit, QWidget* parent)
    : QLineEdit(parent), onSubmit_(std::move(onSubmit)) {
    setObjectName(QStringLiteral("copyCount"));
    // The pattern also matches empty text and any number of digits, so the receiver of onSubmit
    // has to judge both.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this));
    setInputMethodHints(Qt::ImhDigitsOnly);
    setAlignment(Qt::AlignCenter);
    setFixedWidth(44);
    setStyleSheet(QStringLiteral("QLineEdit { font-weight: bold; border: none; border-bottom: 1px solid #9CA3AF; "
                                 "background: transparent; } QLineEdit:disabled { color: #9CA3AF; }"));
    setText(QString::number(count_));
}

// While the user is in the field only count_ changes, because the sheet also redraws for other
// reasons, such as a customer update, and would wipe half-typed digits.
void InlineCopyCountField::setCount(int count) {
    count_ = count;
    if (!hasFocus()) setText(QString::number(count));
}

void InlineCopyCountField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // So that typing replaces the count; after the focus event's own cursor placement.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus()) selectAll();
    });
}

void InlineCopyCountField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Focus also leaves when another window comes to the front, so the text is handed in then too.
    submit();
}

void InlineCopyCountField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepted so that the key does not travel on to the dialog, where Enter would confirm the
        // delivery.
        event->accept();
        // Leaving the field hands the text in.
        if (hasFocus()) {
            // This triggers focusOutEvent(), which calls submit(); a direct call here as well
            // would hand the text in twice.
            clearFocus();
        } else {
            submit();
        }
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// With count_ at 2 and "5" typed, an owner that agrees calls setCount(5) and the field shows 5;
// one that refuses calls setCount(2) and the 5 is replaced. When focus has just left, hasFocus()
// is already false, so the text can be rewritten.
void InlineCopyCountField::submit() {
    if (onSubmit_) onSubmit_(text());
    // The owner's answer may have kept the count: show it again.
    if (!hasFocus()) setText(QString::number(count_));
}

// onEdited is called without a check, unlike the copy field's callback, so it must not be empty.
CashOutSplitPanel::CashOutSplitPanel(std::function<void(Field, const QString&)> onEdited, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("cashOutSplitPanel"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#cashOutSplitPanel { border: 1px solid rgba(147, 51, 234, 0.45); border-radius: 10px; "
                                 "background: rgba(147, 51, 234, 0.06); }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Karma Ödeme Dağılımı"), this);
    title->setProperty("posRole", QStringLiteral("sectionTitle"));
    validBadge_ = new QLabel(QStringLiteral("✓ Tamam"), this);
    validBadge_->setObjectName(QStringLiteral("splitValidBadge"));
    validBadge_->setStyleSheet(
        QStringLiteral("color: white; background: #086B48; border-radius: 8px; padding: 1px 8px; font-weight: 700;"));
    header->addWidget(title, 1);
    header->addWidget(validBadge_, 0, Qt::AlignVCenter);
    column->addLayout(header);
    summary_ = new KarmaPaymentSummaryBar(this);
    column->addWidget(summary_);

    struct Look {
        Field field;
        QString label;
        QString name;
        QColor accent;
    };
    const Look looks[] = {{Field::cash, QStringLiteral("Alınan Nakit"), QStringLiteral("splitCash"), QColor(0x16, 0xA3, 0x4A)},
                          {Field::card, QStringLiteral("Kart"), QStringLiteral("splitCard"), QColor(0x25, 0x63, 0xEB)},
                          {Field::debt, QStringLiteral("Vadeli"), QStringLiteral("splitDebt"), QColor(0xF9, 0x73, 0x16)}};
    auto* fields = new QHBoxLayout;
    fields->setSpacing(8);
    // Admits digits, commas and dots in any mix, "1.250,50" as well as ",,", so turning the text
    // into an amount is left to the receiver.
    auto* validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\d,.]*")), this);
    for (const Look& look : looks) {
        auto* box = new QVBoxLayout;
        box->setSpacing(2);
        auto* label = new QLabel(look.label, this);
        label->setContentsMargins(0, 3, 0, 0);  // room for the dot of "ı" and "İ"
        label->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(look.accent.name()));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(look.name);
        edit->setValidator(validator);
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        edit->setMinimumWidth(96);
        edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 6px; } "
                                           "QLineEdit:disabled { border-color: rgba(156, 163, 175, 0.5); color: #9CA3AF; }")
                                .arg(look.accent.name()));
        auto* prefix = new QLabel(QStringLiteral("₺"), edit);
        prefix->setStyleSheet(QStringLiteral("color: #6B7280; background: transparent;"));
        // Keeps the typed text clear of the currency sign, a child label at a fixed spot: 14 px of
        // margin on top of 6 px of padding.
        edit->setTextMargins(14, 0, 0, 0);
        prefix->move(9, 7);
        const Field field = look.field;
        connect(edit, &QLineEdit::textEdited, this, [onEdited, field](const QString& text) { onEdited(field, text); });
        fields_[static_cast<int>(field)] = edit;
        box->addWidget(label);
        box->addWidget(edit);
        fields->addLayout(box, 1);
    }
    column->addLayout(fields);
    change_ = new QLabel(this);
    change_->setObjectName(QStringLiteral("splitChange"));
    change_->setStyleSheet(QStringLiteral("color: #16A34A; font-weight: 600;"));
    column->addWidget(change_);
}

void CashOutSplitPanel::render(const CashOutController& controller, const std::optional<QString>& changeText) {
    const MixedPaymentResult split = controller.split();
    for (const Field field : {Field::cash, Field::card, Field::debt}) {
        QLineEdit* edit = this->field(field);
        const QString& text = controller.splitText(field);
        // setText moves the cursor to the end, so a field that already shows the text is left
        // alone; otherwise typing in the middle would jump after each key.
        if (edit->text() != text) edit->setText(text);
        // Amounts follow the same lock as the method tiles; the debt field also needs the
        // controller to enable it.
        edit->setEnabled(!controller.isSubmitting() && !controller.hasRecordedParts() &&
                         (field != Field::debt || controller.isDebtFieldEnabled()));
    }
    validBadge_->setVisible(split.isValid);
    KarmaPaymentSummaryBar::Values values;
    values.total = controller.remainingAmount();
    values.paid = split.paidAmount();
    values.remaining = split.remaining;
    values.debt = split.debt;
    values.change = split.change;
    values.isValid = split.isValid;
    summary_->setValues(values);
    change_->setVisible(changeText.has_value());
    if (changeText) change_->setText(*changeText);
}

// Draws on a 24-unit grid scaled to size: for 22, u is about 0.917 and the printer's body, units 3
// to 21, runs from 2.75 to 19.25. The pixmap holds 44 x 44 pixels, and its ratio lets the painter
// keep using coordinates up to 22.
QPixmap printerIcon(const QColor& colour, bool isCrossed, int size) {
    const qreal ratio = 2.0;
    QPixmap picture(QSize(size, size) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal u = size / 24.0;
    QPen pen(colour, 1.8 * u);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(7 * u, 3 * u, 10 * u, 5 * u));        // paper in
    painter.drawRoundedRect(QRectF(3 * u, 8 * u, 18 * u, 9 * u), 2 * u, 2 * u);
    // Set only now, so the shapes above stay hollow and this sheet covers part of the body's lower
    // edge.
    painter.setBrush(colour.lighter(180));
    painter.drawRect(QRectF(7 * u, 14 * u, 10 * u, 7 * u));       // paper out
    if (isCrossed) {
        painter.setPen(QPen(colour, 2.2 * u, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(3 * u, 3 * u), QPointF(21 * u, 21 * u));
    }
    // The painter has to let go of the pixmap before it is returned.
    painter.end();
    return picture;
}

QLabel* addSummaryRow(QGridLayout* grid, const QString& label, QWidget* parent, const QString& valueName) {
    // An empty QGridLayout already counts one row, so the first call fills row 1 and leaves row 0
    // empty.
    const int row = grid->rowCount();
    auto* name = new QLabel(label, parent);
    name->setProperty("posRole", QStringLiteral("mutedText"));
    name->setContentsMargins(0, 3, 0, 0);
    auto* value = new QLabel(parent);
    value->setObjectName(valueName);
    value->setWordWrap(true);
    value->setStyleSheet(QStringLiteral("font-weight: 600;"));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(name, row, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(value, row, 1);
    return value;
}

}  // namespace korvala
