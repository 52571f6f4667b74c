#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "infrastructure/services/picture_request_front.h"
#include "infrastructure/sync_v4/product_image_sync.h"
#include "platform/json.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"

class QNetworkAccessManager;
class QNetworkRequest;
class QTimer;
class QUdpSocket;

namespace korvala {

class ApiClient;
class SecureTokenStorage;
class SharedPreferences;

namespace product_image_peers {

// Who may talk to the picture service and announce itself: the private ranges (10/8,
// 172.16/12, 192.168/16, 169.254/16), unique-local IPv6 (fc00::/7) and loopback.
bool isShopAddress(const QHostAddress& address);
// The production rule for announcements: shop addresses less loopback.
bool isAnnouncingAddress(const QHostAddress& address);
// Where the picture service may listen: the shop's networks, IPv4 or unique-local IPv6, never
// loopback nor a routable address.
bool isListeningAddress(const QHostAddress& address);
// This computer's addresses on its up interfaces that pass isListeningAddress.
QList<QHostAddress> shopInterfaceAddresses();
// Every address of every interface of this computer.
QList<QHostAddress> ownAddresses();

// "<unix seconds>.<hex HMAC-SHA-256>" of the method, the path as sent and the seconds.
QByteArray signRequest(const QByteArray& secret, const QByteArray& method, const QString& path, std::int64_t seconds);

// Checks signatures within five minutes of `clock`, each accepted once from one sender (a
// replayed one is refused while it would still be in time). Two computers asking for the same
// path in the same second sign alike, so the sender is part of what is remembered.
class SignatureCheck {
public:
    static constexpr std::int64_t kWindowSeconds = 300;
    explicit SignatureCheck(const Clock& clock) : clock_(clock) {}
    bool accept(const QByteArray& secret, const QByteArray& method, const QString& path, const QByteArray& header,
                const QHostAddress& sender);
    void forget() { seen_.clear(); }

private:
    const Clock& clock_;
    std::map<QByteArray, std::int64_t> seen_;
};

// The sender an announcement admits: a JSON object of the shop's kind, scope hash and port
// (a number), from an address `senders` accepts and not one of `own` (this computer hears its
// own broadcasts); none for anything else.
std::optional<QHostAddress> admittedSender(const QByteArray& payload, const QHostAddress& sender, const QString& scopeHash,
                                           quint16 port, const std::function<bool(const QHostAddress&)>& senders,
                                           const QList<QHostAddress>& own = {});

// The shop's other computers, first heard first; at most 16, each dropped five minutes after
// its last announcement.
class PeerSet {
public:
    static constexpr int kCapacity = 16;
    static constexpr std::int64_t kLifetimeMilliseconds = 5 * 60 * 1000;

    // False when the set is full of live peers.
    bool note(const QHostAddress& address, Timestamp now);
    QList<QHostAddress> current(Timestamp now);
    void clear() { peers_.clear(); }

private:
    void expire(Timestamp now);
    QList<std::pair<QHostAddress, Timestamp>> peers_;
};

}  // namespace product_image_peers

// The shop's pictures shared between its computers and with the cloud's picture store: one
// flat "product_images" folder of content-addressed files, an HTTP service offering them to
// the shop's other computers, UDP announcements that find those computers, and the sync
// pass's two steps (local files become shared pictures; missing ones are fetched).
//
// Contract: main thread; one per process (the ports are the process's). Requests between
// computers are signed with the company's LAN secret, which never leaves this computer;
// without one the LAN side stays off and only the cloud store serves. The cloud token goes
// to the cloud origin only. Nothing here throws into the pass except a failed bind.
class ProductImagePeerService final : public QObject, public ProductImageSync {
    Q_OBJECT
public:
    static constexpr quint16 kHttpPort = 48731;
    static constexpr quint16 kDiscoveryPort = 48732;
    static inline const QString kKind = QStringLiteral("korvala-product-images");
    static constexpr const char* kPeerTokenHeader = "x-korvala-peer-token";
    static inline const QString kLanOffNotice =
        QStringLiteral("Yerel ağda ürün görseli paylaşımı kapalı: paylaşım anahtarı alınamadı.");

    using AddressRule = std::function<bool(const QHostAddress&)>;
    using AddressList = std::function<QList<QHostAddress>()>;

    struct Limits {
        std::chrono::milliseconds manifest{5000};
        std::chrono::milliseconds picture{8000};
        std::chrono::milliseconds cloud{15000};
        // All manifest requests of one pass together.
        std::chrono::milliseconds manifestRound{12000};
        std::chrono::milliseconds afterAnnouncement{450};
        std::chrono::milliseconds announceInterval{20000};
        qint64 manifestBytes = 2 * 1024 * 1024;
        qint64 pictureBytes = 8 * 1024 * 1024;
        qint64 cloudBytes = 10 * 1024 * 1024;
        // What one connection to the picture service may send and take (see RequestFront).
        peer_http::RequestFront::Limits serving;
    };

