/*
 * Sends a print job over Bluetooth through two injected callbacks, one that connects and one that
 * prints raw bytes. The public send() packs the job into a closure and hands it to the shared
 * chain with a time limit; the coroutine behind it then finds the address, connects once and
 * prints the same bytes once per copy. Failures leave as PrintTransportException, whose last flag
 * differs between a failed connection and an unconfirmed copy.
 */
#include "infrastructure/printing/bluetooth_print_transport.h"

#include "domain/repositories/base_repository.h"

namespace korvala {

namespace {

QCoro::Task<PrintTransportObservation> sendOverBluetooth(BluetoothPrintTransport::Connect connect,
                                                         BluetoothPrintTransport::RawPrint printRaw, QByteArray bytes,
                                                         Json config, int copies,
                                                         std::shared_ptr<PrintSendProgress> progress) {
    // The printer name stands in only when no address is present. Text that is blank after
    // trimming counts as a failed connection, and connect is then not called.
    const QString address = (map_read::present(config, "address") ? map_read::text(config, "address")
                                                                   : map_read::text(config, "printerName"))
                                .trimmed();
    const bool connected = !address.isEmpty() && co_await connect(address);
    if (!connected) {
        throw PrintTransportException(QStringLiteral("bluetooth_connect_failed"),
                                      QStringLiteral("Bluetooth yazıcıya bağlanılamadı."), true, false);
    }
    for (int copy = 0; copy < copies; ++copy) {
        // Set before the await, so a timeout or error during printing already finds the job marked
        // as begun.
        if (progress) progress->begun = true;
        // A refused copy ends the loop: if copy 2 of 3 fails, copy 1 has been accepted and copy 3
        // is not sent.
        if (!co_await printRaw(bytes)) {
            throw PrintTransportException(QStringLiteral("bluetooth_delivery_uncertain"),
                                          QStringLiteral("Bluetooth yazdırma sonucu doğrulanamadı."), true, true);
        }
    }
    PrintTransportObservation observation;
    observation.transport = QStringLiteral("bluetooth");
    observation.acceptedAt = SystemClock::instance().now();
    observation.details["address"] = toStd(address);
    observation.details["copies"] = copies;
    co_return observation;
}

}  // namespace

BluetoothPrintTransport::BluetoothPrintTransport(Connect connect, RawPrint printRaw,
                                                 std::shared_ptr<PrintSendChain> chain, std::chrono::milliseconds limit)
    : connect_(std::move(connect)), printRaw_(std::move(printRaw)), chain_(std::move(chain)), limit_(limit) {}

QCoro::Task<PrintTransportObservation> BluetoothPrintTransport::send(QByteArray bytes, Json config, int copies,
                                                                     std::shared_ptr<PrintSendProgress> progress) {
    // Local copies keep the closure independent of this object, which need not exist any more when
    // the chain calls it.
    Connect connect = connect_;
    RawPrint printRaw = printRaw_;
    return PrintSendChain::run(
        chain_,
        [connect, printRaw, bytes = std::move(bytes), config = std::move(config), copies, progress]() {
            // The coroutine takes its arguments by value, so its frame owns them even after the
            // closure is destroyed.
            return sendOverBluetooth(connect, printRaw, bytes, config, copies, progress);
        },
        limit_,
        PrintTransportException(QStringLiteral("bluetooth_print_timeout"),
                                QStringLiteral("Bluetooth yazdırma işlemi zaman aşımına uğradı (15s). Cihaz bağlantısını "
                                               "kontrol edin."),
                                true, false));
}

}  // namespace korvala
