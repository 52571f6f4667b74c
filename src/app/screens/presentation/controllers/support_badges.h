#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace korvala {

enum class SupportBadgeTone { neutral, accent, warning, information, error };

struct SupportBadge {
    QString label;
    SupportBadgeTone tone = SupportBadgeTone::neutral;
    bool operator==(const SupportBadge&) const = default;
};

struct SupportChoice {
    QString code;
    QString label;
};

// The ticket form's categories and priorities, in the order the form offers them.
const std::vector<SupportChoice>& supportCategories();
const std::vector<SupportChoice>& supportPriorities();

// A code the tables do not know shows itself, neutral. Codes are compared exactly.
SupportBadge supportStatusBadge(const QString& code);
SupportBadge supportPriorityBadge(const QString& code);

// The form's rules on the trimmed texts; each field's first failing rule, none when it passes.
struct SupportFormErrors {
    std::optional<QString> subject;
    std::optional<QString> description;
    bool isValid() const { return !subject && !description; }
    bool operator==(const SupportFormErrors&) const = default;
};
SupportFormErrors validateSupportTicketForm(const QString& subject, const QString& description);

}  // namespace korvala
