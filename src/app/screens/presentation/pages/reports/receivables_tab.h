#pragma once

#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <vector>

#include "domain/reports/report_records.h"
#include "domain/services/report_service.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/receivables_model.h"

class QGridLayout;
class QLabel;
class QLineEdit;

namespace korvala {

class ReportPill;
class ReportScrollView;

// The three risk filters side by side, the selected one on the surface with a border.
class RiskFilterSelector final : public QFrame {
    Q_OBJECT

public:
    explicit RiskFilterSelector(int selected, QWidget* parent = nullptr);
    int selected() const { return selected_; }
    void setSelected(int index);
    QPushButton* option(int index) const { return options_.at(static_cast<std::size_t>(index)); }

signals:
    void picked(int index);

private:
    void restyle();
    std::vector<QPushButton*> options_;
    int selected_ = 0;
};

// The four bucket totals over all debtors, four tiles to a line from 600, else two.
class AgingOverview final : public QWidget {
    Q_OBJECT

public:
    AgingOverview(const AgingSummary& summary, QWidget* parent = nullptr);
    int tilesPerLine() const { return perLine_; }
    const std::vector<QWidget*>& tiles() const { return tiles_; }
    ReportPill* pill() const { return pill_; }
    QLabel* total() const { return total_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    std::vector<QWidget*> tiles_;
    QGridLayout* grid_ = nullptr;
    ReportPill* pill_ = nullptr;
    QLabel* total_ = nullptr;
    int perLine_ = 0;
};

// One debtor's four buckets, two cells to a line from 340, else one.
class DebtBreakdown final : public QWidget {
    Q_OBJECT

public:
    DebtBreakdown(const DebtAgingRow& row, QWidget* parent = nullptr);
    int columns() const { return columns_; }
    const std::vector<QWidget*>& cells() const { return cells_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    std::vector<QWidget*> cells_;
    QGridLayout* grid_ = nullptr;
    int columns_ = 0;
};

// One open account: its line, pressed (or Enter) to show its breakdown.
class ReceivableRow final : public QWidget {
    Q_OBJECT

public:
    ReceivableRow(const DebtAgingRow& row, bool isDark, QWidget* parent = nullptr);
    QPushButton* line() const { return line_; }
    QLabel* caption() const { return caption_; }
    QLabel* total() const { return total_; }
    const QColor& colour() const { return colour_; }
    QString name() const;
    DebtBreakdown* breakdown() const { return breakdown_; }
    bool isExpanded() const;

private:
    QColor colour_;
    QPushButton* line_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* caption_ = nullptr;
    QLabel* total_ = nullptr;
    DebtBreakdown* breakdown_ = nullptr;
};

struct ReceivablesTabOptions {
    // "Giden Mesajlar": opens the outgoing-messages report.
    std::function<void()> openMessages;
};

// "Alacak & Risk": how old the open debts are, then the accounts by risk, searchable by name.
// Each area follows its own report value.
class ReceivablesTab final : public QWidget {
    Q_OBJECT

public:
    ReceivablesTab(ProviderContainer& container, ReceivablesTabOptions options = {}, QWidget* parent = nullptr);

    ReceivablesTabModel& model() { return model_; }
    ReportScrollView* scroll() const { return scroll_; }
    QWidget* overviewArea() const { return overviewArea_; }
    QWidget* accountsArea() const { return accountsArea_; }
    QPushButton* messagesButton() const { return messages_; }
    RiskFilterSelector* filterSelector() const { return filter_; }
    QLineEdit* searchField() const { return search_; }
    // The rows shown now, in order.
    std::vector<ReceivableRow*> rows() const;
    void refresh() { model_.refresh(); }
    // Rows are placed a step at a time, the next step as the list nears its end.
    static constexpr std::size_t kRowsPerStep = 30;
    void placeMoreRows();

private:
    void renderArea(ReceivablesTabModel::Area area);
    void placeRowsNearBottom();

    ReceivablesTabModel model_;
    ReceivablesTabOptions options_;
    ReportScrollView* scroll_ = nullptr;
    QWidget* overviewArea_ = nullptr;
    QWidget* accountsArea_ = nullptr;
    QPushButton* messages_ = nullptr;
    RiskFilterSelector* filter_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPointer<QWidget> list_;
    std::vector<DebtAgingRow> pending_;
    std::size_t placed_ = 0;
};

}  // namespace korvala
