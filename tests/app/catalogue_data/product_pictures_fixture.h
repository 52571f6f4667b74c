/*
 * Sets up shop computers with real picture services around one fake cloud, and gives tests a
 * client and a faulty peer to talk to them over sockets. A PictureComputer builds its stores,
 * client and service under one root folder, so two computers with different roots have only the
 * FakeCloud in common. askOnce plays an outside caller and waits for the whole reply; RawPeer
 * plays the far side with bytes the test chooses. RawPeer answers from the event loop of its own
 * thread, so a test must keep a loop running while it expects an answer.
 */
#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <memory>

#include "infrastructure/network/api_client.h"
#include "infrastructure/security/secret_key_source.h"
#include "infrastructure/security/secure_token_storage.h"
#include "infrastructure/services/product_image_peer_service.h"
#include "platform/shared_preferences.h"
#include "platform/timestamp.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/picture_lan.h"

namespace korvala::testing {

// The name follows from the content alone: 64 hex digits of SHA-256, a dot and the extension, so
// equal bytes give equal ids and one changed byte gives another.
inline QString pictureIdOf(const QByteArray& bytes, const QString& extension = QStringLiteral("jpg")) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) + u'.' + extension;
}

// An existing file is truncated first. A failed open ends only this helper, not the calling test,
// which goes on with the failure recorded.
inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// One computer of the shop: its folder, preferences, secret store, cloud client and service.
struct PictureComputer {
    PictureComputer(const QString& root, FakeCloud& cloud, ProductImagePeerService::Options options = {})
        : root(root),
          preferences(std::make_shared<SharedPreferences>(QDir(root).filePath(QStringLiteral("prefs.json")))),
          keys(QDir(root).filePath(QStringLiteral("secure_storage.key"))),
          secrets(std::make_shared<SecureTokenStorage>(*preferences, keys)),
          client(std::make_shared<ApiClient>(cloud.baseUrl(), std::chrono::seconds(10))) {
        QDir().mkpath(root);
        token = cloud.issueToken();
        client->setJwtToken(token);
        options.client = client;
        options.preferences = preferences;
        options.secrets = secrets;
        options.supportDirectory = root;
        // A clock the caller chose is kept; only the system clock is replaced by this computer's
        // own manual one, which starts at the present time and then moves only when the test moves
        // it.
        if (options.clock == &SystemClock::instance()) options.clock = &clock;
        // This callback and the token source below hold the object's address, so a PictureComputer
        // has to stay where it was built.
        options.onNotice = [this](const QString& text) { notices.append(text); };
        service = std::make_unique<ProductImagePeerService>(std::move(options));
        // The member is read at each call, so a test that assigns token changes what the service
        // is given next.
        service->setAccessTokenSource([this]() -> std::optional<QString> { return token; });
    }
    QString folder() const { return QDir(root).filePath(QStringLiteral("product_images")); }
    QString picture(const QString& name) const { return QDir(folder()).filePath(name); }

    QString root;
    ManualClock clock{Timestamp::fromMilliseconds(QDateTime::currentMSecsSinceEpoch())};
    std::shared_ptr<SharedPreferences> preferences;
    KeyFileSecretKeySource keys;
    std::shared_ptr<SecureTokenStorage> secrets;
    std::shared_ptr<ApiClient> client;
    QString token;
    QStringList notices;
    // Declared last so that it is destroyed first, while the clock, token and notices it reaches
    // into still exist.
    std::unique_ptr<ProductImagePeerService> service;
};

struct HttpAnswer {
    // Stays 0 when no HTTP status arrived, as after a refused connection or the time limit.
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

// One request with the event loop running until it ends (a minute at most: only a hang lasts).
inline HttpAnswer askOnce(QNetworkAccessManager& network, const QByteArray& verb, const QUrl& url,
                          const QList<QPair<QByteArray, QByteArray>>& headers = {}) {
    QNetworkRequest request(url);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    QNetworkReply* reply = network.sendCustomRequest(request, verb);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is the timer's context, so a timer still pending when this function returns dies
    // with the loop.
    QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    HttpAnswer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                      reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll()};
    reply->deleteLater();
    return answer;
}

// A peer that misbehaves: answers every connection with fixed bytes (or nothing) and keeps
// each request's head.
class RawPeer : public QObject {
public:
    explicit RawPeer(quint16 port, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost)) {
        // A port that cannot be taken raises nothing here; isListening() tells.
        server_.listen(address, port);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Kept before the stall check, so requests that get no answer can be inspected
                    // too.
                    heads_.append(socket->readAll());
                    if (isStalling_) return;
                    socket->write(answer_);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    bool isListening() const { return server_.isListening(); }
    // A head, a body and a close; `declared` none: no Content-Length (the close ends the body).
    void answer(const QByteArray& body, std::optional<qint64> declared, const QByteArray& type = "image/jpeg") {
        answer_ = "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nConnection: close\r\n";
        if (declared) answer_ += "Content-Length: " + QByteArray::number(*declared) + "\r\n";
        answer_ += "\r\n" + body;
        isStalling_ = false;
    }
    void stall() { isStalling_ = true; }
    const QList<QByteArray>& heads() const { return heads_; }

private:
    QTcpServer server_;
    QByteArray answer_;
    bool isStalling_ = false;
    QList<QByteArray> heads_;
};

}  // namespace korvala::testing
