#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <memory>
#include <optional>

#include "domain/models/money_cents.h"
#include "domain/repositories/customer_entity.h"
#include "domain/repositories/sale_entity.h"
#include "platform/state/state_notifier.h"
#include "presentation/controllers/create_gib_invoice_notifier.h"

class QLabel;
class QScrollArea;
class QLineEdit;

class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace korvala {

class PosFormGuard;
class ProviderContainer;

// The e-Arşiv invoice of one sale: the buyer form with the lines, then a draft or a signed
// document, then PDF, receipt and WhatsApp. At most 620 wide; only its own buttons and Esc
// (through the guard while the form was changed) close it.
class CreateGibInvoiceDialog final : public QDialog {
    Q_OBJECT
public:
    CreateGibInvoiceDialog(QWidget* parent, ProviderContainer& container, CreateGibInvoiceServices services,
                           SaleEntity sale, std::optional<CustomerEntity> customer);
    ~CreateGibInvoiceDialog() override;

    // QWidget's own show stays reachable beside the opener below.
    using QDialog::show;
    // Opens the dialog over `context`'s window and returns at once. `total` rides along only:
    // every figure comes from the lines.
    static CreateGibInvoiceDialog* show(QWidget* context, ProviderContainer& container,
                                        std::optional<CustomerEntity> customer, const SaleEntity& sale,
                                        MoneyCents total);

    CreateGibInvoiceNotifier& notifier() const { return *notifier_; }
    QLineEdit* identifierField() const { return identifier_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* phoneField() const { return phone_; }
    QLineEdit* codeField() const { return code_; }
    QPushButton* consumerChip() const { return consumer_; }
    QPushButton* draftButton() const { return draft_; }
    QPushButton* signButton() const { return sign_; }
    QPushButton* verifyButton() const { return verify_; }
    QLabel* errorBox() const { return error_; }
    // The missing-settings alert while it is open.
    QMessageBox* settingsPrompt() const { return prompt_; }

protected:
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildForm();
    QWidget* buildSmsStep();
    QWidget* buildDoneStep(bool isSigned);
    void render(const CreateGibInvoiceState& state);
    void renderLines(const CreateGibInvoiceState& state);
    void pushForm();
    void promptMissingSettings();
    void run(QCoro::Task<> task, const char* tag);
    void fitStep(int step);

    ProviderContainer& container_;
    std::shared_ptr<CreateGibInvoiceNotifier> notifier_;
    PosFormGuard* guard_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* error_ = nullptr;
    QStackedWidget* steps_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    int shownStep_ = -1;
    QPushButton* consumer_ = nullptr;
    QLineEdit* identifier_ = nullptr;
    QLabel* identifierError_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* nameError_ = nullptr;
    QLineEdit* city_ = nullptr;
    QLineEdit* district_ = nullptr;
    QLineEdit* taxOffice_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* address_ = nullptr;
    QVBoxLayout* linesLayout_ = nullptr;
    QPushButton* draft_ = nullptr;
    QPushButton* sign_ = nullptr;
    QLabel* smsText_ = nullptr;
    QLineEdit* code_ = nullptr;
    QPushButton* verify_ = nullptr;
    QLabel* signedEttn_ = nullptr;
    QLabel* signedBuyer_ = nullptr;
    QLabel* signedTotal_ = nullptr;
    QLabel* draftEttn_ = nullptr;
    QPointer<QMessageBox> prompt_;
    CreateGibInvoiceForm initialForm_;
    std::optional<GibInvoiceLines> shownLines_;
    QWidget* linesBody_ = nullptr;
    ListenerSubscription subscription_;
};

}  // namespace korvala
