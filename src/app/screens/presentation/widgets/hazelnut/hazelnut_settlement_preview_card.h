#pragma once

#include <QFrame>

#include "presentation/controllers/hazelnut_settlement_views.h"

class QLabel;

namespace korvala {

class HazelnutFigureRows;

// "İşlem Sonucu Özeti": what of a net payable goes against the producer's debt, out of the
// till and onto the account, and the balance after. Keeps nothing; the owner shows it again.
class HazelnutSettlementPreviewCard final : public QFrame {
public:
    explicit HazelnutSettlementPreviewCard(QWidget* parent = nullptr);
    void show(double currentBalance, double netAmount, const QString& settlementType);

    HazelnutFigureRows* rows() const { return rows_; }
    QLabel* balanceChip() const { return balance_; }

private:
    HazelnutFigureRows* rows_;
    QLabel* balance_;
};

}  // namespace korvala
