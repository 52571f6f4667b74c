#include "infrastructure/services/release_manager_service.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <coroutine>

#include "infrastructure/network/api_client.h"
#include "infrastructure/services/installer_verifier.h"
#include "platform/capped_reply.h"
#include "infrastructure/services/release_version.h"
#include "platform/channel/method_channel.h"
#include "platform/crypto.h"
#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "platform/json.h"
#include "platform/known_folders.h"
#include "platform/private_files.h"
#include "platform/worker_thread.h"
#include "platform/tls_roots.h"

namespace korvala {

namespace {

// Texts used inside coroutines live here: this compiler cannot put a string literal's array
// into a coroutine frame.
const QString kTag = QStringLiteral("[ReleaseManager]");
const QString kChannelName = QStringLiteral("korvala/windows_updater");
const std::string kLaunchMethod = "launchInstaller";
const QString kNotSecure = QStringLiteral("İndirme adresi güvenli değil (https gerekli).");
const QString kBadFileName = QStringLiteral("İndirme adresindeki dosya adı kullanılamıyor.");
const QString kDownloadFailed = QStringLiteral("Güncelleme indirilemedi. İnternet bağlantınızı kontrol edin.");
const QString kDownloadStalled = QStringLiteral("Güncelleme indirmesi yanıt vermedi.");
const QString kDigestMismatch = QStringLiteral("İndirilen dosya doğrulanamadı.");
const QString kCannotWrite = QStringLiteral("Güncelleme dosyası kaydedilemedi.");
const QString kPathRefused = QStringLiteral("path_character");
const QString kTooLarge = QStringLiteral("Güncelleme dosyası beklenenden büyük.");

QString managerStatusFailure(int status) { return QStringLiteral("Sunucu yanıt vermedi (%1).").arg(status); }

void warn(const QString& line) { qDebug().noquote() << kTag << line; }

// Waits for the reply's end; false when `idleLimit` passed without news and the reply was aborted.
QCoro::Task<bool> finishWithin(QNetworkReply* reply, std::chrono::milliseconds idleLimit, bool restartOnData) {
    bool isTimedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, [&isTimedOut, reply] {
        isTimedOut = true;
        reply->abort();
    });
    if (restartOnData) {
        QObject::connect(reply, &QNetworkReply::downloadProgress, &timer, [&timer, idleLimit] { timer.start(idleLimit); });
    }
    if (!reply->isFinished()) timer.start(idleLimit);
    co_await qCoro(reply).waitForFinished();
    co_return !isTimedOut;
}

// The one answer of a method call, awaited.
struct ResponseSlot {
    std::optional<MethodResponse> response;
    std::coroutine_handle<> waiter;
};
struct ResponseAwaiter {
    ResponseSlot* slot;
    bool await_ready() const noexcept { return slot->response.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { slot->waiter = handle; }
    MethodResponse await_resume() { return *slot->response; }
};

QCoro::Task<MethodResponse> invokeOnChannel(BinaryMessenger* messenger, QString path, QString parameters) {
    if (!messenger) co_return MethodResponse::notImplemented();
    auto slot = std::make_shared<ResponseSlot>();
    MethodChannel channel(kChannelName, messenger);
    EncodableMap arguments{{EncodableValue("installerPath"), EncodableValue(path.toStdString())},
                           {EncodableValue("parameters"), EncodableValue(parameters.toStdString())}};
    channel.invokeMethod(kLaunchMethod, EncodableValue(std::move(arguments)), [slot](const MethodResponse& response) {
        if (slot->response) return;
        slot->response = response;
        if (auto waiter = std::exchange(slot->waiter, {})) {
            // Resumed from the event loop, never inside the runner's reply.
            QTimer::singleShot(0, QCoreApplication::instance(), [waiter] { waiter.resume(); });
        }
    });
    // Trivially destructible on purpose, like the guarded helper's awaiter.
    co_return co_await ResponseAwaiter{slot.get()};
}

// The file being downloaded: written and hashed piece by piece, removed unless kept.
class DownloadSink {
public:
    explicit DownloadSink(const QString& path) : file_(path) {}
    ~DownloadSink() {
        if (!isKept_) {
            file_.close();
            file_.remove();
        }
    }
    bool open() {
        constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        return file_.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerOnly) && file_.setPermissions(ownerOnly);
    }
    bool write(const QByteArray& data) {
        if (hasFailed_) return false;
        written_ += data.size();
        if (written_ > ReleaseManagerService::maxDownloadBytes || file_.write(data) != data.size()) {
            hasFailed_ = true;
            return false;
        }
        digest_.update(data);
        return true;
    }
    bool hasFailed() const { return hasFailed_; }
    bool isTooLarge() const { return written_ > ReleaseManagerService::maxDownloadBytes; }
    QString finishHex() {
        file_.close();
        return QString::fromLatin1(digest_.finish().toHex());
    }
    // Moves the finished file to `target`, replacing an older one.
    bool keepAs(const QString& target) {
        QFile::remove(target);
        if (!file_.rename(target)) return false;
        isKept_ = true;
        return true;
    }

private:
    QFile file_;
    crypto::Sha256Stream digest_;
    qint64 written_ = 0;
    bool hasFailed_ = false;
    bool isKept_ = false;
};

struct DownloadTarget {
    QUrl url;
    QString path;
};

DownloadTarget targetOf(const UpdateInfo& offer, const QString& folder) {
    const QUrl url(offer.downloadUrl.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) throw ArgumentError(kNotSecure);
    const std::optional<QString> name = ReleaseManagerService::safeFileName(url.fileName());
    if (!name) throw ArgumentError(kBadFileName);
    // In the shared temporary folder: nobody else may swap the installer before it runs.
    if (!PrivateFiles::makeOwnFolder(folder)) throw AppError(AppErrorCode::io, kCannotWrite);
    const QString root = QDir(folder).absolutePath();
    const QString path = QDir::cleanPath(QDir(root).filePath(*name));
    if (QFileInfo(path).absolutePath() != root) throw ArgumentError(kBadFileName);
    return DownloadTarget{url, path};
}

QNetworkRequest checkRequest(QUrl url, const QString& channel, const std::optional<QString>& companyId,
                             const QString& currentVersion, const QString& deviceIdentity,
                             const std::optional<QString>& accessToken) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("channel"), channel);
    query.addQueryItem(QStringLiteral("current_version"), currentVersion);
    query.addQueryItem(QStringLiteral("platform"), QStringLiteral("windows"));
    query.addQueryItem(QStringLiteral("device_id"), deviceIdentity);
    if (companyId && !companyId->isEmpty()) query.addQueryItem(QStringLiteral("company_id"), *companyId);
    url.setQuery(query);
    TlsRoots::ensureInstalled();
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    if (!currentVersion.isEmpty()) request.setRawHeader("x-app-version", currentVersion.toUtf8());
    if (accessToken && !accessToken->isEmpty()) request.setRawHeader("Authorization", "Bearer " + accessToken->toUtf8());
    return request;
}

