/*
 * Shares product pictures between the devices of a shop over the local network, with a cloud
 * origin as the second source. start() sets the folder and the company scope and gets a shared
 * secret; only then are the HTTP front and the UDP socket opened and the device announced.
 * Announcements that pass admittedSender() fill the peer set, and serve() answers signed requests
 * out of the picture folder. A picture is named by the SHA-256 of its content plus an extension,
 * so received bytes are checked against the name before they are stored. shareLocalImages() turns
 * file paths in product rows into such ids and uploads them, while syncMissingImages() fetches
 * absent ones from peers, then from the cloud.
 */
#include "infrastructure/services/product_image_peer_service.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUdpSocket>
#include <QRegularExpression>
#include <QUrl>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include "domain/services/product_picture_id.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_executor_impl.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/repositories/sql_text.h"
#include "infrastructure/security/secure_token_storage.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "platform/crypto.h"
#include "platform/guarded_task_runner.h"
#include "platform/json.h"
#include "platform/known_folders.h"
#include "platform/private_files.h"
#include "platform/shared_preferences.h"
#include "platform/sqlite.h"

namespace korvala {

namespace product_image_peers {

namespace {

// Compares the top `bits` bits. Zero bits is a case of its own because shifting a 32-bit value by
// 32 is undefined. With 12 bits the mask is 0xFFF00000: 0xAC140105 masks to 0xAC100000 and lies in
// that network, 0xAC200001 masks to 0xAC200000 and does not.
bool inRange(quint32 address, quint32 network, int bits) {
    const quint32 mask = bits == 0 ? 0 : ~quint32(0) << (32 - bits);
    return (address & mask) == (network & mask);
}

// Qt also converts an IPv4-mapped IPv6 address here, so a sender seen through a dual-stack socket
// is judged by the IPv4 rules.
std::optional<quint32> ipv4Of(const QHostAddress& address) {
    bool isIpv4 = false;
    const quint32 value = address.toIPv4Address(&isIpv4);
    if (!isIpv4) return std::nullopt;
    return value;
}

// The signer and the checker both build their text here. Any change to the layout makes signatures
// from devices with the former layout fail.
QByteArray signedText(const QByteArray& method, const QString& path, std::int64_t seconds) {
    return method + '\n' + path.toUtf8() + '\n' + QByteArray::number(seconds);
}

// The mask 0xFE ignores the lowest bit of the first byte, so both 0xFC and 0xFD match. A
// link-local address starts with 0xFE, which stays 0xFE and is refused.
bool isUniqueLocal(const QHostAddress& address) {
    return address.protocol() == QAbstractSocket::IPv6Protocol && (address.toIPv6Address()[0] & 0xFE) == 0xFC;
}

}  // namespace

// Accepts the private IPv4 ranges, IPv4 link-local and IPv4 loopback, and for IPv6 just unique
// local addresses. Loopback passes here so that a request from the same machine can be served; the
// two functions below take it out again for announcing and listening.
bool isShopAddress(const QHostAddress& address) {
    const std::optional<quint32> value = ipv4Of(address);
    if (!value) return isUniqueLocal(address);
    return inRange(*value, 0x0A000000, 8) || inRange(*value, 0xAC100000, 12) || inRange(*value, 0xC0A80000, 16) ||
           inRange(*value, 0xA9FE0000, 16) || inRange(*value, 0x7F000000, 8);
}

// False for IPv6: discovery works with IPv4 senders, as admittedSender() also requires.
bool isAnnouncingAddress(const QHostAddress& address) {
    const std::optional<quint32> value = ipv4Of(address);
    return value && !inRange(*value, 0x7F000000, 8) && isShopAddress(address);
}

// IPv4 loopback is excluded through the announcing rule, and IPv6 link-local addresses fail the
// unique local test.
bool isListeningAddress(const QHostAddress& address) {
    return ipv4Of(address) ? isAnnouncingAddress(address) : isUniqueLocal(address);
}

// An address that appears on two interfaces is listed once, so the front is not asked to bind it
// twice.
QList<QHostAddress> shopInterfaceAddresses() {
    QList<QHostAddress> addresses;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        // Up alone is not enough: an interface can be enabled without being connected, and that is
        // what IsRunning adds.
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (isListeningAddress(address) && !addresses.contains(address)) addresses.append(address);
        }
    }
    return addresses;
}

QList<QHostAddress> ownAddresses() { return QNetworkInterface::allAddresses(); }

// Gives "<seconds>.<hex digest>". The time travels in clear because the receiver needs it to
// rebuild the signed text. `path` must be the percent-encoded form, since serve() checks against
// that form.
QByteArray signRequest(const QByteArray& secret, const QByteArray& method, const QString& path, std::int64_t seconds) {
    return QByteArray::number(seconds) + '.' + crypto::hmacSha256Hex(secret, signedText(method, path, seconds)).toLatin1();
}

