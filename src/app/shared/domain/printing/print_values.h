#pragma once

#include <QByteArray>
#include <QString>

#include "domain/printing/print_enums.h"
#include "platform/errors.h"

namespace korvala {

// What start-up recovery did: jobs put back to `queued` and jobs moved to `awaitingUserCheck`.
struct PrintRecoverySummary {
    int safelyRequeued = 0;
    int awaitingUserCheck = 0;
    bool operator==(const PrintRecoverySummary&) const = default;
};

// A step of the queue as the user sees it; it names no job.
struct PrintCoordinatorEvent {
    PrintCoordinatorEventType type = PrintCoordinatorEventType::claimed;
    QString message;
    // The job the step was about, so a notice can act on it.
    QString jobId;
    bool operator==(const PrintCoordinatorEvent&) const = default;
};

// The printer bytes a renderer produced for one job.
struct RenderedPrintDocument {
    QByteArray bytes;
    bool operator==(const RenderedPrintDocument&) const = default;
};

// Bad printing input or a refused state change; the message is the Turkish user text.
class PrintingConfigurationException : public AppError {
public:
    using AppError::AppError;
};

}  // namespace korvala
