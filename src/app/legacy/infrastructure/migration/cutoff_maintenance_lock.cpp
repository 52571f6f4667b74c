#include "infrastructure/migration/cutoff_maintenance_lock.h"

#include <QMetaObject>
#include <QPointer>

namespace korvala {

CutoffMaintenanceLock::CutoffMaintenanceLock(std::shared_ptr<IMaintenancePersistenceStorage> storage,
                                             const Clock& clock)
    : storage_(std::move(storage)), clock_(clock), drainer_(clock) {}

const QString& CutoffMaintenanceLock::interruptedMaintenanceMessage() {
    static const QString message = QStringLiteral(
        "Önceki oturum kesim/bakım modundayken beklenmedik şekilde kapandı. Kilit aktif tutuldu.");
    return message;
}

void CutoffMaintenanceLock::initializeFromStorage() {
    try {
        const auto stored = storage_ ? storage_->loadState() : std::nullopt;
        if (!stored) return;
        switch (stored->phase) {
            case CutoffMaintenancePhase::locked:
            case CutoffMaintenancePhase::draining:
            case CutoffMaintenancePhase::lockingRequested:
            case CutoffMaintenancePhase::error:
                state_ = stored->copyWith(CutoffMaintenancePhase::locked, std::nullopt,
                                          stored->errorMessage ? stored->errorMessage
                                                               : std::optional(interruptedMaintenanceMessage()));
                notify();
                return;
            case CutoffMaintenancePhase::idle:
            case CutoffMaintenancePhase::releasing:
                return;
        }
    } catch (const std::exception& error) {
        CutoffMaintenanceState locked;
        locked.phase = CutoffMaintenancePhase::locked;
        locked.errorMessage = QStringLiteral("Kalıcı durum yüklenirken hata oluştu (%1). Güvenlik için kilitli başlatıldı.")
                                  .arg(QString::fromUtf8(error.what()));
        state_ = locked;
        notify();
    }
}

CutoffMaintenanceState CutoffMaintenanceLock::state() const {
    return state_.copyWith(std::nullopt, drainer_.activeWriteCount());
}

void CutoffMaintenanceLock::assertWritePermitted(const QString& operation) const {
    if (state_.phase == CutoffMaintenancePhase::idle) return;
    throw CutoffMaintenanceActiveException(QStringLiteral("Merkezi kesim kilidi devrede. Veritabanına yazma engellendi."),
                                           state_.phase, operation, clock_.now());
}

QMetaObject::Connection CutoffMaintenanceLock::listen(QObject* context,
                                                      std::function<void(const CutoffMaintenanceState&)> listener) {
    const CutoffMaintenanceState current = state();
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        context, [guard, listener, current] {
            if (guard) listener(current);
        },
        Qt::QueuedConnection);
    return connect(this, &CutoffMaintenanceLock::stateAnnounced, context, listener, Qt::QueuedConnection);
}

void CutoffMaintenanceLock::lift() {
    state_ = CutoffMaintenanceState{};
    notify();
}

void CutoffMaintenanceLock::relock(const CutoffMaintenanceState& previous) {
    state_ = previous.copyWith(std::nullopt, 0);
    notify();
}

void CutoffMaintenanceLock::notify() { emit stateAnnounced(state()); }

}  // namespace korvala
