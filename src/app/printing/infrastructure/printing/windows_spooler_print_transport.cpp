/*
 * Sends a document to a Windows print queue, one raw job per copy, and reports what the queue
 * accepted. The public send only puts the work on the shared chain, and sendToSpooler does it once
 * its turn comes. The progress object and the uncertain flag of the exceptions carry one fact
 * outward: whether a copy may already be on paper.
 */
#include "infrastructure/printing/windows_spooler_print_transport.h"

#include "domain/repositories/base_repository.h"

namespace korvala {

namespace {

PrintTransportException spoolerTimeout() {
    // The text names the constructor's default limit of 15 s, so a change of that default has to
    // be made here too.
    return {QStringLiteral("windows_spooler_timeout"),
            QStringLiteral("Windows yazdırma kuyruğu zaman aşımına uğradı (15s). Yazıcıyı ve Print Spooler servisini "
                           "kontrol edin."),
            true, false};
}

// The parameters are taken by value so that the coroutine's frame owns them while it is suspended.
QCoro::Task<PrintTransportObservation> sendToSpooler(WindowsSpoolerPrintTransport::RawPrint printRaw,
                                                     QByteArray bytes, Json config, int copies,
                                                     std::shared_ptr<PrintSendProgress> progress) {
    // A name of spaces only counts as missing. Trying again cannot help, so the error is not
    // retryable.
    const QString printerName = map_read::text(config, "printerName").trimmed();
    if (printerName.isEmpty()) {
        throw PrintTransportException(QStringLiteral("printer_name_missing"),
                                      QStringLiteral("Windows/USB yazıcı adı tanımlı değil."), false, false);
    }
    for (int copy = 0; copy < copies; ++copy) {
        bool accepted = false;
        try {
            accepted = co_await printRaw(printerName, bytes);
        } catch (const PrintTransportException& error) {
            // An earlier copy is on paper: whatever failed now, a resend would print it twice.
            if (copy > 0 && !error.deliveryUncertain()) {
                // Code, text and retryable stay as they were; only the uncertain flag is raised.
                throw PrintTransportException(error.errorCode(), error.message(), error.retryable(), true);
            }
            throw;
        } catch (const std::exception&) {
            throw spoolerTimeout();
        }
        // With three copies, a refusal of the first (copy 0) is certain, as nothing was accepted;
        // a refusal of the second (copy 1) is uncertain.
        if (!accepted) {
            throw PrintTransportException(QStringLiteral("native_spool_rejected"),
                                          printerName + QStringLiteral(" ham yazdırma işini kabul etmedi."), true,
                                          copy > 0);
        }
        // A later limit now finds a copy on paper: it must not be sent again blindly.
        if (progress) progress->begun = true;
    }
    PrintTransportObservation observation;
    observation.transport = QStringLiteral("windowsSpooler");
    observation.acceptedAt = SystemClock::instance().now();
    observation.details["printerName"] = toStd(printerName);
    // Counts all copies: 2000 bytes printed three times give 6000.
    observation.details["bytesAccepted"] = static_cast<std::int64_t>(bytes.size()) * copies;
    observation.details["copies"] = copies;
    co_return observation;
}

}  // namespace

WindowsSpoolerPrintTransport::WindowsSpoolerPrintTransport(RawPrint printRaw, std::shared_ptr<PrintSendChain> chain,
                                                           std::chrono::milliseconds limit)
    : printRaw_(std::move(printRaw)), chain_(std::move(chain)), limit_(limit) {}

QCoro::Task<PrintTransportObservation> WindowsSpoolerPrintTransport::send(QByteArray bytes, Json config, int copies,
                                                                          std::shared_ptr<PrintSendProgress> progress) {
    // A local copy, so the queued work does not reach back into this object.
    RawPrint printRaw = printRaw_;
    return PrintSendChain::run(
        chain_,
        [printRaw, bytes = std::move(bytes), config = std::move(config), copies, progress]() {
            // The lambda is no coroutine itself; it hands copies to one, so the running send does
            // not depend on the captures.
            return sendToSpooler(printRaw, bytes, config, copies, progress);
        },
        limit_, spoolerTimeout());
}

}  // namespace korvala
