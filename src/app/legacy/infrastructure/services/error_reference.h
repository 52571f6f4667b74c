#pragma once

#include <QString>

namespace korvala {

// The reference shown on the start-failure screen: "ERR-" + the first three bytes of the
// SHA-256 of the error text in upper-case hex. The same text always gives the same reference,
// so a support call can match it against the telemetry log.
QString generateErrorReference(const QString& errorText);

}  // namespace korvala
