/*
 * Waits for a socket to connect by looking at its state again after each wakeup, until it is
 * settled or the deadline passes.
 */
#include "infrastructure/hardware/tcp_connect.h"

#include <QTcpSocket>

#include "infrastructure/hardware/device_wakeup.h"

namespace korvala {

QCoro::Task<bool> connectWithin(QTcpSocket& socket, QString host, int port, std::chrono::milliseconds limit) {
    DeviceWakeup wakeup;
    // Listening starts before connectToHost, so an early change is not missed.
    wakeup.listen(&socket, &QTcpSocket::stateChanged);
    wakeup.listen(&socket, &QTcpSocket::errorOccurred);
    const DeviceDeadline deadline = deviceDeadlineAfter(limit);
    socket.connectToHost(host, quint16(port));
    while (true) {
        if (socket.state() == QAbstractSocket::ConnectedState) co_return true;
        // connectToHost has left this state, so being back in it means failure.
        if (socket.state() == QAbstractSocket::UnconnectedState) co_return false;
        if (!co_await wakeup.until(deadline)) co_return false;
    }
}

}  // namespace korvala
