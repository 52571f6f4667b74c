/*
 * Gives the collection tests a container over real database files, a terminal bridge on the local
 * machine and a cashier whose answers are fixed in advance. Terminal requests and cashier
 * questions go into one shared log, which the helpers search for sales and their keys. A test
 * calls start first, because it builds the container that seeding, the controllers and the ledger
 * helpers read from. The journal is opened on the same database manager for the container and for
 * the checks, so both see the same rows.
 */
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

#include "domain/hardware/hardware_config.h"
#include "domain/repositories/financial_transaction_entity.h"
#include "domain/repositories/i_financial_transaction_repository.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/hardware/tcp_payment_terminal_adapter.h"
#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "infrastructure/services/terminal_payment_journal.h"
#include "platform/json.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/cashier_question.h"
#include "presentation/controllers/customers_controller.h"
#include "providers/customer_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/hardware_providers.h"
#include "providers/installment_providers.h"
#include "providers/ledger_repository_providers.h"
#include "support/fake_terminal_bridge.h"
#include "support/list_container_fixture.h"
#include "support/run_task.h"

namespace korvala::testing {

// Answers every question with `answer` and notes it in the log.
class LoggedAnswer final : public CashierQuestion {
public:
    // The log is held by reference and must outlive the answer; the tests pass the fixture's own
    // log_.
    LoggedAnswer(bool answer, QStringList& log) : answer_(answer), log_(log) {}
    // Returns without ever suspending, so the question is answered within the call that awaits it.
    QCoro::Task<bool> ask(QString question) override {
        log_.append(QStringLiteral("question ") + question);
        co_return answer_;
    }

private:
    bool answer_;
    QStringList& log_;
};

// The customer lists, the instalment notifier and the card service over a real legacy or core
// file, with the terminal bridge on 127.0.0.1 and the card journal on the legacy file. What
// the terminal is asked lands in `log_`.
class CollectionsTest : public ListContainerTest {
protected:
    static constexpr const char* kCustomer = "C1";

    // The bridge must be listening before start is called, since its port goes into the terminal's
    // configuration.
    void SetUp() override {
        ListContainerTest::SetUp();
        ASSERT_TRUE(bridge_.listen());
        bridge_.setRequestListener([this](const QByteArray& line) {
            const Json request = parseJson(line);
            // Capability requests are left out of the log, so they do not show up beside the
            // sales.
            if (jsonString(request, "operation") == QLatin1String("capabilities")) return;
            // A sale is logged as the word terminal, the operation and the key, parted by single
            // blanks; lastTerminalKey depends on this exact form.
            log_.append(QStringLiteral("terminal ") + jsonString(request, "operation") + QLatin1Char(' ') +
                        jsonString(request, "idempotencyKey"));
            // The hook is emptied before it is called, so a request made from inside it cannot
            // start it again.
            if (duringCharge_) std::exchange(duringCharge_, {})();
        });
    }
    void TearDown() override {
        // Clears the global lock even when a test stopped early, so it does not reach the next
        // test.
        DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
        ListContainerTest::TearDown();
    }

    // A new container with (or without) a configured terminal.
    void start(bool withTerminal, std::vector<ProviderOverride> extra = {}) {
        HardwareConfig config;
        if (withTerminal) {
            config.posHost = QStringLiteral("127.0.0.1");
            config.posPort = bridge_.port();
            // The adapter is overridden only with a terminal; without one, the hardware
            // configuration below keeps its default host and port.
            extra.push_back(paymentTerminalAdapterProvider.overrideWithValue(std::make_shared<TcpPaymentTerminalAdapter>(
                TcpPaymentTerminalAdapter::Settings{QStringLiteral("127.0.0.1"), bridge_.port(),
                                                    QStringLiteral("generic"), QStringLiteral("vendor_sdk")},
                // The bridge answers at once: only a hang reaches these, however busy the machine.
                PaymentTerminalLimits{std::chrono::milliseconds(60'000), std::chrono::milliseconds(60'000),
                                      std::chrono::milliseconds(60'000)})));
        }
        extra.push_back(hardwareConfigProvider.overrideWithValue(std::make_shared<HardwareConfig>(config)));
        // The journal's factory holds a plain pointer, so the manager must outlive the container
        // built here.
        DatabaseManager* manager = manager_.get();
        extra.push_back(terminalPaymentJournalProvider.overrideWith(
            [manager](Ref&) { return std::make_shared<TerminalPaymentJournal>(*manager); }));
        container_ = makeContainer(std::move(extra));
    }

    // The customer with an open debt of `debtCents`, on the engine under test.
    void seedDebtor(std::int64_t debtCents, const QString& id = QString::fromLatin1(kCustomer)) {
        container().read(customerRepositoryProvider)->create(customer(id, QStringLiteral("Şule Çelik")));
        // With zero cents the customer is created without any debt entry.
        if (debtCents > 0) addDebt(debtCents, id);
    }
    // Takes cents and books a debt, which lowers the balance: 10000 gives -100,0.
    void addDebt(std::int64_t cents, const QString& id = QString::fromLatin1(kCustomer)) {
        runTask(container()
                    .read(customersControllerProvider.notifier)
                    ->recordManualDebt(id, QStringLiteral("açılış"), MoneyCents(cents)));
    }

    CollectionCustomersController& collections() {
        // The cast is unchecked: it relies on this provider's notifier being a
        // CollectionCustomersController.
        return static_cast<CollectionCustomersController&>(
            *container().read(collectionCustomersControllerProvider.notifier));
    }
    InstallmentsNotifier& installments() { return *container().read(installmentsControllerProvider.notifier); }

    // Keeps only rows of the given type, so the opening debt does not count among the collections.
    std::vector<FinancialTransactionEntity> ledger(const QString& type,
                                                   const QString& id = QString::fromLatin1(kCustomer)) {
        std::vector<FinancialTransactionEntity> rows;
        for (FinancialTransactionEntity& row : container().read(financialTransactionRepositoryProvider)->getByCustomerId(id)) {
            if (row.type == type) rows.push_back(std::move(row));
        }
        return rows;
    }
    double balance(const QString& id = QString::fromLatin1(kCustomer)) {
        // Throws when the customer does not exist, so seed before asking.
        return container().read(customerRepositoryProvider)->findById(id).value().balance;
    }
    std::optional<TerminalPaymentIntent> journalRow(const QString& key) {
        // Reads through a journal of its own instead of the container's, so the check sees what
        // was stored in the file.
        return TerminalPaymentJournal(*manager_).findByIdempotencyKey(key);
    }
    // The key the terminal saw last, from the log.
    QString lastTerminalKey() const {
        // Searched from the end for the newest sale. The prefix is 14 characters long, so mid(14)
        // leaves the bare key, such as collection-C-1- and its digits.
        for (auto it = log_.crbegin(); it != log_.crend(); ++it) {
            if (it->startsWith(QStringLiteral("terminal sale "))) return it->mid(14);
        }
        // No sale in the log gives an empty key.
        return {};
    }
    int terminalSales() const {
        // Counts since the log was last cleared, declined sales included.
        return int(std::count_if(log_.begin(), log_.end(),
                                 [](const QString& line) { return line.startsWith(QStringLiteral("terminal sale")); }));
    }

    FakeTerminalBridge bridge_;
    QStringList log_;
    // Runs once, while the terminal is asked for the next sale.
    std::function<void()> duringCharge_;
};

}  // namespace korvala::testing
