#pragma once

#include <QString>

namespace korvala {

// Error texts of the realtime layer with the values of `token` and `ticket` query parameters,
// bearer tokens and JSON web tokens blotted out, in that order.
QString redactSecrets(const QString& text);

}  // namespace korvala
