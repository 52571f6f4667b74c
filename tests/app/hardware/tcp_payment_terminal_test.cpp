#include <gtest/gtest.h>

#include <QTcpServer>

#include "infrastructure/hardware/tcp_payment_terminal_adapter.h"
#include "support/fake_terminal_bridge.h"
#include "terminal_test_support.h"

namespace korvala {
namespace {

using testing::BridgeReply;
using testing::FakeTerminalBridge;
using testing::runTask;

using namespace std::chrono_literals;

PaymentRequest request(double amount = 150.0) {
    return PaymentRequest{QStringLiteral("pos-1"), amount, QStringLiteral("k1"), QStringLiteral("TRY")};
}

class TcpTerminalTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bridge_.listen()); }

    TcpPaymentTerminalAdapter adapter(PaymentTerminalLimits limits = {}) {
        return TcpPaymentTerminalAdapter({QStringLiteral("127.0.0.1"), bridge_.port(), QStringLiteral("ingenico"),
                                          QStringLiteral("vendor_sdk")},
                                         limits);
    }

    FakeTerminalBridge bridge_;
};

TEST_F(TcpTerminalTest, SendsCompactRequestsWithKurusRoundedHalfAwayFromZero) {
    auto terminal = adapter();
    ASSERT_FALSE(runTask(terminal.probe()).failed());
    struct Case {
        double amount;
        const char* amountMinor;
    };
    const std::vector<Case> cases{{150.0, "15000"}, {12.345, "1235"}, {1.005, "100"}, {0.01, "1"}};
    for (const Case& item : cases) ASSERT_FALSE(runTask(terminal.sale(request(item.amount))).failed());

    ASSERT_EQ(bridge_.requests().size(), 1 + qsizetype(cases.size()));
    EXPECT_EQ(bridge_.requests()[0], R"({"operation":"capabilities","vendor":"ingenico","protocol":"vendor_sdk"})");
    for (std::size_t index = 0; index < cases.size(); ++index) {
        EXPECT_EQ(bridge_.requests()[qsizetype(index) + 1],
                  QByteArray(R"({"operation":"sale","transactionId":"pos-1","idempotencyKey":"k1","amountMinor":)") +
                      cases[index].amountMinor + R"(,"currency":"TRY","vendor":"ingenico","protocol":"vendor_sdk"})");
    }
    EXPECT_TRUE(bridge_.waitForAllClosed());
}

TEST_F(TcpTerminalTest, MapsEveryScriptedSaleAnswer) {
    struct Case {
        const char* name;
        QByteArray reply;
        std::optional<TerminalPaymentResult> expected;
        const char* failureCode;
    };
    const auto result = [](TerminalDecision decision, const char* transactionId, const char* code,
                           std::optional<QString> error = std::nullopt) {
        return TerminalPaymentResult{decision, QString::fromLatin1(transactionId), QString::fromLatin1(code), error};
    };
    const std::vector<Case> cases{
        {"approved in capitals", R"({"decision":"APPROVED","authorizationCode":"123456"})" "\n",
         result(TerminalDecision::approved, "pos-1", "123456"), nullptr},
        {"terminal's own id, CR LF", R"({"decision":"approved","authorizationCode":"9","transactionId":"T-77"})" "\r\n",
         result(TerminalDecision::approved, "T-77", "9"), nullptr},
        {"declined", R"({"decision":"declined","errorMessage":"Limit yetersiz","errorCode":"51"})" "\n",
         result(TerminalDecision::declined, "pos-1", "", QStringLiteral("Limit yetersiz")), nullptr},
        {"cancelled", R"({"decision":"Cancelled"})" "\n", result(TerminalDecision::cancelled, "pos-1", ""), nullptr},
        {"no decision", R"({"errorMessage":"Kart okunamadı"})" "\n",
         result(TerminalDecision::unknown, "pos-1", "", QStringLiteral("Kart okunamadı")), nullptr},
        {"decision error", R"({"decision":"error"})" "\n", result(TerminalDecision::unknown, "pos-1", ""), nullptr},
        {"same key echoed", R"({"decision":"approved","authorizationCode":"1","idempotencyKey":"k1"})" "\n",
         result(TerminalDecision::approved, "pos-1", "1"), nullptr},
        {"line without end before close", R"({"decision":"declined"})", result(TerminalDecision::declined, "pos-1", ""),
         nullptr},
        {"approved without code", R"({"decision":"approved"})" "\n", std::nullopt, "POS_INVALID_RESPONSE"},
        {"another sale's answer", R"({"decision":"approved","authorizationCode":"1","idempotencyKey":"k0"})" "\n",
         std::nullopt, "POS_BRIDGE_FAILED"},
        {"empty first line", "\n" R"({"decision":"approved","authorizationCode":"1"})" "\n", std::nullopt,
         "POS_BRIDGE_FAILED"},
        {"closed without a line", "", std::nullopt, "POS_BRIDGE_FAILED"},
        {"not json", "approved\n", std::nullopt, "POS_BRIDGE_FAILED"},
        {"not an object", "[1,2]\n", std::nullopt, "POS_BRIDGE_FAILED"},
        {"member of the wrong type", R"({"decision":"approved","authorizationCode":123456})" "\n", std::nullopt,
         "POS_BRIDGE_FAILED"},
        {"error code of the wrong type", R"({"decision":"declined","errorCode":51})" "\n", std::nullopt,
         "POS_BRIDGE_FAILED"},
        {"malformed utf-8", "{\"decision\":\"declined\",\"errorMessage\":\"\xff\"}\n", std::nullopt, "POS_BRIDGE_FAILED"},
    };
    auto terminal = adapter({1000ms, 1000ms, 1000ms});
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        bridge_.queueSale(BridgeReply::raw(item.reply));
        const auto outcome = runTask(terminal.sale(request()));
        if (item.expected) {
            ASSERT_FALSE(outcome.failed()) << outcome.text.toStdString();
            EXPECT_EQ(*outcome.value, *item.expected);
        } else {
            ASSERT_TRUE(outcome.failed());
            EXPECT_EQ(*outcome.code, QString::fromLatin1(item.failureCode)) << outcome.text.toStdString();
        }
        EXPECT_TRUE(bridge_.waitForAllClosed());
    }
    EXPECT_EQ(bridge_.connectionCount(), int(cases.size()));
}

