/*
 * Builds a modal two-button question dialog from an OrderQuestion, opens it and returns at once.
 * The answer travels through the callbacks given to the footer: cancelling closes the dialog,
 * while confirming closes it first and then queues the caller's action on the event loop.
 */
#include "presentation/pages/order_details/order_question_dialog.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "presentation/widgets/pos_dialog_footer.h"

namespace korvala {

QDialog* openOrderQuestion(QWidget* parent, const OrderQuestion& question, std::function<void()> onConfirm) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(question.objectName);
    // Closing also ends the dialog's life, so the returned pointer is good only until then; a
    // caller that keeps it longer needs a QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setWindowTitle(question.title);
    dialog->setMinimumWidth(420);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);
    auto* title = new QLabel((question.isWarning ? QStringLiteral("⚠ ") : QString()) + question.title, dialog);
    title->setObjectName(QStringLiteral("questionTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;%1")
                             .arg(question.isWarning ? QStringLiteral(" color: #F97316;") : QString()));
    auto* text = new QLabel(question.text, dialog);
    text->setObjectName(QStringLiteral("questionText"));
    text->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(text);

    PosDialogFooterConfig config;
    config.cancelLabel = question.cancelLabel;
    config.confirmLabel = question.confirmLabel;
    config.isDestructive = true;
    // The footer callbacks hold this guarded pointer instead of the raw one: it turns null once
    // the dialog is destroyed, and a late call then does nothing.
    const QPointer<QDialog> self(dialog);
    config.onCancel = [self] {
        if (self) self->reject();
    };
    config.onConfirm = [self, onConfirm = std::move(onConfirm)] {
        if (!self) return;
        // The queued lambda below carries its own copy of the action and names no receiver object,
        // so deleting the dialog does not cancel it.
        self->accept();
        // After the close, from the event loop: the action may open the next dialog.
        QTimer::singleShot(0, [onConfirm] { onConfirm(); });
    };
    auto* footer = new PosDialogFooter(config, dialog);
    footer->confirmButton()->setObjectName(QStringLiteral("questionConfirm"));
    footer->cancelButton()->setObjectName(QStringLiteral("questionCancel"));
    footer->confirmButton()->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border-radius: 10px; font-weight: 600; }")
            .arg(question.confirmColor.name()));
    layout->addWidget(footer);
    dialog->open();
    footer->confirmButton()->setFocus();
    return dialog;
}

}  // namespace korvala
