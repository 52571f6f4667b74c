/*
 * Checks that a root certificate from a PEM file joins Qt's default TLS configuration, at once or
 * at the first request, and that a bad file changes nothing. The proof is a real handshake: a
 * local HTTPS server presents a certificate that a client accepts once the test's root is
 * installed. The default configuration is state shared by the whole process, so the fixture saves
 * it before a test and puts it back afterwards.
 */
#include <gtest/gtest.h>

#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include "cloud_test_support.h"
#include "infrastructure/network/trusted_ca_http_overrides.h"
#include "outbox_test_support.h"
#include "support/temp_dir.h"
#include "support/test_certificates.h"

namespace korvala::testing {
namespace {

// An HTTPS server on 127.0.0.1 whose certificate only the test's own root vouches for.
class TlsServer {
public:
    explicit TlsServer(const TestCertificates& certificates) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(certificates.serverCertificate, QSsl::Pem));
        configuration.setPrivateKey(QSslKey(certificates.serverKey, QSsl::Ec, QSsl::Pem));
        // The server asks for no client certificate; the client still checks the server's, which
        // is what the tests are about.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server_.setSslConfiguration(configuration);
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this] { answerPending(); });
    }
    // Port 0 lets the system pick a free port, so baseUrl is right only after this has succeeded.
    bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }
    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1/api/v1").arg(server_.serverPort()); }
    // Counts requests whose headers came through the encrypted connection, so a refused handshake
    // leaves it unchanged.
    int answered() const { return answered_; }

private:
    void answerPending() {
        // Takes waiting connections until none is left, since several may be pending when the
        // signal is handled.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                received_ += socket->readAll();
                // A request can arrive in pieces, so the answer waits for the blank line that ends
                // the headers. That is enough for the GETs sent here, which have no body. The
                // buffer belongs to the server, not to a connection, so requests must come one at
                // a time.
                if (!received_.contains("\r\n\r\n")) return;
                received_.clear();
                ++answered_;
                // The declared length of 11 is the size of `{"ok":true}` and must change with it.
                // Closing afterwards still lets the written bytes go out first.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\n"
                              "Connection: close\r\n\r\n{\"ok\":true}");
                socket->disconnectFromHost();
            });
            // Deletion is deferred because the socket is still emitting its own signal here.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QSslServer server_;
    QByteArray received_;
    int answered_ = 0;
};

class TrustedCaTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
        saved_ = QSslConfiguration::defaultConfiguration();
    }
    // Without this, a root installed by one test would still be in the default when the next one
    // starts.
    void TearDown() override { QSslConfiguration::setDefaultConfiguration(saved_); }

    QSslConfiguration saved_;
};

TEST_F(TrustedCaTest, theClientTrustsTheExtraRootOnlyWithTheOverride) {
    const TestCertificates certificates = TestCertificates::make();
    TlsServer server(certificates);
    ASSERT_TRUE(server.listen());

    ApiClient before(server.baseUrl());
    // The root is not installed yet, so the request fails during the handshake and the server
    // answers nothing.
    const auto refused = failureOf(before.get(QStringLiteral("/company")));
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->message().startsWith(QStringLiteral("Network error during request: ")));
    EXPECT_EQ(server.answered(), 0);

    ASSERT_TRUE(writeFile(file("root.pem"), certificates.rootCertificate));
    ASSERT_TRUE(TrustedCaHttpOverrides::installFromPemFile(file("root.pem")));
    EXPECT_TRUE(QSslConfiguration::defaultConfiguration().caCertificates().contains(
        QSslCertificate(certificates.rootCertificate, QSsl::Pem)));
    // The platform's roots stay trusted beside the extra one.
    EXPECT_GT(QSslConfiguration::defaultConfiguration().caCertificates().size(),
              QSslConfiguration::systemCaCertificates().isEmpty() ? 0 : 1);

    ApiClient after(server.baseUrl());
    EXPECT_EQ(runTask(after.get(QStringLiteral("/company"))).body, QStringLiteral("{\"ok\":true}"));
    EXPECT_EQ(server.answered(), 1);
}

// The start leaves the roots alone; the first request installs them before it is built.
TEST_F(TrustedCaTest, aDeferredRootIsInstalledByTheFirstRequest) {
    const TestCertificates certificates = TestCertificates::make();
    TlsServer server(certificates);
    ASSERT_TRUE(server.listen());
    ASSERT_TRUE(writeFile(file("root.pem"), certificates.rootCertificate));
    const QSslCertificate root(certificates.rootCertificate, QSsl::Pem);

    TrustedCaHttpOverrides::installFromPemFileBeforeFirstRequest(file("root.pem"));
    EXPECT_FALSE(QSslConfiguration::defaultConfiguration().caCertificates().contains(root));
    ApiClient client(server.baseUrl());
    EXPECT_EQ(runTask(client.get(QStringLiteral("/company"))).body, QStringLiteral("{\"ok\":true}"));
    EXPECT_TRUE(QSslConfiguration::defaultConfiguration().caCertificates().contains(root));
    EXPECT_EQ(server.answered(), 1);
}

TEST_F(TrustedCaTest, aBadFileLeavesTheDefaultAsItWas) {
    // The markers are valid but the text between them is no certificate, which gives
    // `trusted_ca_invalid`. The file missing.pem is not written, which gives
    // `trusted_ca_unreadable`.
    ASSERT_TRUE(writeFile(file("broken.pem"), "-----BEGIN CERTIFICATE-----\nkırık\n-----END CERTIFICATE-----\n"));
    // Taken before both failed installs, so the last check compares the whole list, order
    // included.
    const QList<QSslCertificate> roots = QSslConfiguration::defaultConfiguration().caCertificates();
    DebugLines lines;
    EXPECT_FALSE(TrustedCaHttpOverrides::installFromPemFile(file("broken.pem")));
    EXPECT_FALSE(TrustedCaHttpOverrides::installFromPemFile(file("missing.pem")));
    EXPECT_EQ(lines.matching("Trusted CA initialization failed: trusted_ca_invalid").size(), 1);
    EXPECT_EQ(lines.matching("Trusted CA initialization failed: trusted_ca_unreadable").size(), 1);
    EXPECT_EQ(QSslConfiguration::defaultConfiguration().caCertificates(), roots);
}

}  // namespace
}  // namespace korvala::testing
