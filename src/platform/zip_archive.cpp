/*
 * Reads ZIP archives through libzip and builds new ones in memory. openFile and fromBytes prepare
 * a Handle and a libzip source, fromSource opens it, and the constructor lists the entries once;
 * read then works by the index kept in an entry, so an entry belongs with the archive it came
 * from. The Handle owns what libzip reads and must live as long as the open archive. A ZipWriter
 * goes the other way: the add calls come first, then one finish, which returns the bytes and
 * leaves the writer spent.
 */
#include "platform/zip_archive.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <functional>
#include <optional>
#include <zip.h>

namespace korvala {

// Lives behind a unique_ptr, so the open archive and its buffer stay where they are when a
// ZipArchive is moved. An empty `path` means that the archive is held in memory.
struct ZipArchive::Handle {
    QByteArray bytes;  // the archive read from memory, kept while libzip reads it
    QString path;      // or the file it is read from
    zip_t* archive = nullptr;
    // The body runs before the members are destroyed, so libzip lets go of the buffer while
    // `bytes` still exists.
    ~Handle() {
        if (archive) zip_discard(archive);
    }
};

namespace {

ZipError notAnArchive() {
    return ZipError(ZipError::Reason::notAnArchive, QStringLiteral("Dosya bir ZIP arşivi değil ya da bozuk."));
}

using ReadAt = std::function<QByteArray(std::uint64_t offset, std::uint64_t length)>;

// The entry names as the central directory stores them, in its order; none when the directory
// cannot be walked here (the decoded names are used then).
std::optional<std::vector<QByteArray>> storedNames(std::uint64_t archiveSize, const ReadAt& readAt) {
    // These readers check no bounds: each use must first make sure that the field lies inside the
    // array. ZIP stores its numbers little-endian.
    const auto u16 = [](const QByteArray& bytes, qsizetype at) { return qFromLittleEndian<std::uint16_t>(bytes.constData() + at); };
    const auto u32 = [](const QByteArray& bytes, qsizetype at) { return qFromLittleEndian<std::uint32_t>(bytes.constData() + at); };
    const auto u64 = [](const QByteArray& bytes, qsizetype at) { return qFromLittleEndian<std::uint64_t>(bytes.constData() + at); };
    if (archiveSize < 22) return std::nullopt;
    // The end record takes 22 bytes and may be followed by a comment of up to 65535, so it starts
    // within the last 65557 bytes. For an archive of 1000000 bytes the tail starts at 934443.
    const std::uint64_t tailSize = std::min<std::uint64_t>(archiveSize, 22 + 0xFFFF);
    const std::uint64_t tailStart = archiveSize - tailSize;
    const QByteArray tail = readAt(tailStart, tailSize);
    if (static_cast<std::uint64_t>(tail.size()) != tailSize) return std::nullopt;
    qsizetype end = -1;
    // Searches backwards from the last place where the record fits. In a 1000-byte archive with a
    // 3-byte comment it starts at 978 and finds the signature at 975.
    for (qsizetype at = tail.size() - 22; at >= 0; --at) {
        if (u32(tail, at) == 0x06054b50u) {
            end = at;
            break;
        }
    }
    if (end < 0) return std::nullopt;
    std::uint64_t count = u16(tail, end + 10);
    std::uint64_t directorySize = u32(tail, end + 12);
    std::uint64_t directoryOffset = u32(tail, end + 16);
    // A field filled with ones says that the real value is in the ZIP64 record. A 20-byte locator
    // right before the end record holds that record's offset.
    if (count == 0xFFFF || directorySize == 0xFFFFFFFFu || directoryOffset == 0xFFFFFFFFu) {
        if (end < 20 || u32(tail, end - 20) != 0x07064b50u) return std::nullopt;
        const std::uint64_t recordOffset = u64(tail, end - 20 + 8);
        const QByteArray record = readAt(recordOffset, 56);
        if (record.size() != 56 || u32(record, 0) != 0x06064b50u) return std::nullopt;
        count = u64(record, 32);
        directorySize = u64(record, 40);
        directoryOffset = u64(record, 48);
    }
    // The offset is compared first, so the subtraction cannot wrap below zero; adding the two
    // values instead could overflow.
    if (directoryOffset > archiveSize || directorySize > archiveSize - directoryOffset) return std::nullopt;
    const QByteArray directory = readAt(directoryOffset, directorySize);
    if (static_cast<std::uint64_t>(directory.size()) != directorySize) return std::nullopt;
    std::vector<QByteArray> names;
    // The count is only a claim, so the reservation is also bounded by how many 46-byte headers
    // fit: 65535 entries claimed in a 460-byte directory reserve 10.
    names.reserve(static_cast<size_t>(std::min<std::uint64_t>(count, directorySize / 46)));
    qsizetype at = 0;
    while (names.size() < count) {
        if (at + 46 > directory.size() || u32(directory, at) != 0x02014b50u) return std::nullopt;
        const qsizetype nameLength = u16(directory, at + 28);
        // The fixed 46 bytes are followed by the name, the extra field and the comment. For
        // "xl/workbook.xml" (15 bytes) without the other two, the next record starts 61 bytes on.
        const qsizetype recordLength = 46 + nameLength + u16(directory, at + 30) + u16(directory, at + 32);
        if (at + recordLength > directory.size()) return std::nullopt;
        names.push_back(directory.mid(at + 46, nameLength));
        at += recordLength;
    }
    return names;
}

}  // namespace

// Expects a handle whose archive is open. A throw from here destroys handle_, which discards the
// archive, so the callers have nothing to clean up.
ZipArchive::ZipArchive(std::unique_ptr<Handle> handle, std::uint64_t maxEntries) : handle_(std::move(handle)) {
    const zip_int64_t count = zip_get_num_entries(handle_->archive, 0);
    if (count < 0) throw notAnArchive();
    if (static_cast<std::uint64_t>(count) > maxEntries) {
        throw ZipError(ZipError::Reason::tooManyEntries, QStringLiteral("Arşivde çok fazla dosya var (%1).").arg(count));
    }
    std::optional<std::vector<QByteArray>> stored;
    if (handle_->path.isEmpty()) {
        // The slice comes back shorter when the range runs past the end; storedNames compares the
        // sizes and gives up then.
        stored = storedNames(static_cast<std::uint64_t>(handle_->bytes.size()), [this](std::uint64_t offset, std::uint64_t length) {
            return handle_->bytes.mid(static_cast<qsizetype>(offset), static_cast<qsizetype>(length));
        });
    } else {
        QFile file(handle_->path);
        if (file.open(QIODevice::ReadOnly)) {
            stored = storedNames(static_cast<std::uint64_t>(file.size()), [&file](std::uint64_t offset, std::uint64_t length) {
                if (!file.seek(static_cast<qint64>(offset))) return QByteArray();
                return file.read(static_cast<qint64>(length));
            });
        }
    }
    // Names are matched to entries by position alone, so a differing count would pair them
    // wrongly; the fallback below is used for the whole list instead.
    if (stored && stored->size() != static_cast<size_t>(count)) stored.reset();
    entries_.reserve(static_cast<size_t>(count));
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t status;
        zip_stat_init(&status);
        if (zip_stat_index(handle_->archive, static_cast<zip_uint64_t>(index), 0, &status) != 0) throw notAnArchive();
        const zip_uint64_t needed = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE;
        // libzip flags which fields it filled in. The later limits rest on both sizes, so an entry
        // without them refuses the whole archive.
        if ((status.valid & needed) != needed || !status.name) throw notAnArchive();
        QByteArray storedName;
        if (stored) {
            storedName = (*stored)[static_cast<size_t>(index)];
        } else if (const char* raw = zip_get_name(handle_->archive, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW)) {
            // This fallback comes as a C string and so ends at the first NUL, unlike the bytes
            // taken from the directory.
            storedName = QByteArray(raw);
        }
        entries_.push_back({static_cast<std::uint64_t>(index), QString::fromUtf8(status.name), std::move(storedName),
                            status.size, status.comp_size});
    }
}

