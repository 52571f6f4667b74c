#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace korvala {

// Asks the cashier a yes/no question ("Evet" / "Hayır"); true for "Evet". The page answers
// with a message box, tests answer directly.
class CashierQuestion {
public:
    // Asked before a card payment is recorded without a terminal to approve it.
    static inline const QString manualCardQuestion = QStringLiteral("Kart ödemesi harici POS cihazında onaylandı mı?");

    virtual ~CashierQuestion() = default;
    virtual QCoro::Task<bool> ask(QString question) = 0;
};

}  // namespace korvala
