#pragma once

#include <functional>

#include "domain/printing/print_transport.h"

namespace korvala {

// Hands the job to a printer that another device of the account shares, through the cloud's
// print queue. The job id is the idempotency key, so a retry asks for the same remote job.
class CloudRelayPrintTransport final : public PrintTransport {
public:
    // The remote job id; throws when there is no session or the server fails.
    using QueuePrint = std::function<QCoro::Task<QString>(QString hardwareId, QString operation, QByteArray bytes,
                                                          int copies, QString idempotencyKey)>;

    // Without a queue-print operation every send fails as without a session.
    explicit CloudRelayPrintTransport(QueuePrint queuePrint = {});

    bool supports(PrinterTransportKind kind) const override { return kind == PrinterTransportKind::cloudRelay; }
    QCoro::Task<PrintTransportObservation> send(QByteArray bytes, Json config, int copies,
                                                std::shared_ptr<PrintSendProgress> progress) override;

    // "printReceipt", "printProductLabel", "printOrderLabel", else "testPrint".
    static QString operationFor(const QString& documentKind);

private:
    const QueuePrint queuePrint_;
};

}  // namespace korvala
