/*
 * Wraps OpenSSL for hashing, key derivation, random bytes, AES-GCM sealing and RSA signature
 * checks. Hashing and sealing report an OpenSSL failure by throwing StateError, while opening
 * sealed bytes and checking signatures answer with an empty optional or false. Whole-file hashing
 * and the background hasher both feed a Sha256Stream. The background hasher passes pieces through
 * a mutex-guarded queue to its own thread, and finish() closes that queue, waits for the thread,
 * then reads the result.
 */
#include "platform/crypto.h"

#include <openssl/crypto.h>
#include <openssl/decoder.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <QFile>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/errors.h"

namespace korvala::crypto {

namespace {

// These two lengths fix the sealed layout: a 5-byte plaintext seals to 12 + 5 + 16 = 33 bytes.
// Changing either makes bytes sealed earlier impossible to open.
constexpr int kNonceLength = 12;
constexpr int kTagLength = 16;

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
struct MdContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

const unsigned char* bytes(const QByteArray& data) { return reinterpret_cast<const unsigned char*>(data.constData()); }
unsigned char* bytes(QByteArray& data) { return reinterpret_cast<unsigned char*>(data.data()); }

// Looked up once: the lookup behind EVP_sha256() at each use costs more than hashing a short input.
const EVP_MD* sha256Algorithm() {
    // The static is initialised once even when threads race here, and the fetched algorithm is
    // kept for the life of the process. If the fetch fails, each call falls back to EVP_sha256().
    static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return algorithm ? algorithm : EVP_sha256();
}

// OpenSSL takes the key as a bare pointer and reads 32 bytes from it, so a shorter array has to be
// refused before it gets there.
void requireKey(const QByteArray& key) {
    if (key.size() != 32) throw ArgumentError(QStringLiteral("aes_key_must_be_32_bytes"));
}

// Tries the "PUBLIC KEY" form first, then PKCS#1; null when neither parses. The first form can
// also hold keys that are not RSA, which is why callers check the key type afterwards.
std::unique_ptr<EVP_PKEY, KeyDeleter> readPublicKey(const QByteArray& pem) {
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    if (!bio) return nullptr;
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr);
    if (key) return std::unique_ptr<EVP_PKEY, KeyDeleter>(key);
    // "RSA PUBLIC KEY" (PKCS#1) form.
    bio.reset(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    // The BIO was created anew because the first parse already consumed the old one. The decoder
    // stores its result through `key`, which is still null here.
    OSSL_DECODER_CTX* decoder = OSSL_DECODER_CTX_new_for_pkey(&key, "PEM", nullptr, "RSA",
                                                              OSSL_KEYMGMT_SELECT_PUBLIC_KEY, nullptr, nullptr);
    if (decoder) {
        if (OSSL_DECODER_from_bio(decoder, bio.get()) != 1) key = nullptr;
        OSSL_DECODER_CTX_free(decoder);
    }
    return std::unique_ptr<EVP_PKEY, KeyDeleter>(key);
}

}  // namespace

QByteArray sha256(const QByteArray& data) {
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_Digest(data.constData(), static_cast<size_t>(data.size()), bytes(digest), &length, sha256Algorithm(),
                   nullptr) != 1) {
        throw StateError(QStringLiteral("sha256_failed"));
    }
    return digest;
}

QString sha256Hex(const QByteArray& data) { return QString::fromLatin1(sha256(data).toHex()); }

QByteArray hmacSha256(const QByteArray& key, const QByteArray& data) {
    QByteArray mac(32, Qt::Uninitialized);
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.constData(), static_cast<int>(key.size()), bytes(data),
              static_cast<size_t>(data.size()), bytes(mac), &length)) {
        throw StateError(QStringLiteral("hmac_failed"));
    }
    return mac;
}