void warnDownloadFailed(int status, const QString& error) {
    warn(QStringLiteral("download failed: status %1, %2").arg(status).arg(error));
}

QString partPathOf(const QString& path) { return path + QStringLiteral(".part"); }

void warnRefused(const QString& reason) { warn(QStringLiteral("installer refused: ") + reason); }

}  // namespace

ReleaseManagerService::ReleaseManagerService(std::shared_ptr<ApiClient> client, ReleaseManagerOptions options)
    : client_(std::move(client)), options_(std::move(options)), network_(std::make_unique<QNetworkAccessManager>()) {
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

ReleaseManagerService::~ReleaseManagerService() = default;

QString ReleaseManagerService::updatesFolder() const {
    if (!options_.updatesFolder.isEmpty()) return options_.updatesFolder;
    return QDir(KnownFolders::temporary()).filePath(QStringLiteral("KorvalaUpdates"));
}

QString ReleaseManagerService::buildWindowsInstallerArgs(const QString& logPath) {
    return QStringLiteral("/SILENT /SP- /NOCANCEL /CLOSEAPPLICATIONS /FORCECLOSEAPPLICATIONS /NORESTART /LOG=\"") +
           logPath + QLatin1Char('"');
}

bool ReleaseManagerService::hasForbiddenPathCharacter(const QString& path) {
    static const QString forbidden = QStringLiteral("\r\n\"&|<>^%!") + QChar(u'\0');
    for (const QChar c : path) {
        if (forbidden.contains(c)) return true;
    }
    return false;
}

std::optional<QString> ReleaseManagerService::safeFileName(const QString& name) {
    QString safe;
    for (const QChar c : name) {
        const bool isAsciiLetterOrDigit =
            (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (isAsciiLetterOrDigit || c == u'-' || c == u'_' || c == u'.') safe.append(c);
    }
    while (safe.startsWith(QLatin1Char('.'))) safe.remove(0, 1);
    if (safe.isEmpty()) return std::nullopt;
    return safe;
}

UpdateInfo ReleaseManagerService::offerFrom(const QByteArray& body, const QString& currentVersion) {
    const std::optional<Json> json = tryParseJson(body);
    if (!json || !json->is_object()) {
        warn(QStringLiteral("release answer is not an object"));
        return UpdateInfo::noUpdate();
    }
    const Json& answer = *json;
    const auto versionValue = answer.find("version");
    if (versionValue == answer.end() || !versionValue->is_string()) {
        warn(QStringLiteral("release answer without a version text"));
        return UpdateInfo::noUpdate();
    }
    const QString offered = fromStd(versionValue->get<std::string>());
    const std::optional<ReleaseVersion> offeredVersion = ReleaseVersion::parse(offered);
    const std::optional<ReleaseVersion> current = ReleaseVersion::parse(currentVersion);
    if (!offeredVersion || !current) {
        warn(QStringLiteral("release version not comparable: offered \"%1\", current \"%2\"").arg(offered, currentVersion));
        return UpdateInfo::noUpdate();
    }
    if (!offeredVersion->isNewerThan(*current)) return UpdateInfo::noUpdate();
    auto text = [&answer](const char* key) {
        const auto found = answer.find(key);
        if (found == answer.end() || found->is_null()) return QString();
        if (!found->is_string()) {
            warn(QStringLiteral("release field %1 is not a text; ignored").arg(QString::fromLatin1(key)));
            return QString();
        }
        return fromStd(found->get<std::string>());
    };
    UpdateInfo info;
    info.isUpdateAvailable = true;
    info.version = offered;
    info.notes = text("notes");
    info.downloadUrl = text("download_url");
    info.sha256 = text("sha256");
    info.signature = text("signature");
    const auto forced = answer.find("forced");
    info.isForced = forced != answer.end() && forced->is_boolean() && forced->get<bool>();
    return info;
}

QCoro::Task<UpdateInfo> ReleaseManagerService::checkForUpdates(std::optional<QString> companyId, QString currentVersion,
                                                                QString deviceIdentity,
                                                                std::optional<QString> accessToken) {
    const QUrl base = client_ ? client_->resolveUri(kLatestMetadataPath) : QUrl(kLatestMetadataPath);
    const QNetworkRequest request =
        checkRequest(base, options_.releaseChannel, companyId, currentVersion, deviceIdentity, accessToken);
    std::unique_ptr<QNetworkReply> reply(network_->get(request));
    CappedReply capped(reply.get(), CappedReply::kJsonBytes);
    const bool isInTime = co_await finishWithin(reply.get(), options_.checkTimeLimit, false);
    if (capped.isOverCap()) co_return UpdateInfo::failed(CappedReply::tooLargeMessage(capped.cap()));
    if (!isInTime) co_return UpdateInfo::failed(kConnectionFailed);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) co_return UpdateInfo::failed(kConnectionFailed);
    if (status.toInt() != 200) co_return UpdateInfo::failed(managerStatusFailure(status.toInt()));
    const QByteArray body = capped.takeBody();
    if (capped.isOverCap()) co_return UpdateInfo::failed(CappedReply::tooLargeMessage(capped.cap()));
    co_return offerFrom(body, currentVersion);
}

QCoro::Task<QString> ReleaseManagerService::downloadUpdate(UpdateInfo offer, Progress progress) {
    const DownloadTarget target = targetOf(offer, updatesFolder());
    if (!offer.sha256.isEmpty() && !isSha256Hex(offer.sha256)) throw ArgumentError(kDigestMismatch);
    auto sink = std::make_shared<DownloadSink>(partPathOf(target.path));
    if (!sink->open()) throw AppError(AppErrorCode::io, kCannotWrite);

    TlsRoots::ensureInstalled();
    std::unique_ptr<QNetworkReply> reply(network_->get(QNetworkRequest(target.url)));
    QNetworkReply* raw = reply.get();
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, sink] {
        if (!sink->write(raw->readAll())) raw->abort();
    });
    if (progress) QObject::connect(raw, &QNetworkReply::downloadProgress, raw, progress);
    const bool isInTime = co_await finishWithin(raw, options_.downloadIdleLimit, true);
    if (!sink->hasFailed() && raw->bytesAvailable() > 0) sink->write(raw->readAll());
    if (!isInTime) throw AppError(AppErrorCode::timeout, kDownloadStalled);
    if (sink->isTooLarge()) throw AppError(AppErrorCode::refusedByRule, kTooLarge);
    if (sink->hasFailed()) throw AppError(AppErrorCode::io, kCannotWrite);
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (raw->error() != QNetworkReply::NoError || status != 200) {
        warnDownloadFailed(status, raw->errorString());
        throw AppError(AppErrorCode::network, kDownloadFailed);
    }
    const QString digest = sink->finishHex();
    if (!offer.sha256.isEmpty() && digest.compare(offer.sha256, Qt::CaseInsensitive) != 0) {
        throw AppError(AppErrorCode::corruptFile, kDigestMismatch);
    }
    if (!sink->keepAs(target.path)) throw AppError(AppErrorCode::io, kCannotWrite);
    co_return target.path;
}

