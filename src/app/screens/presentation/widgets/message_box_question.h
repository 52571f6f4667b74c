#pragma once

#include <QPointer>
#include <QWidget>

#include "presentation/controllers/cashier_question.h"

namespace korvala {

// The cashier's answer in a message box ("Evet" / "Hayır") over the asking page's window.
// Opened with open() and awaited, so no nested event loop runs meanwhile; a page gone before
// the answer counts as "Hayır".
class MessageBoxQuestion final : public CashierQuestion {
public:
    explicit MessageBoxQuestion(QWidget* page) : page_(page) {}
    QCoro::Task<bool> ask(QString question) override;

private:
    const QPointer<QWidget> page_;
};

}  // namespace korvala
