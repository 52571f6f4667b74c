/*
 * Hands out one random key of fixed length, reading it from a file once and then answering from
 * memory. A file that cannot be opened or has the wrong length is moved aside, and a new key is
 * written to a temporary file that is renamed into place. A failure to move, generate or write
 * gives nullopt with nothing cached, so the next call tries again.
 */
#include "infrastructure/security/secret_key_source.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/crypto.h"
#include "platform/known_folders.h"
#include "platform/private_files.h"

namespace korvala {

namespace {
constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto othersAccess = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                              QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
}  // namespace

KeyFileSecretKeySource::KeyFileSecretKeySource(QString filePath) : filePath_(std::move(filePath)) {}

QString KeyFileSecretKeySource::defaultFilePath() {
    return QDir(KnownFolders::applicationSupport()).filePath(QStringLiteral("secure_storage.key"));
}

std::optional<QByteArray> KeyFileSecretKeySource::key() {
    if (key_) return key_;
    QFile file(filePath_);
    if (file.exists()) {
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            file.close();
            if (bytes.size() == keyLength) {
                // An older install may have left the file readable by others.
                if (file.permissions() & othersAccess) file.setPermissions(ownerOnly);
                key_ = bytes;
                return key_;
            }
        }
        qDebug().noquote() << "[SecureTokenStorage] key file unreadable, replacing it";
        const QString aside = filePath_ + QStringLiteral(".damaged");
        // QFile::rename() does not overwrite, so an earlier ".damaged" file has to go first; the
        // latest one is kept.
        QFile::remove(aside);
        // With the old file still in place, the rename that ends createKeyFile() would find the
        // name taken, so no key is made.
        if (!QFile::rename(filePath_, aside)) return std::nullopt;
    }
    key_ = createKeyFile();
    return key_;
}

std::optional<QByteArray> KeyFileSecretKeySource::createKeyFile() {
    QByteArray bytes;
    try {
        bytes = crypto::randomBytes(keyLength);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    PrivateFiles::makeFolder(QFileInfo(filePath_).absolutePath());
    // Created owner-only from the first byte, then renamed into place whole.
    const QString temporary = filePath_ + QStringLiteral(".tmp");
    // NewOnly fails on an existing file, so a leftover of an interrupted run would block each
    // later attempt.
    QFile::remove(temporary);
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        file.close();
        QFile::remove(temporary);
        qDebug().noquote() << "[SecureTokenStorage] key file could not be written";
        return std::nullopt;
    }
    file.close();
    // A key file that appeared in the meantime makes this rename fail; its key is then read on the
    // next call.
    if (!QFile::rename(temporary, filePath_)) {
        QFile::remove(temporary);
        return std::nullopt;
    }
    return bytes;
}

}  // namespace korvala