// These are defaulted here because unique_ptr needs the complete Handle to delete it. A moved-from
// archive has a null handle_, so read and isFileBacked must not be called on it.
ZipArchive::~ZipArchive() = default;
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;

ZipArchive ZipArchive::openFile(const QString& path, std::uint64_t maxEntries, std::uint64_t maxInMemoryBytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ZipError(ZipError::Reason::unreadable, QStringLiteral("Dosya açılamadı: %1").arg(file.errorString()));
    }
    // Read whole where it fits: the archive is then the bytes that were checked, whatever the
    // file becomes.
    if (static_cast<std::uint64_t>(file.size()) <= maxInMemoryBytes) return fromBytes(file.readAll(), maxEntries);
    // From here libzip opens the path by itself, and the file has to stay in place and unchanged
    // while the archive is in use.
    file.close();
    auto handle = std::make_unique<Handle>();
    handle->path = path;
    zip_error_t error;
    zip_error_init(&error);
    const QByteArray nativePath = QFile::encodeName(path);
    // Start 0 and length -1 cover the file from its beginning to its end.
    zip_source_t* source = zip_source_file_create(nativePath.constData(), 0, -1, &error);
    if (!source) {
        zip_error_fini(&error);
        throw ZipError(ZipError::Reason::unreadable, QStringLiteral("Dosya açılamadı: %1").arg(path));
    }
    return fromSource(std::move(handle), source, maxEntries);
}