// Checks run from cheap to costly: shape, time window, signature, then reuse. Only a header with a
// valid signature reaches `seen_`, so unsigned traffic cannot make it grow. The whole header is
// compared with a freshly signed one, so another spelling of the same number, such as "05" for
// "5", fails too.
bool SignatureCheck::accept(const QByteArray& secret, const QByteArray& method, const QString& path,
                            const QByteArray& header, const QHostAddress& sender) {
    const qsizetype dot = header.indexOf('.');
    // At least one and at most 12 characters may stand before the dot; a present-day Unix time in
    // seconds has 10.
    if (dot <= 0 || dot > 12) return false;
    bool isNumber = false;
    const std::int64_t seconds = header.left(dot).toLongLong(&isNumber);
    if (!isNumber) return false;
    const std::int64_t now = clock_.now().epochMilliseconds() / 1000;
    if (seconds < now - kWindowSeconds || seconds > now + kWindowSeconds) return false;
    if (!crypto::constantTimeEquals(header, signRequest(secret, method, path, seconds))) return false;
    // This is the same bound as in the window check above, so a dropped entry belongs to a header
    // which that check already refuses.
    std::erase_if(seen_, [now](const auto& entry) { return entry.second < now - kWindowSeconds; });
    // emplace() reports false when the header was used before. The sender is part of the key
    // because two devices asking for the same path in the same second produce identical headers,
    // and both must be accepted.
    return seen_.emplace(header + '@' + sender.toString().toLatin1(), seconds).second;
}

// Decides whether a datagram names a usable peer. The payload is only checked for kind, scope and
// port; the address comes from the datagram's source, not from its content. `senders` is asked
// first, before any parsing, and an empty function admits nobody.
std::optional<QHostAddress> admittedSender(const QByteArray& payload, const QHostAddress& sender, const QString& scopeHash,
                                           quint16 port, const std::function<bool(const QHostAddress&)>& senders,
                                           const QList<QHostAddress>& own) {
    if (!senders || !senders(sender)) return std::nullopt;
    const QString text = QString::fromUtf8(payload);
    // Malformed bytes decode to replacement characters: such a datagram is no announcement.
    if (text.contains(QChar::ReplacementCharacter) || text.toUtf8() != payload) return std::nullopt;
    const std::optional<Json> json = tryParseJson(payload);
    if (!json || !json->is_object()) return std::nullopt;
    const auto kind = json->find("kind");
    const auto scope = json->find("scope");
    const auto announced = json->find("port");
    if (kind == json->end() || !kind->is_string() || fromStd(kind->get<std::string>()) != ProductImagePeerService::kKind)
        return std::nullopt;
    if (scope == json->end() || !scope->is_string() || fromStd(scope->get<std::string>()) != scopeHash) return std::nullopt;
    // peerRequest() uses one configured port for every peer, so a device that announces another
    // port could not be reached. A port sent as text or as a fraction is refused as well.
    if (announced == json->end() || !announced->is_number_integer() || announced->get<std::int64_t>() != port)
        return std::nullopt;
    const std::optional<quint32> value = ipv4Of(sender);
    if (!value) return std::nullopt;
    // Rebuilt from the number, so the mapped IPv6 form and the plain form of one address become
    // the same peer.
    const QHostAddress address(*value);
    // A device can receive its own announcement. Without this test it would become its own peer
    // and ask itself for the pictures it lacks.
    const bool isOwn = std::any_of(own.cbegin(), own.cend(), [&](const QHostAddress& mine) { return mine.isEqual(address); });
    if (isOwn) return std::nullopt;
    return address;
}

// An entry exactly as old as the lifetime stays; it goes one millisecond later.
void PeerSet::expire(Timestamp now) {
    peers_.removeIf([now](const auto& peer) {
        return now.epochMilliseconds() - peer.second.epochMilliseconds() > kLifetimeMilliseconds;
    });
}

// Known peers are renewed before the capacity is looked at, so a full set still keeps its members
// alive. A newcomer to a full set is refused with false until an entry expires; it never displaces
// one.
bool PeerSet::note(const QHostAddress& address, Timestamp now) {
    expire(now);
    for (auto& peer : peers_) {
        if (peer.first.isEqual(address)) {
            peer.second = now;
            return true;
        }
    }
    if (peers_.size() >= kCapacity) return false;
    peers_.append({address, now});
    return true;
}

// Returns a list of its own, so a caller may suspend while walking it even if note() changes the
// set meanwhile.
QList<QHostAddress> PeerSet::current(Timestamp now) {
    expire(now);
    QList<QHostAddress> addresses;
    for (const auto& peer : peers_) addresses.append(peer.first);
    return addresses;
}

}  // namespace product_image_peers

namespace {

const QString kDevicePrefix = QStringLiteral("device-image://");
const QString kPathPrefix = QStringLiteral("/product-images/");
// Stands where a picture id would stand in the path, so serve() has to test for it before it
// validates the id.
const QString kManifestPath = QStringLiteral("/product-images/manifest");

// Callers use this to let a cancellation travel on while they turn other failures into an ordinary
// negative result.
bool isCancelled(const std::exception& error) {
    const auto* failure = dynamic_cast<const AppError*>(&error);
    return failure && failure->errorCode() == AppErrorCode::cancelled;
}

// Reads in chunks of 256 KiB so a large picture is not held in memory: 600 KiB takes reads of 256,
// 256 and 88 KiB, then one of 0 that ends the loop. A read error throws, since the digest of a
// partial read would become a wrong id.
QString sha256OfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw StateError(QStringLiteral("picture_unreadable"));
    crypto::Sha256Stream digest;
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(chunk.data(), chunk.size());
        if (read < 0) throw StateError(QStringLiteral("picture_unreadable"));
        if (read == 0) break;
        digest.update(chunk.constData(), read);
    }
    return QString::fromLatin1(digest.finish().toHex());
}

// Written under ".part" and renamed, so no half-written file ever carries an id.
bool storePicture(const QString& folder, const QString& id, const QByteArray& bytes) {
    const QString target = QDir(folder).filePath(id);
    const QString part = target + QStringLiteral(".part");
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // The size comparison catches a short write, as on a full disk, and flush() brings out errors
    // still held in the buffer before the file gets its final name.
    const bool isWritten = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!isWritten) {
        QFile::remove(part);
        return false;
    }
    // The same id means the same content, so a file already there counts as success.
    // QFile::rename() would also refuse to replace it.
    if (QFileInfo::exists(target)) {
        QFile::remove(part);
        return true;
    }
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

