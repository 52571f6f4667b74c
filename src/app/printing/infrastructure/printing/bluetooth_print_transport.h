/*
 * Declares the Bluetooth transport, which reaches the printer only through the two callbacks given
 * at construction.
 */
#pragma once

#include <chrono>
#include <functional>

#include "domain/printing/print_transport.h"
#include "infrastructure/printing/print_send_chain.h"

namespace korvala {

// Bluetooth printers, one send at a time on their own process-wide chain.
class BluetoothPrintTransport final : public PrintTransport {
public:
    using Connect = std::function<QCoro::Task<bool>(QString address)>;
    using RawPrint = std::function<QCoro::Task<bool>(QByteArray bytes)>;

    // Instances built without a chain argument take the one from PrintSendChain::bluetooth(), so
    // their sends queue behind each other. Passing a separate chain gives up that ordering.
    BluetoothPrintTransport(Connect connect, RawPrint printRaw,
                            std::shared_ptr<PrintSendChain> chain = PrintSendChain::bluetooth(),
                            std::chrono::milliseconds limit = std::chrono::seconds(15));

    bool supports(PrinterTransportKind kind) const override { return kind == PrinterTransportKind::bluetooth; }
    QCoro::Task<PrintTransportObservation> send(QByteArray bytes, Json config, int copies,
                                                std::shared_ptr<PrintSendProgress> progress) override;

private:
    // The members are const, so a transport keeps its callbacks, chain and limit for life and
    // cannot be assigned to.
    const Connect connect_;
    const RawPrint printRaw_;
    const std::shared_ptr<PrintSendChain> chain_;
    const std::chrono::milliseconds limit_;
};

}  // namespace korvala
