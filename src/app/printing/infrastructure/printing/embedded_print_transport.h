#pragma once

#include <functional>

#include "domain/printing/print_transport.h"

namespace korvala {

// The terminal's built-in printer. It reports nothing back, so a refused copy is uncertain.
class EmbeddedPrintTransport final : public PrintTransport {
public:
    using RawPrint = std::function<QCoro::Task<bool>(QByteArray bytes)>;

    explicit EmbeddedPrintTransport(RawPrint printRaw) : printRaw_(std::move(printRaw)) {}

    bool supports(PrinterTransportKind kind) const override { return kind == PrinterTransportKind::embedded; }
    QCoro::Task<PrintTransportObservation> send(QByteArray bytes, Json config, int copies,
                                                std::shared_ptr<PrintSendProgress> progress) override;

private:
    const RawPrint printRaw_;
};

}  // namespace korvala
