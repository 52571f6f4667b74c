/*
 * Keeps secrets sealed in the preferences with a cache in memory before them. A read goes from the
 * cache to the sealed entry and then to a clear entry under the bare key, which it seals on the
 * way. Sealing and opening both pass the key name as associated data, so a value opens under its
 * own name alone. saveToken() fills the cache after the preferences have taken the value.
 */
#include "infrastructure/security/secure_token_storage.h"

#include <QDebug>

#include "infrastructure/security/secret_key_source.h"
#include "platform/crypto.h"
#include "platform/errors.h"
#include "platform/shared_preferences.h"

namespace korvala {

namespace {

const QString sealedPrefix = QStringLiteral("v1:");

QString storageKey(const QString& key) { return QString::fromLatin1(SecureTokenStorage::storagePrefix) + key; }

}  // namespace

SecureTokenStorage::SecureTokenStorage(SharedPreferences& preferences, SecretKeySource& keySource)
    : preferences_(preferences), keySource_(keySource) {}

std::optional<QString> SecureTokenStorage::readSecretSync(const QString& key) {
    if (const auto cached = cache_.constFind(key); cached != cache_.constEnd()) return *cached;
    if (const auto stored = preferences_.getString(storageKey(key))) {
        // A sealed value that does not open is not the end of the read: the clear entry is still
        // tried below.
        if (auto value = openSealed(key, *stored)) {
            cache_.insert(key, *value);
            return value;
        }
    }
    const auto plain = preferences_.getString(key);
    if (!plain) return std::nullopt;
    // A value from before the storage was sealed: seal it now, and drop the clear copy only
    // once the sealed one is on disk.
    if (store(key, *plain)) {
        preferences_.remove(key);
    } else {
        qDebug().noquote() << "[SecureTokenStorage] could not seal the older value of" << key;
    }
    // Cached even when sealing failed, because the value itself is good; the sealing is then tried
    // again after the cache is emptied or in the next run.
    cache_.insert(key, *plain);
    return plain;
}

std::optional<QString> SecureTokenStorage::loadAndMigrateKey(const QString& key) { return readSecretSync(key); }

void SecureTokenStorage::saveToken(const QString& key, const QString& value) {
    // The throw comes before the cache changes, so a failed save leaves the earlier cached value
    // readable.
    if (!store(key, value)) {
        throw StateError(QStringLiteral("SharedPreferences failed to persist token for ") + key);
    }
    cache_.insert(key, value);
    if (preferences_.contains(key)) preferences_.remove(key);
}

void SecureTokenStorage::deleteToken(const QString& key) {
    cache_.remove(key);
    preferences_.remove(storageKey(key));
    // A clear copy left here would be found by the next readSecretSync(), which would seal it and
    // bring the deleted secret back.
    preferences_.remove(key);
}

std::optional<QString> SecureTokenStorage::openSealed(const QString& key, const QString& stored) {
    if (!stored.startsWith(sealedPrefix)) {
        qDebug().noquote() << "[SecureTokenStorage] unknown stored form for" << key << "- skipped";
        return std::nullopt;
    }
    const auto secret = keySource_.key();
    if (!secret) {
        qDebug().noquote() << "[SecureTokenStorage] no key available to read" << key;
        return std::nullopt;
    }
    // Without the abort option Qt skips invalid characters, and the damage would show up later as
    // a failed decryption.
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(sealedPrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        qDebug().noquote() << "[SecureTokenStorage] damaged value for" << key << "- skipped";
        return std::nullopt;
    }
    const auto opened = crypto::aes256GcmOpen(*secret, *decoded, key.toUtf8());
    if (!opened) {
        qDebug().noquote() << "[SecureTokenStorage] value for" << key << "cannot be decrypted - skipped";
        return std::nullopt;
    }
    return QString::fromUtf8(*opened);
}

bool SecureTokenStorage::store(const QString& key, const QString& value) {
    const auto secret = keySource_.key();
    if (!secret) return false;
    QByteArray sealed;
    try {
        sealed = crypto::aes256GcmSeal(*secret, value.toUtf8(), key.toUtf8());
    } catch (const std::exception&) {
        return false;
    }
    return preferences_.setString(storageKey(key), sealedPrefix + QString::fromLatin1(sealed.toBase64()));
}

}  // namespace korvala