// Ties content to its name. It is run before a received picture is stored and before a local one
// is uploaded, so bytes that differ from the id go no further.
bool hasBody(const QByteArray& bytes, const QString& id) {
    return crypto::sha256Hex(bytes) == product_picture_id::digestOf(id);
}

// The body runs inside the retry, each attempt with a new transaction and executor. It may
// therefore run more than once and should change nothing except through the executor.
template <class Body>
void inTransaction(SqliteConnection& db, Body&& body) {
    DatabaseManager::retryOnLock([&] {
        SqliteTransaction transaction(db);
        TransactionExecutorImpl executor(transaction);
        body(executor);
        transaction.commit();
    });
}

// Deletion is deferred because the coroutine holding this may be resumed from inside the reply's
// own finished signal, where deleting the sender directly would be an error. The QPointer turns
// null if the manager has destroyed the reply first, and then nothing is left to do.
struct LaterDeleted {
    explicit LaterDeleted(QNetworkReply* reply) : object(reply) {}
    ~LaterDeleted() {
        if (object) object->deleteLater();
    }
    QPointer<QNetworkReply> object;
};

// Resumes at the reply's end, or at its destruction (the connection's functor goes with it),
// at once: a queued resumption would be lost with a reply deleted before it runs.
struct ReplyFinished {
    QPointer<QNetworkReply> reply;
    // A reply that has already finished will not signal again, so suspending on it would wait for
    // nothing.
    bool await_ready() const noexcept { return !reply || reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> handle) {
        auto resume = std::make_shared<detail::ResumeOnce>(handle);
        QObject::connect(reply.data(), &QNetworkReply::finished, reply.data(), [resume] { resume->now(); });
    }
    void await_resume() const noexcept {}
};

// With a time to live of 1 no router passes the packet on, which keeps announcements on the local
// link. The socket must be bound already, as it has no descriptor before that.
void setTimeToLiveOne(QUdpSocket& socket) {
    const auto descriptor = socket.socketDescriptor();
    if (descriptor < 0) return;
    int ttl = 1;
#ifdef Q_OS_WIN
    ::setsockopt(static_cast<SOCKET>(descriptor), IPPROTO_IP, IP_TTL, reinterpret_cast<const char*>(&ttl), sizeof ttl);
#else
    ::setsockopt(static_cast<int>(descriptor), IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
#endif
}

}  // namespace

// The default value means that no usable answer came. A 404 is still an answer, so callers look at
// `isAnswered` first and at `status` second.
struct ProductImagePeerService::Exchange {
    bool isAnswered = false;  // a whole answer within the cap and the time limit
    int status = 0;
    QByteArray body;
};

ProductImagePeerService::ProductImagePeerService(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), signatures_(*options_.clock) {
    if (!options_.clock) options_.clock = &SystemClock::instance();
}

ProductImagePeerService::~ProductImagePeerService() = default;

bool ProductImagePeerService::isDeviceImageUri(const QString& text) { return product_picture_id::isDeviceImageUri(text); }

std::optional<QString> ProductImagePeerService::imageIdFromUri(const QString& text) {
    return product_picture_id::idOfDeviceImageUri(text);
}

// 0 also when the front exists but no address is bound.
quint16 ProductImagePeerService::httpPort() const { return front_ && !front_->addresses().isEmpty() ? front_->port() : 0; }

QList<QHostAddress> ProductImagePeerService::listeningAddresses() const {
    return front_ ? front_->addresses() : QList<QHostAddress>();
}

int ProductImagePeerService::openConnections() const { return front_ ? front_->openConnections() : 0; }

// Created on first use as a child of the service, so the manager and the replies it owns end with
// the service.
QNetworkAccessManager& ProductImagePeerService::client() {
    if (!client_) client_ = new QNetworkAccessManager(this);
    return *client_;
}

// Looks in local storage first and then asks the cloud, keeping what it gets so that a later start
// needs no network. No client, a failed request and an empty secret all give nullopt; a
// cancellation is thrown on.
QCoro::Task<std::optional<QString>> ProductImagePeerService::lanSecret(QString company) {
    // The key holds the first 16 hex digits of the scope hash, which keeps the secrets of
    // different companies apart. start() must have set `scopeHash_` before this runs.
    const QString key = QStringLiteral("product_images_lan_secret_") + scopeHash_->left(16);
    if (options_.secrets) {
        if (std::optional<QString> stored = options_.secrets->readSecretSync(key); stored && !stored->isEmpty()) {
            co_return stored;
        }
    }
    if (!options_.client) co_return std::nullopt;
    std::optional<QString> secret;
    try {
        const QString path = QStringLiteral("/api/v1/companies/") + QString::fromLatin1(QUrl::toPercentEncoding(company)) +
                             QStringLiteral("/lan-secret");
        // Held locally so the client outlives the suspension even if the options were to change.
        const std::shared_ptr<ApiClient> api = options_.client;
        const ApiResponse response = co_await GuardedTaskRunner::guarded(this, api->get(path), options_.limits.cloud);
        const Json body = response.json();
        const auto found = body.is_object() ? body.find("secret") : body.end();
        if (body.is_object() && found != body.end() && found->is_string() && !found->get<std::string>().empty()) {
            secret = fromStd(found->get<std::string>());
        }
    } catch (const std::exception& error) {
        if (isCancelled(error)) throw;
        qWarning().noquote() << "[ProductImages] no LAN secret:" << error.what();
    }
    if (secret && options_.secrets) {
        // A failed save does not spoil the result: the secret is used now and fetched again at the
        // next start.
        try {
            options_.secrets->saveToken(key, *secret);
        } catch (const std::exception& error) {
            qWarning().noquote() << "[ProductImages] LAN secret not kept:" << error.what();
        }
    }
    co_return secret;
}

