#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "presentation/controllers/statement_export_sheet.h"

class QLabel;
class QPushButton;

namespace korvala {

class ProviderContainer;

// "Dışa Aktar": a customer's statement as a WhatsApp balance summary, a PDF or a workbook, one
// at a time, on a sheet along the bottom edge of the window. A finished action closes it; a
// failure is told in red and the sheet stays. Keyboard: Tab walks the options, Enter or Space
// takes the focused one, Esc closes unless an action runs. Main thread.
class ExportBottomSheet final : public QDialog {
    Q_OBJECT
public:
    static constexpr int maximumWidth = 640;

    ExportBottomSheet(QWidget* parent, CustomerEntity customer, std::vector<FinancialTransactionEntity> transactions,
                      StatementExportServices services);

    // Opens the sheet with open() over `parent`'s window and returns it; it deletes itself when
    // closed.
    static ExportBottomSheet* open(ProviderContainer& container, QWidget* parent, const CustomerEntity& customer,
                                   std::vector<FinancialTransactionEntity> transactions);
    // The same, ending once the sheet has closed.
    static QCoro::Task<> show(ProviderContainer& container, QWidget* parent, CustomerEntity customer,
                              std::vector<FinancialTransactionEntity> transactions);
    static QString formatBalanceText(double balance, const QString& currency = QStringLiteral("₺")) {
        return StatementExportSheet::formatBalanceText(balance, currency);
    }

    const StatementExportSheet& sheet() const { return *sheet_; }
    // WhatsApp, PDF, Excel.
    QPushButton* optionButton(StatementExportSheet::Action action) const;
    QLabel* countLine() const { return count_; }
    // The open WhatsApp confirmation, while one is shown.
    QDialog* confirmation() const { return confirmation_; }

    void place();
    void render();
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Tile {
        StatementExportSheet::Action action = StatementExportSheet::Action::none;
        QPushButton* button = nullptr;
        QLabel* icon = nullptr;
        QWidget* spinner = nullptr;
        QLabel* title = nullptr;
        QLabel* subtitle = nullptr;
        QLabel* chevron = nullptr;
    };
    void start(StatementExportSheet::Action action);
    void finish(const StatementExportSheet::Outcome& outcome);
    QCoro::Task<bool> askSummary(StatementExportSheet::SummaryQuestion question);
    static QCoro::Task<bool> askThrough(QPointer<ExportBottomSheet> self, StatementExportSheet::SummaryQuestion question);

    const std::shared_ptr<StatementExportSheet> sheet_;
    QLabel* count_ = nullptr;
    std::array<Tile, 3> tiles_{};
    QPointer<QDialog> confirmation_;
};

}  // namespace korvala
