/*
 * Keeps a TCP connection to a scale and feeds what arrives to the base class through receiveBytes.
 * connect() holds the new socket in a local while it waits, and stores it and attaches the signal
 * handlers once it is connected. A set socket_ therefore stands for a live connection, and the
 * handlers do nothing without it. A close by the peer ends in handleDone, one by the caller in
 * disconnect().
 */
#include "infrastructure/hardware/tcp_scale_adapter.h"

#include <QTcpSocket>

#include "infrastructure/hardware/tcp_connect.h"

namespace korvala {

TcpScaleAdapter::TcpScaleAdapter(Settings settings, const Clock& clock, std::chrono::milliseconds connectLimit)
    : IScaleAdapter(settings.defaultUnit, clock), settings_(std::move(settings)), connectLimit_(connectLimit) {}

TcpScaleAdapter::~TcpScaleAdapter() { disconnect(); }

QString TcpScaleAdapter::deviceId() const {
    return QStringLiteral("tcp-scale-%1:%2").arg(settings_.host).arg(settings_.port);
}

QCoro::Task<> TcpScaleAdapter::connect() {
    if (socket_ || isConnecting_ || isDisposed()) co_return;
    // The adapter can be destroyed during the wait. The socket and settings belong to the
    // coroutine, and self is tested before any member is touched again.
    QPointer<TcpScaleAdapter> self(this);
    const Settings settings = settings_;
    auto socket = std::make_unique<QTcpSocket>();
    isConnecting_ = true;
    const bool isConnected = co_await connectWithin(*socket, settings.host, settings.port, connectLimit_);
    if (!self) co_return;
    isConnecting_ = false;
    // An adapter disposed of during the wait drops the connection quietly, even a successful one;
    // otherwise a failed attempt throws.
    if (!isConnected || isDisposed()) {
        const QString reason = socket->error() == QAbstractSocket::UnknownSocketError
                                   ? QStringLiteral("bağlantı %1 ms içinde kurulamadı").arg(connectLimit_.count())
                                   : socket->errorString();
        socket->abort();
        if (isDisposed()) co_return;
        throw HardwareFailure(QStringLiteral("SCALE_CONNECT_FAILED"),
                              QStringLiteral("Teraziye bağlanılamadı (%1:%2): %3").arg(settings.host).arg(settings.port).arg(reason));
    }
    socket_ = std::move(socket);
    resetCutter();
    QTcpSocket* const connected = socket_.get();
    QObject::connect(connected, &QTcpSocket::readyRead, this, [this, connected] { receiveBytes(connected->readAll()); });
    QObject::connect(connected, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // The peer's close arrives as an error too; it is the end of the stream, not a failed read.
        if (error != QAbstractSocket::RemoteHostClosedError) handleError();
    });
    QObject::connect(connected, &QTcpSocket::disconnected, this, [this] { handleDone(); });
    // Bytes that came with the connection itself.
    if (connected->bytesAvailable() > 0) receiveBytes(connected->readAll());
}

// Reports the error but keeps the socket; handleDone releases it when the connection ends.
void TcpScaleAdapter::handleError() {
    if (!socket_) return;
    publishFailure(HardwareFailure(QStringLiteral("SCALE_READ_FAILED"),
                                   QStringLiteral("Terazi verisi okunamadı: ") + socket_->errorString()));
}

void TcpScaleAdapter::handleDone() {
    if (!socket_) return;
    // The last bytes are handed on before the stream is finished and the failure is published.
    receiveBytes(socket_->readAll());
    finishStream();
    // Deleted later: this runs inside the socket's own signal.
    QTcpSocket* const closed = socket_.release();
    // Nothing the socket still emits before its deletion may reach the adapter.
    QObject::disconnect(closed, nullptr, this, nullptr);
    closed->deleteLater();
    // Published last, when socket_ is already empty, so a connect() made in response is not turned
    // away as already connected.
    publishFailure(HardwareFailure(QStringLiteral("SCALE_READ_FAILED"), QStringLiteral("Terazi bağlantısı kapandı.")));
}

void TcpScaleAdapter::disconnect() {
    if (!socket_) return;
    // Cut before abort(), which emits disconnected and would otherwise make handleDone publish a
    // failure for a wanted close.
    QObject::disconnect(socket_.get(), nullptr, this, nullptr);
    socket_->abort();
    socket_.reset();
}

}  // namespace korvala
