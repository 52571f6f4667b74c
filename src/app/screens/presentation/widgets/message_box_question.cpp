/*
 * Asks a yes/no question as a coroutine that suspends until the box has closed. The page's window
 * owns the box and may destroy it during the wait, hence the guarded pointers.
 */
#include "presentation/widgets/message_box_question.h"

#include <QMessageBox>
#include <QPushButton>

#include "presentation/widgets/dialog_closed.h"

namespace korvala {

QCoro::Task<bool> MessageBoxQuestion::ask(QString question) {
    const QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Question, QStringLiteral("Kart ödemesi"), question,
                                                      QMessageBox::NoButton, page_ ? page_->window() : nullptr);
    box->setObjectName(QStringLiteral("cashierQuestion"));
    const QPointer<QPushButton> yes = box->addButton(QStringLiteral("Evet"), QMessageBox::YesRole);
    box->addButton(QStringLiteral("Hayır"), QMessageBox::NoRole);
    box->open();
    DialogClosed closed{box.data()};
    co_await closed;
    if (!box) co_return false;
    box->deleteLater();
    // Closing the box in another way than "Evet" also ends as false.
    co_return yes && box->clickedButton() == yes.data();
}

}  // namespace korvala
