/*
 * Checks the crypto helpers against known digests, against each other and against OpenSSL used
 * directly. The background and file digests must equal the one-shot digest of the same bytes,
 * however these are cut into pieces. Sealed data must open only under the same key and associated
 * data, and RSA signatures made here with fresh keys must verify only for their own key and
 * content.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "platform/crypto.h"
#include "platform/errors.h"

namespace korvala {
namespace {

using namespace korvala::crypto;

TEST(CryptoTest, DigestsMatchPublishedVectors) {
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hmacSha256Hex("Jefe", "what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(pbkdf2Sha256("password", "salt", 1, 32).toHex(),
              "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
    EXPECT_EQ(pbkdf2Sha256("password", "salt", 4096, 32).toHex(),
              "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
    // Zero iterations is refused as a wrong argument instead of returning some key.
    EXPECT_THROW(pbkdf2Sha256("p", "s", 0, 32), ArgumentError);
}

// A queue bound of a few bytes makes the feeder wait for the hashing thread at nearly every piece.
TEST(CryptoTest, ABackgroundDigestOfPiecesIsTheDigestOfTheWhole) {
    QByteArray whole;
    // i * 131 alone would repeat every 256 bytes. Adding i / 4093 shifts the pattern every 4093
    // bytes, so pieces that are swapped, lost or hashed twice are likely to change the digest.
    for (int i = 0; i < 300'000; ++i) whole += char((i * 131 + i / 4093) & 0xFF);
    for (const qsizetype bound : {qsizetype(1), qsizetype(4096), qsizetype(16) << 20}) {
        BackgroundSha256 digest(bound);
        // Piece sizes run 1, 10, 37, 118 and so on, at offsets 0, 1, 11, 48. The offset moves by
        // the old size before the size grows, and mid() shortens the last piece to what is left.
        for (qsizetype at = 0, size = 1; at < whole.size(); at += size, size = size * 3 + 7) {
            digest.update(whole.mid(at, size));
        }
        EXPECT_EQ(digest.finish().toHex(), sha256Hex(whole).toLatin1()) << bound;
        // finish() ends the digest for good: both further data and a second finish() are refused.
        EXPECT_THROW(digest.update("x"), StateError);
        EXPECT_THROW(digest.finish(), StateError);
    }
    BackgroundSha256 empty;
    empty.update({});
    EXPECT_EQ(empty.finish().toHex(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // Dropped unfinished, with pieces still queued: the thread ends with it.
    auto dropped = std::make_unique<BackgroundSha256>(qsizetype(1) << 30);
    // 64 times 300000 bytes is 19.2 MB, far below the bound of 1 GiB, so update() has no need to
    // wait and pieces can still be queued at the reset.
    for (int i = 0; i < 64; ++i) dropped->update(whole);
    dropped.reset();
}

// Files read piece by piece: sizes on each side of a piece's end, the empty file, and none.
TEST(CryptoTest, AFileDigestIsTheDigestOfItsWholeContent) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const qsizetype piece = qsizetype(1) << 20;
    for (const qsizetype size : {qsizetype(0), qsizetype(1), piece - 1, piece, piece + 1, 2 * piece + 12345}) {
        QByteArray content(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i) content[i] = char((i * 131 + i / 4093) & 0xFF);
        const QString path = folder.filePath(QStringLiteral("f%1.bin").arg(size));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), size);
        // Closed before hashing, so that buffered bytes reach the file that sha256OfFile opens by
        // its path.
        file.close();
        const std::optional<FileDigest> digest = sha256OfFile(path);
        ASSERT_TRUE(digest.has_value()) << size;
        EXPECT_EQ(digest->size, size);
        EXPECT_EQ(QString::fromLatin1(digest->sha256.toHex()), sha256Hex(content)) << size;
    }
    // A missing file and a folder give no digest. The empty file above does give one, with size 0,
    // so callers can tell the two cases apart.
    EXPECT_FALSE(sha256OfFile(folder.filePath(QStringLiteral("missing.bin"))).has_value());
    EXPECT_FALSE(sha256OfFile(folder.path()).has_value());
}

// A differing length counts as unequal even when one value is a prefix of the other, and two empty
// values are equal.
TEST(CryptoTest, ConstantTimeEquals) {
    EXPECT_TRUE(constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(constantTimeEquals("abc", "abd"));
    EXPECT_FALSE(constantTimeEquals("abc", "abcd"));
    EXPECT_TRUE(constantTimeEquals("", ""));
}

TEST(CryptoTest, AesGcmSealsAndRefusesTampering) {
    const QByteArray key = randomBytes(32);
    const QByteArray secret = QStringLiteral("gizli belirteç").toUtf8();
    const QByteArray sealed = aes256GcmSeal(key, secret, "token");
    EXPECT_FALSE(sealed.contains(secret));
    EXPECT_EQ(aes256GcmOpen(key, sealed, "token"), secret);
    // Sealing the same input twice must give different bytes, so sealed values cannot be compared
    // to find out whether their contents match.
    EXPECT_NE(aes256GcmSeal(key, secret, "token"), sealed) << "nonce must be fresh";

    QByteArray flipped = sealed;
    // One changed bit is enough, since the authentication covers the whole sealed value.
    flipped[20] = static_cast<char>(flipped[20] ^ 1);
    struct Case {
        const char* name;
        QByteArray key;
        QByteArray sealed;
        QByteArray associated;
    };
    const Case refused[] = {
        {"flipped byte", key, flipped, "token"},
        {"other key", randomBytes(32), sealed, "token"},
        {"other associated data", key, sealed, "other"},
        {"truncated", key, sealed.left(27), "token"},
        {"empty", key, QByteArray(), "token"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        // Data that does not authenticate gives nullopt rather than an exception, and the same
        // holds for input that is cut short or empty.
        EXPECT_FALSE(aes256GcmOpen(c.key, c.sealed, c.associated).has_value());
    }
    // An empty secret opens to a present but empty value, which differs from the nullopt of a
    // refusal.
    EXPECT_EQ(aes256GcmOpen(key, aes256GcmSeal(key, QByteArray())), QByteArray());
    EXPECT_THROW(aes256GcmSeal("short", secret), ArgumentError);
}

// Owns its key and frees it at the end; freeing a null key does nothing. It is filled and passed
// by reference, because a copy would free the same key twice.
struct KeyPair {
    QByteArray publicPem;
    EVP_PKEY* key = nullptr;
    ~KeyPair() { EVP_PKEY_free(key); }
};

// Returns void because ASSERT_NE needs that, so the pair is filled in place.
void makeKey(KeyPair& pair) {
    pair.key = EVP_RSA_gen(2048);
    ASSERT_NE(pair.key, nullptr);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, pair.key);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // BIO_get_mem_data points into the BIO's own memory, so the text is copied before BIO_free.
    pair.publicPem = QByteArray(data, static_cast<int>(length));
    BIO_free(bio);
}

QByteArray sign(EVP_PKEY* key, const QByteArray& data) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key);
    size_t length = 0;
    // With a null buffer this call only reports the largest possible signature length. The second
    // call writes the signature and sets the real length, to which the result is cut.
    EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char*>(data.constData()),
                   static_cast<size_t>(data.size()));
    QByteArray signature(static_cast<int>(length), Qt::Uninitialized);
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(data.constData()), static_cast<size_t>(data.size()));
    EVP_MD_CTX_free(context);
    return signature.left(static_cast<int>(length));
}

TEST(CryptoTest, RsaSignatureVerification) {
    KeyPair pair;
    makeKey(pair);
    KeyPair other;
    makeKey(other);
    const QByteArray installer = "installer bytes";
    const QByteArray signature = sign(pair.key, installer);
    EXPECT_TRUE(rsaSha256Verify(pair.publicPem, installer, signature));
    EXPECT_FALSE(rsaSha256Verify(pair.publicPem, "installer bytez", signature));
    EXPECT_FALSE(rsaSha256Verify(other.publicPem, installer, signature));
    // An unreadable key and an empty signature are plain refusals, not exceptions.
    EXPECT_FALSE(rsaSha256Verify("not a key", installer, signature));
    EXPECT_FALSE(rsaSha256Verify(pair.publicPem, installer, QByteArray()));
}

}  // namespace
}  // namespace korvala
