/*
 * Drives serial ports through two interchangeable implementations, one over libserialport and one
 * over POSIX termios, each handed out by its own provider. A provider returns a port that is still
 * closed: open comes first, then configure, then reading and writing, neither of which waits for
 * the device. Failed library and system calls surface as SerialPortError carrying the message of
 * the layer below.
 */
#include "platform/serial_port.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libserialport.h>
#include <termios.h>
#include <unistd.h>

namespace korvala {

namespace {

// The library allocates the message and the caller must free it, so the text is copied first. It
// describes the latest system error, so ask before making another system call.
QString libraryLastError() {
    char* text = sp_last_error_message();
    if (text == nullptr) return {};
    QString message = QString::fromLocal8Bit(text).trimmed();
    sp_free_error_message(text);
    return message;
}

void checkLibrary(sp_return result) {
    // Error codes are negative while zero and above mean success or a byte count, so one check
    // serves both kinds of call.
    if (result < 0) throw SerialPortError(libraryLastError());
}

sp_parity libraryParity(SerialParity parity) {
    switch (parity) {
        case SerialParity::none: return SP_PARITY_NONE;
        case SerialParity::odd: return SP_PARITY_ODD;
        case SerialParity::even: return SP_PARITY_EVEN;
    }
    return SP_PARITY_NONE;
}

class LibSerialPort final : public SerialPort {
public:
    LibSerialPort(QString name, sp_port* port) : name_(std::move(name)), port_(port) {}
    ~LibSerialPort() override {
        close();
        // Freeing releases only the library's structure, so the port has to be closed before it.
        sp_free_port(port_);
    }

    const QString& name() const override { return name_; }
    void open(SerialAccess access) override {
        checkLibrary(sp_open(port_, access == SerialAccess::readOnly ? SP_MODE_READ : SP_MODE_READ_WRITE));
        // Reached only when sp_open succeeded, so close never hands the library a port that was
        // not opened.
        isOpen_ = true;
    }
    void configure(const SerialPortSettings& settings) override {
        checkLibrary(sp_set_baudrate(port_, settings.baudRate));
        checkLibrary(sp_set_bits(port_, settings.dataBits));
        checkLibrary(sp_set_stopbits(port_, settings.stopBits));
        checkLibrary(sp_set_parity(port_, libraryParity(settings.parity)));
        checkLibrary(sp_set_flowcontrol(port_, SP_FLOWCONTROL_NONE));
    }
    void discardInput() override { checkLibrary(sp_flush(port_, SP_BUF_INPUT)); }
    // May take fewer bytes than given, or 0 when the output buffer is full; the caller has to send
    // the rest later.
    qint64 writeNonBlocking(const QByteArray& bytes) override {
        const sp_return written = sp_nonblocking_write(port_, bytes.constData(), size_t(bytes.size()));
        checkLibrary(written);
        return written;
    }
    QByteArray readAvailable() override {
        QByteArray bytes;
        char chunk[512];
        // Reads until nothing is waiting: 1300 bytes arrive as 512, 512 and 276, and the next
        // read's 0 ends the loop.
        while (true) {
            const sp_return count = sp_nonblocking_read(port_, chunk, sizeof chunk);
            checkLibrary(count);
            if (count == 0) break;
            bytes.append(chunk, count);
        }
        return bytes;
    }
    int readHandle() const override {
        if (!isOpen_) return -1;
        int handle = -1;
        return sp_get_port_handle(port_, &handle) == SP_OK ? handle : -1;
    }
    void close() override {
        if (isOpen_) sp_close(port_);
        isOpen_ = false;
    }

private:
    const QString name_;
    sp_port* const port_;
    bool isOpen_ = false;
};

// Call it directly after the failed call, since a call in between may overwrite errno.
[[noreturn]] void throwSystemError() { throw SerialPortError(QString::fromLocal8Bit(std::strerror(errno))); }

// termios takes its own speed constants, not plain numbers, so only the rates listed here can be
// set.
speed_t termiosSpeed(int baudRate) {
    switch (baudRate) {
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        default: throw SerialPortError(QStringLiteral("unsupported baud rate %1").arg(baudRate));
    }
}

class TermiosSerialPort final : public SerialPort {
public:
    explicit TermiosSerialPort(QString name) : name_(std::move(name)) {}
    ~TermiosSerialPort() override { close(); }

