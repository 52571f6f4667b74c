#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <qcorotask.h>
#include <vector>

#include "domain/printing/print_transport.h"
#include "domain/printing/print_values.h"
#include "domain/printing/printing_repository.h"
#include "infrastructure/printing/print_renderer.h"

namespace korvala {

// The bytes of `copies` copies in one send when the document opens the cash drawer: the first
// copy keeps its pulse, the others lose it, so the drawer opens once however many are printed.
// None when the document pulses no drawer or only one copy goes out.
std::optional<QByteArray> copiesWithOneDrawerPulse(const QByteArray& document, int copies);

// Moves one job of one printer at a time: claim, render, fingerprint, send with a limit,
// record the outcome, announcing each step. Different printers may be processed at once;
// one printer never has two jobs in progress. Main thread only.
class PrintQueueCoordinator final : public QObject, public std::enable_shared_from_this<PrintQueueCoordinator> {
    Q_OBJECT
public:
    PrintQueueCoordinator(std::shared_ptr<PrintingRepository> repository,
                          std::vector<std::shared_ptr<const PrintRenderer>> renderers,
                          std::vector<std::shared_ptr<PrintTransport>> transports,
                          std::chrono::milliseconds sendLimit = std::chrono::seconds(15));

    // True when a job was claimed and its attempt recorded; false when nothing was due or the
    // device is busy. Recording errors propagate. Hold the coordinator in a shared_ptr.
    QCoro::Task<bool> processNext(QString deviceId);
    PrintRecoverySummary recoverOnStartup();
    bool supportsRenderer(PrintDocumentKind kind, const QString& rendererVersion) const;
    // Closes the event stream; later events are dropped.
    void dispose();

signals:
    // Delivered asynchronously (queued), never while the coordinator is inside a step.
    void eventPublished(korvala::PrintCoordinatorEvent event);

private:
    QCoro::Task<bool> processClaimed(PrintJobRecord job);
    QCoro::Task<PrintTransportObservation> sendRendered(const PrintJobRecord& job, QByteArray bytes);
    void recordTransportFailure(const PrintJobRecord& job, const PrintTransportException& error);
    void recordOtherFailure(const PrintJobRecord& job, const QString& text);
    void emitAfterFailure(const QString& jobId, const QString& message);
    void publish(PrintCoordinatorEventType type, const QString& message, const QString& jobId);

    const std::shared_ptr<PrintingRepository> repository_;
    const std::vector<std::shared_ptr<const PrintRenderer>> renderers_;
    const std::vector<std::shared_ptr<PrintTransport>> transports_;
    const std::chrono::milliseconds sendLimit_;
    QSet<QString> busyDevices_;
    bool disposed_ = false;
};

}  // namespace korvala

Q_DECLARE_METATYPE(korvala::PrintCoordinatorEvent)