// May be called again: for the same company a secret already held and the known peers are kept.
// The folder is set before the secret is sought, so local conversion and the cloud exchange work
// even when the LAN part stays off.
QCoro::Task<> ProductImagePeerService::start(QString companyScope) {
    if (companyScope.trimmed().isEmpty()) co_return;
    const QString hash = crypto::sha256Hex(companyScope.toUtf8());
    // Peers, used signatures and the secret belong to one company and must not carry over to
    // another.
    if (scopeHash_ != hash) {
        peers_.clear();
        signatures_.forget();
        secret_.reset();
    }
    scopeHash_ = hash;
    const QString support = options_.supportDirectory.value_or(KnownFolders::applicationSupport());
    folder_ = QDir(support).filePath(QStringLiteral("product_images"));
    PrivateFiles::makeOwnFolder(*folder_);

    if (!secret_) {
        const QString scope = companyScope;
        if (std::optional<QString> secret = co_await lanSecret(scope)) secret_ = secret->toUtf8();
    }
    if (!secret_) {
        // The flag keeps repeated starts without a secret from notifying again.
        if (!hasNoticedLanOff_) {
            hasNoticedLanOff_ = true;
            qWarning().noquote() << "[ProductImages] LAN picture exchange off: no shared secret from the cloud";
            if (options_.onNotice) options_.onNotice(kLanOffNotice);
        }
        co_return;
    }
    // The socket comes first, because announce() does nothing without it and peers may send
    // requests as soon as they hear the announcement.
    bindSockets();
    announce();
}

// Runs at start and on each timer tick, so an address gained or lost while the program runs is
// followed. The front is created once and kept. A bind failure is thrown only after listenOn() has
// tried every address, and those that could be bound stay in service.
void ProductImagePeerService::refreshAddresses() {
    if (!front_) {
        front_ = std::make_unique<peer_http::RequestFront>(
            options_.limits.serving, [this](const peer_http::RequestHead& head) { return serve(head); });
    }
    // Updated before the binding that may throw, so readDatagrams() knows the device's own
    // addresses even after a failure.
    own_ = options_.ownAddresses ? options_.ownAddresses() : QList<QHostAddress>();
    const QList<QHostAddress> addresses = options_.listenAddresses ? options_.listenAddresses() : QList<QHostAddress>();
    const QStringList failures = front_->listenOn(addresses, options_.httpPort);
    if (!failures.isEmpty()) {
        throw StateError(QStringLiteral("Görsel paylaşım hizmeti açılamadı: ") + failures.join(QStringLiteral("; ")));
    }
}

void ProductImagePeerService::bindSockets() {
    refreshAddresses();
    if (!udp_) {
        // Kept in a local owner until it is bound. If the bind fails, `udp_` stays null and the
        // next call tries again. ShareAddress lets another socket on the same machine use the
        // discovery port too.
        auto socket = std::make_unique<QUdpSocket>();
        if (!socket->bind(options_.bindAddress, options_.discoveryPort, QAbstractSocket::ShareAddress)) {
            throw StateError(QStringLiteral("Görsel duyuru kapısı açılamadı: ") + socket->errorString());
        }
        setTimeToLiveOne(*socket);
        connect(socket.get(), &QUdpSocket::readyRead, this, &ProductImagePeerService::readDatagrams);
        udp_ = std::move(socket);
        announceTimer_ = std::make_unique<QTimer>();
        // The exception is caught because it must not escape into Qt's event loop. The
        // announcement follows in either case, since regular repeats keep this device from
        // expiring in the peer sets of others.
        connect(announceTimer_.get(), &QTimer::timeout, this, [this] {
            try {
                refreshAddresses();
            } catch (const std::exception& error) {
                qWarning().noquote() << "[ProductImages]" << error.what();
            }
            announce();
        });
        announceTimer_->start(options_.limits.announceInterval);
    }
}

// Sends the hash of the company scope, not its text; a receiver only compares it with its own. The
// repeat by timer makes up for a lost datagram.
void ProductImagePeerService::announce() {
    if (!udp_ || !scopeHash_ || !secret_) return;
    const Json payload{{"kind", toStd(kKind)}, {"scope", toStd(*scopeHash_)}, {"port", options_.httpPort}};
    udp_->writeDatagram(dumpJsonBytes(payload), options_.announceAddress, options_.announcePort);
}

// Empties the queue in one go, because Qt does not signal readyRead again while an earlier
// datagram is still unread.
void ProductImagePeerService::readDatagrams() {
    while (udp_ && udp_->hasPendingDatagrams()) {
        // The pending size is -1 when nothing can be read, hence the lower bound of 0.
        QByteArray payload(static_cast<qsizetype>(std::max<qint64>(0, udp_->pendingDatagramSize())), Qt::Uninitialized);
        QHostAddress sender;
        const qint64 read = udp_->readDatagram(payload.data(), payload.size(), &sender);
        // The state is tested after the read, so a datagram that cannot be used yet is discarded
        // instead of staying in the queue.
        if (read < 0 || !scopeHash_ || !secret_) continue;
        // The buffer was not initialised, so anything beyond the bytes actually read has to be cut
        // off before parsing.
        payload.truncate(read);
        if (const auto admitted = product_image_peers::admittedSender(payload, sender, *scopeHash_, options_.peerHttpPort,
                                                                      options_.announcers, own_)) {
            peers_.note(*admitted, options_.clock->now());
        }
    }
}

