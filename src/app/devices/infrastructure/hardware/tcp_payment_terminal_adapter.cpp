/*
 * Runs probes and sales against the bridge program, one connection per call. exchange() connects,
 * writes the request as a line, reads the first line back and parses it; the message readers then
 * check its members. The exception type carries how far it got: an error before the write passes
 * as it is, while one after it becomes AnswerLost. sale() turns that difference into
 * HardwareFailure or TerminalOutcomeUnknown, whereas probe() reports both alike.
 */
#include "infrastructure/hardware/tcp_payment_terminal_adapter.h"

#include <QStringDecoder>
#include <QTcpSocket>

#include "domain/hardware/hardware_status.h"
#include "infrastructure/hardware/device_wakeup.h"
#include "infrastructure/hardware/payment_terminal_messages.h"
#include "infrastructure/hardware/tcp_connect.h"
#include "platform/errors.h"

namespace korvala {

namespace {

// The request went out (or may have) before the exchange failed.
class AnswerLost : public StateError {
public:
    using StateError::StateError;
};

// The first line of the connection: up to LF, CR LF or CR, or to the close.
std::optional<QByteArray> takeFirstLine(const QByteArray& buffer, bool isClosed) {
    // For {} followed by CR LF this is 2, which gives {} as the line; the LF is left unread. A CR
    // ends the line without waiting to see whether an LF follows.
    const qsizetype end = [&] {
        for (qsizetype index = 0; index < buffer.size(); ++index) {
            if (buffer[index] == '\n' || buffer[index] == '\r') return index;
        }
        return qsizetype(-1);
    }();
    if (end >= 0) return buffer.left(end);
    // A peer may close instead of ending its line, so the rest counts as the line. A close with
    // nothing received gives none.
    if (isClosed && !buffer.isEmpty()) return buffer;
    return std::nullopt;
}

QCoro::Task<QByteArray> readFirstLine(QTcpSocket& socket, std::chrono::milliseconds limit) {
    DeviceWakeup wakeup;
    wakeup.listen(&socket, &QTcpSocket::readyRead);
    wakeup.listen(&socket, &QTcpSocket::disconnected);
    wakeup.listen(&socket, &QTcpSocket::errorOccurred);
    const DeviceDeadline deadline = deviceDeadlineAfter(limit);
    QByteArray buffer;
    while (true) {
        // Read before the state is judged, and the line is tried before the close is reported, so
        // an answer that arrives together with the close still counts.
        buffer += socket.readAll();
        const bool isClosed = socket.state() != QAbstractSocket::ConnectedState;
        if (std::optional<QByteArray> line = takeFirstLine(buffer, isClosed)) co_return *line;
        if (isClosed) throw StateError(QStringLiteral("bağlantı yanıt satırı gelmeden kapandı"));
        if (!co_await wakeup.until(deadline)) {
            throw StateError(QStringLiteral("yanıt %1 ms içinde gelmedi").arg(limit.count()));
        }
    }
}

// Settings and request are taken by value, since the coroutine uses them after it has been
// suspended.
QCoro::Task<Json> exchange(TcpPaymentTerminalAdapter::Settings settings, Json request,
                           std::chrono::milliseconds connectLimit, std::chrono::milliseconds answerLimit) {
    // Destroyed on every path, which closes the connection.
    QTcpSocket socket;
    if (!co_await connectWithin(socket, settings.host, settings.port, connectLimit)) {
        // UnknownSocketError is what a socket holds before any error is reported, so here it means
        // the limit passed.
        const QString reason = socket.error() == QAbstractSocket::UnknownSocketError
                                   ? QStringLiteral("bağlantı %1 ms içinde kurulamadı").arg(connectLimit.count())
                                   : socket.errorString();
        throw StateError(QStringLiteral("%1:%2 bağlantısı kurulamadı: %3").arg(settings.host).arg(settings.port).arg(reason));
    }
    // From the first byte written the bridge may have acted on the request.
    try {
        // The line feed ends the request for the reader at the other end; flush() starts sending
        // without waiting for the event loop.
        socket.write(dumpJsonBytes(request) + '\n');
        socket.flush();
        const QByteArray line = co_await readFirstLine(socket, answerLimit);
        // One line is the whole answer, so the connection is dropped before parsing.
        socket.abort();
        // Stateless makes a sequence cut off at the end of the line an error instead of keeping it
        // for a next call. Decoding happens on the conversion to QString, so hasError() is asked
        // after it.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(line);
        if (decoder.hasError()) throw ArgumentError(QStringLiteral("yanıt geçerli UTF-8 değil"));
        const std::optional<Json> answer = tryParseJson(text.toUtf8());
        if (!answer) throw ArgumentError(QStringLiteral("yanıt JSON değil"));
        if (!answer->is_object()) throw ArgumentError(QStringLiteral("yanıt bir JSON nesnesi değil"));
        co_return *answer;
    } catch (const AnswerLost&) {
        throw;
    } catch (const std::exception& error) {
        // An unreadable answer ends here as well as a time-out or a close: in all of them the
        // request was already handed to the socket.
        throw AnswerLost(QString::fromUtf8(error.what()));
    }
}

// Code and message are the same either way; just the type tells whether the card may have been
// charged.
[[noreturn]] void throwBridgeFailure(const std::exception& error, bool isOutcomeUnknown) {
    const QString message = QStringLiteral("POS köprüsüyle iletişim kurulamadı: ") + QString::fromUtf8(error.what());
    if (isOutcomeUnknown) throw TerminalOutcomeUnknown(QStringLiteral("POS_BRIDGE_FAILED"), message);
    throw HardwareFailure(QStringLiteral("POS_BRIDGE_FAILED"), message);
}

}  // namespace

QCoro::Task<TerminalCapabilities> TcpPaymentTerminalAdapter::probe() {
    const Settings settings = settings_;
    const PaymentTerminalLimits limits = limits_;
    try {
        const Json answer = co_await exchange(settings, capabilitiesRequest(settings.vendor, settings.protocol),
                                              limits.connect, limits.probeAnswer);
        co_return readCapabilitiesAnswer(answer, settings.vendor);
    } catch (const std::exception& error) {
        // AnswerLost lands here too, as a lost capabilities answer leaves no payment in doubt.
        throw HardwareFailure(QStringLiteral("POS_PROBE_FAILED"),
                              QStringLiteral("POS köprüsü hazır değil: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<TerminalPaymentResult> TcpPaymentTerminalAdapter::sale(PaymentRequest request) {
    const Settings settings = settings_;
    const PaymentTerminalLimits limits = limits_;
    TerminalPaymentResult result;
    bool isSent = false;
    try {
        const Json answer = co_await exchange(settings, saleRequest(request, settings.vendor, settings.protocol, false),
                                              limits.connect, limits.saleAnswer);
        // The answer is here, so the request went out. If readSaleAnswer now throws, for example
        // on another sale's key, the outcome is unknown.
        isSent = true;
        result = readSaleAnswer(answer, request);
    } catch (const AnswerLost& error) {
        // Needs its own handler before the general one: exchange() threw, so isSent is still false
        // although the request may have gone out.
        throwBridgeFailure(error, true);
    } catch (const std::exception& error) {
        throwBridgeFailure(error, isSent);
    }
    // An approval without its code still charged the card.
    if (result.decision == TerminalDecision::approved && result.authorizationCode.isEmpty()) {
        throw TerminalOutcomeUnknown(QStringLiteral("POS_INVALID_RESPONSE"),
                                     QStringLiteral("POS onay verdi fakat provizyon kodu döndürmedi."));
    }
    // Declined, cancelled and unknown decisions are returned as results, not thrown.
    co_return result;
}

}  // namespace korvala
