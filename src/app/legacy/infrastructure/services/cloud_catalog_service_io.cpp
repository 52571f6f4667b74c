/*
 * Downloads the catalogue archive into a new temporary file and hands it over once its length and
 * SHA-256 digest match. fetchArchive reads the description first, then receive feeds the reply's
 * bytes to an ArchiveSink, which writes, counts and hashes them. A Stop value carries the reason
 * for an early end out of the signal handlers, and throwFor turns it into an exception after the
 * wait. The sink owns the file until keep(), so any exception on the way deletes it.
 */
#include "infrastructure/services/cloud_catalog_service_io.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>
#include <QCoro/QCoroNetworkReply>
#include <algorithm>

#include "infrastructure/network/api_client.h"
#include "infrastructure/services/installer_verifier.h"
#include "platform/crypto.h"
#include "platform/errors.h"
#include "platform/known_folders.h"
#include "platform/private_files.h"
#include "platform/tls_roots.h"

namespace korvala {

namespace {

const QString kUnavailable = QStringLiteral("Hazır katalog şu anda kullanılamıyor.");
const QString kIncomplete = QStringLiteral("Katalog eksik indirildi. Lütfen yeniden deneyin.");
const QString kUnverified = QStringLiteral("Katalog doğrulaması başarısız oldu. Lütfen yeniden deneyin.");
const QString kNoConnection = QStringLiteral("Katalog indirilemedi. İnternet bağlantınızı kontrol edin.");
const QString kCannotWrite = QStringLiteral("Katalog geçici dosyaya yazılamadı.");
const QString kVerifying = QStringLiteral("İndirilen katalog doğrulanıyor...");
const QString kDone = QStringLiteral("İndirme tamamlandı, katalog çözümleniyor...");

QString statusFailure(int status) { return QStringLiteral("Katalog indirilemedi (%1).").arg(status); }

// A name nobody can guess ahead of the download, so no other user can place a file there first.
QString newArchivePath() {
    const QString folder = KnownFolders::temporary();
    PrivateFiles::makeFolder(folder);
    const QString name = IoCloudCatalogService::filePrefix +
                         QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char('-') +
                         QString::number(QRandomGenerator::system()->generate64(), 16) + QStringLiteral(".zip");
    return QDir(folder).filePath(name);
}

// Why a download stopped before its body ended.
enum class Stop { none, status, cannotWrite, tooLong, stalled };

// The archive as it arrives: written, counted and hashed chunk by chunk; removed unless kept.
class ArchiveSink {
public:
    ArchiveSink(std::int64_t descriptionSize, std::int64_t maxBytes, CloudCatalogService::Progress progress)
        : descriptionSize_(descriptionSize), maxBytes_(maxBytes), progress_(std::move(progress)) {}
    ~ArchiveSink() {
        // Runs on each failure path as the coroutine frame unwinds. The name is still empty when
        // begin() refused the answer before choosing a path.
        if (isKept_) return;
        file_.close();
        if (!file_.fileName().isEmpty()) QFile::remove(file_.fileName());
    }

    // At the answer's head: its status, its length, the file.
    Stop begin(QNetworkReply& reply) {
        // Set before the status check: it records that an answer arrived, which throwFor needs to
        // tell a lost line from a missing connection.
        isStarted_ = true;
        status_ = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status_ < 200 || status_ > 299) return Stop::status;
        const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
        // The answer's own length wins over the description's size, which is a fallback for
        // replies without a Content-Length.
        expected_ = length.isValid() ? length.toLongLong() : descriptionSize_;
        if (expected_ > maxBytes_) return Stop::tooLong;
        file_.setFileName(newArchivePath());
        return PrivateFiles::openNewFile(file_) ? Stop::none : Stop::cannotWrite;
    }

    Stop write(const QByteArray& chunk) {
        // Counted before writing, so a chunk that passes a limit is not stored: with 1000 bytes
        // expected and 900 received, a chunk of 200 makes 1100 and stops the download. With no
        // known length, maxBytes_ alone bounds it.
        received_ += chunk.size();
        if (received_ > maxBytes_ || (expected_ >= 1 && received_ > expected_)) return Stop::tooLong;
        if (file_.write(chunk) != chunk.size()) return Stop::cannotWrite;
        digest_.update(chunk);
        if (progress_) {
            // An unknown length keeps the bar at 0; 512 of 2048 bytes give 0.25 and "512 B / 2.0
            // KB indirildi".
            const double fraction = expected_ < 1 ? 0.0 : std::clamp(double(received_) / double(expected_), 0.0, 1.0);
            progress_(fraction, CloudCatalogService::formatBytes(received_) + QStringLiteral(" / ") +
                                    CloudCatalogService::formatBytes(expected_) + QStringLiteral(" indirildi"));
        }
        return Stop::none;
    }

