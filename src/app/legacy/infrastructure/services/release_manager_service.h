#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "infrastructure/services/update_info.h"

class QNetworkAccessManager;

namespace korvala {

class ApiClient;
class BinaryMessenger;
struct MethodResponse;

struct ReleaseManagerOptions {
    // PEM; empty refuses every installer. The start-up passes the build's key.
    QByteArray publicKeyPem;
    QString releaseChannel = QStringLiteral("stable");
    // Empty: "KorvalaUpdates" in the temporary folder.
    QString updatesFolder;
    // The runner's messenger; null behaves as a channel without a handler.
    BinaryMessenger* messenger = nullptr;
    // Ends the process with exit code 0 after the delay; unset quits the application.
    std::function<void(std::chrono::milliseconds)> quit;
    // Opens a file with the system's default program; unset uses the desktop services.
    std::function<bool(const QString& path)> openWithDefaultProgram;
    // Empty: this program's own path.
    QString runningProgramPath;
    std::chrono::milliseconds checkTimeLimit{10'000};
    // The runner waits for the elevation prompt's answer.
    std::chrono::milliseconds channelTimeLimit{300'000};
    // A download that receives nothing for this long is abandoned.
    std::chrono::milliseconds downloadIdleLimit{30'000};
};

// The update check, download and install.
//   GET "/api/v1/updates/latest-metadata" ?channel=&current_version=&platform=windows&
//       device_id=[&company_id=] -> {"version", "notes", "download_url", "sha256",
//       "signature", "forced"}
// An installer runs only after its signature verifies against the release key; the download
// and the verification read the file in pieces, so memory does not grow with its size.
//
// Contract: checkForUpdates and installUpdate never throw (a cancelled await aside); the
// service outlives every call it started. Main thread only.
class ReleaseManagerService : public QObject {
public:
    static inline const QString kLatestMetadataPath = QStringLiteral("/api/v1/updates/latest-metadata");
    static inline const QString kConnectionFailed =
        QStringLiteral("Bağlantı kurulamadı. İnternet bağlantınızı kontrol edin.");
    static inline const QString kInstallLogName = QStringLiteral("korvala_inno_install.log");
    static constexpr std::chrono::milliseconds quitAfterLaunch{100};
    static constexpr std::chrono::milliseconds quitAfterDefaultProgram{600};
    static constexpr qint64 maxDownloadBytes = qint64(2) << 30;

    using Progress = std::function<void(qint64 received, qint64 total)>;

    ReleaseManagerService(std::shared_ptr<ApiClient> client, ReleaseManagerOptions options);
    ~ReleaseManagerService() override;

    QCoro::Task<UpdateInfo> checkForUpdates(std::optional<QString> companyId, QString currentVersion,
                                            QString deviceIdentity, std::optional<QString> accessToken);
    // The installer's path in the updates folder. Throws AppError with a Turkish message: an
    // address that is not https, a file name that reduces to nothing, a failed or stalled
    // transfer, a digest that differs from the offer's. A failure leaves no file behind.
    QCoro::Task<QString> downloadUpdate(UpdateInfo offer, Progress progress = {});
    QCoro::Task<InstallResult> installUpdate(QString installerPath, std::optional<QString> expectedSha256,
                                             std::optional<QString> signature);

    static QString buildWindowsInstallerArgs(const QString& logPath);
    // CR, LF, NUL, '"', '&', '|', '<', '>', '^', '%' or '!': characters a command line would read.
    static bool hasForbiddenPathCharacter(const QString& path);
    // Letters and digits (ASCII), '-', '_' and '.', without leading dots; none when nothing is left.
    static std::optional<QString> safeFileName(const QString& name);
    // The offer read from an answer body; noUpdate (and a warning line) for an unusable one.
    static UpdateInfo offerFrom(const QByteArray& body, const QString& currentVersion);
    QString updatesFolder() const;

private:
    QCoro::Task<MethodResponse> callUpdater(QString installerPath, QString parameters);
    InstallResult afterChannelAnswer(const MethodResponse& response, const QString& installerPath);
    void quitAfter(std::chrono::milliseconds delay) const;

    const std::shared_ptr<ApiClient> client_;
    const ReleaseManagerOptions options_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace korvala
