#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <qcorotask.h>

#include "platform/raw_printer_spooler.h"

class QThreadPool;

namespace korvala {

// Raw printing through the system spooler, plus the fixed answers for printers this desktop
// build does not drive (Bluetooth, the terminal's embedded printer). Every spooler call runs
// on the bridge's own worker thread and is awaited with a limit; a call that hangs is left
// to finish there and its result is dropped. Main thread only.
class NativePrinterBridge {
public:
    explicit NativePrinterBridge(std::shared_ptr<RawPrinterSpooler> spooler,
                                 std::chrono::milliseconds callLimit = std::chrono::seconds(15));
    ~NativePrinterBridge();
    NativePrinterBridge(const NativePrinterBridge&) = delete;
    NativePrinterBridge& operator=(const NativePrinterBridge&) = delete;

    // One raw document. An empty or default-style name ("default", "Varsayılan Yazıcı", ...)
    // goes to the default queue. False when the spooler refused it; throws StateError
    // "spooler_timeout" when the spooler gave no answer within the limit, and a
    // PrintTransportException "spooler_unreachable" (not retryable, nothing sent) when the
    // spooler could not be reached at all.
    QCoro::Task<bool> printUsbRaw(QString printerName, QByteArray bytes);
    QCoro::Task<QStringList> getWindowsPrinters();
    // Also refreshes lastKnownDefaultPrinter.
    QCoro::Task<std::optional<QString>> getDefaultWindowsPrinter();
    // What the spooler last reported as default, without asking it (safe inside a transaction).
    std::optional<QString> lastKnownDefaultPrinter() const { return *lastKnownDefault_; }

    static QCoro::Task<bool> hasSunmiPrinter();
    static QCoro::Task<bool> connectBluetoothDevice(QString address);
    static QCoro::Task<bool> printBluetoothRaw(QByteArray bytes);
    static QCoro::Task<bool> printSunmiRaw(QByteArray bytes);

    // Whether `printerName` stands for the default queue.
    static bool isDefaultPrinterAlias(const QString& printerName);

private:
    const std::shared_ptr<RawPrinterSpooler> spooler_;
    const std::chrono::milliseconds callLimit_;
    // Owned, but left behind instead of joined when a call still hangs at destruction.
    QThreadPool* const worker_;
    const std::shared_ptr<std::optional<QString>> lastKnownDefault_;
};

}  // namespace korvala
