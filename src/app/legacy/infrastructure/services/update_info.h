#pragma once

#include <QString>

namespace korvala {

// The outcome of one update check: an offer, no update, or a failed check with its message.
struct UpdateInfo {
    bool isUpdateAvailable = false;
    bool isCheckFailed = false;
    QString failureMessage;
    QString version;
    QString notes;
    // https only; the download refuses anything else.
    QString downloadUrl;
    // 64 hex characters, or empty.
    QString sha256;
    // Base64 RSA PKCS#1 v1.5 SHA-256 signature of the installer, or empty.
    QString signature;
    bool isForced = false;

    static UpdateInfo failed(QString message) {
        UpdateInfo info;
        info.isCheckFailed = true;
        info.failureMessage = std::move(message);
        return info;
    }
    static UpdateInfo noUpdate() { return UpdateInfo{}; }

    bool operator==(const UpdateInfo&) const = default;
};

enum class InstallResult { success, openFileFailed };

}  // namespace korvala
