#pragma once

#include <QByteArray>

namespace korvala::testing {

// A root made for one test and a server certificate it signed for 127.0.0.1, all PEM.
struct TestCertificates {
    QByteArray rootCertificate;
    QByteArray serverCertificate;
    QByteArray serverKey;

    // P-256 keys, SHA-256 signatures, valid from an hour ago for a day. Throws on failure.
    static TestCertificates make();
};

}  // namespace korvala::testing
