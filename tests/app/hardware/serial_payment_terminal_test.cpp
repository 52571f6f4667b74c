#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "infrastructure/hardware/serial_payment_terminal_adapter.h"
#include "platform/serial_port.h"
#include "support/pty_pair.h"
#include "terminal_test_support.h"

namespace korvala {
namespace {

using testing::PtyPair;
using testing::runTask;
using namespace std::chrono_literals;

// A frame as the terminal sends it; `check` overrides the XOR byte.
QByteArray frame(const QByteArray& json, std::optional<char> check = std::nullopt) {
    char xorByte = 0x03;
    for (char byte : json) xorByte ^= byte;
    return QByteArray("\x02") + json + '\x03' + check.value_or(xorByte);
}

PaymentRequest saleRequest() {
    return PaymentRequest{QStringLiteral("pos-1"), 150.0, QStringLiteral("k1"), QStringLiteral("TRY")};
}

class SerialTerminalTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pty_.isValid()); }

    SerialPaymentTerminalAdapter adapter(QString port = {}, QString vendor = QStringLiteral("pax")) {
        SerialPaymentTerminalAdapter::Settings settings;
        settings.serialPort = port.isEmpty() ? pty_.slavePath() : port;
        settings.vendor = vendor;
        settings.protocol = QStringLiteral("pax_d230");
        return SerialPaymentTerminalAdapter(settings, ports_, {5000ms, 5000ms, 2000ms});
    }

    // Answers the first whole request with these chunks.
    void answerWith(QList<QByteArray> chunks) {
        pty_.setReceiveListener([this, chunks, isAnswered = false](const QByteArray& all) mutable {
            if (isAnswered || all.size() < 2 || all[all.size() - 2] != '\x03') return;
            isAnswered = true;
            pty_.sendChunks(chunks);
        });
    }

    PtyPair pty_;
    std::shared_ptr<TermiosSerialPortProvider> ports_ =
        std::make_shared<TermiosSerialPortProvider>(QStringList{pty_.slavePath()});
};

TEST_F(SerialTerminalTest, WritesTheRequestFrameByteForByte) {
    answerWith({frame(R"({"decision":"approved","authorizationCode":"77"})")});
    auto terminal = adapter();
    const auto outcome = runTask(terminal.sale(saleRequest()));
    ASSERT_FALSE(outcome.failed()) << outcome.text.toStdString();
    const QByteArray json = R"({"operation":"sale","transactionId":"pos-1","idempotencyKey":"k1","amountMinor":15000,)"
                            R"("amount":150.0,"currency":"TRY","vendor":"pax","protocol":"pax_d230"})";
    EXPECT_EQ(pty_.received(), frame(json));
    EXPECT_EQ(frameSerialMessage(json), frame(json));
    EXPECT_EQ(pty_.portHandleCount(), 0);
}

TEST_F(SerialTerminalTest, ReadsTheAnswerThroughNoiseChunksAndBadFrames) {
    const QByteArray good = frame(R"({"decision":"APPROVED","authorizationCode":"GOOD","transactionId":"T-9"})");
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        TerminalPaymentResult expected;
    };
    const TerminalPaymentResult approvedGood{TerminalDecision::approved, QStringLiteral("T-9"), QStringLiteral("GOOD"),
                                             std::nullopt};
    const std::vector<Case> cases{
        {"chunks with noise before STX",
         {"\x11noise\x03", "\x02{\"decision\":\"APPROVED\",\"authorizationCode\":\"GO",
          "OD\",\"transactionId\":\"T-9\"}", "\x03", good.right(1)},
         approvedGood},
        {"bad check byte, then a good frame",
         {frame(R"({"decision":"approved","authorizationCode":"BAD"})", '\x55') + good}, approvedGood},
        {"unreadable frame, then a good one", {frame("not json"), good}, approvedGood},
        {"frame of the wrong shape, then a good one", {frame(R"({"decision":7})") + good}, approvedGood},
        {"another sale's answer, then ours",
         {frame(R"({"decision":"approved","authorizationCode":"OLD","idempotencyKey":"k0"})"), good}, approvedGood},
        {"approval without a code",
         {frame(R"({"decision":"approved"})")},
         TerminalPaymentResult{TerminalDecision::approved, QStringLiteral("pos-1"), QString(), std::nullopt}},
        {"decline with a message",
         {frame(R"({"decision":"declined","errorMessage":"Yetersiz bakiye","errorCode":"51"})")},
         TerminalPaymentResult{TerminalDecision::declined, QStringLiteral("pos-1"), QString(),
                               QStringLiteral("Yetersiz bakiye")}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        PtyPair pty;
        ASSERT_TRUE(pty.isValid());
        auto ports = std::make_shared<TermiosSerialPortProvider>(QStringList{pty.slavePath()});
        pty.setReceiveListener([&pty, chunks = item.chunks, isAnswered = false](const QByteArray& all) mutable {
            if (isAnswered || all.size() < 2 || all[all.size() - 2] != '\x03') return;
            isAnswered = true;
            pty.sendChunks(chunks);
        });
        SerialPaymentTerminalAdapter terminal({pty.slavePath(), 9600, 8, 1, QStringLiteral("none"), QStringLiteral("pax"),
                                               QStringLiteral("pax_d230")},
                                              ports, {5000ms, 5000ms, 2000ms});
        const auto outcome = runTask(terminal.sale(saleRequest()));
        ASSERT_FALSE(outcome.failed()) << outcome.text.toStdString();
        EXPECT_EQ(*outcome.value, item.expected);
        EXPECT_EQ(pty.portHandleCount(), 0);
    }
}

