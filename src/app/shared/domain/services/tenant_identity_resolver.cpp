/*
 * Brings company ids to one spelling through a process-wide alias table and compares the results.
 * configureAliases replaces the whole table, so it has to run before comparisons that depend on
 * it.
 */
#include "domain/services/tenant_identity_resolver.h"

namespace korvala {
namespace {

QHash<QString, QString>& resolverAliasTable() {
    static QHash<QString, QString> table;
    return table;
}

}  // namespace

QString TenantIdentityResolver::normalize(const QString& id) {
    const QString trimmed = id.trimmed();
    if (trimmed.isEmpty()) return trimmed;
    const auto alias = resolverAliasTable().constFind(trimmed);
    // The table's value is returned without lower-casing, so it must be stored in lower case to
    // match a short name.
    if (alias != resolverAliasTable().constEnd()) return alias.value();
    return trimmed.toLower();
}

bool TenantIdentityResolver::matches(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (!a || !b) return false;
    const QString left = normalize(*a);
    return !left.isEmpty() && left == normalize(*b);
}

void TenantIdentityResolver::configureAliases(QHash<QString, QString> aliases) { resolverAliasTable() = std::move(aliases); }

const QHash<QString, QString>& TenantIdentityResolver::aliases() { return resolverAliasTable(); }

}  // namespace korvala
