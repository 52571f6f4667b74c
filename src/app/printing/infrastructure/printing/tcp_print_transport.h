#pragma once

#include <QString>
#include <chrono>
#include <qcorotask.h>

class QTcpSocket;

#include "domain/printing/print_transport.h"

namespace korvala {

// Raw bytes to a network printer (port 9100 style) through a QTcpSocket, never a blocking
// wait. Fails with "invalid_tcp_configuration", "tcp_connect_failed" or, once a byte may
// have left, "tcp_delivery_uncertain".
struct TcpPrintLimits {
    std::chrono::milliseconds connect{5000};
    // Per copy, for the socket to hand all bytes to the system.
    std::chrono::milliseconds flush{5000};
};

class TcpPrintTransport final : public PrintTransport {
public:
    using Limits = TcpPrintLimits;

    explicit TcpPrintTransport(Limits limits = {}) : limits_(limits) {}

    bool supports(PrinterTransportKind kind) const override { return kind == PrinterTransportKind::tcp; }
    QCoro::Task<PrintTransportObservation> send(QByteArray bytes, Json config, int copies,
                                                std::shared_ptr<PrintSendProgress> progress) override;

    // "port" as stored: numbers truncated, text parsed as a decimal integer, else 9100.
    static int portOf(const Json& config);

private:
    const Limits limits_;
};

// Ends as soon as the connection is up or has failed: a refusal must not wait out the limit.
QCoro::Task<bool> connectTcpWithin(QTcpSocket& socket, const QString& host, quint16 port,
                                   std::chrono::milliseconds limit);

}  // namespace korvala