ZipArchive ZipArchive::fromBytes(QByteArray bytes, std::uint64_t maxEntries) {
    auto handle = std::make_unique<Handle>();
    // Moved into the handle before the source is created: with the free flag at 0, libzip points
    // into this buffer and neither copies nor releases it.
    handle->bytes = std::move(bytes);
    // An empty file given to openFile ends here too, since a size of 0 fits under any in-memory
    // limit.
    if (handle->bytes.isEmpty()) throw notAnArchive();
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(handle->bytes.constData(),
                                                    static_cast<zip_uint64_t>(handle->bytes.size()), 0, &error);
    zip_error_fini(&error);
    if (!source) throw notAnArchive();
    return fromSource(std::move(handle), source, maxEntries);
}

// Takes over the source: once the open succeeds it belongs to the archive and goes with
// zip_discard, while after a failed open it is still ours and is freed here.
ZipArchive ZipArchive::fromSource(std::unique_ptr<Handle> handle, void* opaqueSource, std::uint64_t maxEntries) {
    auto* source = static_cast<zip_source_t*>(opaqueSource);
    zip_error_t error;
    zip_error_init(&error);
    // Without ZIP_CHECKCONS: writers put ZIP64 fields in local headers only (libxlsxwriter does),
    // which it counts as inconsistent. The sizes that matter are checked on what is inflated.
    handle->archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!handle->archive) {
        zip_source_free(source);
        throw notAnArchive();
    }
    return ZipArchive(std::move(handle), maxEntries);
}

bool ZipArchive::isFileBacked() const { return !handle_->path.isEmpty(); }

QByteArray ZipArchive::singleEntryArchive(const QString& name, const QByteArray& content) {
    ZipWriter writer;
    writer.add(name, content, ZipWriter::Method::store);
    return writer.finish();
}

namespace {
ZipError writeFailed() { return ZipError(ZipError::Reason::unreadable, QStringLiteral("ZIP arşivi yazılamadı.")); }
}  // namespace

// The members are set last. A constructor that throws runs no destructor, so the failure path has
// to free the target itself.
ZipWriter::ZipWriter() {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        if (target) zip_source_free(target);
        throw writeFailed();
    }
    // zip_close gives up the archive's own reference to the target; this second one keeps the
    // buffer alive for finish.
    zip_source_keep(target);  // its bytes are read after the archive is closed
    target_ = target;
    archive_ = archive;
}

// Discarding comes first, while contents_ still holds the buffers that the pending entries point
// to. After a successful finish both pointers are null and nothing is left to do.
ZipWriter::~ZipWriter() {
    if (archive_) zip_discard(static_cast<zip_t*>(archive_));
    if (target_) zip_source_free(static_cast<zip_source_t*>(target_));
}

void ZipWriter::add(const QString& name, QByteArray content, Method method) {
    if (!archive_) throw writeFailed();
    auto* archive = static_cast<zip_t*>(archive_);
    // The content is stored before libzip sees it, because the source only borrows the pointer. A
    // deque does not move its elements on push_back, so `held` and earlier entries stay valid.
    contents_.push_back(std::move(content));
    const QByteArray& held = contents_.back();
    zip_source_t* data = zip_source_buffer(archive, held.constData(), static_cast<zip_uint64_t>(held.size()), 0);
    const QByteArray utf8Name = name.toUtf8();
    // Without the overwrite flag, a name already present makes this fail. On success the archive
    // owns `data`; on failure the caller still does, so it is freed before its bytes are popped.
    const zip_int64_t index = data ? zip_file_add(archive, utf8Name.constData(), data, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        if (data) zip_source_free(data);
        contents_.pop_back();
        throw writeFailed();
    }
    // Deflate needs no call, being libzip's default. By now the entry is part of the archive, so a
    // failure here leaves its bytes in contents_.
    if (method == Method::store &&
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0) {
        throw writeFailed();
    }
}

