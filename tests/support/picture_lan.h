#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QUdpSocket>

#include "infrastructure/services/product_image_peer_service.h"

// Picture services of one shop side by side on 127.0.0.1, for the tests and the bench.
namespace korvala::testing {

// A port nobody listens on now, on 127.0.0.1 (TCP and UDP).
inline quint16 freePort() {
    for (;;) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) continue;
        const quint16 port = probe.serverPort();
        QUdpSocket udp;
        if (udp.bind(QHostAddress::LocalHost, port)) return port;
    }
}

// Options of a computer on `address` that serves on `port`, reaches its peers on `peerPort`,
// hears announcements on `discovery` and sends its own to `announceTo`.
inline ProductImagePeerService::Options lanOptions(const QHostAddress& address, quint16 port, quint16 peerPort,
                                                   quint16 discovery, quint16 announceTo) {
    ProductImagePeerService::Options options;
    options.bindAddress = address;
    options.listenAddresses = [address] { return QList<QHostAddress>{address}; };
    // Side by side on one address, the computers are each other's peers.
    options.ownAddresses = [] { return QList<QHostAddress>(); };
    options.httpPort = port;
    options.peerHttpPort = peerPort;
    options.discoveryPort = discovery;
    options.announceAddress = QHostAddress::LocalHost;
    options.announcePort = announceTo;
    options.announcers = product_image_peers::isShopAddress;
    options.limits.afterAnnouncement = std::chrono::milliseconds(100);
    return options;
}

}  // namespace korvala::testing
