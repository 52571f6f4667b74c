/*
 * Prints a job on the built-in printer by passing the same bytes to an injected callback once per
 * copy, stopping at the first copy it refuses. The job's configuration is not used.
 */
#include "infrastructure/printing/embedded_print_transport.h"

namespace korvala {

namespace {

QCoro::Task<PrintTransportObservation> sendToEmbedded(EmbeddedPrintTransport::RawPrint printRaw, QByteArray bytes,
                                                      int copies, std::shared_ptr<PrintSendProgress> progress) {
    for (int copy = 0; copy < copies; ++copy) {
        // Marked before the bytes go out, because a failure inside the callback may come after
        // some were printed. With zero copies the flag stays unset and the send still succeeds.
        if (progress) progress->begun = true;
        if (!co_await printRaw(bytes)) {
            throw PrintTransportException(QStringLiteral("embedded_delivery_uncertain"),
                                          QStringLiteral("Gömülü yazıcı çıktısı doğrulanamadı."), true, true);
        }
    }
    PrintTransportObservation observation;
    observation.transport = QStringLiteral("embedded");
    observation.acceptedAt = SystemClock::instance().now();
    observation.details["copies"] = copies;
    co_return observation;
}

}  // namespace

QCoro::Task<PrintTransportObservation> EmbeddedPrintTransport::send(QByteArray bytes, Json, int copies,
                                                                    std::shared_ptr<PrintSendProgress> progress) {
    return sendToEmbedded(printRaw_, std::move(bytes), copies, std::move(progress));
}

}  // namespace korvala
