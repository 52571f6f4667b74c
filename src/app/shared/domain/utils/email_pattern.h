#pragma once

#include <QString>

namespace korvala {

// The shop's one e-mail shape, matched against the whole text as given (callers trim): a run
// without blanks or "@", one "@", then a part without either that holds a dot, not first,
// followed by at least two characters. Case-sensitive. Pure.
bool matchesEmailPattern(const QString& text);

}  // namespace korvala
