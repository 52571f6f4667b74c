#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

namespace korvala {

// The system print spooler, for one raw (already printer-ready) document at a time. Every
// call blocks until the spooler answers: call it from a worker thread, never the UI thread.
// Implementations hold no per-call state, so calls from one thread at a time are safe.
// Thrown by printRaw when the spooler itself answers nobody (not running, wrong address):
// nothing of the document was handed over.
class SpoolerUnreachable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RawPrinterSpooler {
public:
    virtual ~RawPrinterSpooler() = default;
    // True when the spooler accepted the whole document for `printerName`; throws
    // SpoolerUnreachable when no connection to the spooler could be made.
    virtual bool printRaw(const QString& printerName, const QByteArray& bytes, const QString& documentName) = 0;
    // Queue names in the spooler's order; empty when it cannot be asked.
    virtual QStringList printers() = 0;
    virtual std::optional<QString> defaultPrinter() = 0;
};

// CUPS raw jobs. `server` is "host:port" (tests run a private daemon); empty uses the
// system's configured server.
std::unique_ptr<RawPrinterSpooler> createCupsRawPrinterSpooler(const QString& server = {});

}  // namespace korvala