QCoro::Task<InstallResult> ReleaseManagerService::installUpdate(QString installerPath,
                                                               std::optional<QString> expectedSha256,
                                                               std::optional<QString> signature) {
    const QString program =
        options_.runningProgramPath.isEmpty() ? QCoreApplication::applicationFilePath() : options_.runningProgramPath;
    if (installerPath.isEmpty() || hasForbiddenPathCharacter(installerPath) || hasForbiddenPathCharacter(program)) {
        warnRefused(kPathRefused);
        co_return InstallResult::openFileFailed;
    }
    const QString path = QFileInfo(installerPath).absoluteFilePath();
    const QByteArray key = options_.publicKeyPem;
    const QString sha = expectedSha256.value_or(QString());
    const QString signatureText = signature.value_or(QString());
    std::function<InstallerVerification()> work = [path, key, sha, signatureText] {
        return verifyInstaller(path, key, sha, signatureText);
    };
    const InstallerVerification verification = co_await GuardedTaskRunner::guarded(
        this, runOnWorkerThread<InstallerVerification>(std::move(work)));
    if (!verification.isTrusted) {
        warnRefused(verification.reason);
        co_return InstallResult::openFileFailed;
    }
    const QString logPath = QDir::toNativeSeparators(QFileInfo(path).absoluteDir().filePath(kInstallLogName));
    const MethodResponse response = co_await GuardedTaskRunner::guarded(
        this, callUpdater(QDir::toNativeSeparators(path), buildWindowsInstallerArgs(logPath)), options_.channelTimeLimit);
    co_return afterChannelAnswer(response, path);
}

