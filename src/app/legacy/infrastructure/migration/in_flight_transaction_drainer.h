#pragma once

#include <QString>
#include <functional>

#include "infrastructure/migration/cutoff_maintenance_active_exception.h"
#include "platform/timestamp.h"

namespace korvala {

// Counts the tracked writes in flight, so the cut-over can tell when they have drained.
class InFlightTransactionDrainer {
public:
    explicit InFlightTransactionDrainer(const Clock& clock = SystemClock::instance()) : clock_(clock) {}

    int activeWriteCount() const { return activeWriteCount_; }

    // Runs `write` counted in, or refuses it without running it when `isPermitted` says no.
    // A failing write is counted out too and its error passes unchanged.
    template <typename Write>
    auto runTrackedWrite(const QString& component, const QString& operation, const std::function<bool()>& isPermitted,
                         const std::function<CutoffMaintenancePhase()>& currentPhase, Write&& write)
        -> decltype(write()) {
        if (!isPermitted()) {
            throw CutoffMaintenanceActiveException(QStringLiteral("Yazma işlemi reddedildi. Sistem bakım/geçiş modunda."),
                                                   currentPhase(), component + QLatin1Char(':') + operation,
                                                   clock_.now());
        }
        ++activeWriteCount_;
        try {
            if constexpr (std::is_void_v<decltype(write())>) {
                write();
                countOut();
                return;
            } else {
                auto result = write();
                countOut();
                return result;
            }
        } catch (...) {
            countOut();
            throw;
        }
    }

private:
    void countOut() { activeWriteCount_ = activeWriteCount_ > 0 ? activeWriteCount_ - 1 : 0; }

    const Clock& clock_;
    int activeWriteCount_ = 0;
};

}  // namespace korvala
