#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>

#include "presentation/controllers/sale_partial_payment_form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvala {

class ProviderContainer;

// Asks with a modal question over `parent`; false when it is closed any other way.
class DialogManualCardEntryQuestion final : public ManualCardEntryQuestion {
public:
    explicit DialogManualCardEntryQuestion(QWidget* parent) : parent_(parent) {}
    QCoro::Task<bool> confirmManualCardEntry() override;

private:
    QPointer<QWidget> parent_;
};

// A later payment on one sale: an amount up to the open debt and a method; a card amount goes
// through the terminal when one is set up.
class SalePartialPaymentDialog final : public QDialog {
    Q_OBJECT
public:
    SalePartialPaymentDialog(QWidget* page, ProviderContainer& container, SaleEntity sale, MoneyCents remaining);

    // The dialog, or on the core engine the way to the customer's collection page or the
    // walk-in warning. Returns at once.
    static void showFor(QWidget* page, ProviderContainer& container, const SaleEntity& sale, MoneyCents remaining);

    const SalePartialPaymentForm& form() const { return *form_; }
    QLineEdit* amountField() const { return amount_; }
    QLabel* errorLabel() const { return error_; }
    QPushButton* payButton() const { return pay_; }
    void setManualCardEntryQuestion(std::shared_ptr<ManualCardEntryQuestion> question) { question_ = std::move(question); }

protected:
    void reject() override;

private:
    void render();
    void pay();

    ProviderContainer& container_;
    QPointer<QWidget> page_;
    std::shared_ptr<SalePartialPaymentForm> form_;
    std::shared_ptr<ManualCardEntryQuestion> question_;
    QLineEdit* amount_ = nullptr;
    QLabel* error_ = nullptr;
    QComboBox* method_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* pay_ = nullptr;
};

}  // namespace korvala
