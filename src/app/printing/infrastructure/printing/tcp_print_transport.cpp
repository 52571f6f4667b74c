/*
 * Delivers print bytes to a printer over a TCP socket and returns an observation of what was
 * handed over, or throws. The address is checked first, then the connection is made within one
 * limit, and each copy is written and flushed within another. Whether a write has begun decides
 * which failure is thrown, because after that point paper may already have come out.
 */
#include "infrastructure/printing/tcp_print_transport.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include "domain/repositories/base_repository.h"
#include "platform/signal_wait.h"

namespace korvala {

QCoro::Task<bool> connectTcpWithin(QTcpSocket& socket, const QString& host, quint16 port, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    socket.connectToHost(host, port);
    // The state passes through lookup and connecting, so each wake-up checks it again.
    // UnconnectedState after connectToHost means the attempt has failed.
    while (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState) {
        if (deadline.hasExpired()) co_return false;
        // The remaining time can round down to 0 just before expiry; the floor of 1 ms keeps the
        // wait a real one.
        const auto left = std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime()));
        co_await awaitSignalWithin(&socket, left, &QAbstractSocket::stateChanged);
    }
    co_return socket.state() == QAbstractSocket::ConnectedState;
}

namespace {

PrintTransportException invalidConfiguration() {
    return {QStringLiteral("invalid_tcp_configuration"), QStringLiteral("Yazıcı IP adresi veya portu geçersiz."), false,
            false};
}

PrintTransportException connectFailed() {
    return {QStringLiteral("tcp_connect_failed"),
            QStringLiteral("Yazıcıya bağlanılamadı. IP adresini ve ağ bağlantısını kontrol edin."), true, false};
}

PrintTransportException deliveryUncertain() {
    return {QStringLiteral("tcp_delivery_uncertain"),
            QStringLiteral("Yazıcıya veri gönderildi ancak onay alınamadı. Fiş çıkmış olabilir; yeniden yazdırmadan "
                           "önce kontrol edin."),
            true, true};
}

// Until the socket has handed every byte to the system, or the limit passes.
QCoro::Task<bool> flushed(QTcpSocket& socket, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    while (socket.bytesToWrite() > 0) {
        if (socket.state() != QAbstractSocket::ConnectedState || deadline.hasExpired()) co_return false;
        const auto left = std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime()));
        // Waiting for the disconnect as well means a dropped link ends the wait at once instead of
        // using up the limit.
        co_await awaitSignalWithin(&socket, left, &QIODevice::bytesWritten, &QAbstractSocket::disconnected);
    }
    // An empty buffer counts as success only while the connection still stands.
    co_return socket.state() == QAbstractSocket::ConnectedState;
}

// A free coroutine holding only its own copies: it may outlive the transport when the
// caller's limit gives up on it.
QCoro::Task<PrintTransportObservation> sendOverTcp(TcpPrintTransport::Limits limits, QByteArray bytes, Json config,
                                                   int copies, std::shared_ptr<PrintSendProgress> progress) {
    const QString host = map_read::text(config, "host").trimmed();
    const int port = TcpPrintTransport::portOf(config);
    // Port 0 and the -1 that portOf gives for an out-of-range value are both refused here, before
    // a socket exists.
    if (host.isEmpty() || port < 1 || port > 65535) throw invalidConfiguration();

    QTcpSocket socket;
    bool begun = false;
    bool ok = co_await connectTcpWithin(socket, host, static_cast<quint16>(port), limits.connect);
    for (int copy = 0; ok && copy < copies; ++copy) {
        // The write only fills the socket's buffer, so flushed must follow. Each copy gets the
        // full flush limit anew.
        ok = socket.write(bytes) == bytes.size();
        // Set even when the write fell short, so that a failure from here on is reported as
        // uncertain delivery. The shared progress tells the same to a caller that has stopped
        // waiting.
        begun = true;
        if (progress) progress->begun = true;
        ok = ok && co_await flushed(socket, limits.flush);
    }
    if (!ok) {
        socket.abort();
        throw begun ? deliveryUncertain() : connectFailed();
    }

    PrintTransportObservation observation;
    observation.transport = QStringLiteral("tcp");
    observation.acceptedAt = SystemClock::instance().now();
    observation.details["host"] = toStd(host);
    observation.details["port"] = port;
    // Counts bytes handed to the system, not bytes printed: 1200 bytes in 3 copies give 3600.
    observation.details["bytesAccepted"] = static_cast<std::int64_t>(bytes.size()) * copies;
    observation.details["copies"] = copies;
    socket.disconnectFromHost();
    // The socket may already be closed, and then no further disconnected signal would come to end
    // the wait.
    if (socket.state() != QAbstractSocket::UnconnectedState) {
        // The bytes are out; how the close ends changes nothing.
        co_await awaitSignalWithin(&socket, limits.flush, &QAbstractSocket::disconnected);
    }
    co_return observation;
}

}  // namespace

int TcpPrintTransport::portOf(const Json& config) {
    const std::int64_t port = map_read::optionalInteger(config, "port").value_or(9100);
    // The range is checked before narrowing to int, so 70000 becomes -1 and not some other port.
    return port < 0 || port > 65535 ? -1 : static_cast<int>(port);
}

QCoro::Task<PrintTransportObservation> TcpPrintTransport::send(QByteArray bytes, Json config, int copies,
                                                               std::shared_ptr<PrintSendProgress> progress) {
    // Not a coroutine itself: it passes limits_ by value, so the returned task does not depend on
    // this object.
    return sendOverTcp(limits_, std::move(bytes), std::move(config), copies, std::move(progress));
}

}  // namespace korvala