QByteArray ZipWriter::finish() {
    if (!archive_) throw writeFailed();
    auto* archive = static_cast<zip_t*>(archive_);
    auto* target = static_cast<zip_source_t*>(target_);
    if (zip_close(archive) != 0) throw writeFailed();  // the destructor discards it
    // zip_close has freed the archive. The null pointer keeps the destructor off it and makes a
    // later add or finish throw.
    archive_ = nullptr;
    // Not earlier: libzip reads the added bytes during zip_close.
    contents_.clear();
    QByteArray bytes;
    zip_stat_t status;
    zip_stat_init(&status);
    bool isRead = zip_source_stat(target, &status) == 0 && (status.valid & ZIP_STAT_SIZE) && zip_source_open(target) == 0;
    if (isRead) {
        bytes.resize(static_cast<qsizetype>(status.size));
        // A short read counts as a failure, so a truncated archive is not returned.
        isRead = zip_source_read(target, bytes.data(), status.size) == static_cast<zip_int64_t>(status.size);
        zip_source_close(target);
    }
    // Drops the reference kept by the constructor, before the throw below, and clears the pointer
    // so that the destructor does not free it again.
    zip_source_free(target);
    target_ = nullptr;
    if (!isRead) throw writeFailed();
    return bytes;
}

// Compares names exactly, case included, and returns a copy. With duplicate names the first in
// archive order wins; the others can be reached through entries().
std::optional<ZipEntry> ZipArchive::find(const QString& name) const {
    for (const ZipEntry& entry : entries_) {
        if (entry.name == name) return entry;
    }
    return std::nullopt;
}

QByteArray ZipArchive::read(const QString& name, const ZipReadLimits& limits) const {
    const std::optional<ZipEntry> entry = find(name);
    if (!entry) throw ZipError(ZipError::Reason::missingEntry, QStringLiteral("Arşivde %1 yok.").arg(name));
    return read(*entry, limits);
}

QByteArray ZipArchive::read(const ZipEntry& entry, const ZipReadLimits& limits) const {
    const auto tooLarge = [&] {
        return ZipError(ZipError::Reason::tooLarge, QStringLiteral("%1 izin verilenden büyük.").arg(entry.name));
    };
    const auto tooCompressed = [&] {
        return ZipError(ZipError::Reason::tooCompressed, QStringLiteral("%1 olağandışı sıkıştırılmış.").arg(entry.name));
    };
    // With a ratio of 250, a floor of 1 MiB and 10000 stored bytes, 2500000 inflated bytes pass
    // and 2500001 are refused. Up to the floor the ratio is not looked at, and a stored size of 0
    // counts as 1.
    const auto beyondRatio = [&](std::uint64_t inflated) {
        return limits.maxRatio > 0 && inflated > limits.ratioFloor &&
               static_cast<double>(inflated) > limits.maxRatio * static_cast<double>(std::max<std::uint64_t>(entry.compressedSize, 1));
    };
    // The declared size is tested before anything is opened, which also bounds the reservation
    // below by maxBytes.
    if (entry.size > limits.maxBytes) throw tooLarge();
    if (beyondRatio(entry.size)) throw tooCompressed();

    zip_file_t* file = zip_fopen_index(handle_->archive, entry.index, 0);
    if (!file) {
        throw ZipError(ZipError::Reason::unreadable,
                       QStringLiteral("%1 okunamadı: %2").arg(entry.name, QString::fromUtf8(zip_strerror(handle_->archive))));
    }
    QByteArray content;
    content.reserve(static_cast<qsizetype>(entry.size));
    char chunk[64 * 1024];
    std::uint64_t total = 0;
    for (;;) {
        const zip_int64_t count = zip_fread(file, chunk, sizeof chunk);
        if (count < 0) {
            // The text belongs to the open entry, so it is copied before zip_fclose.
            const QString reason = QString::fromUtf8(zip_file_strerror(file));
            zip_fclose(file);
            throw ZipError(ZipError::Reason::unreadable, QStringLiteral("%1 okunamadı: %2").arg(entry.name, reason));
        }
        if (count == 0) break;
        total += static_cast<std::uint64_t>(count);
        // Checked on what came out, before more is inflated: the declared size may lie.
        if (total > entry.size) {
            zip_fclose(file);
            throw ZipError(ZipError::Reason::inflatesPastSize,
                           QStringLiteral("%1 bildirdiğinden büyük çıkıyor.").arg(entry.name));
        }
        if (total > limits.maxBytes) {
            zip_fclose(file);
            throw tooLarge();
        }
        if (beyondRatio(total)) {
            zip_fclose(file);
            throw tooCompressed();
        }
        // Appended after the checks, so the content does not grow past the declared size; at most
        // one 64 KiB chunk is inflated in excess.
        content.append(chunk, static_cast<qsizetype>(count));
    }
    zip_fclose(file);
    // A larger total was refused in the loop, so a difference here means too few bytes: 900 out of
    // a declared 1000 ends here, while 1001 ends above.
    if (total != entry.size) {
        throw ZipError(ZipError::Reason::sizeMismatch, QStringLiteral("%1 bildirdiğinden küçük çıkıyor.").arg(entry.name));
    }
    return content;
}

}  // namespace korvala