    bool close() {
        // QFile::close() ignores errors from its own flush, so the flush is made and tested first;
        // a full disk may show up only here.
        const bool isFlushed = file_.flush();
        file_.close();
        return isFlushed && file_.error() == QFileDevice::NoError;
    }
    QString digestHex() { return QString::fromLatin1(digest_.finish().toHex()); }
    CloudCatalogDownload keep() {
        // From here the destructor leaves the file alone and the caller must delete it.
        isKept_ = true;
        return {file_.fileName(), received_};
    }

    bool isStarted() const { return isStarted_; }
    int status() const { return status_; }
    std::int64_t expected() const { return expected_; }
    std::int64_t received() const { return received_; }

private:
    const std::int64_t descriptionSize_;
    const std::int64_t maxBytes_;
    const CloudCatalogService::Progress progress_;
    QFile file_;
    // Hashed beside the writing: the digest alone takes about as long as storing the bytes.
    crypto::BackgroundSha256 digest_;
    bool isStarted_ = false;
    bool isKept_ = false;
    int status_ = 0;
    // Below 1 means the length is unknown, which turns off the exact length checks.
    std::int64_t expected_ = 0;
    std::int64_t received_ = 0;
};

QNetworkRequest archiveRequest(const ApiClient& client) {
    QNetworkRequest request(client.resolveUri(IoCloudCatalogService::archivePath));
    request.setRawHeader("Accept", "application/zip");
    const std::optional<QString>& token = client.jwtToken();
    if (token && !token->isEmpty()) request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    return request;
}

// Streams the body into `sink` until the reply ends, a limit is passed or the line goes quiet.
QCoro::Task<Stop> receive(QNetworkReply* reply, ArchiveSink& sink, std::chrono::milliseconds idleLimit) {
    Stop stop = Stop::none;
    // The first reason wins. It is stored before abort(), because abort() emits finished at once
    // and handlers run from it must already see the stop.
    const auto halt = [reply, &stop](Stop why) {
        if (stop != Stop::none || why == Stop::none) return;
        stop = why;
        reply->abort();
    };
    // Opens the sink at the first call, then empties the reply in pieces of at most 1 MiB, so 3
    // MiB waiting make three writes. Each piece can end the loop through halt.
    const auto drain = [reply, &sink, &stop, halt] {
        if (stop != Stop::none) return;
        if (!sink.isStarted()) {
            halt(sink.begin(*reply));
            if (stop != Stop::none) return;
        }
        while (stop == Stop::none && reply->bytesAvailable() > 0) halt(sink.write(reply->read(std::min<qint64>(reply->bytesAvailable(), 1 << 20))));
    };
    // Measures silence, not total time: each arrival restarts it, so a slow but steady download
    // may run on. It is also the context object of the reply's connections, which therefore end
    // with this frame.
    QTimer idle;
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, reply, [halt] { halt(Stop::stalled); });
    QObject::connect(reply, &QNetworkReply::readyRead, &idle, [&idle, idleLimit, drain] {
        idle.start(idleLimit);
        drain();
    });
    // Headers count as a sign of life even before any body byte comes.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &idle, [&idle, idleLimit] { idle.start(idleLimit); });
    if (!reply->isFinished()) {
        // Started before the wait, so a server that never answers is also cut off.
        idle.start(idleLimit);
        co_await qCoro(reply).waitForFinished();
    }
    idle.stop();
    // The handlers refer to locals of this frame; after this the last bytes are drained by the
    // direct call below and not by a signal.
    QObject::disconnect(reply, nullptr, &idle, nullptr);
    // What arrived with the end, and the head of an answer without a body.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) drain();
    co_return stop;
}