QString hmacSha256Hex(const QByteArray& key, const QByteArray& data) {
    return QString::fromLatin1(hmacSha256(key, data).toHex());
}

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int keyLength) {
    // Checked before the buffer is allocated from `keyLength`, which counts bytes: 32 gives a key
    // of the size requireKey accepts.
    if (iterations <= 0 || keyLength <= 0) throw ArgumentError(QStringLiteral("pbkdf2_invalid_parameters"));
    QByteArray key(keyLength, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()), bytes(salt),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(), keyLength, bytes(key)) != 1) {
        throw StateError(QStringLiteral("pbkdf2_failed"));
    }
    return key;
}

QByteArray randomBytes(int count) {
    QByteArray out(count, Qt::Uninitialized);
    // A count of zero returns an empty array without asking the generator.
    if (count > 0 && RAND_bytes(bytes(out), count) != 1) throw StateError(QStringLiteral("random_failed"));
    return out;
}

bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
    // Different lengths answer at once; equal lengths go through CRYPTO_memcmp, which reads every
    // byte whatever it finds on the way.
    if (a.size() != b.size()) return false;
    if (a.isEmpty()) return true;
    return CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

QByteArray aes256GcmSeal(const QByteArray& key, const QByteArray& plaintext, const QByteArray& associatedData) {
    requireKey(key);
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
    // GCM loses its protection if a nonce repeats under one key, so each call draws a new one. It
    // travels at the front of the output, so opening needs only the key and the associated data.
    const QByteArray nonce = randomBytes(kNonceLength);
    QByteArray out = nonce;
    out.resize(kNonceLength + plaintext.size() + kTagLength);
    unsigned char* cipher = bytes(out) + kNonceLength;
    int length = 0;
    int total = 0;
    bool ok = context && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) == 1;
    // A null output buffer tells OpenSSL that these bytes are associated data, which must go in
    // before the plaintext. They are covered by the tag but not stored in the output, so the
    // opener has to supply the same bytes.
    if (ok && !associatedData.isEmpty()) {
        ok = EVP_EncryptUpdate(context.get(), nullptr, &length, bytes(associatedData),
                               static_cast<int>(associatedData.size())) == 1;
    }
    if (ok && !plaintext.isEmpty()) {
        ok = EVP_EncryptUpdate(context.get(), cipher, &length, bytes(plaintext), static_cast<int>(plaintext.size())) == 1;
        total = length;
    }
    // The tag can be read only after this call. GCM adds no padding, so nothing more is written
    // here and the tag goes directly behind the ciphertext.
    ok = ok && EVP_EncryptFinal_ex(context.get(), cipher + total, &length) == 1;
    ok = ok && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagLength,
                                   cipher + plaintext.size()) == 1;
    if (!ok) throw StateError(QStringLiteral("aes_seal_failed"));
    return out;
}

std::optional<QByteArray> aes256GcmOpen(const QByteArray& key, const QByteArray& sealed,
                                        const QByteArray& associatedData) {
    requireKey(key);
    // Exactly 28 bytes is valid and stands for an empty plaintext; 33 bytes leave a cipherLength
    // of 5.
    if (sealed.size() < kNonceLength + kTagLength) return std::nullopt;
    const int cipherLength = static_cast<int>(sealed.size()) - kNonceLength - kTagLength;
    const auto* nonce = bytes(sealed);
    const auto* cipher = nonce + kNonceLength;
    // Copied out because the control call below takes a writable pointer, while `sealed` is const.
    QByteArray tag = sealed.right(kTagLength);
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
    QByteArray plain(cipherLength, Qt::Uninitialized);
    int length = 0;
    bool ok = context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytes(key), nonce) == 1;
    if (ok && !associatedData.isEmpty()) {
        ok = EVP_DecryptUpdate(context.get(), nullptr, &length, bytes(associatedData),
                               static_cast<int>(associatedData.size())) == 1;
    }
    if (ok && cipherLength > 0) ok = EVP_DecryptUpdate(context.get(), bytes(plain), &length, cipher, cipherLength) == 1;
    ok = ok && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagLength, tag.data()) == 1;
    unsigned char finalBlock[16];
    // The tag is compared here, so it must be set beforehand, and the bytes in `plain` are
    // unverified until this succeeds. A mismatch therefore returns no plaintext at all. GCM has no
    // final block to write; the buffer only satisfies the call.
    ok = ok && EVP_DecryptFinal_ex(context.get(), finalBlock, &length) == 1;
    if (!ok) return std::nullopt;
    return plain;
}

