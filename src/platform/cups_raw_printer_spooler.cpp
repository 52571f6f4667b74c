/*
 * Sends raw bytes to printers through CUPS and lists its queues. Each operation opens its own
 * connection through connect(), which also sets the calling thread's default server, and closes it
 * on return. Printing runs in a fixed order: create the job, start the document, write the data,
 * finish the document. An unreachable server makes printRaw throw, while the two queries then come
 * back empty.
 */
#include <cups/cups.h>

#include <QDebug>

#include "platform/raw_printer_spooler.h"

namespace korvala {

namespace {

constexpr int connectTimeoutMs = 5000;

struct HttpCloser {
    void operator()(http_t* http) const { httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpCloser>;

class CupsRawPrinterSpooler final : public RawPrinterSpooler {
public:
    explicit CupsRawPrinterSpooler(const QString& server) : server_(server.toUtf8()) {
        // "printhost:8631" splits at the last colon into the host and port 8631; without a colon
        // the port is CUPS's default. With an empty name `server_` stays empty too, so connect()
        // leaves the thread's default server alone.
        const int colon = server.lastIndexOf(QLatin1Char(':'));
        if (server.isEmpty()) {
            host_ = QByteArray(cupsServer());
            port_ = ippPort();
        } else if (colon > 0) {
            host_ = server.left(colon).toUtf8();
            port_ = server.mid(colon + 1).toInt();
        } else {
            host_ = server.toUtf8();
            port_ = ippPort();
        }
    }

    bool printRaw(const QString& printerName, const QByteArray& bytes, const QString& documentName) override {
        Http http = connect();
        // Thrown so that the caller can tell an unreachable spooler from a refused job, which
        // returns false.
        if (!http) throw SpoolerUnreachable("no connection to the print spooler");
        const QByteArray name = printerName.toUtf8();
        const QByteArray title = documentName.toUtf8();
        const int jobId = cupsCreateJob(http.get(), name.constData(), title.constData(), 0, nullptr);
        if (jobId <= 0) {
            qDebug().noquote() << "[CupsRawPrinterSpooler]" << "create job refused:" << cupsLastErrorString();
            return false;
        }
        // The raw format asks CUPS to pass the bytes on unfiltered, and the final 1 marks this as
        // the job's last document. HTTP_STATUS_CONTINUE means the server is ready for the data.
        if (cupsStartDocument(http.get(), name.constData(), jobId, title.constData(), CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE) {
            qDebug().noquote() << "[CupsRawPrinterSpooler]" << "start document refused:" << cupsLastErrorString();
            // The job already exists at this point and would otherwise stay behind without a
            // document.
            cupsCancelJob2(http.get(), name.constData(), jobId, 0);
            return false;
        }
        const bool written = cupsWriteRequestData(http.get(), bytes.constData(), static_cast<size_t>(bytes.size())) ==
                             HTTP_STATUS_CONTINUE;
        // Called even after a failed write, because it closes the request that cupsStartDocument
        // opened and fetches the server's answer.
        const bool finished = cupsFinishDocument(http.get(), name.constData()) == IPP_STATUS_OK;
        if (!written || !finished) {
            qDebug().noquote() << "[CupsRawPrinterSpooler]" << "document refused:" << cupsLastErrorString();
        }
        return written && finished;
    }

    QStringList printers() override {
        QStringList names;
        forEachDest([&names](const cups_dest_t& dest) { names.append(QString::fromUtf8(dest.name)); });
        return names;
    }

    std::optional<QString> defaultPrinter() override {
        std::optional<QString> found;
        forEachDest([&found](const cups_dest_t& dest) {
            if (dest.is_default && !found) found = QString::fromUtf8(dest.name);
        });
        return found;
    }

private:
    Http connect() const {
        // The job calls look the queue up again on the thread's default server, which CUPS
        // keeps per thread: point it at ours on every call's thread.
        if (!server_.isEmpty()) cupsSetServer(server_.constData());
        // Accepts IPv4 or IPv6 and gives up after `connectTimeoutMs`, so a dead host holds the
        // caller for a bounded time.
        Http http(httpConnect2(host_.constData(), port_, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                               connectTimeoutMs, nullptr));
        if (!http) qDebug().noquote() << "[CupsRawPrinterSpooler]" << "no connection to" << host_ << port_;
        return http;
    }

    template <typename Visit>
    void forEachDest(Visit visit) const {
        Http http = connect();
        if (!http) return;
        cups_dest_t* dests = nullptr;
        const int count = cupsGetDests2(http.get(), &dests);
        for (int i = 0; i < count; ++i) {
            // An instance is a saved set of options for the same queue, so visiting it would list
            // the printer's name twice.
            if (!dests[i].instance) visit(dests[i]);
        }
        // Frees the names as well, so a visitor has to copy what it keeps, as both do through
        // QString::fromUtf8.
        cupsFreeDests(count, dests);
    }

    QByteArray server_;
    QByteArray host_;
    int port_ = 631;
};

}  // namespace

std::unique_ptr<RawPrinterSpooler> createCupsRawPrinterSpooler(const QString& server) {
    return std::make_unique<CupsRawPrinterSpooler>(server);
}

}  // namespace korvala
