/*
 * Makes a throwaway root and a server certificate signed by it, using OpenSSL, and returns them as
 * PEM text. Both start from the same blank certificate; make then adds issuer and extensions and
 * signs last. Smart pointers own the keys and certificates, and a failed check throws, which frees
 * them.
 */
#include "support/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace korvala::testing {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

void check(bool ok, const char* step) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + step);
}

Key newKey() {
    Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    check(key != nullptr, "key");
    return key;
}

// `issuer` gives the context for values taken from the signing certificate, such as the authority
// key identifier. For the root it is the certificate itself.
void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "extension");
    // X509_add_ext stores a copy, so the extension made here still has to be freed. Position -1
    // appends it.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

Certificate newCertificate(EVP_PKEY* key, const char* commonName, long serial) {
    Certificate certificate(X509_new(), X509_free);
    check(certificate != nullptr, "certificate");
    // Versions count from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
    // Starting an hour back keeps the certificate valid for a peer whose clock is slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 86400);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    return certificate;
}

// What `write` puts into a memory stream.
template <class Write>
QByteArray pemFrom(Write write) {
    BIO* bio = BIO_new(BIO_s_mem());
    write(bio);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // Copies the bytes out, since `data` points into the stream's own memory and dies with
    // BIO_free.
    QByteArray pem(data, size);
    BIO_free(bio);
    return pem;
}

QByteArray pemOf(X509* certificate) {
    return pemFrom([certificate](BIO* bio) { PEM_write_bio_X509(bio, certificate); });
}

// With no cipher and no passphrase the key is written unencrypted, so a server can load it without
// a prompt.
QByteArray pemOf(EVP_PKEY* key) {
    return pemFrom([key](BIO* bio) { PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); });
}

}  // namespace

TestCertificates TestCertificates::make() {
    const Key rootKey = newKey();
    const Certificate root = newCertificate(rootKey.get(), "Korvala Test Root", 1);
    // Subject and issuer are the same here, which makes the root self-issued.
    X509_set_issuer_name(root.get(), X509_get_subject_name(root.get()));
    addExtension(root.get(), root.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(root.get(), root.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // Hashes the public key already set by newCertificate. It must be on the root before the
    // server's authority key identifier is made, which copies it.
    addExtension(root.get(), root.get(), NID_subject_key_identifier, "hash");
    // The signature covers the issuer and all extensions, so anything changed after this line
    // would make it invalid.
    check(X509_sign(root.get(), rootKey.get(), EVP_sha256()) > 0, "root signature");

    const Key serverKey = newKey();
    const Certificate server = newCertificate(serverKey.get(), "127.0.0.1", 2);
    X509_set_issuer_name(server.get(), X509_get_subject_name(root.get()));
    addExtension(server.get(), root.get(), NID_basic_constraints, "critical,CA:FALSE");
    // Clients that connect to an IP address match it against this entry, so the common name alone
    // would not do.
    addExtension(server.get(), root.get(), NID_subject_alt_name, "IP:127.0.0.1");
    addExtension(server.get(), root.get(), NID_ext_key_usage, "serverAuth");
    addExtension(server.get(), root.get(), NID_authority_key_identifier, "keyid:always");
    check(X509_sign(server.get(), rootKey.get(), EVP_sha256()) > 0, "server signature");

    // The root's private key is not returned and is freed here, so no further certificate can be
    // signed by this root.
    return {pemOf(root.get()), pemOf(server.get()), pemOf(serverKey.get())};
}

}  // namespace korvala::testing