bool rsaSha256Verify(const QByteArray& publicKeyPem, const QByteArray& data, const QByteArray& signature) {
    if (publicKeyPem.isEmpty() || signature.isEmpty()) return false;
    auto key = readPublicKey(publicKeyPem);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return false;
    std::unique_ptr<EVP_MD_CTX, MdContextDeleter> context(EVP_MD_CTX_new());
    if (!context) return false;
    // Filled in by EVP_DigestVerifyInit and owned by `context`, so it must not be freed
    // separately.
    EVP_PKEY_CTX* keyContext = nullptr;
    if (EVP_DigestVerifyInit(context.get(), &keyContext, EVP_sha256(), nullptr, key.get()) != 1) return false;
    if (EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING) != 1) return false;
    return EVP_DigestVerify(context.get(), bytes(signature), static_cast<size_t>(signature.size()), bytes(data),
                            static_cast<size_t>(data.size())) == 1;
}

bool rsaSha256VerifyDigest(const QByteArray& publicKeyPem, const QByteArray& digest, const QByteArray& signature) {
    if (publicKeyPem.isEmpty() || signature.isEmpty() || digest.size() != 32) return false;
    auto key = readPublicKey(publicKeyPem);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return false;
    std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> context(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                  EVP_PKEY_CTX_free);
    if (!context || EVP_PKEY_verify_init(context.get()) != 1) return false;
    if (EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1) return false;
    // Names the hash the digest came from. PKCS#1 v1.5 signs an identifier of the hash together
    // with the digest, so without this the check would not match what rsaSha256Verify accepts for
    // the same data.
    if (EVP_PKEY_CTX_set_signature_md(context.get(), EVP_sha256()) != 1) return false;
    return EVP_PKEY_verify(context.get(), bytes(signature), static_cast<size_t>(signature.size()), bytes(digest),
                           static_cast<size_t>(digest.size())) == 1;
}

struct Sha256Stream::Context {
    std::unique_ptr<EVP_MD_CTX, MdContextDeleter> digest{EVP_MD_CTX_new()};
    // Makes update() and finish() throw once the digest is taken, since OpenSSL's context cannot
    // continue after its final step.
    bool isFinished = false;
};

Sha256Stream::Sha256Stream() : context_(std::make_unique<Context>()) {
    if (!context_->digest || EVP_DigestInit_ex(context_->digest.get(), EVP_sha256(), nullptr) != 1) {
        throw StateError(QStringLiteral("sha256_unavailable"));
    }
}

// Defaulted here because deleting the unique_ptr's target needs the complete Context type, which
// the header only declares.
Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::update(const char* data, qsizetype size) {
    if (context_->isFinished) throw StateError(QStringLiteral("sha256_finished"));
    if (size > 0 && EVP_DigestUpdate(context_->digest.get(), data, static_cast<size_t>(size)) != 1) {
        throw StateError(QStringLiteral("sha256_failed"));
    }
}

QByteArray Sha256Stream::finish() {
    if (context_->isFinished) throw StateError(QStringLiteral("sha256_finished"));
    // Set before the final step, so a finish() that fails also ends the stream.
    context_->isFinished = true;
    // Room for the largest digest OpenSSL produces, cut below to the reported length.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->digest.get(), bytes(digest), &length) != 1) {
        throw StateError(QStringLiteral("sha256_failed"));
    }
    digest.resize(static_cast<qsizetype>(length));
    return digest;
}

std::optional<FileDigest> sha256OfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    constexpr qint64 kPieceSize = qint64(1) << 20;
    Sha256Stream digest;
    QByteArray piece(kPieceSize, Qt::Uninitialized);
    FileDigest result;
    for (;;) {
        const qint64 read = file.read(piece.data(), kPieceSize);
        // A read error part way gives no result rather than the digest of a prefix. An empty file
        // is not an error: it yields the digest of no bytes and size 0.
        if (read < 0) return std::nullopt;
        if (read == 0) break;
        digest.update(piece.constData(), read);
        result.size += read;
    }
    result.sha256 = digest.finish();
    return result;
}