// A request that is not a GET, comes from outside the shop ranges or has no valid signature gets
// the same 404 as a missing picture. The signature is checked last because accept() marks the
// header as used. A 400 can therefore only reach a caller who signed correctly.
peer_http::Answer ProductImagePeerService::serve(const peer_http::RequestHead& head) {
    const QString path = QUrl::fromEncoded(head.target).path(QUrl::FullyEncoded);
    // "/product-images/manifest" splits into an empty text, "product-images" and "manifest", which
    // makes the 3 segments asked for; a deeper path gives 4 and is refused.
    const QStringList segments = path.split(u'/');
    const bool isOurs = head.method == "GET" && secret_ && product_image_peers::isShopAddress(head.sender) &&
                        segments.size() == 3 && segments[0].isEmpty() && segments[1] == QLatin1String("product-images") &&
                        signatures_.accept(*secret_, "GET", path, head.header(kPeerTokenHeader), head.sender);
    if (!isOurs || !folder_) return peer_http::Answer{404, {}, {}, {}};
    // Decoded after the split, so an encoded slash cannot add a segment. Apart from "manifest",
    // the decoded name must pass the id check before it is joined to the folder.
    const QString name = QUrl::fromPercentEncoding(segments[2].toUtf8()).toLower();
    if (name == QLatin1String("manifest")) {
        Json images = Json::array();
        for (const QFileInfo& entry : QDir(*folder_).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted)) {
            // Files whose names are not picture ids are left out of the list.
            const QString id = entry.fileName().toLower();
            if (product_picture_id::isValid(id)) images.push_back(toStd(id));
        }
        return peer_http::Answer{200, "application/json; charset=utf-8", dumpJsonBytes(Json{{"images", images}}), {}};
    }
    if (!product_picture_id::isValid(name)) return peer_http::Answer{400, {}, {}, {}};
    const QString file = QDir(*folder_).filePath(name);
    if (!QFileInfo(file).isFile()) return peer_http::Answer{404, {}, {}, {}};
    // Streamed by the front, never read whole.
    return peer_http::Answer{200, "image/" + product_picture_id::mimeSubtype(name).toLatin1(), {}, file};
}

// Needs `secret_` to be set: it is dereferenced here unchecked, and both callers test it first.
QNetworkRequest ProductImagePeerService::peerRequest(const QHostAddress& peer, const QString& path) const {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(peer.toString());
    url.setPort(options_.peerHttpPort);
    url.setPath(path);
    QNetworkRequest request(url);
    // Signed in the encoded form, the one the receiver takes from the request line.
    const QString signedPath = url.path(QUrl::FullyEncoded);
    std::int64_t seconds = options_.clock->now().epochMilliseconds() / 1000;
    const std::int64_t oldest = seconds - product_image_peers::SignatureCheck::kWindowSeconds;
    std::erase_if(lastSigned_, [oldest](const auto& entry) { return entry.second < oldest; });
    // The receiver refuses a header it has seen, and the time is all that differs between two
    // requests for one path. So a repeat within the same second moves ahead: three requests at
    // second 1000 are signed 1000, 1001 and 1002. The map is kept by path alone, so requests to
    // different peers advance it too.
    if (const auto last = lastSigned_.find(signedPath); last != lastSigned_.end() && last->second >= seconds) {
        seconds = last->second + 1;
    }
    lastSigned_[signedPath] = seconds;
    request.setRawHeader(kPeerTokenHeader, product_image_peers::signRequest(*secret_, "GET", signedPath, seconds));
    return request;
}

// Runs one request under a size cap and a time limit. A timeout, a network failure or a body over
// the cap gives an Exchange with `isAnswered` false; a cancellation is thrown. Any HTTP status
// that arrives whole counts as an answer, for the caller to judge.
QCoro::Task<ProductImagePeerService::Exchange> ProductImagePeerService::exchange(QNetworkRequest request, QByteArray verb,
                                                                                 QByteArray body, qint64 cap,
                                                                                 std::chrono::milliseconds limit) {
    // A redirect is returned as its 3xx status and not followed, so the signature or the bearer
    // token is not carried to another place.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Qt's transfer timeout restarts when data moves, so a slow trickle could go on past it. The
    // guarded wait below bounds the exchange as a whole.
    request.setTransferTimeout(static_cast<int>(limit.count()));
    QNetworkReply* raw = verb == "POST" ? client().post(request, body) : client().get(request);
    // The manager owns the reply and may go first (the process ending).
    const auto reply = std::make_shared<LaterDeleted>(raw);
    // Shared with the signal handlers, which may still run when the coroutine's own variables are
    // gone.
    auto received = std::make_shared<QByteArray>();
    auto isTooLarge = std::make_shared<bool>(false);
    // Stops an oversized body before it is received, if the server declares its length. A missing
    // header reads as 0 and passes, which leaves the decision to the count below.
    connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, cap, isTooLarge] {
        if (raw->header(QNetworkRequest::ContentLengthHeader).toLongLong() > cap) {
            *isTooLarge = true;
            raw->abort();
        }
    });
    // Counts what really arrives, which covers a body with a missing or understated length.
    connect(raw, &QNetworkReply::readyRead, raw, [raw, cap, received, isTooLarge] {
        received->append(raw->readAll());
        if (received->size() > cap) {
            *isTooLarge = true;
            raw->abort();
        }
    });
    // The pointer is passed as a parameter, not captured, so it lives in the coroutine's own frame
    // and not in the lambda object.
    const auto finished = [](QPointer<QNetworkReply> held) -> QCoro::Task<> {
        ReplyFinished end{std::move(held)};
        co_await end;
    };
    try {
        co_await GuardedTaskRunner::guarded(this, finished(reply->object), limit);
    } catch (const StateError& error) {
        // The wait has ended but the transfer has not, so it is stopped here before a timeout and
        // a cancellation part ways.
        if (reply->object) reply->object->abort();
        if (error.errorCode() == AppErrorCode::cancelled) throw;
        co_return Exchange{};
    }
    if (!reply->object) co_return Exchange{};
    QNetworkReply* const done = reply->object;
    Exchange result;
    const QVariant status = done->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int failure = done->error();
    // Qt numbers network and proxy errors below 200 and HTTP status errors above. A 404 (error
    // 203) thus remains an answer, while a connection closed midway (error 2) does not, even
    // though its status line had arrived.
    if (*isTooLarge || !status.isValid() || (failure > 0 && failure < 200)) co_return result;
    // Takes what came in after the last readyRead, so the cap has to be tested once more.
    received->append(done->readAll());
    if (received->size() > cap) co_return result;
    result.isAnswered = true;
    result.status = status.toInt();
    result.body = std::move(*received);
    co_return result;
}

