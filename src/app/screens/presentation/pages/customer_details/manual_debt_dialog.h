#pragma once

#include <QDialog>
#include <QPointer>
#include <array>
#include <memory>

#include "presentation/controllers/manual_debt_form.h"

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace korvala {

class ProviderContainer;

// Puts a debt on a customer's account by hand, at once or as an instalment plan. Opened over
// the customer's page, which may close meanwhile; the write runs to its end on the container's
// anchor. The page checks the right before opening it. Keyboard: the amount has the focus, Tab
// walks the fields, Enter confirms (on the calendar it picks the day), Esc closes unless a
// write runs (on the open calendar it closes the calendar).
class ManualDebtDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTitleBarAllowance = 32;

    ManualDebtDialog(QWidget* page, ProviderContainer& container, CustomerEntity customer, ManualDebtServices services);

    // Opens it with open() and returns at once; it deletes itself when closed.
    static ManualDebtDialog* open(QWidget* page, ProviderContainer& container, const CustomerEntity& customer);

    const ManualDebtForm& form() const { return *form_; }
    QToolButton* oneOffSegment() const { return oneOff_; }
    QToolButton* planSegment() const { return plan_; }
    QLineEdit* amountField() const { return amount_; }
    QLineEdit* downPaymentField() const { return down_; }
    QComboBox* countBox() const { return count_; }
    QComboBox* methodBox() const { return method_; }
    QPushButton* dueDateButton() const { return dueDate_; }
    QCalendarWidget* calendar() const { return calendar_; }
    QPlainTextEdit* noteField() const { return note_; }
    QCheckBox* printSwitch() const { return print_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }
    QLabel* amountError() const { return amountError_; }
    QLabel* downPaymentError() const { return downError_; }
    const std::array<QLabel*, 3>& summaryLines() const { return summary_; }

    void render();
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setMode(ManualDebtForm::Mode mode);
    void fitWindow();
    void confirm();
    void finish(const ManualDebtForm::Outcome& outcome);
    void showErrors(const ManualDebtForm::Errors& errors);

    ProviderContainer& container_;
    QPointer<QWidget> page_;
    const std::shared_ptr<ManualDebtForm> form_;
    QLabel* title_ = nullptr;
    QToolButton* oneOff_ = nullptr;
    QToolButton* plan_ = nullptr;
    QLabel* amountLabel_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QLabel* amountError_ = nullptr;
    QLabel* roundingHint_ = nullptr;
    QWidget* planFields_ = nullptr;
    QComboBox* count_ = nullptr;
    QLineEdit* down_ = nullptr;
    QLabel* downError_ = nullptr;
    QWidget* methodRow_ = nullptr;
    QComboBox* method_ = nullptr;
    QPushButton* dueDate_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    std::array<QLabel*, 3> summary_{};
    QPlainTextEdit* note_ = nullptr;
    QCheckBox* print_ = nullptr;
    QLabel* printHint_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

}  // namespace korvala