// `mutex` guards the queue, its byte count, the flags and the outcome; `maxQueuedBytes` is set
// before the thread starts and only read afterwards. The one condition variable serves both
// directions: the thread waits for pieces or closing, and update() waits for room.
struct BackgroundSha256::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<QByteArray> pieces;
    qsizetype queuedBytes = 0;
    qsizetype maxQueuedBytes = 0;
    bool isClosed = false;
    bool isDone = false;
    QByteArray digest;
    QString failure;
    std::unique_ptr<QThread> thread;

    void run() {
        try {
            Sha256Stream stream;
            for (;;) {
                QByteArray piece;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [this] { return !pieces.empty() || isClosed; });
                    // Waking with an empty queue means it was closed. Pieces queued before closing
                    // are still taken first, so finish() covers all of them.
                    if (pieces.empty()) break;
                    piece = std::move(pieces.front());
                    pieces.pop_front();
                }
                // Hashed without the lock, so update() can queue more in the meantime.
                stream.update(piece);
                {
                    std::lock_guard lock(mutex);
                    // Subtracted only after hashing, so the piece in hand still counts towards the
                    // limit.
                    queuedBytes -= piece.size();
                }
                changed.notify_all();
            }
            const QByteArray result = stream.finish();
            std::lock_guard lock(mutex);
            digest = result;
        } catch (const StateError& error) {
            std::lock_guard lock(mutex);
            // Kept for finish() to throw on the caller's thread, since an exception must not leave
            // a thread's function.
            failure = error.message();
        }
        {
            std::lock_guard lock(mutex);
            // Reached after success and failure alike. It releases an update() that is waiting for
            // room, which a stopped thread would no longer make.
            isDone = true;
            pieces.clear();
            queuedBytes = 0;
        }
        changed.notify_all();
    }
};

BackgroundSha256::BackgroundSha256(qsizetype maxQueuedBytes) : state_(std::make_shared<State>()) {
    state_->maxQueuedBytes = maxQueuedBytes;
    // The thread never outlives the state: the destructor waits for it.
    state_->thread.reset(QThread::create([state = state_.get()] { state->run(); }));
    state_->thread->start();
}

BackgroundSha256::~BackgroundSha256() {
    {
        std::lock_guard lock(state_->mutex);
        state_->isClosed = true;
        // Dropping the waiting pieces lets the thread stop after the one in hand. After finish()
        // the thread has already ended, so the wait below returns at once.
        state_->pieces.clear();
    }
    state_->changed.notify_all();
    state_->thread->wait();
}

void BackgroundSha256::update(const QByteArray& data) {
    if (data.isEmpty()) return;
    std::unique_lock lock(state_->mutex);
    if (state_->isClosed) throw StateError(QStringLiteral("sha256_finished"));
    // The limit is tested before the new piece is added, so the total may pass it by one piece.
    // With a 16 MiB limit and 16 MiB queued, a 1 MiB piece is accepted, and the next call waits
    // until the 17 MiB drop to 16 or less.
    state_->changed.wait(lock, [this] { return state_->isDone || state_->queuedBytes <= state_->maxQueuedBytes; });
    // A failed digest says so at finish().
    if (state_->isDone) return;
    state_->pieces.push_back(data);
    state_->queuedBytes += data.size();
    // Released before notifying, so the woken thread does not run straight into a held mutex.
    lock.unlock();
    state_->changed.notify_all();
}

QByteArray BackgroundSha256::finish() {
    std::unique_lock lock(state_->mutex);
    if (state_->isClosed) throw StateError(QStringLiteral("sha256_finished"));
    state_->isClosed = true;
    // The thread needs this mutex to drain the queue, so waiting for it with the lock held would
    // never end.
    lock.unlock();
    state_->changed.notify_all();
    state_->thread->wait();
    lock.lock();
    if (!state_->failure.isEmpty()) throw StateError(state_->failure);
    return state_->digest;
}

}  // namespace korvala::crypto
