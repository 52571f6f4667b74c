#pragma once

#include <QString>

#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

class DbGateway;
class UuidSource;

// Before/after records of automatic changes, as `audit_logs` rows of the user "AuditLogger".
// Writes run one at a time in call order (calls are synchronous on the main thread); a failed
// write is logged and swallowed so the change that asked for it is never undone by it. The
// gateway, id source and clock must outlive the logger.
class AuditLogger {
public:
    AuditLogger(DbGateway& db, UuidSource& uuids, const Clock& clock = SystemClock::instance());

    // details = {"before", "after", "metadata"} in that order.
    void logAction(const QString& action, const Json& after, const Json& before = nullptr,
                   const Json& metadata = Json::object()) noexcept;

private:
    DbGateway& db_;
    UuidSource& uuids_;
    const Clock& clock_;
};

}  // namespace korvala
