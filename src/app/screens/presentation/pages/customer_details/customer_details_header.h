#pragma once

#include <QWidget>

#include "presentation/controllers/customer_ledger_view.h"

class QHBoxLayout;

namespace korvala {

// The account's header on its gradient: the title bar's row (back, actions) at the top and the
// painted identity under it, which scrolls away until only the bar is left.
class CustomerDetailsHeader final : public QWidget {
    Q_OBJECT
public:
    explicit CustomerDetailsHeader(QWidget* parent = nullptr);

    void setCustomer(const customer_ledger::HeaderView& view, customer_ledger::HeaderTone tone, const QString& chip,
                     int heroHeight);
    // How far the page below has scrolled: the header shrinks by as much, down to the bar.
    void setScrolled(int offset);

    // The row the page puts its back button and actions in.
    QHBoxLayout* barLayout() const { return bar_; }
    const customer_ledger::HeaderView& view() const { return view_; }
    customer_ledger::HeaderTone tone() const { return tone_; }
    QString chipText() const { return chip_; }
    int heroHeight() const { return heroHeight_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintChips(QPainter& painter, int right, int top);

    QHBoxLayout* bar_ = nullptr;
    customer_ledger::HeaderView view_;
    customer_ledger::HeaderTone tone_ = customer_ledger::HeaderTone::clear;
    QString chip_;
    int heroHeight_ = 168;
    int scrolled_ = 0;
};

}  // namespace korvala
