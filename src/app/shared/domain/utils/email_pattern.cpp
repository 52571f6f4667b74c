#include "domain/utils/email_pattern.h"

#include <QRegularExpression>

namespace korvala {

bool matchesEmailPattern(const QString& text) {
    // \z rather than $: "$" would also match before a final line break.
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]{2,}\\z"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(text).hasMatch();
}

}  // namespace korvala
