#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

namespace korvala {

// Makes every HTTPS client of the process trust the platform's roots plus the roots given.
// install() must run before the first request is built: a QNetworkAccessManager takes the
// default configuration when it builds a request, a QWebSocket when it is made.
class TrustedCaHttpOverrides {
public:
    explicit TrustedCaHttpOverrides(QList<QSslCertificate> extraRoots);
    // Throws StateError("trusted_ca_unreadable" / "trusted_ca_invalid") when the file cannot
    // be read or holds no PEM certificate.
    static TrustedCaHttpOverrides fromPemFile(const QString& path);

    const QSslConfiguration& configuration() const { return configuration_; }
    void install() const;

    // The start-up step: installs the file's roots, or writes "Trusted CA initialization
    // failed: <error>" and leaves the default as it is. True when installed.
    static bool installFromPemFile(const QString& path);
    // installFromPemFile(path) at the first TLS request instead of now (TlsRoots).
    static void installFromPemFileBeforeFirstRequest(const QString& path);

private:
    QSslConfiguration configuration_;
};

}  // namespace korvala
