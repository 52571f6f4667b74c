#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "domain/models/audit_event.h"
#include "platform/timestamp.h"

namespace korvala {

// Where and why the audit chain first breaks.
struct AuditIntegrityReport {
    enum class Break { none, recordHashMismatch, previousHashMismatch };

    bool isValid = true;
    Break breakKind = Break::none;
    // The first event that does not fit the chain.
    std::optional<QString> eventId;

    bool operator==(const AuditIntegrityReport&) const = default;
};

// The hash-chained audit trail. Database errors reach the caller.
class IAuditRepository {
public:
    virtual ~IAuditRepository() = default;

    // Stores the event at the end of the chain and returns it as stored, with its previous
    // and record hash (and its timestamp moved past the latest one when the clock is behind).
    virtual AuditEvent append(const AuditEvent& event) = 0;
    // Events of the type (none or empty for all) between the bounds, both inclusive, newest
    // first, without a limit.
    virtual std::vector<AuditEvent> getEvents(const std::optional<QString>& eventType,
                                              const std::optional<Timestamp>& start,
                                              const std::optional<Timestamp>& end) = 0;
    // Events whose user name, notes, entity id, event type or entity type contain the text
    // literally; newest first.
    virtual std::vector<AuditEvent> search(const QString& text) = 0;
    virtual bool verifyIntegrity() = 0;
    virtual AuditIntegrityReport checkIntegrity() = 0;
};

}  // namespace korvala
