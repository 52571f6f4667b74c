#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/errors.h"

namespace korvala {

// A failure of the serial layer; the message is the library's or the system's own text,
// empty when it gave none.
class SerialPortError : public AppError {
public:
    using AppError::AppError;
};

enum class SerialParity { none, odd, even };

enum class SerialAccess { readWrite, readOnly };

struct SerialPortSettings {
    int baudRate = 9600;
    int dataBits = 8;
    int stopBits = 1;
    SerialParity parity = SerialParity::none;
};

// One serial port. Every call throws SerialPortError on
// failure; the destructor closes and releases the port. Main thread only.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    virtual const QString& name() const = 0;
    virtual void open(SerialAccess access = SerialAccess::readWrite) = 0;
    // No flow control, whatever else the settings say.
    virtual void configure(const SerialPortSettings& settings) = 0;
    // Drops bytes received and not yet read.
    virtual void discardInput() = 0;
    // Returns the number of bytes taken, possibly fewer than given; never waits.
    virtual qint64 writeNonBlocking(const QByteArray& bytes) = 0;
    // The bytes waiting now; empty when there are none. Never waits.
    virtual QByteArray readAvailable() = 0;
    // A descriptor that turns readable when bytes arrive (for a QSocketNotifier); -1 when closed.
    virtual int readHandle() const = 0;
    virtual void close() = 0;
};

// Finds and lists ports. Injected, so tests can reach pseudo-terminals the system lister
// does not show.
class SerialPortProvider {
public:
    virtual ~SerialPortProvider() = default;
    virtual QStringList listPorts() const = 0;
    // Looks the port up by name without opening it; throws SerialPortError when it is unknown.
    virtual std::unique_ptr<SerialPort> portByName(const QString& name) const = 0;
};

// The system's ports through libserialport.
class LibSerialPortProvider final : public SerialPortProvider {
public:
    QStringList listPorts() const override;
    std::unique_ptr<SerialPort> portByName(const QString& name) const override;
};

// Device files opened with termios (pseudo-terminals and plain tty nodes); lists exactly
// the names it is given.
class TermiosSerialPortProvider final : public SerialPortProvider {
public:
    explicit TermiosSerialPortProvider(QStringList listedPorts) : listedPorts_(std::move(listedPorts)) {}
    QStringList listPorts() const override { return listedPorts_; }
    std::unique_ptr<SerialPort> portByName(const QString& name) const override;

private:
    const QStringList listedPorts_;
};

}  // namespace korvala
