/*
 * Wraps a form and filters its window's events so that leaving with unsaved changes goes through a
 * question first. Esc, a window close and requestBack lead to ask while the form is dirty; an
 * accepted question, or a back request on a clean form, ends in leave. The pointer question_ keeps
 * a second question from opening, and isLeaving_ switches the filter off during the exit itself.
 */
#include "presentation/widgets/pos_form_guard.h"

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/window_event_watch.h"

namespace korvala {

PosFormGuard::PosFormGuard(QWidget* content, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("posFormGuard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content) layout->addWidget(content);
}

void PosFormGuard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchOwnWindow(this, filteredWindow_);
}

bool PosFormGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched != filteredWindow_ || isLeaving_) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Consumed whether or not the form is dirty, so a surrounding QDialog does not also act on
        // Esc.
        requestBack();
        return true;
    }
    // A close request (the frame's button) is held; the route ending the dialog (done,
    // reject, accept) sends none and is not.
    if (event->type() == QEvent::Close && isDirty_) {
        // Ignoring the event refuses the close; returning true keeps it from the window's own
        // close handling, which could accept it again.
        event->ignore();
        ask();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PosFormGuard::requestBack() {
    if (question_) return;
    if (isDirty_) {
        ask();
    } else {
        leave();
    }
}

void PosFormGuard::ask() {
    // A QPointer turns null once the closed question is deleted, so asking becomes possible again
    // without a reset here.
    if (question_) return;
    auto* question = new QDialog(window());
    question->setObjectName(QStringLiteral("posFormGuardQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowTitle(questionTitle);
    question->setProperty("posRole", QStringLiteral("sheet"));
    auto* layout = new QVBoxLayout(question);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(12);
    auto* title = new QLabel(questionTitle, question);
    title->setProperty("posRole", QStringLiteral("sectionTitle"));
    auto* text = new QLabel(questionText, question);
    text->setProperty("posRole", QStringLiteral("secondaryText"));
    text->setWordWrap(true);
    PosDialogFooterConfig buttons;
    buttons.cancelLabel = QStringLiteral("Kal");
    buttons.confirmLabel = QStringLiteral("Çık");
    buttons.isDestructive = true;
    buttons.onCancel = [question] { question->reject(); };
    buttons.onConfirm = [question] { question->accept(); };
    auto* footer = new PosDialogFooter(buttons, question);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addSpacing(8);
    layout->addWidget(footer);
    question->setMinimumWidth(420);
    // Only accepting leaves. "Kal" and Esc reject the question, and the form stays open and dirty.
    connect(question, &QDialog::accepted, this, [this] { leave(); });
    question_ = question;
    question->setWindowModality(Qt::WindowModal);
    question->open();
    // Staying is the safe answer for a stray Enter.
    footer->cancelButton()->setFocus();
}

void PosFormGuard::leave() {
    // Must be set before reject, so that events the closing window receives pass the filter
    // instead of raising the question again.
    isLeaving_ = true;
    if (auto* dialog = qobject_cast<QDialog*>(window()); dialog && dialog != question_) {
        dialog->reject();
    }
    isLeaving_ = false;
    // Emitted after a dialog was rejected as well, not just on a page.
    emit leaveConfirmed();
}

}  // namespace korvala
