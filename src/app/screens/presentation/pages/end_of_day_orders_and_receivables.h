#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "infrastructure/repositories/end_of_day_records.h"

class QFrame;
class QLabel;
class QVBoxLayout;

namespace korvala {

class EndOfDayMovementsPanel;

// "Sipariş & Günlük İşlemler": the delivered orders and how they were paid, the open and
// cancelled orders, the receivables of the day and the day's movements. Main thread.
class EndOfDayOrdersAndReceivables final : public QWidget {
    Q_OBJECT

public:
    explicit EndOfDayOrdersAndReceivables(QWidget* parent = nullptr);

    void setReport(const EndOfDayReport& report);
    // The same, keeping the shared report's movements without a copy.
    void setReport(const std::shared_ptr<const EndOfDayReport>& report);

    QWidget* deliveredBox() const { return deliveredBox_; }
    QWidget* totalBox() const { return totalBox_; }
    EndOfDayMovementsPanel* movements() const { return movements_; }
    // "label=amount" of each shown line of the upper block, top to bottom.
    QStringList shownLines() const;

private:
    void renderUpper(const EndOfDayReport& report);

    // What the upper block was last built from: a reload that changed only the drawer or the
    // movements leaves it as it is.
    std::optional<OrderBreakdown> shownOrders_;
    std::optional<ReceivablesSummary> shownReceivables_;
    const void* shownColors_ = nullptr;
    QWidget* upper_;
    QVBoxLayout* upperLayout_;
    QWidget* deliveredBox_ = nullptr;
    QWidget* totalBox_ = nullptr;
    EndOfDayMovementsPanel* movements_;
};

}  // namespace korvala