    struct Options {
        // The cloud's base address (its origin serves the picture store) and the secret request.
        std::shared_ptr<ApiClient> client;
        std::shared_ptr<SharedPreferences> preferences;
        std::shared_ptr<SecureTokenStorage> secrets;
        // Holds "product_images"; unset: the application-support folder.
        std::optional<QString> supportDirectory;
        // The picture service listens on these, read again every announcement interval.
        AddressList listenAddresses = product_image_peers::shopInterfaceAddresses;
        // Never peers; read with the listening addresses.
        AddressList ownAddresses = product_image_peers::ownAddresses;
        // Where announcements are heard.
        QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
        quint16 httpPort = kHttpPort;
        // The port the other computers serve on and announce (the same everywhere but in tests).
        quint16 peerHttpPort = kHttpPort;
        quint16 discoveryPort = kDiscoveryPort;
        QHostAddress announceAddress = QHostAddress(QHostAddress::Broadcast);
        quint16 announcePort = kDiscoveryPort;
        AddressRule announcers = product_image_peers::isAnnouncingAddress;
        const Clock* clock = &SystemClock::instance();
        Limits limits;
        // Told once per run that the LAN exchange is off.
        std::function<void(const QString&)> onNotice;
    };

    explicit ProductImagePeerService(Options options, QObject* parent = nullptr);
    ~ProductImagePeerService() override;

    static bool isDeviceImageUri(const QString& text);
    static std::optional<QString> imageIdFromUri(const QString& text);

    void setAccessTokenSource(AccessTokenSource source) override { accessToken_ = std::move(source); }
    // Replaces the options' listener: the application puts the notice on screen.
    void setNoticeListener(std::function<void(const QString&)> listener) { options_.onNotice = std::move(listener); }
    QCoro::Task<> start(QString companyScope) override;
    QCoro::Task<> prepareLocalPictures(SqliteConnection& database) override { return prepareLocalImages(database); }
    QCoro::Task<int> fetchMissingPictures(SqliteConnection& database) override { return syncMissingImages(database); }

    QCoro::Task<> prepareLocalImages(SqliteConnection& database);
    // Writes one product's shared picture URI and queues its change, in the caller's own way.
    using CoreImageStore = std::function<void(const QString& productId, const QString& deviceUri)>;
    // The same conversion on the core file, whose products and outbox only its repository writes.
    QCoro::Task<> prepareCoreImages(SqliteConnection& database, CoreImageStore store);
    QCoro::Task<int> syncMissingImages(SqliteConnection& database);
    QCoro::Task<bool> uploadToCloudOrigin(QString file, QString id);
    QCoro::Task<bool> downloadFromCloudOrigin(QString id, QString folder);
    QString resolvedCloudOriginUrl() const;

    // The picture ids one computer offers; none when it cannot be had in time.
    QCoro::Task<std::optional<QSet<QString>>> fetchManifest(QHostAddress peer, std::chrono::milliseconds limit);
    QCoro::Task<bool> download(QHostAddress peer, QString id, QString folder);

    bool isLanOn() const { return secret_.has_value(); }
    std::optional<QString> pictureFolder() const { return folder_; }
    QList<QHostAddress> peers() { return peers_.current(options_.clock->now()); }
    quint16 httpPort() const;
    int uploadsInFlight() const { return static_cast<int>(uploading_.size()); }
    // The addresses the picture service listens on now.
    QList<QHostAddress> listeningAddresses() const;
    int openConnections() const;
    // Sends this computer's announcement now (also every 20 s once started).
    void announce();
    // Reads the interfaces again: the service moves to the addresses now listed (also every
    // announcement interval once started). Throws StateError when an address cannot be bound.
    void refreshAddresses();

private:
    struct Exchange;
    struct SharedConversion {
        SqliteValue productId;
        QString entityId;
        QString id;
        // The legacy row as read, with its new URI.
        Json payload;
    };
    void shareLocalImages(SqliteConnection& database, const std::function<void(const std::vector<SharedConversion>&)>& store);
    peer_http::Answer serve(const peer_http::RequestHead& head);
    void readDatagrams();
    QCoro::Task<std::optional<QString>> lanSecret(QString company);
    QCoro::Task<Exchange> exchange(QNetworkRequest request, QByteArray verb, QByteArray body, qint64 cap,
                                   std::chrono::milliseconds limit);
    QNetworkRequest peerRequest(const QHostAddress& peer, const QString& path) const;
    QNetworkAccessManager& client();
    void bindSockets();
    void startUpload(const QString& id);
    void setPending(const QStringList& added, const QStringList& removed);
    QStringList pending() const;

    Options options_;
    std::unique_ptr<peer_http::RequestFront> front_;
    QList<QHostAddress> own_;
    std::unique_ptr<QUdpSocket> udp_;
    std::unique_ptr<QTimer> announceTimer_;
    std::optional<QString> scopeHash_;
    std::optional<QByteArray> secret_;
    std::optional<QString> folder_;
    product_image_peers::PeerSet peers_;
    product_image_peers::SignatureCheck signatures_;
    QNetworkAccessManager* client_ = nullptr;
    AccessTokenSource accessToken_;
    QSet<QString> uploading_;
    QSet<QString> reportedOutside_;
    // The last second each path was signed with: this computer never sends a signature twice.
    mutable std::map<QString, std::int64_t> lastSigned_;
    bool hasNoticedLanOff_ = false;
};

}  // namespace korvala
