/*
 * Reads a scale on a serial port and passes its bytes to the base class through receiveBytes.
 * connect() clears away what an earlier connection left and opens the port; from then on a socket
 * notifier calls readChunk whenever the handle is readable. A failed read switches the notifier
 * off but keeps the port, and that disabled notifier tells the next connect() to open afresh.
 * disconnect() undoes the steps in the order subscription, reader, port.
 */
#include "infrastructure/hardware/serial_scale_adapter.h"

#include <QDebug>
#include <QSocketNotifier>

#include "platform/serial_port.h"

namespace korvala {

namespace {

// The compare is case-sensitive: "Odd" gives none.
SerialParity parityOf(const QString& text) {
    if (text == QLatin1String("odd")) return SerialParity::odd;
    if (text == QLatin1String("even")) return SerialParity::even;
    return SerialParity::none;
}

// Logs what the step throws and goes on. The destructor calls disconnect(), and an exception
// leaving a destructor would end the program.
template <class Step>
void guardedStep(const char* prefix, Step step) {
    try {
        step();
    } catch (const std::exception& error) {
        qWarning().noquote() << prefix + QString::fromUtf8(error.what());
    }
}

}  // namespace

SerialScaleAdapter::SerialScaleAdapter(Settings settings, std::shared_ptr<SerialPortProvider> ports, const Clock& clock)
    : IScaleAdapter(settings.defaultUnit, clock), settings_(std::move(settings)), ports_(std::move(ports)) {}

SerialScaleAdapter::~SerialScaleAdapter() { disconnect(); }

QCoro::Task<> SerialScaleAdapter::connect() {
    if (isDisposed()) co_return;
    // A reader ended by a failed read hears nothing more: open the port afresh.
    if (port_ && port_->readHandle() >= 0 && reader_ && reader_->isEnabled()) co_return;
    disconnect();
    openPort();
    co_return;
}

void SerialScaleAdapter::openPort() {
    // A failed lookup passes on as the port layer's own error.
    std::unique_ptr<SerialPort> port = ports_->portByName(settings_.serialPort);
    // The port stays in a local until everything has worked, so a failure leaves port_ empty. The
    // inner try just supplies a text for an empty message; the outer one wraps every step's
    // failure in one code.
    try {
        try {
            port->open(SerialAccess::readOnly);
        } catch (const SerialPortError& error) {
            throw SerialPortError(error.message().isEmpty() ? QStringLiteral("Port açılamadı") : error.message());
        }
        SerialPortSettings portSettings;
        portSettings.baudRate = settings_.baudRate;
        portSettings.dataBits = settings_.dataBits;
        portSettings.stopBits = settings_.stopBits;
        portSettings.parity = parityOf(settings_.parity);
        port->configure(portSettings);
        reader_ = std::make_unique<QSocketNotifier>(qintptr(port->readHandle()), QSocketNotifier::Read);
    } catch (const std::exception& error) {
        // The notifier goes before the port is closed, as it must not watch a closed handle.
        reader_.reset();
        guardedStep("[ScaleService] Port close error: ", [&] { port->close(); });
        port.reset();
        throw HardwareFailure(QStringLiteral("SCALE_SERIAL_CONNECT_FAILED"),
                              settings_.serialPort + QStringLiteral(" seri terazisine bağlanılamadı: ") +
                                  QString::fromUtf8(error.what()));
    }
    // Must come before the first readChunk(), which returns at once while port_ is empty.
    port_ = std::move(port);
    resetCutter();
    // Qualified because this class's own connect() hides QObject::connect.
    subscription_ = QObject::connect(reader_.get(), &QSocketNotifier::activated, this, [this] { readChunk(); });
    // Bytes that were waiting before the reader started.
    readChunk();
}

void SerialScaleAdapter::readChunk() {
    if (!port_) return;
    QByteArray bytes;
    try {
        bytes = port_->readAvailable();
    } catch (const SerialPortError& error) {
        // The reader ends with its failure; the port stays held until disconnect.
        if (reader_) reader_->setEnabled(false);
        // Published after the reader is off; a handle in error can stay readable and would
        // otherwise call this again and again.
        publishFailure(HardwareFailure(QStringLiteral("SCALE_SERIAL_READ_FAILED"),
                                       QStringLiteral("Seri terazi okunamadı: ") + error.message()));
        return;
    }
    if (!bytes.isEmpty()) receiveBytes(bytes);
}

void SerialScaleAdapter::disconnect() {
    guardedStep("[ScaleService] Subscription cancel error: ", [&] { QObject::disconnect(subscription_); });
    subscription_ = {};
    guardedStep("[ScaleService] Reader close error: ", [&] {
        if (reader_) reader_->setEnabled(false);
    });
    // Gone before the port closes its handle. With nothing open, all these steps do nothing, so
    // repeated calls do no harm.
    reader_.reset();
    guardedStep("[ScaleService] Port close error: ", [&] {
        if (port_) port_->close();
    });
    guardedStep("[ScaleService] Port dispose error: ", [&] { port_.reset(); });
    port_.reset();
}

}  // namespace korvala
