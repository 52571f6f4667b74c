/*
 * Builds a TLS configuration from the system's root certificates plus those of a PEM file and
 * makes it the process default. Reading the file throws on failure, and installFromPemFile() turns
 * that into a log line and false. The deferred variant hands the same step to TlsRoots.
 */
#include "infrastructure/network/trusted_ca_http_overrides.h"

#include <QDebug>
#include <QFile>

#include "platform/errors.h"
#include "platform/tls_roots.h"

namespace korvala {

TrustedCaHttpOverrides::TrustedCaHttpOverrides(QList<QSslCertificate> extraRoots)
    : configuration_(QSslConfiguration::defaultConfiguration()) {
    // setCaCertificates replaces the whole list, so the system roots have to be part of it.
    QList<QSslCertificate> roots = QSslConfiguration::systemCaCertificates();
    roots.append(extraRoots);
    configuration_.setCaCertificates(roots);
}

TrustedCaHttpOverrides TrustedCaHttpOverrides::fromPemFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw StateError(QStringLiteral("trusted_ca_unreadable"));
    const QList<QSslCertificate> roots = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    // Checked before anything is installed, so a file without a usable first certificate leaves
    // the default untouched.
    if (roots.isEmpty() || roots.first().isNull()) throw StateError(QStringLiteral("trusted_ca_invalid"));
    return TrustedCaHttpOverrides(roots);
}

void TrustedCaHttpOverrides::install() const { QSslConfiguration::setDefaultConfiguration(configuration_); }

bool TrustedCaHttpOverrides::installFromPemFile(const QString& path) {
    try {
        fromPemFile(path).install();
        return true;
    } catch (const std::exception& error) {
        qDebug().noquote() << "Trusted CA initialization failed: " + QString::fromUtf8(error.what());
        return false;
    }
}

void TrustedCaHttpOverrides::installFromPemFileBeforeFirstRequest(const QString& path) {
    // The path is captured by value because the step runs after this call has returned.
    TlsRoots::deferInstall([path] { installFromPemFile(path); });
}

}  // namespace korvala
