/*
 * Turns blocking spooler calls into tasks the main thread can await. A public method gives
 * onWorker a lambda, which runs on a one-thread pool; the answer returns by a queued call, and
 * small coroutines then translate or remember it. The lambdas hold the spooler by shared_ptr, so a
 * call that outlives the bridge still has its spooler. The Bluetooth and Sunmi methods answer
 * false at once and touch no worker.
 */
#include "infrastructure/services/native_printer_bridge.h"

#include <QDebug>
#include <QThreadPool>

#include "domain/printing/print_transport.h"
#include "infrastructure/printing/print_time_limit.h"
#include "platform/errors.h"

namespace korvala {

namespace {

// The worker's answer, handed back to the main thread by a queued call.
template <typename T>
struct CallResult {
    std::optional<T> value;
    // Set by the queued call on the receiver's own thread, not by the worker, so it needs no lock.
    bool done = false;
    PrintTaskCompletion completion;
};

// QCoro tasks start eagerly: the job is in the pool's queue as soon as this is called, before the
// returned task is awaited.
template <typename T, typename Call>
QCoro::Task<T> onWorker(QThreadPool* worker, std::chrono::milliseconds limit, Call call) {
    // Shared between this coroutine and the worker's lambda: after a timeout the coroutine ends,
    // and a late answer still has a live place to land.
    auto result = std::make_shared<CallResult<T>>();
    // Taken before the lambdas are built, because the inner one moves the shared pointer away in
    // the same call that needs the receiver.
    PrintTaskCompletion* const receiver = &result->completion;
    worker->start([result, receiver, call = std::move(call)]() mutable {
        T value = call();
        QMetaObject::invokeMethod(
            receiver,
            [result = std::move(result), value = std::move(value)]() mutable {
                // Value and flag are stored before the signal, since emitting it can resume the
                // waiting coroutine, which reads both.
                result->value = std::move(value);
                result->done = true;
                emit result->completion.finished();
            },
            Qt::QueuedConnection);
    });
    // The wait covers time spent queued as well as the call itself: with a 15 s limit, a job
    // behind one that needs 10 s more has about 5 s left for its own work.
    if (!result->done) co_await awaitSignalWithin(receiver, limit, &PrintTaskCompletion::finished);
    // The flag decides, not how the wait ended. Throwing does not cancel the call, so a timeout is
    // no proof that nothing was printed.
    if (!result->done) throw StateError(QStringLiteral("spooler_timeout"));
    co_return std::move(*result->value);
}

// Asks the spooler, so it belongs on the worker. For "default" it takes the default queue, else
// the first listed printer; with no printers at all the name goes on as given and the spooler
// decides.
QString resolvePrinterName(RawPrinterSpooler& spooler, const QString& printerName) {
    if (!NativePrinterBridge::isDefaultPrinterAlias(printerName)) return printerName.trimmed();
    if (const auto fallback = spooler.defaultPrinter(); fallback && !fallback->isEmpty()) return *fallback;
    const QStringList printers = spooler.printers();
    return printers.isEmpty() ? printerName : printers.front();
}

// Three outcomes, because a bool could not tell a refused document from a spooler that was never
// reached.
enum class SpoolOutcome { accepted, refused, unreachable };

QCoro::Task<bool> spoolAnswer(QCoro::Task<SpoolOutcome> call) {
    const SpoolOutcome outcome = co_await std::move(call);
    if (outcome == SpoolOutcome::unreachable) {
        // Nothing left the machine, and waiting will not start the spooler: fail at once so
        // the cashier hears of it now, and the job may be sent again safely.
        throw PrintTransportException(
            QStringLiteral("spooler_unreachable"),
            QStringLiteral("Yazdırma servisine ulaşılamadı; belge yazıcıya gönderilmedi. Cihazlar sayfasından bir "
                           "yazıcı kurup yeniden gönderin."),
            false, false);
    }
    co_return outcome == SpoolOutcome::accepted;
}

QCoro::Task<std::optional<QString>> rememberDefault(std::shared_ptr<std::optional<QString>> known,
                                                    QCoro::Task<std::optional<QString>> lookup) {
    // When the lookup throws, for example on a timeout, the last remembered value stays. An answer
    // of "no default" does replace it.
    auto found = co_await std::move(lookup);
    *known = found;
    co_return found;
}

}  // namespace

NativePrinterBridge::NativePrinterBridge(std::shared_ptr<RawPrinterSpooler> spooler, std::chrono::milliseconds callLimit)
    : spooler_(std::move(spooler)),
      callLimit_(callLimit),
      worker_(new QThreadPool),
      lastKnownDefault_(std::make_shared<std::optional<QString>>()) {
    // One thread keeps spooler calls one at a time, in the order they were queued.
    worker_->setMaxThreadCount(1);
}

NativePrinterBridge::~NativePrinterBridge() {
    // Drops jobs that have not started; a caller still waiting for one of them runs into its time
    // limit.
    worker_->clear();
    // QThreadPool's destructor waits for running jobs, so the pool is deleted only when none is
    // active.
    if (worker_->activeThreadCount() == 0) {
        delete worker_;
        return;
    }
    // Joining would freeze the program behind a hung spooler; the thread ends on its own.
    qDebug().noquote() << "[NativePrinterBridge]" << "spooler call still running at shutdown; left to finish";
}

bool NativePrinterBridge::isDefaultPrinterAlias(const QString& printerName) {
    // QString::toLower is locale-independent: the Turkish names in capitals do not match.
    const QString name = printerName.trimmed().toLower();
    // "  DEFAULT " arrives here as "default" and matches; a blank name counts as the default queue
    // too.
    return name.isEmpty() || name == QStringLiteral("varsayılan windows yazıcısı") ||
           name == QStringLiteral("varsayılan yazıcı") || name == QStringLiteral("default") ||
           name == QStringLiteral("default printer");
}

// Not coroutines themselves: the worker call is built and handed back whole, so no lambda
// temporary lives across a suspension.
QCoro::Task<bool> NativePrinterBridge::printUsbRaw(QString printerName, QByteArray bytes) {
    return spoolAnswer(onWorker<SpoolOutcome>(worker_, callLimit_, [spooler = spooler_, printerName, bytes] {
        try {
            const QString name = resolvePrinterName(*spooler, printerName);
            return spooler->printRaw(name, bytes, QStringLiteral("Korvala OS Raw Receipt")) ? SpoolOutcome::accepted
                                                                                             : SpoolOutcome::refused;
        } catch (const SpoolerUnreachable&) {
            // onWorker carries back values, so the exception travels as an outcome and spoolAnswer
            // throws the caller's error on the awaiting side.
            return SpoolOutcome::unreachable;
        }
    }));
}

QCoro::Task<QStringList> NativePrinterBridge::getWindowsPrinters() {
    return onWorker<QStringList>(worker_, callLimit_, [spooler = spooler_] { return spooler->printers(); });
}

QCoro::Task<std::optional<QString>> NativePrinterBridge::getDefaultWindowsPrinter() {
    return rememberDefault(lastKnownDefault_, onWorker<std::optional<QString>>(worker_, callLimit_, [spooler = spooler_] {
                               return spooler->defaultPrinter();
                           }));
}

QCoro::Task<bool> NativePrinterBridge::hasSunmiPrinter() { co_return false; }
QCoro::Task<bool> NativePrinterBridge::connectBluetoothDevice(QString) { co_return false; }
QCoro::Task<bool> NativePrinterBridge::printBluetoothRaw(QByteArray) { co_return false; }
QCoro::Task<bool> NativePrinterBridge::printSunmiRaw(QByteArray) { co_return false; }

}  // namespace korvala
