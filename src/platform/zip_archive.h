#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/errors.h"

namespace korvala {

// Why an archive or one of its entries was refused; the message is a plain Turkish sentence,
// and readers built on the archive say it in their own words by the reason.
class ZipError : public AppError {
public:
    enum class Reason {
        notAnArchive,
        tooManyEntries,
        missingEntry,
        tooLarge,      // the entry holds more than the caller allows
        tooCompressed, // it inflates far beyond what it takes in the archive
        sizeMismatch,  // it inflates to less than the size it declares
        inflatesPastSize,  // it inflates to more than it declares: a lying directory
        unreadable,    // damaged, encrypted or of an unknown method
    };
    ZipError(Reason reason, QString message) : AppError(AppErrorCode::corruptFile, std::move(message)), reason_(reason) {}
    Reason reason() const { return reason_; }

private:
    Reason reason_;
};

struct ZipEntry {
    std::uint64_t index = 0;
    QString name;
    // The name's bytes as the central directory holds them, a NUL or a "../" included; the
    // decoded name above stops at a NUL.
    QByteArray storedName;
    std::uint64_t size = 0;            // as declared
    std::uint64_t compressedSize = 0;  // as declared
};

// What one read may take out of an entry.
struct ZipReadLimits {
    std::uint64_t maxBytes = 64ull << 20;
    // Inflated bytes per stored byte at most, for entries past `ratioFloor` bytes; 0 turns it off.
    double maxRatio = 0;
    std::uint64_t ratioFloor = 1ull << 20;
};

// A ZIP archive read through libzip, from a file or from bytes held in memory. Entries come
// with their declared sizes; a read counts the bytes actually inflated and stops at the limit,
// whatever the archive declares.
class ZipArchive {
public:
    // A file up to `maxInMemoryBytes` is read whole; a larger one is read from the file as its
    // entries are, so memory stays bounded by what is inflated.
    static ZipArchive openFile(const QString& path, std::uint64_t maxEntries = 10000,
                               std::uint64_t maxInMemoryBytes = UINT64_MAX);
    static ZipArchive fromBytes(QByteArray bytes, std::uint64_t maxEntries = 10000);
    // A new archive of one stored entry (UTF-8 name): the content is kept as it is, for content
    // that is compressed already.
    static QByteArray singleEntryArchive(const QString& name, const QByteArray& content);
    ~ZipArchive();
    ZipArchive(ZipArchive&&) noexcept;
    ZipArchive& operator=(ZipArchive&&) noexcept;

    const std::vector<ZipEntry>& entries() const { return entries_; }
    bool isFileBacked() const;
    // Exact name, as stored ("xl/workbook.xml").
    std::optional<ZipEntry> find(const QString& name) const;

    // The entry's content. Throws ZipError (tooLarge, tooCompressed, sizeMismatch, unreadable).
    QByteArray read(const ZipEntry& entry, const ZipReadLimits& limits) const;
    QByteArray read(const QString& name, const ZipReadLimits& limits) const;

private:
    struct Handle;
    explicit ZipArchive(std::unique_ptr<Handle> handle, std::uint64_t maxEntries);
    static ZipArchive fromSource(std::unique_ptr<Handle> handle, void* source, std::uint64_t maxEntries);

    std::unique_ptr<Handle> handle_;
    std::vector<ZipEntry> entries_;
};

// A new archive built in memory through libzip, entries in the order they are added, names in
// UTF-8. The added bytes are held until finish(), which libzip reads them at.
class ZipWriter {
public:
    enum class Method { deflate, store };

    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Throws ZipError (unreadable) when libzip refuses the entry, a name taken already included.
    void add(const QString& name, QByteArray content, Method method = Method::deflate);
    // The archive's bytes; the writer is spent afterwards. Throws ZipError (unreadable).
    QByteArray finish();

private:
    void* target_ = nullptr;   // zip_source_t
    void* archive_ = nullptr;  // zip_t
    std::deque<QByteArray> contents_;
};

}  // namespace korvala
