/*
 * Edits a quantity as text and reports the result by signal. Typing is trimmed at once, while the
 * value is read only on commit, which normally comes with the loss of focus. The stored quantity
 * changes through setQuantity() alone, so the owner has to pass an accepted value back.
 */
#include "presentation/pages/orders/components/inline_quantity_field.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QTimer>
#include <cmath>

#include "config/number_formatting.h"

namespace korvala {

InlineQuantityField::InlineQuantityField(double quantity, QWidget* parent) : QLineEdit(parent), quantity_(quantity) {
    setObjectName(QStringLiteral("inlineQuantityField"));
    setFixedSize(58, 28);
    setAlignment(Qt::AlignCenter);
    setFrame(false);
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    setText(formatQuantity(quantity));
    // textEdited fires for user input but not for setText(), so the correction does not call
    // itself. As setText() moves the cursor to the end, it is put back: "12a3" with the cursor at
    // 3 becomes "12" with it at 2.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const QString kept = acceptedPrefix(typed);
        if (kept != typed) {
            const int cursor = std::min(cursorPosition(), int(kept.size()));
            setText(kept);
            setCursorPosition(cursor);
        }
    });
}

QString InlineQuantityField::acceptedPrefix(const QString& text) {
    static const QRegularExpression leading(QStringLiteral("^\\d*[.,]?\\d*"));
    return leading.match(text).captured(0);
}

QString InlineQuantityField::formatQuantity(double quantity) {
    return NumberFormatting::quantityToEditable(quantity, 3);
}

void InlineQuantityField::setQuantity(double quantity) {
    quantity_ = quantity;
    // The new quantity is stored in any case; rewriting the text now would destroy what the user
    // is typing.
    if (!hasFocus()) setText(formatQuantity(quantity));
}

void InlineQuantityField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Leaving the field commits through the focus loss, once.
        if (hasFocus()) {
            clearFocus();
        } else {
            submitValue();
        }
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void InlineQuantityField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // After the click that gave the focus has placed the cursor.
    QTimer::singleShot(0, this, [this] { selectAll(); });
}

void InlineQuantityField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    submitValue();
}

void InlineQuantityField::submitValue() {
    bool isNumber = false;
    const double value = QString(text()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&isNumber);
    if (!isNumber || !std::isfinite(value)) {
        setText(formatQuantity(quantity_));
        return;
    }
    if (value > 0.0001) {
        emit quantityChanged(value);
    } else {
        emit removeRequested();
    }
}

}  // namespace korvala
