#pragma once

#include <QDate>
#include <utility>

#include "domain/repositories/i_audit_repository.h"

namespace korvala {

class DbGateway;
class SqliteConnection;

// The audit chain on the legacy `audit_events` table. Stamps are stored as UTC text with three
// fraction digits and each new stamp is later than the one before, so "timestamp, id" order
// is the chain's order. The gateway must outlive the repository.
class SqliteAuditRepository final : public IAuditRepository {
public:
    explicit SqliteAuditRepository(DbGateway& db) : db_(db) {}

    AuditEvent append(const AuditEvent& event) override;
    std::vector<AuditEvent> getEvents(const std::optional<QString>& eventType, const std::optional<Timestamp>& start,
                                      const std::optional<Timestamp>& end) override;
    std::vector<AuditEvent> search(const QString& text) override;
    bool verifyIntegrity() override { return checkIntegrity().isValid; }
    AuditIntegrityReport checkIntegrity() override;
    // The same check and reads on a connection of the caller's own, e.g. a read-only one on a worker.
    static AuditIntegrityReport checkIntegrityOn(SqliteConnection& connection);
    static std::vector<AuditEvent> getEventsOn(SqliteConnection& connection, const std::optional<QString>& eventType,
                                               const std::optional<Timestamp>& start, const std::optional<Timestamp>& end);
    static std::vector<AuditEvent> searchOn(SqliteConnection& connection, const QString& text);

    // The first and the last microsecond of a local calendar day, for day filters.
    static std::pair<Timestamp, Timestamp> localDayBounds(const QDate& day);

private:
    DbGateway& db_;
};

}  // namespace korvala
