#pragma once

#include <QByteArray>
#include <QString>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <memory>
#include <stdexcept>

namespace korvala::testing {

// An RSA key pair made for one test run, as a release server would hold it.
class ReleaseSigningKey {
public:
    explicit ReleaseSigningKey(int bits = 2048) : key_(EVP_RSA_gen(static_cast<unsigned>(bits)), EVP_PKEY_free) {
        if (!key_) throw std::runtime_error("rsa key generation failed");
    }

    QByteArray publicKeyPem() const {
        std::unique_ptr<BIO, int (*)(BIO*)> bio(BIO_new(BIO_s_mem()), BIO_free);
        PEM_write_bio_PUBKEY(bio.get(), key_.get());
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio.get(), &data);
        return QByteArray(data, static_cast<qsizetype>(size));
    }

    // RSA PKCS#1 v1.5 SHA-256 over `data`, Base64.
    QString sign(const QByteArray& data) const {
        std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        EVP_PKEY_CTX* keyContext = nullptr;
        EVP_DigestSignInit(context.get(), &keyContext, EVP_sha256(), nullptr, key_.get());
        EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING);
        size_t length = 0;
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
        EVP_DigestSign(context.get(), nullptr, &length, bytes, static_cast<size_t>(data.size()));
        QByteArray signature(static_cast<qsizetype>(length), Qt::Uninitialized);
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, bytes,
                       static_cast<size_t>(data.size()));
        signature.resize(static_cast<qsizetype>(length));
        return QString::fromLatin1(signature.toBase64());
    }

private:
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key_;
};

}  // namespace korvala::testing