TEST_F(SerialTerminalTest, StaleBytesFromBeforeTheRequestAreDropped) {
    pty_.send(frame(R"({"decision":"approved","authorizationCode":"STALE"})"));
    answerWith({frame(R"({"decision":"declined"})")});
    auto terminal = adapter();
    const auto outcome = runTask(terminal.sale(saleRequest()));
    ASSERT_FALSE(outcome.failed()) << outcome.text.toStdString();
    EXPECT_EQ(outcome.value->decision, TerminalDecision::declined);
}

TEST_F(SerialTerminalTest, SilenceEndsInTimeoutAndFreesThePort) {
    SerialPaymentTerminalAdapter::Settings settings{pty_.slavePath(), 9600, 8, 1, QStringLiteral("none"),
                                                    QStringLiteral("pax"), QStringLiteral("pax_d230")};
    SerialPaymentTerminalAdapter silent(settings, ports_, {5000ms, 5000ms, 300ms});
    const auto outcome = runTask(silent.sale(saleRequest()));
    EXPECT_EQ(outcome.text,
              QStringLiteral("POS_TIMEOUT: POS işlem zaman aşımına uğradı (Kart okutulmadı veya yanıt alınamadı)."));
    EXPECT_EQ(pty_.portHandleCount(), 0);
    // The frame went out, so the terminal may have charged: the time-out says the outcome is unknown.
    const bool isOutcomeUnknown = QCoro::waitFor(
        [](SerialPaymentTerminalAdapter& terminal, PaymentRequest request) -> QCoro::Task<bool> {
            try {
                co_await terminal.sale(std::move(request));
            } catch (const TerminalOutcomeUnknown&) {
                co_return true;
            } catch (const std::exception&) {
            }
            co_return false;
        }(silent, saleRequest()));
    EXPECT_TRUE(isOutcomeUnknown);

    answerWith({frame(R"({"decision":"cancelled"})")});
    const auto next = runTask(adapter().sale(saleRequest()));
    ASSERT_FALSE(next.failed()) << next.text.toStdString();
    EXPECT_EQ(next.value->decision, TerminalDecision::cancelled);
}

TEST_F(SerialTerminalTest, ProbeOpensThePortAndWritesNothing) {
    struct Case {
        const char* vendor;
        const char* reported;
    };
    for (const Case& item : std::vector<Case>{{"generic", "PAX"}, {"", "PAX"}, {"ingenico", "INGENICO"}}) {
        SCOPED_TRACE(item.vendor);
        const auto outcome = runTask(adapter({}, QString::fromLatin1(item.vendor)).probe());
        ASSERT_FALSE(outcome.failed()) << outcome.text.toStdString();
        EXPECT_EQ(*outcome.value, (TerminalCapabilities{QString::fromLatin1(item.reported),
                                                        QStringLiteral("D230 (") + pty_.slavePath() + ')', true, true}));
    }
    QTest::qWait(50);
    EXPECT_TRUE(pty_.received().isEmpty());
    EXPECT_EQ(pty_.portHandleCount(), 0);
}

TEST_F(SerialTerminalTest, PortFailuresHaveTheirOwnCodes) {
    QTemporaryDir folder;
    const QString notATerminal = folder.path();
    const QString missing = folder.filePath(QStringLiteral("ttyNONE"));
    ports_ = std::make_shared<TermiosSerialPortProvider>(QStringList{pty_.slavePath(), notATerminal});

    const auto unlisted = runTask(adapter(pty_.slavePath().toUpper()).probe());
    EXPECT_EQ(unlisted.text, QStringLiteral("POS_PORT_NOT_FOUND: ") + pty_.slavePath().toUpper() +
                                 QStringLiteral(" seri portu sistemde bulunamadı. Aygıt Yöneticisi'ni kontrol edin."));
    const auto busy = runTask(adapter(notATerminal).probe());
    EXPECT_EQ(busy.code, QStringLiteral("POS_PORT_BUSY"));
    EXPECT_TRUE(busy.text.startsWith(QStringLiteral("POS_PORT_BUSY: ") + notATerminal +
                                     QStringLiteral(" açılamadı (Port meşgul veya sürücü hatası): ")));

    const auto openFailed = runTask(adapter(notATerminal).sale(saleRequest()));
    EXPECT_EQ(openFailed.code, QStringLiteral("POS_SERIAL_ERROR"));
    EXPECT_TRUE(openFailed.text.endsWith(
        QStringLiteral(". Cihazın bağlı olduğundan ve başka bir program tarafından kullanılmadığından emin olun.")));
    // The lookup's own error passes unchanged.
    const auto unknown = runTask(adapter(missing).sale(saleRequest()));
    EXPECT_EQ(unknown.code, QString());
    EXPECT_TRUE(unknown.text.contains(missing));
}

TEST(SerialFrames, TakesOnlyWholeIntactFrames) {
    QByteArray buffer = QByteArray("xx") + frame("A", '\x00');
    EXPECT_FALSE(takeSerialFrame(buffer));
    EXPECT_TRUE(buffer.isEmpty());

    buffer = frame("B").left(3);
    EXPECT_FALSE(takeSerialFrame(buffer));
    EXPECT_EQ(buffer, frame("B").left(3));
    buffer += frame("B").mid(3) + frame("C").left(2);
    EXPECT_EQ(takeSerialFrame(buffer), QByteArray("B"));
    EXPECT_EQ(buffer, frame("C").left(2));
}

}  // namespace
}  // namespace korvala