// nullopt means the peer gave no usable list; an empty set means it answered and has nothing to
// offer. An object without "images" counts as the latter, one whose "images" is not an array as
// the former. The shorter of the caller's remaining time and the limit for one manifest applies.
QCoro::Task<std::optional<QSet<QString>>> ProductImagePeerService::fetchManifest(QHostAddress peer,
                                                                                 std::chrono::milliseconds limit) {
    if (!secret_) co_return std::nullopt;
    QNetworkRequest request = peerRequest(peer, kManifestPath);
    const QByteArray verb("GET");
    const QByteArray none;
    const auto within = std::min(limit, options_.limits.manifest);
    const Exchange answer = co_await exchange(std::move(request), verb, none, options_.limits.manifestBytes, within);
    if (!answer.isAnswered || answer.status != 200) co_return std::nullopt;
    const std::optional<Json> json = tryParseJson(answer.body);
    if (!json || !json->is_object()) co_return std::nullopt;
    QSet<QString> ids;
    const auto images = json->find("images");
    if (images == json->end()) co_return ids;
    if (!images->is_array()) co_return std::nullopt;
    for (const Json& item : *images) {
        // An item that is not a string is turned into its JSON text and put through the same id
        // check, so one odd item does not cost the whole list.
        const QString id = (item.is_string() ? fromStd(item.get<std::string>()) : fromStd(item.dump())).toLower();
        if (product_picture_id::isValid(id)) ids.insert(id);
    }
    co_return ids;
}

// The id is validated first because it becomes part of both the URL and the file name. False
// covers an unreachable peer, content that does not match the id and a failed write alike, so the
// caller can simply try the next source.
QCoro::Task<bool> ProductImagePeerService::download(QHostAddress peer, QString id, QString folder) {
    if (!secret_ || !product_picture_id::isValid(id)) co_return false;
    QNetworkRequest request = peerRequest(peer, kPathPrefix + id);
    const QByteArray verb("GET");
    const QByteArray none;
    const Exchange answer = co_await exchange(std::move(request), verb, none, options_.limits.pictureBytes, options_.limits.picture);
    if (!answer.isAnswered || answer.status != 200 || !hasBody(answer.body, id)) co_return false;
    co_return storePicture(folder, id, answer.body);
}

// Reduces the configured base URL to scheme, host and port, dropping its path. A port is kept only
// when it is not the scheme's default: with https, 443 is left out and 8443 stays. Without a
// client or with an unusable URL the result is empty, which turns both cloud transfers off.
QString ProductImagePeerService::resolvedCloudOriginUrl() const {
    const QString base = options_.client ? options_.client->baseUrl().trimmed() : QString();
    if (base.isEmpty()) return {};
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return {};
    QString origin = url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyEncoded);
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : url.scheme() == QLatin1String("http") ? 80 : -1;
    if (url.port() != -1 && url.port() != defaultPort) origin += u':' + QString::number(url.port());
    return origin;
}

QCoro::Task<bool> ProductImagePeerService::uploadToCloudOrigin(QString file, QString id) {
    if (!QFileInfo(file).isFile() || !product_picture_id::isValid(id)) co_return false;
    const QString origin = resolvedCloudOriginUrl();
    if (origin.isEmpty()) co_return false;
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly)) co_return false;
    const QByteArray bytes = source.readAll();
    source.close();
    // The file may have changed since it was named; content that no longer fits the id is not
    // sent.
    if (!hasBody(bytes, id)) co_return false;
    QNetworkRequest request(QUrl(origin + QStringLiteral("/api/v1/products/image")));
    request.setRawHeader("Content-Type", "image/" + product_picture_id::mimeSubtype(id).toLatin1());
    request.setRawHeader("x-image-id", id.toLatin1());
    // Asked for at each request, so a renewed token is used at once. Without one the request goes
    // out with no Authorization header.
    const QString token = accessToken_ ? accessToken_().value_or(QString()).trimmed() : QString();
    if (!token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    const QByteArray verb("POST");
    // Only the status of the answer matters, so 64 KiB is enough for its body.
    const Exchange answer = co_await exchange(std::move(request), verb, bytes, 64 * 1024, options_.limits.cloud);
    co_return answer.isAnswered && (answer.status == 200 || answer.status == 201);
}