QCoro::Task<MethodResponse> ReleaseManagerService::callUpdater(QString installerPath, QString parameters) {
    return invokeOnChannel(options_.messenger, std::move(installerPath), std::move(parameters));
}

InstallResult ReleaseManagerService::afterChannelAnswer(const MethodResponse& response, const QString& installerPath) {
    switch (response.kind) {
        case MethodResponse::Kind::success: {
            const std::string* text = response.value.getIf<std::string>();
            if (text && *text == "launched") {
                quitAfter(quitAfterLaunch);
                return InstallResult::success;
            }
            warn(QStringLiteral("installer not started: ") + QString::fromStdString(text ? *text : std::string("?")));
            return InstallResult::openFileFailed;
        }
        case MethodResponse::Kind::error:
        case MethodResponse::Kind::notImplemented:
            break;
    }
    warn(QStringLiteral("updater channel failed (%1); opening with the default program")
             .arg(QString::fromStdString(response.errorCode)));
    const bool isOpened = options_.openWithDefaultProgram
                              ? options_.openWithDefaultProgram(installerPath)
                              : QDesktopServices::openUrl(QUrl::fromLocalFile(installerPath));
    if (!isOpened) return InstallResult::openFileFailed;
    quitAfter(quitAfterDefaultProgram);
    return InstallResult::success;
}

void ReleaseManagerService::quitAfter(std::chrono::milliseconds delay) const {
    if (options_.quit) {
        options_.quit(delay);
        return;
    }
    QTimer::singleShot(delay, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
}

}  // namespace korvala
