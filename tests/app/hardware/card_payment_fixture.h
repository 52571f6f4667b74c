#pragma once

#include <QStringList>
#include <memory>

#include "app/infrastructure/database/legacy_db_fixture.h"
#include "infrastructure/hardware/tcp_payment_terminal_adapter.h"
#include "infrastructure/services/physical_card_payment_service.h"
#include "infrastructure/services/telemetry_service.h"
#include "infrastructure/services/terminal_payment_journal.h"
#include "domain/utils/safe_money.h"
#include "platform/json.h"
#include "support/fake_terminal_bridge.h"
#include "terminal_test_support.h"

namespace korvala::testing {

// The card service on a real legacy file and the loopback bridge. The event log holds, in
// order, each bridge request (with the journal row's state at that moment), each state the
// payment machine enters, and how the call ended.
class CardPaymentTest : public LegacyDbTest {
protected:
    void SetUp() override {
        LegacyDbTest::SetUp();
        ASSERT_TRUE(bridge_.listen());
        telemetry_ = std::make_unique<TelemetryService>(file(QStringLiteral("telemetry.jsonl")), clock_);
        journal_ = std::make_shared<TerminalPaymentJournal>(*manager_, clock_);
        // The row is looked up while the request is being handled, so "(row pending)" beside a
        // sale proves that the journal was written before the terminal was asked. A capabilities
        // request carries no key and is logged by its name alone.
        bridge_.setRequestListener([this](const QByteArray& line) {
            const Json request = parseJson(line);
            QString entry = QStringLiteral("bridge ") + fromStd(request["operation"].get<std::string>());
            if (request.contains("idempotencyKey")) {
                const auto row = journal_->findByIdempotencyKey(fromStd(request["idempotencyKey"].get<std::string>()));
                entry += QStringLiteral(" (row ") + (row ? storedName(row->state) : QStringLiteral("none")) + ')';
            }
            events_.append(entry);
        });
        adapter_ = std::make_shared<TcpPaymentTerminalAdapter>(
            TcpPaymentTerminalAdapter::Settings{QStringLiteral("127.0.0.1"), bridge_.port(), QStringLiteral("generic"),
                                                QStringLiteral("vendor_sdk")},
            // The bridge answers at once: only a hang reaches these, however busy the machine.
            PaymentTerminalLimits{std::chrono::milliseconds(60'000), std::chrono::milliseconds(60'000),
                                  std::chrono::milliseconds(60'000)});
        service_ = makeService(adapter_);
    }

    // Every service built here shares the journal, clock, telemetry and event list, so a test can
    // swap the adapter and keep the rows already written. Telemetry goes in as a raw pointer; the
    // fixture declares it before service_, so it is destroyed later.
    std::shared_ptr<PhysicalCardPaymentService> makeService(std::shared_ptr<IPaymentTerminalAdapter> adapter) {
        return std::make_shared<PhysicalCardPaymentService>(
            std::move(adapter), journal_, clock_, telemetry_.get(),
            [this](PaymentState state) { events_.append(QStringLiteral("fsm ") + paymentStateText(state)); });
    }

    // Lira as the cases read; NaN and infinities arrive as zero kuruş.
    Outcome<AuthorizedCardPayment> authorize(const QString& key, double lira,
                                             const QString& contextType = QStringLiteral("card_payment"),
                                             std::optional<QString> contextId = std::nullopt) {
        // Each attempt gets its own millisecond, which gives rows a distinct created_at for
        // journalRows() to sort by and a distinct transaction id.
        clock_.advanceMilliseconds(1);
        auto outcome = runTask(service_->authorize(key, MoneyCents(SafeMoney::toCents(lira)), contextType, contextId));
        events_.append(outcome.failed() ? QStringLiteral("failed ") + outcome.text : QStringLiteral("authorized"));
        return outcome;
    }

    // "state|amount|code|context type|context id|error", oldest first.
    QStringList journalRows() {
        QStringList rows;
        for (const SqliteRow& row : db().query(QStringLiteral(
                 "SELECT state, amount, currency, authorization_code, context_type, context_id, error_message "
                 "FROM terminal_payment_intents ORDER BY created_at, id"))) {
            const auto text = [&](const char* column) {
                // NULL reads as "-" and empty text stays empty, so "TRY|-|" (no code stored) and
                // "TRY||" (an empty code stored) are different rows to a test.
                return row.text(QString::fromLatin1(column)).value_or(QStringLiteral("-"));
            };
            // A missing amount would show as -1. Whole lira print without decimals: 150.0 gives
            // "150", 20.5 gives "20.5".
            rows.append(QStringList{text("state"), QString::number(row.realOr(QStringLiteral("amount"), -1)),
                                    text("currency"), text("authorization_code"), text("context_type"),
                                    text("context_id"), text("error_message")}
                            .join('|'));
        }
        return rows;
    }

    // Emptying the list on each read means that the next call returns just the events since this
    // one.
    QStringList takeEvents() { return std::exchange(events_, {}); }

    ManualClock clock_{Timestamp::fromUtc(2025, 3, 1, 10, 15, 30, 123000)};
    FakeTerminalBridge bridge_;
    std::unique_ptr<TelemetryService> telemetry_;
    std::shared_ptr<TerminalPaymentJournal> journal_;
    std::shared_ptr<TcpPaymentTerminalAdapter> adapter_;
    std::shared_ptr<PhysicalCardPaymentService> service_;
    QStringList events_;
};

}  // namespace korvala::testing