// Does not use the LAN secret, so it also works while the local exchange is off. The content check
// is the same as for a peer.
QCoro::Task<bool> ProductImagePeerService::downloadFromCloudOrigin(QString id, QString folder) {
    const QString origin = resolvedCloudOriginUrl();
    if (origin.isEmpty() || !product_picture_id::isValid(id)) co_return false;
    QNetworkRequest request(QUrl(origin + QStringLiteral("/uploads/product-images/") + id));
    const QString token = accessToken_ ? accessToken_().value_or(QString()).trimmed() : QString();
    if (!token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    const QByteArray verb("GET");
    const QByteArray none;
    const Exchange answer = co_await exchange(std::move(request), verb, none, options_.limits.cloudBytes, options_.limits.cloud);
    if (!answer.isAnswered || answer.status != 200 || !hasBody(answer.body, id)) co_return false;
    co_return storePicture(folder, id, answer.body);
}

QStringList ProductImagePeerService::pending() const {
    return options_.preferences ? options_.preferences->getStringList(kPendingPictureUploadsKey).value_or(QStringList())
                                : QStringList();
}

// Removes first and adds second: [a, b] with b and c added and a removed becomes [b, c]. An id in
// both lists ends up pending. Preferences are written only when the list has really changed.
void ProductImagePeerService::setPending(const QStringList& added, const QStringList& removed) {
    if (!options_.preferences || (added.isEmpty() && removed.isEmpty())) return;
    QStringList ids = pending();
    const qsizetype before = ids.size();
    for (const QString& id : removed) ids.removeAll(id);
    bool isChanged = ids.size() != before;
    for (const QString& id : added) {
        if (ids.contains(id)) continue;
        ids.append(id);
        isChanged = true;
    }
    if (isChanged) options_.preferences->setStringList(kPendingPictureUploadsKey, ids);
}

// `uploading_` keeps one picture from being sent twice at the same time. The id stays in the
// pending list until the cloud accepts it, so a refused or failed upload is tried again by a later
// shareLocalImages().
void ProductImagePeerService::startUpload(const QString& id) {
    if (!folder_ || uploading_.contains(id)) return;
    uploading_.insert(id);
    const QString file = QDir(*folder_).filePath(id);
    // Captures nothing: the lambda object is gone once this function returns, while the parameters
    // live on in the coroutine frame.
    const auto upload = [](ProductImagePeerService* self, QString path, QString picture) -> QCoro::Task<> {
        bool isAccepted = false;
        try {
            isAccepted = co_await self->uploadToCloudOrigin(path, picture);
        } catch (const std::exception& error) {
            if (isCancelled(error)) throw;
        }
        self->uploading_.remove(picture);
        if (isAccepted) self->setPending({}, {picture});
    };
    GuardedTaskRunner::start(this, upload(this, file, id), QStringLiteral("[ProductImages] upload"));
}

// The new URI and its outbox entry are written in one transaction, so neither can exist without
// the other. Nothing is awaited here, so the references captured by the callback stay valid
// throughout.
QCoro::Task<> ProductImagePeerService::prepareLocalImages(SqliteConnection& database) {
    shareLocalImages(database, [&database](const std::vector<SharedConversion>& converted) {
        inTransaction(database, [&](DbExecutor& executor) {
            for (const SharedConversion& item : converted) {
                executor.rawUpdate(QStringLiteral("UPDATE products SET image_url = ? WHERE id = ?"),
                                   {kDevicePrefix + item.id, item.productId});
                SyncOutboxV4::enqueue(executor, item.entityId, QStringLiteral("product"), QStringLiteral("UPSERT"),
                                      item.payload);
            }
        });
    });
    co_return;
}

// Same conversion as above, but each new URI is handed to the caller's store and no SQL is written
// here.
QCoro::Task<> ProductImagePeerService::prepareCoreImages(SqliteConnection& database, CoreImageStore store) {
    shareLocalImages(database, [&store](const std::vector<SharedConversion>& converted) {
        for (const SharedConversion& item : converted) store(item.entityId, kDevicePrefix + item.id);
    });
    co_return;
}

// First restarts uploads left over from earlier, then reads the product rows, then converts those
// whose URL is a file in the picture folder. `store` is called at most once, with all the rows
// converted, and not at all when there are none.
void ProductImagePeerService::shareLocalImages(SqliteConnection& database,
                                               const std::function<void(const std::vector<SharedConversion>&)>& store) {
    if (!folder_) return;
    const QString folder = *folder_;
    PrivateFiles::makeOwnFolder(folder);
    // The closing slash matters for the prefix test further down: without it a sibling such as
    // "product_images_old" would pass. The folder must exist by now, because canonicalFilePath()
    // is empty for a missing one.
    const QString inside = QFileInfo(folder).canonicalFilePath() + u'/';

    // Earlier uploads the store has not taken yet; a picture gone from the folder is dropped.
    const QStringList waiting = pending();
    QStringList gone;
    for (const QString& id : waiting) {
        if (QFileInfo(QDir(folder).filePath(id)).isFile()) {
            startUpload(id);
        } else {
            gone.append(id);
        }
    }
    setPending({}, gone);

    DbRows rows;
    {
        DbExecutorImpl executor(database);
        rows = executor.rawQuery(
            QStringLiteral("SELECT * FROM products WHERE image_url IS NOT NULL AND TRIM(image_url) <> ''"));
    }
    std::vector<SharedConversion> converted;
    // The rows converted before a failure keep their URI and mutation, written on the way out
    // either way.
    const auto record = [&] {
        if (converted.empty()) return;
        // The order matters: the URIs are saved first, then the ids are noted as pending, then the
        // uploads start. If the program ends during an upload, the pending list brings it back at
        // the next run.
        store(converted);
        QStringList ids;
        for (const SharedConversion& item : converted) ids.append(item.id);
        setPending(ids, {});
        for (const QString& id : ids) startUpload(id);
    };
    try {
        for (const SqliteRow& row : rows) {
            const QString text = row.textOr(QStringLiteral("image_url")).trimmed();
            const QString lower = text.toLower();
            // These rows already hold a shared, remote or inline picture and need no conversion.
            if (isDeviceImageUri(text) || lower.startsWith(QLatin1String("http://")) ||
                lower.startsWith(QLatin1String("https://")) || lower.startsWith(QLatin1String("data:"))) {
                continue;
            }
            const QFileInfo named(text);
            if (!named.exists()) continue;
            // Only the shop's own picture folder is read: a stored path may name any file.
            const QString canonical = named.canonicalFilePath();
            // The canonical path has links and ".." resolved, so a link inside the folder that
            // points elsewhere is refused as well.
            if (canonical.isEmpty() || !canonical.startsWith(inside) || !QFileInfo(canonical).isFile()) {
                // Each such path is reported once by this object, although every run meets it
                // again.
                if (!reportedOutside_.contains(text)) {
                    reportedOutside_.insert(text);
                    qWarning().noquote() << "[ProductImages] picture outside the picture folder left as it is:" << text;
                }
                continue;
            }
            // Two products with the same picture and extension get the same id and share one file,
            // yet each row is converted on its own.
            const QString id = sha256OfFile(canonical) + u'.' + product_picture_id::safeExtension(canonical);
            const QString target = QDir(folder).filePath(id);
            if (!QFileInfo::exists(target)) {
                const QString part = target + QStringLiteral(".part");
                // QFile::copy() does not overwrite, so a part file left by an earlier attempt
                // would make the copy fail.
                QFile::remove(part);
                if (!QFile::copy(canonical, part) || !QFile::rename(part, target)) {
                    QFile::remove(part);
                    throw StateError(QStringLiteral("picture_copy_failed"));
                }
            }
            Json payload = sql_text::rowToJson(row);
            // The payload is built from the row as read, before the update, so the new URI has to
            // be put in by hand.
            payload["image_url"] = toStd(kDevicePrefix + id);
            payload["is_synced"] = 0;
            converted.push_back({row.value(QStringLiteral("id")), row.textOr(QStringLiteral("id")), id, std::move(payload)});
        }
    } catch (...) {
        record();
        throw;
    }
    record();
}

// Returns how many pictures were stored. Each missing one is sought at the peers that list it, and
// whatever remains is asked of the cloud.
QCoro::Task<int> ProductImagePeerService::syncMissingImages(SqliteConnection& database) {
    if (!folder_) co_return 0;
    const QString folder = *folder_;
    PrivateFiles::makeOwnFolder(folder);
    QStringList missing;
    {
        DbExecutorImpl executor(database);
        const DbRows rows = executor.rawQuery(QStringLiteral(
            "SELECT DISTINCT image_url FROM products WHERE LOWER(image_url) LIKE 'device-image://%' AND is_deleted = 0"));
        for (const SqliteRow& row : rows) {
            const std::optional<QString> id = imageIdFromUri(row.textOr(QStringLiteral("image_url")));
            // Checking that the file exists is enough: pictures get their id as a name only once
            // they are complete.
            if (id && !missing.contains(*id) && !QFileInfo::exists(QDir(folder).filePath(*id))) missing.append(*id);
        }
    }
    // Leaves before any network traffic when nothing is missing.
    if (missing.isEmpty()) co_return 0;

    std::vector<std::pair<QHostAddress, QSet<QString>>> manifests;
    if (secret_) {
        announce();
        // The pause comes before peers() is read, so devices whose announcements arrive meanwhile
        // are counted in.
        co_await GuardedTaskRunner::guarded(this, QCoro::sleepFor(options_.limits.afterAnnouncement));
        // Forged announcements may fill the set: the round as a whole has a budget.
        QElapsedTimer round;
        round.start();
        for (const QHostAddress& peer : peers()) {
            // Each manifest gets only what is left of the round: of 5000 ms with 4200 ms used, the
            // next peer has 800 ms at most, and once nothing is left the remaining peers are
            // skipped.
            const auto left = options_.limits.manifestRound - std::chrono::milliseconds(round.elapsed());
            if (left.count() <= 0) break;
            if (std::optional<QSet<QString>> ids = co_await fetchManifest(peer, left)) manifests.emplace_back(peer, *ids);
        }
    }
    int fetched = 0;
    QStringList fromCloud;
    for (const QString& id : missing) {
        bool isStored = false;
        for (const auto& [peer, ids] : manifests) {
            if (!ids.contains(id)) continue;
            // A peer that fails or sends other content than the id promises is passed over, and
            // the next one that lists the picture is tried.
            if (co_await download(peer, id, folder)) {
                isStored = true;
                break;
            }
        }
        if (isStored) {
            ++fetched;
        } else {
            fromCloud.append(id);
        }
    }
    // Reached without a LAN secret too; in that case no manifest was read and every missing
    // picture comes this way.
    for (const QString& id : fromCloud) {
        if (co_await downloadFromCloudOrigin(id, folder)) ++fetched;
    }
    co_return fetched;
}

}  // namespace korvala
