#pragma once

#include <QString>

#include "platform/errors.h"

namespace korvala {

// The file belongs to the core schema or to a newer legacy schema; nothing was opened.
class IncompatibleDatabaseSchemaException : public AppError {
public:
    using AppError::AppError;
    QString toString() const { return QStringLiteral("IncompatibleDatabaseSchemaException: ") + message(); }
};

// Writes are held back while the database files are copied.
class DatabaseLockedException : public AppError {
public:
    DatabaseLockedException() : AppError(AppErrorCode::lockedBusy, QStringLiteral("Database is temporarily locked for backup")) {}
    QString toString() const { return message(); }

protected:
    explicit DatabaseLockedException(QString message) : AppError(AppErrorCode::lockedBusy, std::move(message)) {}
};

// Writes are held back while a catalogue import writes on its own connection. Refused at once,
// never retried: the import holds the file for as long as it takes.
class CatalogImportActiveException : public DatabaseLockedException {
public:
    CatalogImportActiveException() : DatabaseLockedException(QStringLiteral("Katalog aktarımı sürüyor; bitince tekrar deneyin.")) {}
};

// The gateway's connection is closed; reads give nothing, writes fail with this.
class DatabaseClosedException : public AppError {
public:
    DatabaseClosedException() : AppError(AppErrorCode::refusedByRule, QStringLiteral("Veritabanı bağlantısı kapalı.")) {}
    QString toString() const { return QStringLiteral("DatabaseClosedException: ") + message(); }
};

}  // namespace korvala
