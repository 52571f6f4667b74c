#include "domain/notifications/template_variables.h"

#include <QStringList>

namespace korvala {

void TemplateVariables::set(const QString& name, const QString& value) {
    for (Entry& entry : entries_) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    entries_.emplace_back(name, value);
}

std::optional<QString> TemplateVariables::value(const QString& name) const {
    for (const Entry& entry : entries_) {
        if (entry.first == name) return entry.second;
    }
    return std::nullopt;
}

QStringList TemplateVariables::names() const {
    QStringList list;
    for (const Entry& entry : entries_) list.append(entry.first);
    return list;
}

}  // namespace korvala
