#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "domain/repositories/customer_entity.h"
#include "presentation/controllers/manual_debt_reminder_model.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace korvala {

class ProviderContainer;
struct ManualDebtReminderAction;

// "Borç Hatırlatıcısı Gönder": the customer's summary, the channel, the message as it will go
// and the send. Enter sends, Esc closes (not while sending); a click outside does nothing.
class CustomerDebtReminderDialog final : public QDialog {
    Q_OBJECT

public:
    // Takes `model`, prepared already.
    CustomerDebtReminderDialog(ManualDebtReminderModel* model, std::function<void()> openStatement,
                               QWidget* parent = nullptr);

    ManualDebtReminderModel& model() const { return *model_; }
    QLabel* amountLabel() const { return amount_; }
    QLabel* dateLabel() const { return date_; }
    QLabel* previewLabel() const { return preview_; }
    QPushButton* sendButton() const { return send_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* statementButton() const { return statement_; }
    QToolButton* closeButton() const { return close_; }

    void startSend();
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void render();

    ManualDebtReminderModel* model_;
    QWidget* content_ = nullptr;
    std::function<void()> openStatement_;
    QLabel* amount_ = nullptr;
    QLabel* date_ = nullptr;
    QLabel* preview_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* statement_ = nullptr;
    QToolButton* close_ = nullptr;
};

// The settings, statement link and send of the container's shop.
ManualDebtReminderModel::Services manualDebtReminderServices(ProviderContainer& container);

// Refuses with a notice, or prepares and opens the dialog over `context`; returns at once.
// A context gone meanwhile stops it silently. `balance` is the page's, negative when owed.
void showManualDebtReminderDialog(QWidget* context, ProviderContainer& container, CustomerEntity customer,
                                  std::function<void()> openStatement, double balance,
                                  std::optional<ManualDebtReminderModel::Services> services = std::nullopt);

// What the customer details page's reminder action calls.
std::shared_ptr<ManualDebtReminderAction> manualDebtReminderAction(ProviderContainer& container);

}  // namespace korvala
