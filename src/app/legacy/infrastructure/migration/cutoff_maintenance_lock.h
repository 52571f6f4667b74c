#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "infrastructure/migration/cutoff_maintenance_active_exception.h"
#include "infrastructure/migration/cutoff_maintenance_state.h"
#include "infrastructure/migration/in_flight_transaction_drainer.h"
#include "infrastructure/migration/maintenance_persistence_storage.h"
#include "platform/timestamp.h"

namespace korvala {

// The process-wide switch that stops writes while the legacy database is cut over. Its phase
// is set once, from the stored record, and only read afterwards; nothing here writes the record.
class CutoffMaintenanceLock : public QObject {
    Q_OBJECT

public:
    explicit CutoffMaintenanceLock(std::shared_ptr<IMaintenancePersistenceStorage> storage,
                                   const Clock& clock = SystemClock::instance());

    // Restores the phase: an interrupted maintenance or an unreadable record starts locked.
    // Never throws.
    void initializeFromStorage();

    // The current state with the live count of tracked writes.
    CutoffMaintenanceState state() const;
    // Throws CutoffMaintenanceActiveException unless the phase is idle.
    void assertWritePermitted(const QString& operation) const;

    InFlightTransactionDrainer& drainer() { return drainer_; }
    const InFlightTransactionDrainer& drainer() const { return drainer_; }

    // Listens to the state: first the state at the moment of listening, then every later
    // announcement. Deliveries are queued on the event loop; they stop when `context` dies.
    QMetaObject::Connection listen(QObject* context, std::function<void(const CutoffMaintenanceState&)> listener);

    static const QString& interruptedMaintenanceMessage();

    // Only the maintenance release calls these, once it has checked the user and the files:
    // `lift` opens writes, `relock` puts back the state `lift` replaced when what follows fails.
    void lift();
    void relock(const CutoffMaintenanceState& previous);

signals:
    void stateAnnounced(const korvala::CutoffMaintenanceState& state);

private:
    void notify();

    std::shared_ptr<IMaintenancePersistenceStorage> storage_;
    const Clock& clock_;
    InFlightTransactionDrainer drainer_;
    CutoffMaintenanceState state_;
};

}  // namespace korvala