// The sink's and timer's reasons come first: abort() leaves an error on the reply too, which would
// otherwise be reported as a broken line. Without a stop, a sink that never started means no HTTP
// answer came.
void throwFor(Stop stop, const ArchiveSink& sink, const QNetworkReply& reply) {
    switch (stop) {
        case Stop::none:
            break;
        case Stop::status:
            throw AppError(AppErrorCode::network, statusFailure(sink.status()));
        case Stop::cannotWrite:
            throw AppError(AppErrorCode::io, kCannotWrite);
        case Stop::tooLong:
            throw AppError(AppErrorCode::corruptFile, kIncomplete);
        case Stop::stalled:
            throw AppError(AppErrorCode::timeout, kIncomplete);
    }
    if (!sink.isStarted()) throw AppError(AppErrorCode::network, kNoConnection);
    // The line broke off within the body.
    if (reply.error() != QNetworkReply::NoError) throw AppError(AppErrorCode::network, kIncomplete);
}

QCoro::Task<CloudCatalogMetadata> describe(std::shared_ptr<ApiClient> client) {
    const ApiResponse response = co_await client->get(IoCloudCatalogService::descriptionPath);
    const std::optional<Json> body = tryParseJson(response.body.toUtf8());
    if (!body || !body->is_object()) throw StateError(kUnavailable);
    const auto available = body->find("available");
    // Only a JSON true passes; a missing field, a null or the text "true" counts as unavailable.
    if (available == body->end() || !available->is_boolean() || !available->get<bool>()) throw StateError(kUnavailable);
    co_return CloudCatalogMetadata::fromJson(*body);
}

// Takes its client, limits and callback by value, since the coroutine outlives the call that
// starts it and uses nothing of the service object.
QCoro::Task<CloudCatalogDownload> fetchArchive(std::shared_ptr<ApiClient> client, CloudCatalogLimits limits,
                                               CloudCatalogService::Progress progress) {
    const CloudCatalogMetadata metadata = co_await describe(client);
    // Content from the cloud is taken only against its digest: without one, nothing is fetched.
    const QString expectedDigest = metadata.sha256.value_or(QString()).trimmed().toLower();
    if (!isSha256Hex(expectedDigest)) throw AppError(AppErrorCode::corruptFile, kUnverified);

    TlsRoots::ensureInstalled();
    // Declaration order matters: the reply is destroyed first, then the sink it feeds, then the
    // manager that made it.
    QNetworkAccessManager network;
    ArchiveSink sink(metadata.sizeBytes, limits.maxBytes, progress);
    const std::unique_ptr<QNetworkReply> reply(network.get(archiveRequest(*client)));
    const Stop stop = co_await receive(reply.get(), sink, limits.idleLimit);
    throwFor(stop, sink, *reply);
    // Closed before the checks, so a late write failure is reported as such and not as a bad
    // archive.
    if (!sink.close()) throw AppError(AppErrorCode::io, kCannotWrite);
    // Catches a body that ended early without a network error, such as 900 of 1000 bytes; write()
    // already stopped a longer one.
    if (sink.expected() >= 1 && sink.received() != sink.expected()) throw AppError(AppErrorCode::corruptFile, kIncomplete);
    if (progress) progress(1.0, kVerifying);
    if (sink.digestHex() != expectedDigest) throw AppError(AppErrorCode::corruptFile, kUnverified);
    if (progress) progress(1.0, kDone);
    // Must stay the last step: an exception after it would leave a file that nobody owns.
    co_return sink.keep();
}

}  // namespace

IoCloudCatalogService::IoCloudCatalogService(std::shared_ptr<ApiClient> apiClient, CloudCatalogLimits limits)
    : apiClient_(std::move(apiClient)), limits_(limits) {}

QCoro::Task<CloudCatalogMetadata> IoCloudCatalogService::fetchMetadata() { return describe(apiClient_); }

QCoro::Task<CloudCatalogDownload> IoCloudCatalogService::download(Progress progress) {
    return fetchArchive(apiClient_, limits_, std::move(progress));
}

QCoro::Task<> IoCloudCatalogService::cleanup(QString path) {
    // An empty path or a file already gone succeeds, so cleanup may be repeated; an existing file
    // that cannot be removed throws.
    if (!path.isEmpty() && QFileInfo::exists(path) && !QFile::remove(path)) {
        throw AppError(AppErrorCode::io, QStringLiteral("Geçici katalog dosyası silinemedi."));
    }
    co_return;
}

std::shared_ptr<CloudCatalogService> createCloudCatalogService(std::shared_ptr<ApiClient> apiClient,
                                                               CloudCatalogLimits limits) {
    return std::make_shared<IoCloudCatalogService>(std::move(apiClient), limits);
}

}  // namespace korvala
