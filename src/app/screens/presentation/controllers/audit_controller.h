#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "domain/models/audit_event.h"
#include "platform/state/provider.h"
#include "platform/timestamp.h"

namespace korvala {

class SqliteConnection;

class ProviderContainer;

// One event for logEvent; the actor and device come from the session and this computer.
struct AuditEntry {
    QString eventType;
    QString entityType;
    QString entityId;
    QString newValue;
    QString notes;
    std::optional<QString> oldValue;
};

// Reads and writes the audit trail for the screens. Each call reads the repository and the
// service afresh, so a re-routed or restored file serves at once; every failure reaches the
// caller. Main thread.
class AuditController {
public:
    explicit AuditController(ProviderContainer& container) : container_(container) {}

    // Events of the type (none: all) from `start` up to and including `end`, newest first.
    std::vector<AuditEvent> getEvents(const std::optional<QString>& eventType, const std::optional<Timestamp>& start,
                                      const std::optional<Timestamp>& end);
    // Events whose user, notes, entity or type contain the text as typed; newest first.
    std::vector<AuditEvent> search(const QString& query);
    bool verifyIntegrity();
    // The same check on a worker thread over a read-only connection of its own, so a long
    // trail never stalls the window. A trail kept in memory is checked here instead.
    QCoro::Task<bool> verifyIntegrityOffThread();
    // getEvents and search the same way.
    QCoro::Task<std::vector<AuditEvent>> getEventsOffThread(std::optional<QString> eventType, std::optional<Timestamp> start,
                                                            std::optional<Timestamp> end);
    QCoro::Task<std::vector<AuditEvent>> searchOffThread(QString query);

    void logEvent(const AuditEntry& entry);
    // A "system_action" event whose actor is the signed-in user, never a caller's word.
    void logSystemAction(const QString& action, const QString& details);

private:
    // `work` on a worker over its own read-only connection to the trail's file; `here` instead
    // when the trail is kept in memory.
    template <typename T>
    QCoro::Task<T> offThread(std::function<T(SqliteConnection&)> work, std::function<T()> here);

    ProviderContainer& container_;
};

namespace audit_controller_detail {
std::shared_ptr<AuditController> create(Ref& ref);
}  // namespace audit_controller_detail

inline const Provider<AuditController> auditControllerProvider{QStringLiteral("auditControllerProvider"),
                                                               audit_controller_detail::create};

}  // namespace korvala