TEST_F(TcpTerminalTest, ReadsCapabilitiesStrictlyAndFailsAsProbeFailures) {
    struct Case {
        const char* name;
        QByteArray reply;
        std::optional<TerminalCapabilities> expected;
    };
    const std::vector<Case> cases{
        {"ready", R"({"vendor":"acme","model":"T1","paired":true,"saleSupported":true,"protocol":"x"})" "\n",
         TerminalCapabilities{QStringLiteral("acme"), QStringLiteral("T1"), true, true}},
        {"only JSON true counts", R"({"paired":"true","saleSupported":1})" "\n",
         TerminalCapabilities{QStringLiteral("ingenico"), QString(), false, false}},
        {"nulls give defaults", R"({"vendor":null,"model":null,"paired":true})" "\n",
         TerminalCapabilities{QStringLiteral("ingenico"), QString(), true, false}},
        {"vendor of the wrong type", R"({"vendor":7})" "\n", std::nullopt},
        {"protocol of the wrong type", R"({"protocol":false})" "\n", std::nullopt},
        {"closed without a line", "", std::nullopt},
    };
    auto terminal = adapter();
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        bridge_.setCapabilities(BridgeReply::raw(item.reply));
        const auto outcome = runTask(terminal.probe());
        if (item.expected) {
            ASSERT_FALSE(outcome.failed()) << outcome.text.toStdString();
            EXPECT_EQ(*outcome.value, *item.expected);
        } else {
            EXPECT_EQ(outcome.code, QStringLiteral("POS_PROBE_FAILED"));
            EXPECT_TRUE(outcome.text.startsWith(QStringLiteral("POS_PROBE_FAILED: POS köprüsü hazır değil: ")));
        }
        EXPECT_TRUE(bridge_.waitForAllClosed());
    }
}

TEST_F(TcpTerminalTest, RefusedConnectionAndSilenceFailWithinTheirLimits) {
    quint16 closedPort = 0;
    {
        QTcpServer probeServer;
        ASSERT_TRUE(probeServer.listen(QHostAddress::LocalHost, 0));
        closedPort = probeServer.serverPort();
    }
    TcpPaymentTerminalAdapter refused({QStringLiteral("127.0.0.1"), closedPort, QStringLiteral("g"), QStringLiteral("p")},
                                      {200ms, 200ms, 200ms});
    EXPECT_EQ(runTask(refused.probe()).code, QStringLiteral("POS_PROBE_FAILED"));
    EXPECT_EQ(runTask(refused.sale(request())).code, QStringLiteral("POS_BRIDGE_FAILED"));

    auto silent = adapter({1000ms, 150ms, 250ms});
    bridge_.setCapabilities(BridgeReply::silence());
    bridge_.queueSale(BridgeReply::silence());
    EXPECT_EQ(runTask(silent.probe()).code, QStringLiteral("POS_PROBE_FAILED"));
    const auto sale = runTask(silent.sale(request()));
    EXPECT_EQ(sale.code, QStringLiteral("POS_BRIDGE_FAILED"));
    EXPECT_TRUE(sale.text.contains(QStringLiteral("250 ms"))) << sale.text.toStdString();
    EXPECT_EQ(bridge_.requests().size(), 2);
    // The bridge sees both connections ended by the client.
    EXPECT_TRUE(bridge_.waitForAllClosed());
}

TEST(UnconfiguredTerminal, RefusesBothOperations) {
    UnconfiguredPaymentTerminal terminal;
    for (const auto& outcome : {runTask(terminal.probe()).text, runTask(terminal.sale(request())).text}) {
        EXPECT_EQ(outcome, QStringLiteral("POS_NOT_CONFIGURED: Fiziksel POS köprüsü IP ve port ayarı yapılmamış."));
    }
}

}  // namespace
}  // namespace korvala
