#pragma once

#include <QTest>

#include "domain/hardware/hardware_config.h"
#include "infrastructure/hardware/tcp_payment_terminal_adapter.h"
#include "infrastructure/services/physical_card_payment_service.h"
#include "infrastructure/services/terminal_payment_journal.h"
#include "order_writes_fixture.h"
#include "providers/hardware_providers.h"
#include "providers/ledger_repository_providers.h"
#include "providers/printing_providers.h"
#include "support/fake_tcp_printer.h"
#include "support/fake_terminal_bridge.h"
#include "support/receipt_printer_route.h"

namespace korvala::testing {

// Orders at a till: the terminal bridge on 127.0.0.1 and the real print queue, receipts going
// to a loopback printer; customer "c1" stored.
class OrderTillTest : public OrderWritesTest {
protected:
    void SetUp() override {
        OrderWritesTest::SetUp();
        ASSERT_TRUE(bridge_.listen());
        ASSERT_TRUE(receipts_.listen());
        ASSERT_TRUE(labels_.listen());
        rebuildTill({});
        seedCustomer();
        routeReceiptsToLoopback(*container().read(printingRepositoryProvider), receipts_.port());
    }
    // The till's terminal, printers and journal, with `extra` on top.
    void rebuildTill(std::vector<ProviderOverride> extra) {
        HardwareConfig config;
        config.posHost = QStringLiteral("127.0.0.1");
        config.posPort = bridge_.port();
        std::vector<ProviderOverride> overrides{
            printingDbGatewayProvider.overrideWith([](Ref& ref) { return ref.watch(dbGatewayProvider); }),
            hardwareConfigProvider.overrideWithValue(std::make_shared<HardwareConfig>(config)),
            paymentTerminalAdapterProvider.overrideWithValue(std::make_shared<TcpPaymentTerminalAdapter>(
                TcpPaymentTerminalAdapter::Settings{QStringLiteral("127.0.0.1"), bridge_.port(),
                                                    QStringLiteral("generic"), QStringLiteral("vendor_sdk")},
                // The bridge answers at once: only a hang reaches these, however busy the machine.
                PaymentTerminalLimits{std::chrono::milliseconds(60'000), std::chrono::milliseconds(60'000),
                                      std::chrono::milliseconds(60'000)})),
            terminalPaymentJournalProvider.overrideWith(
                [this](Ref&) { return std::make_shared<TerminalPaymentJournal>(*manager_); }),
        };
        for (ProviderOverride& more : extra) overrides.push_back(std::move(more));
        rebuildContainer(std::move(overrides));
    }
    void TearDown() override {
        // Every queued job ends on its printer before the files go.
        EXPECT_TRUE(QTest::qWaitFor([this] { return unsettledJobs() == 0; }, 60000));
        OrderWritesTest::TearDown();
    }
    // The order's payment rows as "method amount", oldest first.
    QStringList payments(const QString& orderId) {
        QStringList rows;
        const auto stored = container().read(financialTransactionRepositoryProvider)->getByReferenceId(orderId);
        for (auto row = stored.rbegin(); row != stored.rend(); ++row) {
            if (row->type == QLatin1String("payment")) {
                rows << row->paymentMethod.value_or(QString()) + QLatin1Char(' ') + QString::number(row->amount, 'f', 2);
            }
        }
        return rows;
    }
    int unsettledJobs() {
        const auto row = db().queryOne(QStringLiteral(
            "SELECT COUNT(*) AS n FROM print_jobs WHERE state IN ('created', 'queued', 'rendering', 'sending', 'retryWait')"));
        return row ? row->textOr(QStringLiteral("n")).toInt() : 0;
    }

    FakeTerminalBridge bridge_;
    FakeTcpPrinter receipts_;
    FakeTcpPrinter labels_;
};

}  // namespace korvala::testing
