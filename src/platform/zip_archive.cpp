#include "platform/zip_archive.h"

#include <QFile>
#include <algorithm>
#include <zip.h>

namespace korvala {

struct ZipArchive::Handle {
    QByteArray bytes;  // the archive read from memory, kept while libzip reads it
    zip_t* archive = nullptr;
    ~Handle() {
        if (archive) zip_discard(archive);
    }
};

namespace {

ZipError notAnArchive() {
    return ZipError(ZipError::Reason::notAnArchive, QStringLiteral("Dosya bir ZIP arşivi değil ya da bozuk."));
}

}  // namespace

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle, std::uint64_t maxEntries) : handle_(std::move(handle)) {
    const zip_int64_t count = zip_get_num_entries(handle_->archive, 0);
    if (count < 0) throw notAnArchive();
    if (static_cast<std::uint64_t>(count) > maxEntries) {
        throw ZipError(ZipError::Reason::tooManyEntries, QStringLiteral("Arşivde çok fazla dosya var (%1).").arg(count));
    }
    entries_.reserve(static_cast<size_t>(count));
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t status;
        zip_stat_init(&status);
        if (zip_stat_index(handle_->archive, static_cast<zip_uint64_t>(index), 0, &status) != 0) throw notAnArchive();
        const zip_uint64_t needed = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE;
        if ((status.valid & needed) != needed || !status.name) throw notAnArchive();
        entries_.push_back({static_cast<std::uint64_t>(index), QString::fromUtf8(status.name), status.size, status.comp_size});
    }
}

ZipArchive::~ZipArchive() = default;
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;

ZipArchive ZipArchive::openFile(const QString& path, std::uint64_t maxEntries) {
    // Read whole: the archive is then the bytes that were checked, whatever the file becomes.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ZipError(ZipError::Reason::unreadable, QStringLiteral("Dosya açılamadı: %1").arg(file.errorString()));
    }
    return fromBytes(file.readAll(), maxEntries);
}

ZipArchive ZipArchive::fromBytes(QByteArray bytes, std::uint64_t maxEntries) {
    auto handle = std::make_unique<Handle>();
    handle->bytes = std::move(bytes);
    if (handle->bytes.isEmpty()) throw notAnArchive();
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(handle->bytes.constData(),
                                                    static_cast<zip_uint64_t>(handle->bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        throw notAnArchive();
    }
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
    const auto beyondRatio = [&](std::uint64_t inflated) {
        return limits.maxRatio > 0 && inflated > limits.ratioFloor &&
               static_cast<double>(inflated) > limits.maxRatio * static_cast<double>(std::max<std::uint64_t>(entry.compressedSize, 1));
    };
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
            const QString reason = QString::fromUtf8(zip_file_strerror(file));
            zip_fclose(file);
            throw ZipError(ZipError::Reason::unreadable, QStringLiteral("%1 okunamadı: %2").arg(entry.name, reason));
        }
        if (count == 0) break;
        total += static_cast<std::uint64_t>(count);
        // Checked on what came out, before more is inflated: the declared size may lie.
        if (total > entry.size) {
            zip_fclose(file);
            throw ZipError(ZipError::Reason::sizeMismatch,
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
        content.append(chunk, static_cast<qsizetype>(count));
    }
    zip_fclose(file);
    if (total != entry.size) {
        throw ZipError(ZipError::Reason::sizeMismatch, QStringLiteral("%1 bildirdiğinden küçük çıkıyor.").arg(entry.name));
    }
    return content;
}

}  // namespace korvala
