/*
 * Runs card sales over a serial port with framed JSON messages. A sale opens the port, empties its
 * input, writes one frame and then collects bytes in a buffer, from which takeSerialFrame cuts
 * frames until one reads as an answer to this request or the time limit passes. The point where
 * the frame is written divides the failures: before it they are plain HardwareFailure, after it
 * TerminalOutcomeUnknown. A probe goes no further than opening and configuring the port.
 */
#include "infrastructure/hardware/serial_payment_terminal_adapter.h"

#include <QSocketNotifier>

#include "domain/hardware/hardware_status.h"
#include "infrastructure/hardware/device_wakeup.h"
#include "infrastructure/hardware/payment_terminal_messages.h"
#include "platform/serial_port.h"

namespace korvala {

namespace {

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;

QString portErrorOr(const SerialPortError& error) {
    return error.message().isEmpty() ? QStringLiteral("Port açılamadı") : error.message();
}

SerialPortSettings portSettings(int baudRate) {
    SerialPortSettings settings;
    settings.baudRate = baudRate;
    return settings;
}

// XOR of the bytes from begin up to, but not including, end. For the payload {} with its ETX: 0x7B
// ^ 0x7D ^ 0x03 = 0x05, so the whole frame is 02 7B 7D 03 05.
char checkByteOf(const char* begin, const char* end) {
    char check = 0;
    for (const char* byte = begin; byte != end; ++byte) check ^= *byte;
    return check;
}

// Turns both kinds of unusable payload, text that is not JSON and an answer readSaleAnswer
// refuses, into none, so that awaitAnswer goes on waiting instead of ending the sale.
std::optional<TerminalPaymentResult> readableAnswer(const QByteArray& payload, const PaymentRequest& request) {
    const std::optional<Json> answer = tryParseJson(payload);
    if (!answer) return std::nullopt;
    try {
        return readSaleAnswer(*answer, request);
    } catch (const ArgumentError& error) {
        qDebug().noquote() << "[SerialPaymentTerminalAdapter] answer skipped:" << error.message();
        return std::nullopt;
    }
}

// The references stay valid across the waits because sale() owns the port and the request and
// awaits this task.
QCoro::Task<TerminalPaymentResult> awaitAnswer(SerialPort& port, const PaymentRequest& request,
                                               std::chrono::milliseconds limit) {
    DeviceWakeup wakeup;
    QSocketNotifier notifier(qintptr(port.readHandle()), QSocketNotifier::Read);
    wakeup.listen(&notifier, &QSocketNotifier::activated);
    // One deadline for the whole wait; skipped frames do not extend it.
    const DeviceDeadline deadline = deviceDeadlineAfter(limit);
    QByteArray buffer;
    while (true) {
        buffer += port.readAvailable();
        // Takes all whole frames before waiting again: bytes already moved into the buffer no
        // longer make the handle readable, so the notifier would not report them.
        while (std::optional<QByteArray> payload = takeSerialFrame(buffer)) {
            if (std::optional<TerminalPaymentResult> result = readableAnswer(*payload, request)) co_return *result;
        }
        if (!co_await wakeup.until(deadline)) {
            throw HardwareFailure(QStringLiteral("POS_TIMEOUT"),
                                  QStringLiteral("POS işlem zaman aşımına uğradı (Kart okutulmadı veya yanıt alınamadı)."));
        }
    }
}

}  // namespace

QByteArray frameSerialMessage(const QByteArray& json) {
    QByteArray frame;
    // The three extra bytes are STX, ETX and the check byte.
    frame.reserve(json.size() + 3);
    frame.append(kStx);
    frame.append(json);
    frame.append(kEtx);
    // Starts after STX and ends after ETX, the same range takeSerialFrame checks.
    frame.append(checkByteOf(frame.constData() + 1, frame.constData() + frame.size()));
    return frame;
}

std::optional<QByteArray> takeSerialFrame(QByteArray& buffer) {
    while (true) {
        const qsizetype start = buffer.indexOf(kStx);
        // Without an STX no frame can begin in these bytes, so all of them are noise.
        if (start < 0) {
            buffer.clear();
            return std::nullopt;
        }
        // JSON text must escape control characters, so the first ETX after the STX ends the
        // payload.
        const qsizetype end = buffer.indexOf(kEtx, start + 1);
        // The check byte follows ETX and may still be on its way. With one noise byte and then 02
        // 7B 7D 03, end is 4 and size is 5, so the noise goes and the frame start waits for more
        // bytes.
        if (end < 0 || end + 1 >= buffer.size()) {
            buffer.remove(0, start);
            return std::nullopt;
        }
        const char* data = buffer.constData();
        // Compared before the buffer is changed, as data points into it. The payload is copied out
        // for the same reason.
        const bool isIntact = checkByteOf(data + start + 1, data + end + 1) == data[end + 1];
        QByteArray payload = buffer.mid(start + 1, end - start - 1);
        // Removes the check byte too; it can have the value of STX or ETX and must not be taken
        // for a frame mark in the next round.
        buffer.remove(0, end + 2);
        if (isIntact) return payload;
    }
}

QCoro::Task<TerminalCapabilities> SerialPaymentTerminalAdapter::probe() {
    const Settings settings = settings_;
    // Looked up before opening, so a port that is not there gets another code than one that is
    // busy.
    if (!ports_->listPorts().contains(settings.serialPort)) {
        throw HardwareFailure(QStringLiteral("POS_PORT_NOT_FOUND"),
                              settings.serialPort +
                                  QStringLiteral(" seri portu sistemde bulunamadı. Aygıt Yöneticisi'ni kontrol edin."));
    }
    std::unique_ptr<SerialPort> port = ports_->portByName(settings.serialPort);
    try {
        port->open();
    } catch (const SerialPortError& error) {
        throw HardwareFailure(QStringLiteral("POS_PORT_BUSY"),
                              settings.serialPort + QStringLiteral(" açılamadı (Port meşgul veya sürücü hatası): ") +
                                  portErrorOr(error));
    }
    port->configure(portSettings(settings.baudRate));
    port.reset();
    // Opening and configuring was the whole test. The values below come from the settings and
    // fixed texts, not from the terminal.
    TerminalCapabilities capabilities;
    const bool isGeneric = settings.vendor.isEmpty() || settings.vendor == QLatin1String("generic");
    capabilities.vendor = isGeneric ? QStringLiteral("PAX") : settings.vendor.toUpper();
    capabilities.model = QStringLiteral("D230 (") + settings.serialPort + QLatin1Char(')');
    capabilities.paired = true;
    capabilities.saleSupported = true;
    co_return capabilities;
}

QCoro::Task<TerminalPaymentResult> SerialPaymentTerminalAdapter::sale(PaymentRequest request) {
    // Local copies, so that nothing after the wait reads the adapter's members.
    const Settings settings = settings_;
    const std::shared_ptr<const SerialPortProvider> ports = ports_;
    const std::chrono::milliseconds limit = limits_.saleAnswer;
    // Closed and released on every path when the frame ends.
    std::unique_ptr<SerialPort> port = ports->portByName(settings.serialPort);
    try {
        port->open();
    } catch (const SerialPortError& error) {
        throw HardwareFailure(QStringLiteral("POS_SERIAL_ERROR"),
                              settings.serialPort + QStringLiteral(" açılamadı: ") + portErrorOr(error) +
                                  QStringLiteral(". Cihazın bağlı olduğundan ve başka bir program tarafından "
                                                 "kullanılmadığından emin olun."));
    }
    bool isSent = false;
    try {
        port->configure(portSettings(settings.baudRate));
        // A leftover answer without an idempotencyKey would pass readSaleAnswer and be taken for
        // this sale's, so the input is emptied before the write.
        port->discardInput();
        const QByteArray frame =
            frameSerialMessage(dumpJsonBytes(saleRequest(request, settings.vendor, settings.protocol, true)));
        if (port->writeNonBlocking(frame) < 1) {
            throw HardwareFailure(QStringLiteral("POS_WRITE_FAILED"),
                                  QStringLiteral("POS cihazına satış komutu gönderilemedi."));
        }
        // From here on no failure may be reported as a sale that did not happen.
        isSent = true;
        co_return co_await awaitAnswer(*port, request, limit);
    } catch (const HardwareFailure& failure) {
        // The terminal holds the frame: a time-out may still have charged the card.
        if (isSent && !dynamic_cast<const TerminalOutcomeUnknown*>(&failure)) {
            throw TerminalOutcomeUnknown(failure.code(), failure.message());
        }
        // Reached by a failure before the frame was sent, or by one that is TerminalOutcomeUnknown
        // already.
        throw;
    } catch (const std::exception& error) {
        const QString message = QStringLiteral("POS iletişim hatası: ") + QString::fromUtf8(error.what());
        if (isSent) throw TerminalOutcomeUnknown(QStringLiteral("POS_SERIAL_EXCEPTION"), message);
        throw HardwareFailure(QStringLiteral("POS_SERIAL_EXCEPTION"), message);
    }
}

}  // namespace korvala
