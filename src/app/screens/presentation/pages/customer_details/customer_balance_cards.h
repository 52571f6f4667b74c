#pragma once

#include <QWidget>
#include <array>

#include "presentation/controllers/customer_ledger_view.h"

class QHBoxLayout;

namespace korvala {

// One balance card, painted: the icon, the value in bold, the title, the subtitle in the
// card's colour.
class CustomerStatCard final : public QWidget {
public:
    explicit CustomerStatCard(QWidget* parent = nullptr);
    void setCard(customer_ledger::StatCard card);
    const customer_ledger::StatCard& card() const { return card_; }
    QSize sizeHint() const override { return {200, 112}; }
    QSize minimumSizeHint() const override { return {120, 112}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    customer_ledger::StatCard card_;
};

// The three cards side by side in equal widths.
class CustomerBalanceCards final : public QWidget {
public:
    explicit CustomerBalanceCards(QWidget* parent = nullptr);
    void setCards(const std::array<customer_ledger::StatCard, 3>& cards);
    CustomerStatCard* card(int index) const { return cards_[std::size_t(index)]; }

private:
    std::array<CustomerStatCard*, 3> cards_{};
};

}  // namespace korvala