    const QString& name() const override { return name_; }
    void open(SerialAccess access) override {
        const int mode = access == SerialAccess::readOnly ? O_RDONLY : O_RDWR;
        // O_NOCTTY keeps the device from becoming the controlling terminal, O_NONBLOCK keeps open,
        // read and write from waiting, and O_CLOEXEC keeps the descriptor out of programs started
        // later.
        fd_ = ::open(name_.toLocal8Bit().constData(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) throwSystemError();
    }
    void configure(const SerialPortSettings& settings) override {
        termios options{};
        if (tcgetattr(fd_, &options) != 0) throwSystemError();
        cfmakeraw(&options);
        // An unsupported rate throws here, before tcsetattr, so the port keeps its former
        // settings.
        const speed_t speed = termiosSpeed(settings.baudRate);
        cfsetispeed(&options, speed);
        cfsetospeed(&options, speed);
        // Cleared first because the next lines only add bits. For 7 data bits, even parity and one
        // stop bit they add CS7 and PARENB; PARODD left clear means even.
        options.c_cflag &= ~tcflag_t(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
        options.c_cflag |= settings.dataBits == 7 ? CS7 : CS8;
        if (settings.stopBits == 2) options.c_cflag |= CSTOPB;
        if (settings.parity != SerialParity::none) options.c_cflag |= PARENB;
        if (settings.parity == SerialParity::odd) options.c_cflag |= PARODD;
        // CLOCAL ignores the modem control lines, and CREAD enables the receiver.
        options.c_cflag |= CLOCAL | CREAD;
        // cfmakeraw clears IXON but leaves IXOFF and IXANY, so software flow control is switched
        // off in full here.
        options.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
        if (tcsetattr(fd_, TCSANOW, &options) != 0) throwSystemError();
    }
    void discardInput() override {
        if (tcflush(fd_, TCIFLUSH) != 0) throwSystemError();
    }
    qint64 writeNonBlocking(const QByteArray& bytes) override {
        const ssize_t written = ::write(fd_, bytes.constData(), size_t(bytes.size()));
        if (written >= 0) return written;
        // A full output buffer is no failure: 0 tells the caller that nothing was taken yet.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        throwSystemError();
    }
    QByteArray readAvailable() override {
        QByteArray bytes;
        char chunk[512];
        while (true) {
            const ssize_t count = ::read(fd_, chunk, sizeof chunk);
            if (count > 0) {
                bytes.append(chunk, count);
                continue;
            }
            // A signal interrupted the read before any byte came, so it is tried again.
            if (count < 0 && errno == EINTR) continue;
            if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) throwSystemError();
            break;
        }
        return bytes;
    }
    int readHandle() const override { return fd_; }
    void close() override {
        if (fd_ >= 0) ::close(fd_);
        // Resetting to -1 makes a second close, such as the destructor's, do nothing and lets
        // readHandle report a closed port.
        fd_ = -1;
    }

private:
    const QString name_;
    int fd_ = -1;
};

}  // namespace

QStringList LibSerialPortProvider::listPorts() const {
    QStringList names;
    sp_port** ports = nullptr;
    if (sp_list_ports(&ports) != SP_OK) throw SerialPortError(libraryLastError());
    // The list ends with a null pointer, and its names belong to it, so they are copied before it
    // is freed.
    for (sp_port** port = ports; *port != nullptr; ++port) names.append(QString::fromLocal8Bit(sp_get_port_name(*port)));
    sp_free_port_list(ports);
    return names;
}

std::unique_ptr<SerialPort> LibSerialPortProvider::portByName(const QString& name) const {
    sp_port* port = nullptr;
    checkLibrary(sp_get_port_by_name(name.toLocal8Bit().constData(), &port));
    // The new object takes over the sp_port and frees it in its destructor.
    return std::make_unique<LibSerialPort>(name, port);
}

std::unique_ptr<SerialPort> TermiosSerialPortProvider::portByName(const QString& name) const {
    // Constructing the port touches no device, so without this check a missing name would show
    // only at open.
    if (!QFileInfo::exists(name)) throw SerialPortError(QStringLiteral("no such port: ") + name);
    return std::make_unique<TermiosSerialPort>(name);
}

}  // namespace korvala
