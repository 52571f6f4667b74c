#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <QTest>
#include <memory>
#include <vector>

#include "app/orders/order_till_fixture.h"
#include "domain/models/auth_user.h"
#include "domain/printing/printer_device_profile.h"
#include "domain/printing/printing_repository.h"
#include "presentation/controllers/cashier_question.h"
#include "presentation/controllers/orders_controller_order_ops.h"
#include "providers/auth_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/ledger_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "support/run_task.h"

namespace korvala::testing {

// Answers the cashier's question as a test says, and counts the questions.
class ScriptedCashier final : public CashierQuestion {
public:
    bool answer = true;
    QStringList asked;
    QCoro::Task<bool> ask(QString question) override {
        asked << question;
        co_return answer;
    }
};

// Orders saved at a till over either database: the terminal bridge and both printers on
// 127.0.0.1, the real print queue with routes for receipts and labels, customer "c1" (Ayşe
// Çelik, owing 25), the counter's products A (10 in stock) and the weighed B (25 kg), signed in
// as the owner.
class OrderSaveTest : public OrderTillTest {
protected:
    void SetUp() override {
        OrderTillTest::SetUp();
        rebuildWithTerminal(true);
    }
    // `hasTerminal` false: the till has no terminal configured.
    void rebuildWithTerminal(bool hasTerminal) {
        AuthUser user;
        user.id = QStringLiteral("u-sahip");
        user.name = QStringLiteral("Sahip Ayşe");
        user.role = UserRole::owner;
        std::vector<ProviderOverride> extra{currentUserProvider.overrideWithValue(std::make_shared<const AuthUser>(user))};
        // The old container's events are delivered before it goes.
        flushQueued();
        flushQueued();
        if (hasTerminal) {
            rebuildTill(std::move(extra));
        } else {
            extra.push_back(printingDbGatewayProvider.overrideWith([](Ref& ref) { return ref.watch(dbGatewayProvider); }));
            extra.push_back(hardwareConfigProvider.overrideWithValue(std::make_shared<HardwareConfig>()));
            extra.push_back(terminalPaymentJournalProvider.overrideWith(
                [this](Ref&) { return std::make_shared<TerminalPaymentJournal>(*manager_); }));
            rebuildContainer(std::move(extra));
        }
        if (!isSeeded_) {
            seedCounterProducts();
            CustomerEntity owing = *container().read(customerRepositoryProvider)->findById(QStringLiteral("c1"));
            owing.balance = -25.0;
            container().read(customerRepositoryProvider)->update(owing);
            routeLabelsToLoopback();
            isSeeded_ = true;
        }
    }
    void routeLabelsToLoopback() {
        const auto printers = container().read(printingRepositoryProvider);
        PrinterDeviceProfile device;
        device.id = QStringLiteral("etiket");
        device.name = QStringLiteral("Etiket Yazıcısı");
        device.language = PrinterLanguage::tspl;
        device.transport = PrinterTransportKind::tcp;
        device.transportConfig = Json{{"host", "127.0.0.1"}, {"port", labels_.port()}};
        device.capabilities = Json{{"labelWidthMm", 50}, {"labelHeightMm", 30}};
        device.createdAt = SystemClock::instance().now();
        device.updatedAt = device.createdAt;
        printers->saveDevice(device);
        printers->saveRoute({PrintDocumentKind::orderLabel, device.id, QStringLiteral("order-label-default-v1"),
                             device.createdAt});
    }

    OrdersControllerOrderOps ops() { return OrdersControllerOrderOps(controller()); }
    // "kind ×copies" per queued job, oldest first.
    QStringList queuedJobs() {
        QStringList jobs;
        for (const auto& row : db().query(QStringLiteral("SELECT kind, copies FROM print_jobs ORDER BY rowid"))) {
            jobs << row.textOr(QStringLiteral("kind")) + QStringLiteral(" ×") + row.textOr(QStringLiteral("copies"));
        }
        return jobs;
    }
    std::vector<Json> queuedPayloads() {
        std::vector<Json> payloads;
        for (const auto& row : db().query(QStringLiteral("SELECT payload_json FROM print_jobs ORDER BY rowid"))) {
            payloads.push_back(parseJson(row.textOr(QStringLiteral("payload_json"))));
        }
        return payloads;
    }
    // The order's sale row, or none.
    std::optional<FinancialTransactionEntity> saleRow(const QString& orderId) {
        for (const auto& row : container().read(financialTransactionRepositoryProvider)->getByReferenceId(orderId)) {
            if (row.type == QLatin1String("sale")) return row;
        }
        return std::nullopt;
    }
    // "state context" of each journal row, oldest first.
    QStringList journal() {
        QStringList rows;
        for (const auto& row : db().query(QStringLiteral(
                 "SELECT idempotency_key, state, context_id FROM terminal_payment_intents ORDER BY rowid"))) {
            rows << (row.textOr(QStringLiteral("state")) + QLatin1Char(' ') + row.textOr(QStringLiteral("context_id"))).trimmed();
        }
        return rows;
    }
    // The keys of the sale requests the terminal saw.
    QStringList terminalKeys() {
        QStringList keys;
        for (const QByteArray& line : bridge_.requests()) {
            const Json request = parseJson(QString::fromUtf8(line));
            if (request.contains("idempotencyKey")) keys << jsonString(request, "idempotencyKey");
        }
        return keys;
    }

    bool isSeeded_ = false;
};

}  // namespace korvala::testing
