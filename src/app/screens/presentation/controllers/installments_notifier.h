#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/models/settings.h"
#include "domain/repositories/customer_entity.h"
#include "domain/repositories/customer_installment_entity.h"
#include "platform/state/async_value.h"
#include "platform/state/state_notifier.h"
#include "platform/timestamp.h"
#include "presentation/controllers/terminal_action_keys.h"

namespace korvala {

class IInstallmentRepository;
class PhysicalCardPaymentService;
class PrintingApplicationService;

using InstallmentsState = AsyncValue<std::monostate>;

// What the notifier reads at each operation, handed in by the wiring.
struct InstallmentsServices {
    std::function<std::shared_ptr<IInstallmentRepository>()> installments;
    std::function<std::shared_ptr<PhysicalCardPaymentService>()> cards;
    // True only while the hardware record is read and names a terminal bridge.
    std::function<bool()> hasPosBridge;
    // The customer's plans, instalments, ledger, lists, figures and a sync request.
    std::function<void(const QString& customerId)> afterWrite;
    // The print queue of the plan and payment receipts; none while printing is not ready.
    std::function<std::shared_ptr<PrintingApplicationService>()> printing;
    // The shop's settings, loaded first when none are there yet; none when they cannot be had.
    std::function<std::optional<Settings>()> settings;
    const Clock* clock = &SystemClock::instance();
};

// Creates plans, takes instalment payments and cancels plans. A card amount is charged on the
// terminal only after every refusal the write could give has been checked, and the key of one
// action is kept across its retries. State: idle (data), running (loading), failed (error).
// Main thread; each repository call is one synchronous stretch.
class InstallmentsNotifier : public StateNotifier<InstallmentsState> {
public:
    explicit InstallmentsNotifier(InstallmentsServices services);

    QCoro::Task<CustomerInstallmentPlanEntity> createPlan(QString customerId, QString description, QString method,
                                                          Timestamp firstDueDate, int count, MoneyCents downPayment,
                                                          MoneyCents total, std::optional<QString> terminalKey = std::nullopt);
    // The customer id only chooses what is refreshed. `terminalKey`, when given, is the card's
    // key instead of the one this notifier keeps for the action (a dialog keeps its own).
    QCoro::Task<> payInstallment(QString customerId, QString installmentId, QString note, QString method,
                                 MoneyCents amount, std::optional<QString> terminalKey = std::nullopt);
    QCoro::Task<> cancelPlan(QString customerId, QString planId);
    std::vector<CustomerInstallmentEntity> getInstallmentsForPlan(const QString& planId);

    // Receipts go on the print queue and leave the state alone; their failures are the
    // caller's, and never touch the stored plan or payment.
    // The plan's receipt with its instalments as stored now.
    QCoro::Task<> printPlanReceiptForPlanId(CustomerEntity customer, CustomerInstallmentPlanEntity plan);
    QCoro::Task<> queueInstallmentPlanReceipt(CustomerEntity customer, std::vector<CustomerInstallmentEntity> installments,
                                              CustomerInstallmentPlanEntity plan, Settings settings);
    QCoro::Task<> queueInstallmentPaymentReceipt(CustomerEntity customer, CustomerInstallmentEntity installment,
                                                 std::optional<QString> nextDueDate, QString method, int remainingCount,
                                                 MoneyCents amountPaid, MoneyCents remainingDebt, Settings settings);

    static bool isCardMethod(const QString& method);

private:
    void fail(std::exception_ptr error);

    const InstallmentsServices services_;
    TerminalActionKeys keys_;
};

}  // namespace korvala
