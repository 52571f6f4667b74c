#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace korvala {

class SecretKeySource;
class SharedPreferences;

// Secrets (tokens, refresh tokens, the remembered password, portal passwords, the SMS API key)
// kept inside the shared-preferences file, sealed with AES-256-GCM under "sec_" + key. The
// stored form is "v1:" + Base64(nonce | ciphertext | tag), with the key name as associated
// data so a sealed value cannot be moved to another key. A plain value that an older version
// left under the key itself is sealed and removed the first time it is read.
//
// Values never reach a log line or an error text. Main thread only; both references must
// outlive the storage.
class SecureTokenStorage {
public:
    static constexpr const char* storagePrefix = "sec_";

    SecureTokenStorage(SharedPreferences& preferences, SecretKeySource& keySource);

    // The cached value, else the sealed one, else an older plain one (then sealed); none when
    // nothing readable is stored. A damaged sealed value is skipped with a debug line.
    std::optional<QString> readSecretSync(const QString& key);
    // Like readSecretSync; kept for the callers that load a key at start-up.
    std::optional<QString> loadAndMigrateKey(const QString& key);
    // Seals and stores the value, caches it and removes a plain value under the key. Throws
    // StateError "SharedPreferences failed to persist token for <key>" when it is not stored.
    void saveToken(const QString& key, const QString& value);
    // Removes the sealed and the plain value and forgets the cached one.
    void deleteToken(const QString& key);
    // Drops every value held in memory, for when the preferences under it were wiped whole.
    void forgetCachedValues() { cache_.clear(); }

private:
    std::optional<QString> openSealed(const QString& key, const QString& stored);
    // Seals and writes; false when the key or the file is not available.
    bool store(const QString& key, const QString& value);

    SharedPreferences& preferences_;
    SecretKeySource& keySource_;
    QHash<QString, QString> cache_;
};

}  // namespace korvala
