/*
 * Sets up a checkout page over real database files and runs a payment through it, so that a test
 * can compare what happened as one ordered list of text lines. Overrides and flags are gathered
 * first; the first page() call then builds the controller from the container, and cartOfOneTea()
 * fills the cart and empties the log. pay() submits the sale and hands back the lines written by
 * the bridge listener, the callbacks and the flow listener, which share log_. The remaining
 * helpers read the resulting rows from whichever file holds them.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTest>
#include <cmath>
#include <map>

#include "app/sales_flow/sales_flow_products.h"
#include "domain/repositories/product_entity.h"
#include "support/lira.h"
#include "app/sales_flow/sales_flow_fixture.h"
#include "config/number_formatting.h"
#include "domain/hardware/hardware_config.h"
#include "domain/utils/safe_money.h"
#include "infrastructure/hardware/tcp_payment_terminal_adapter.h"
#include "infrastructure/services/terminal_payment_journal.h"
#include "presentation/controllers/sales_page_controller.h"
#include "presentation/widgets/sales/cart_panel_model.h"
#include "providers/hardware_providers.h"
#include "providers/print_documents_providers.h"
#include "providers/printing_providers.h"
#include "providers/product_providers.h"
#include "providers/sales_page_providers.h"
#include "providers/settings_providers.h"
#include "support/fake_tcp_printer.h"
#include "support/fake_terminal_bridge.h"
#include "support/list_container_fixture.h"
#include "support/receipt_printer_route.h"
#include "support/escpos_text.h"
#include "support/run_task.h"

// The counter's pay action over real files on either engine, shared by the checkout suites.
namespace korvala::testing {

// Gives the same fixed answer to each question. It keeps a reference to the caller's log, so that
// log must outlive it.
class AnsweringQuestion final : public CashierQuestion {
public:
    AnsweringQuestion(bool answer, QStringList& log) : answer_(answer), log_(log) {}
    QCoro::Task<bool> ask(QString question) override {
        log_.append(QStringLiteral("question ") + question);
        co_return answer_;
    }

private:
    bool answer_;
    QStringList& log_;
};

// The pay action over the real flow, sales controller, card service and journal on a legacy
// file, or routed to a core file as start-up routes it, with the terminal bridge on 127.0.0.1.
// Everything it does lands in one event log. The card journal stays on the legacy file on
// both engines.
class SalesPageControllerTest : public SalesFlowTest, public ::testing::WithParamInterface<ListBackend> {
protected:
    void SetUp() override {
        SalesFlowTest::SetUp();
        user_->permissions = {QStringLiteral("sales:create")};
        // Listening starts here because withTerminal() reads the bridge's port later.
        ASSERT_TRUE(bridge_.listen());
        addProduct(QStringLiteral("TEA"), QStringLiteral("Çay"), 87.40, 100);
        addCustomer(QStringLiteral("C1"), QStringLiteral("Şule Çelik"));
        // On the core engine the tea and the customer exist in both files. The legacy helper takes
        // the price as 87.40, the core one as 8740 cents.
        if (isCore()) {
            useCoreEngine();
            addCoreProduct(QStringLiteral("TEA"), QStringLiteral("Çay"), 8740);
            addCoreCustomer(QStringLiteral("C1"), QStringLiteral("Şule Çelik"));
        }
        // An operation X sent with key k1 is logged as "bridge X key=k1". Capability queries are
        // left out, so they never appear among the payment steps.
        bridge_.setRequestListener([this](const QByteArray& line) {
            const Json request = parseJson(line);
            if (jsonString(request, "operation") == QLatin1String("capabilities")) return;
            log_.append(QStringLiteral("bridge ") + jsonString(request, "operation") + QStringLiteral(" key=") +
                        jsonString(request, "idempotencyKey"));
        });
    }
    // The listener goes first because its callback writes to this fixture, then the page, while
    // the base fixture its services came from is still up.
    void TearDown() override {
        flowListener_.cancel();
        page_.reset();
        SalesFlowTest::TearDown();
    }

    // Points both the hardware config and the adapter at the port the bridge listens on. Call it
    // before the first page(), which builds the controller's services.
    void withTerminal() {
        HardwareConfig config;
        config.posHost = QStringLiteral("127.0.0.1");
        config.posPort = bridge_.port();
        extraOverrides_.push_back(hardwareConfigProvider.overrideWithValue(std::make_shared<HardwareConfig>(config)));
        extraOverrides_.push_back(paymentTerminalAdapterProvider.overrideWithValue(
            std::make_shared<TcpPaymentTerminalAdapter>(
                TcpPaymentTerminalAdapter::Settings{QStringLiteral("127.0.0.1"), bridge_.port(),
                                                    QStringLiteral("generic"), QStringLiteral("vendor_sdk")},
                // The bridge answers at once: only a hang reaches these, however busy the machine.
                PaymentTerminalLimits{std::chrono::milliseconds(60'000), std::chrono::milliseconds(60'000),
                                      std::chrono::milliseconds(60'000)})));
    }
    // A nut sold by weight, on the legacy file and, on the core engine, on its twin too.
    void addWeighedProduct(const QString& id, double pricePerKilogram) {
        addProduct(id, QStringLiteral("Fındık"), pricePerKilogram, 100);
        db().execute(QStringLiteral("UPDATE products SET sale_type = 'weighed', unit = 'kg' WHERE id = ?"), {id});
        if (!isCore()) return;
        // Rounds instead of truncating: 0.29 * 100 is slightly below 29 in a double, and a plain
        // cast would store 28 cents.
        addCoreProduct(id, QStringLiteral("Fındık"), std::llround(pricePerKilogram * 100));
        coreDb().execute(QStringLiteral("UPDATE products SET sale_type = 'weighed', unit = 'kg' WHERE id = ?"), {id});
    }
    void withoutTerminal() {
        extraOverrides_.push_back(hardwareConfigProvider.overrideWithValue(std::make_shared<HardwareConfig>()));
    }

    // Builds the controller on the first call and returns the same one afterwards. A manualAnswer
    // passed later is ignored, so a test that needs one must call page(true) or page(false) before
    // cartOfOneTea(), which calls page() without an answer.
    SalesPageController& page(std::optional<bool> manualAnswer = std::nullopt) {
        if (!page_) {
            extraOverrides_.push_back(terminalPaymentJournalProvider.overrideWith(
                [this](Ref&) { return std::make_shared<TerminalPaymentJournal>(*manager_); }));
            SalesPageController::Options options;
            options.notify = [this](AppNotice notice) { log_.append(QStringLiteral("banner ") + notice.text); };
            options.playSaleSuccess = [this] { log_.append(QStringLiteral("sound")); };
            // With the real queue this callback stays unset, so no "receipt" line is logged.
            // Otherwise the line ends in the cart's size at that moment, which shows whether the
            // cart had already been emptied when the receipt was queued.
            if (!isReceiptQueueReal_) options.queueReceipt = [this](SaleEntity sale, std::vector<Json> lines, std::optional<CustomerEntity> customer,
                                          Settings, std::optional<Json> breakdown) -> QCoro::Task<> {
                receiptLines_ = lines;
                log_.append(QStringLiteral("receipt ") + customer->name + QLatin1Char(' ') +
                            QString::number(lines.size()) + QStringLiteral(" line ") +
                            (breakdown ? fromStd(breakdown->dump()) : QStringLiteral("-")) +
                            QStringLiteral(" cart ") + QString::number(flow().state().cartQuantities.size()));
                Q_UNUSED(sale);
                co_return;
            };
            if (manualAnswer) options.question = std::make_shared<AnsweringQuestion>(*manualAnswer, log_);
            page_ = std::make_unique<SalesPageController>(salesPageServices(container()), options);
            page_->setPageShown(true);
            flowListener_ = flow().addListener(
                [this](const SalesFlowState& state) {
                    const QString status = statusName(state.status);
                    // The state also changes without a new status, so repeats are dropped: after
                    // status A, notifications A, A, B add one line, for B.
                    if (status != lastStatus_) log_.append(QStringLiteral("flow ") + status);
                    lastStatus_ = status;
                },
                false);
        }
        return *page_;
    }

    static QString statusName(SalesFlowStatus status) { return salesFlowStatusName(status); }

    void cartOfOneTea(const QString& method, double paidLira) {
        const MoneyCents paid = tl(paidLira);
        page();
        flow().addToCart(piece(QStringLiteral("TEA"), 87.40));
        flow().setPaymentMethod(method);
        flow().setPaidAmount(paid);
        // Takes the present status as the baseline and drops the lines from filling the cart, so
        // the next pay() reports the payment alone.
        lastStatus_ = statusName(flow().state().status);
        log_.clear();
    }
    QStringList pay() {
        runTask(page().submitSale());
        settle();
        // Leaves the log empty, so a second pay() returns its own events and not the first
        // attempt's.
        return std::exchange(log_, {});
    }

    bool isCore() const { return GetParam() == ListBackend::core; }
    SqliteConnection& engineDb() { return isCore() ? coreDb() : db(); }
    std::int64_t recordedSales() { return engineDb().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales")).value_or(0); }
    // Two sales booked under one key show up here as 2.
    std::int64_t salesUnder(const QString& key) {
        return engineDb()
            .queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales WHERE idempotency_key = ?"), {key})
            .value_or(0);
    }
    // A write of the sale's lines fails on the engine's file until mended.
    void breakSaleWrites() { engineDb().execute(QStringLiteral("ALTER TABLE sale_items RENAME TO sale_items_away")); }
    // Renaming keeps the existing rows. It needs an earlier breakSaleWrites(), or there is no
    // sale_items_away to rename.
    void mendSaleWrites() { engineDb().execute(QStringLiteral("ALTER TABLE sale_items_away RENAME TO sale_items")); }

    // The core engine keeps no terminal metadata, only payment rows: "type cents", sorted.
    QStringList corePayments() {
        QStringList payments;
        for (const SqliteRow& row : coreDb().query(QStringLiteral("SELECT payment_type, amount_cents FROM sale_payments"))) {
            payments.append(row.textOr(QStringLiteral("payment_type")) + QLatin1Char(' ') +
                            QString::number(row.int64Or(QStringLiteral("amount_cents"), 0)));
        }
        // The query sets no order. This one is by text, not amount: "card 10000" comes before
        // "card 8740".
        payments.sort();
        return payments;
    }
    // What the legacy sale's ledger posting keeps of the terminal metadata.
    Json lastSaleMetadata() {
        const auto row = db().queryOne(QStringLiteral(
            "SELECT metadata FROM financial_transactions WHERE type = 'sale' ORDER BY rowid DESC LIMIT 1"));
        // No sale posting and empty metadata both give a null Json.
        if (!row) return Json();
        const QString text = row->textOr(QStringLiteral("metadata"));
        return text.isEmpty() ? Json() : parseJson(text);
    }
    QStringList journalStates() {
        QStringList states;
        // The id settles the order of intents created at the same time.
        for (const SqliteRow& row : db().query(QStringLiteral(
                 "SELECT state, idempotency_key FROM terminal_payment_intents ORDER BY created_at, id"))) {
            states.append(row.textOr(QStringLiteral("state")) + QLatin1Char(' ') +
                          row.textOr(QStringLiteral("idempotency_key")));
        }
        return states;
    }

    void routeReceiptsTo(quint16 port) {
        const std::shared_ptr<PrintingRepository> printing = container().read(printingRepositoryProvider);
        // A failure here returns from this helper only; the calling test runs on.
        ASSERT_TRUE(printing);
        routeReceiptsToLoopback(*printing, port);
    }
    void withPrintQueue() {
        extraOverrides_.push_back(printingDbGatewayProvider.overrideWithValue(std::shared_ptr<DbGateway>(borrowed(*gateway_))));
    }
    // A cash cart of one tea, paid without a terminal, its receipt through the real queue to `printer`.
    void teaForCashThroughTheQueueTo(const FakeTcpPrinter& printer) {
        // These settings must precede cartOfOneTea(), whose page() call reads them. The route is
        // set last because it reads the container, which page() must first have given its journal
        // override.
        withoutTerminal();
        withPrintQueue();
        isReceiptQueueReal_ = true;
        cartOfOneTea(QStringLiteral("cash"), 100.0);
        routeReceiptsTo(printer.port());
    }
    Json lastReceiptDocument() {
        const auto row = db().queryOne(QStringLiteral("SELECT payload_json FROM print_jobs ORDER BY rowid DESC LIMIT 1"));
        return row ? parseJson(row->textOr(QStringLiteral("payload_json")))["document"] : Json();
    }

    FakeTerminalBridge bridge_;
    // Read once, when page() builds the controller; setting it later changes nothing.
    bool isReceiptQueueReal_ = false;
    std::vector<Json> receiptLines_;
    // Declared before page_, so it is destroyed after the controller, whose question object refers
    // to it.
    QStringList log_;
    QString lastStatus_;
    std::unique_ptr<SalesPageController> page_;
    ListenerSubscription flowListener_;
};

}  // namespace korvala::testing
