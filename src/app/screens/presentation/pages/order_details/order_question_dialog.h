#pragma once

#include <QColor>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace korvala {

struct OrderQuestion {
    QString objectName;
    QString title;
    QString text;
    QString cancelLabel;
    QString confirmLabel;
    QColor confirmColor;
    bool isWarning = false;
};

// A yes-or-no question about the shown order, opened without waiting; it deletes itself when
// closed. `onConfirm` runs after the dialog has closed, so a second press cannot reach it.
// Tab walks the two buttons, Enter confirms, Esc closes.
QDialog* openOrderQuestion(QWidget* parent, const OrderQuestion& question, std::function<void()> onConfirm);

}  // namespace korvala
