#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace korvala {

// Compares company ids so that a full company id ("comp-<13 digits>-<8 hex>") and the short
// tenant name older builds stamped count as the same company.
class TenantIdentityResolver {
public:
    // Trimmed; an alias-table id (exact match) becomes its tenant name; anything else lower case.
    static QString normalize(const QString& id);
    // True when both are present and normalise to the same non-empty text.
    static bool matches(const std::optional<QString>& a, const std::optional<QString>& b);

    // The alias table (full company id → tenant name) is configuration data, set at start-up.
    static void configureAliases(QHash<QString, QString> aliases);
    static const QHash<QString, QString>& aliases();
};

}  // namespace korvala
