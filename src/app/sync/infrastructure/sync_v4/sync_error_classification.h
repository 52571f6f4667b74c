#pragma once

#include <QString>
#include <exception>

namespace korvala {

// Failures reach the sync scheduler from two client stacks and as plain machine codes, so
// these rules read the error's text form. None of them throws.

// ApiException's "ApiException: <message> (Status: <code>)", any other error's what().
QString syncErrorText(const std::exception& error);

// Offline, timed out or the server unavailable: telemetry records these as offline.
bool isSyncNetworkError(const QString& errorText);
bool isSyncNetworkError(const std::exception& error);
// Signed out: the session ended or was refused.
bool isSyncSessionExpiredError(const QString& errorText);
bool isSyncSessionExpiredError(const std::exception& error);

// The Turkish sentence the screens show for a failed pass.
QString humanizeSyncError(const QString& errorText);

}  // namespace korvala
