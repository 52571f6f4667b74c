#pragma once

#include <chrono>
#include <functional>

#include "domain/printing/print_transport.h"
#include "infrastructure/printing/print_send_chain.h"

namespace korvala {

// The system spooler (also USB printers): every copy one raw document, all sends of the
// process one after the other on a shared chain, each limited once its turn has come.
class WindowsSpoolerPrintTransport final : public PrintTransport {
public:
    // Sends one raw document; false when refused. May throw (a hung spooler).
    using RawPrint = std::function<QCoro::Task<bool>(QString printerName, QByteArray bytes)>;

    WindowsSpoolerPrintTransport(RawPrint printRaw, std::shared_ptr<PrintSendChain> chain = PrintSendChain::spooler(),
                                 std::chrono::milliseconds limit = std::chrono::seconds(15));

    bool supports(PrinterTransportKind kind) const override {
        return kind == PrinterTransportKind::windowsSpooler || kind == PrinterTransportKind::usb;
    }
    QCoro::Task<PrintTransportObservation> send(QByteArray bytes, Json config, int copies,
                                                std::shared_ptr<PrintSendProgress> progress) override;

private:
    const RawPrint printRaw_;
    const std::shared_ptr<PrintSendChain> chain_;
    const std::chrono::milliseconds limit_;
};

}  // namespace korvala
