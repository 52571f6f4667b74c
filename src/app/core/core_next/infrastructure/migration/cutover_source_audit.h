#pragma once

#include <QSet>
#include <QString>
#include <vector>

namespace korvala {

class SqliteConnection;

// One kind of unfinished business in a legacy table.
struct CutoverSourceIssue {
    QString code;    // "unresolved_source_events" or "ambiguous_money:<lira column>"
    QString detail;  // the legacy table
    int count = 0;   // rows concerned

    bool operator==(const CutoverSourceIssue&) const = default;
    // "code (detail: count)"
    QString toString() const;
};

// Looks for what a copy would freeze or get wrong: quarantined or unresolved conflicting sync
// events, and money columns whose lira value and kuruş shadow disagree with both non-zero.
// Only reads; SQLite failures reach the caller.
class CutoverSourceAudit {
public:
    // Issues in the order found; empty when the source is clean.
    static std::vector<CutoverSourceIssue> inspect(SqliteConnection& legacyDb);
};

}  // namespace korvala
