#pragma once

#include <QColor>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <optional>

#include "presentation/controllers/cash_out_controller.h"

class QGridLayout;
class QLabel;

namespace korvala {

class KarmaPaymentSummaryBar;

// A payment method's tile: filled with its colour while chosen.
class CashOutMethodTile final : public QPushButton {
public:
    CashOutMethodTile(QString method, const QString& label, QColor accent, QWidget* parent);
    const QString& method() const { return method_; }
    void setChosen(bool isChosen);

private:
    const QString method_;
    const QColor accent_;
};

// The receipt's copy count in a small box: focus selects it all, leaving it or Enter hands the
// text in; the owner answers with the count to show.
class InlineCopyCountField final : public QLineEdit {
public:
    InlineCopyCountField(std::function<void(const QString&)> onSubmit, QWidget* parent);
    // Shown unless the cashier is typing in it.
    void setCount(int count);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void submit();

    const std::function<void(const QString&)> onSubmit_;
    int count_ = 1;
};

// The split of what is still due over cash handed over, card and the customer's account, with
// the summary bar over the three fields and the change under them.
class CashOutSplitPanel final : public QWidget {
public:
    using Field = CashOutController::SplitField;

    CashOutSplitPanel(std::function<void(Field, const QString&)> onEdited, QWidget* parent);

    // Reads the controller again; a field being typed in keeps its text.
    void render(const CashOutController& controller, const std::optional<QString>& changeText);
    QLineEdit* field(Field which) const { return fields_[static_cast<int>(which)]; }
    QLabel* validBadge() const { return validBadge_; }
    QLabel* change() const { return change_; }
    KarmaPaymentSummaryBar* summary() const { return summary_; }

private:
    QLabel* validBadge_ = nullptr;
    KarmaPaymentSummaryBar* summary_ = nullptr;
    QLineEdit* fields_[3]{};
    QLabel* change_ = nullptr;
};

// A printer, struck through while printing is off; square, `size` device-independent pixels.
QPixmap printerIcon(const QColor& colour, bool isCrossed, int size);

// One "label: value" row of a summary box; the value label is returned.
QLabel* addSummaryRow(QGridLayout* grid, const QString& label, QWidget* parent, const QString& valueName);

}  // namespace korvala
