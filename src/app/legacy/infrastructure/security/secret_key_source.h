#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace korvala {

// Where the secure token storage gets its 32-byte AES key. The system's secret store is the
// preferred source where one answers; the key file is the fallback every install has.
class SecretKeySource {
public:
    virtual ~SecretKeySource() = default;
    // The key, made on first use; none when it cannot be had (the caller then stores nothing
    // and reads nothing). Never throws.
    virtual std::optional<QByteArray> key() = 0;
};

// A random key kept in a file readable and writable only by the user. A missing file gets a
// fresh key; a file of the wrong size is moved aside to "<name>.damaged" and replaced, so the
// values sealed under the lost key read as absent instead of failing forever.
class KeyFileSecretKeySource final : public SecretKeySource {
public:
    static constexpr int keyLength = 32;

    explicit KeyFileSecretKeySource(QString filePath);
    // "secure_storage.key" in the application-support folder.
    static QString defaultFilePath();

    std::optional<QByteArray> key() override;
    const QString& filePath() const { return filePath_; }

private:
    std::optional<QByteArray> createKeyFile();

    const QString filePath_;
    std::optional<QByteArray> key_;
};

}  // namespace korvala
