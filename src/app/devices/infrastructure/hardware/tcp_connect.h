#pragma once

#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>

class QTcpSocket;

namespace korvala {

// Connects the socket to host:port; true once connected, false when the attempt failed
// (the socket's error says why) or the limit passed (no socket error then).
QCoro::Task<bool> connectWithin(QTcpSocket& socket, QString host, int port, std::chrono::milliseconds limit);

}  // namespace korvala
