#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace korvala {

// The values of one notice by placeholder name, in the order they were set.
class TemplateVariables {
public:
    using Entry = std::pair<QString, QString>;

    // Replaces the value of a name already set, keeping its place.
    void set(const QString& name, const QString& value);
    std::optional<QString> value(const QString& name) const;
    // The value, or the empty text when the name is not set.
    QString valueOr(const QString& name) const { return value(name).value_or(QString()); }
    bool contains(const QString& name) const { return value(name).has_value(); }
    const std::vector<Entry>& entries() const { return entries_; }
    QStringList names() const;

    bool operator==(const TemplateVariables&) const = default;

private:
    std::vector<Entry> entries_;
};

}  // namespace korvala
