#pragma once

#include <QString>

namespace korvala {

// The one rule for a typed e-mail address on the sign-in and sign-up screens: a local part,
// a single "@" and a domain with a dot, no blanks. The text is trimmed first.
bool isPlausibleEmail(const QString& typed);
// A typed phone number: digits with blanks, hyphens, parentheses and one leading "+", and
// 10 to 15 digits in all ("05XX XXX XX XX", "+90 5XX…"). The text is trimmed first.
bool isPlausiblePhone(const QString& typed);

}  // namespace korvala
