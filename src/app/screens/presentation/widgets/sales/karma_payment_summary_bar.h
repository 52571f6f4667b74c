#pragma once

#include <QWidget>

class QLabel;

#include "domain/models/money_cents.h"

namespace korvala {

// Total, paid and what is left (or the debt) of a mixed payment, with the change under them.
class KarmaPaymentSummaryBar final : public QWidget {
public:
    struct Values {
        MoneyCents total;
        MoneyCents paid;
        MoneyCents remaining;
        MoneyCents debt;
        MoneyCents change;
        bool isValid = false;
    };

    explicit KarmaPaymentSummaryBar(QWidget* parent = nullptr);
    void setValues(const Values& values);

    // "LABEL|value|badge|subtitle" of each tile, for the tests and the accessibility tree.
    QString tileText(int index) const;
    QString changeText() const;

private:
    struct TileLabels {
        QLabel* label;
        QLabel* badge;
        QLabel* value;
        QLabel* subtitle;
    };
    TileLabels tiles_[3]{};
    QLabel* change_ = nullptr;
};

}  // namespace korvala
