#pragma once

#include <QString>

#include "infrastructure/migration/cutoff_maintenance_state.h"
#include "platform/errors.h"
#include "platform/timestamp.h"

namespace korvala {

// A write refused while the cut-over maintenance lock is not idle. Never retried.
class CutoffMaintenanceActiveException : public AppError {
public:
    CutoffMaintenanceActiveException(QString message, CutoffMaintenancePhase phase, QString operation, Timestamp time)
        : AppError(AppErrorCode::refusedByRule, std::move(message)), phase_(phase), operation_(std::move(operation)), time_(time) {}

    CutoffMaintenancePhase phase() const { return phase_; }
    const QString& operation() const { return operation_; }
    Timestamp time() const { return time_; }

    // "CutoffMaintenanceActiveException: [CutoffMaintenancePhase.locked] <message> (operation: <op>, time: <t>)"
    QString toString() const {
        QString when = time_.toLocalIso();
        when.replace(QLatin1Char('T'), QLatin1Char(' '));
        return QStringLiteral("CutoffMaintenanceActiveException: [%1] %2 (operation: %3, time: %4)")
            .arg(cutoffMaintenancePhaseMessageForm(phase_), message(), operation_, when);
    }

private:
    CutoffMaintenancePhase phase_;
    QString operation_;
    Timestamp time_;
};

}  // namespace korvala
