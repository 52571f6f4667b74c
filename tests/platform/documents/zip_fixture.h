/*
 * Assembles a ZIP archive byte by byte, so a test can declare a size that the data does not have.
 * Entries are collected by chained calls to add, and bytes lays them out: each local header with
 * its data, then the central directory, then the end record.
 */
#pragma once
// Hand-made ZIP archives for the readers' tests: stored or deflated entries, and a declared size
// that may lie. Only what the tests need; the application writes no archives of its own here.
#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <array>
#include <cstdint>
#include <vector>

namespace korvala::testing {

// The CRC-32 that ZIP uses, with a table built on the first call. Empty input gives 0, since the
// start value and the final XOR cancel out.
inline std::uint32_t zipFixtureCrc32(const QByteArray& bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> values{};
        for (std::uint32_t index = 0; index < 256; ++index) {
            std::uint32_t value = index;
            for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? 0xEDB88320u ^ (value >> 1) : value >> 1;
            values[index] = value;
        }
        return values;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) crc = table[(crc ^ static_cast<std::uint8_t>(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

struct ZipFixtureEntry {
    QString name;
    QByteArray content;
    bool isDeflated = false;
    // What the headers declare as the inflated size; -1 tells the truth.
    qint64 declaredSize = -1;
};

class ZipFixture {
public:
    // Entries keep the order of the calls, and names are not checked or made unique.
    ZipFixture& add(const QString& name, const QByteArray& content, bool isDeflated = false, qint64 declaredSize = -1) {
        entries_.push_back({name, content, isDeflated, declaredSize});
        return *this;
    }

    // Changes nothing in the fixture, so repeated calls give equal archives.
    QByteArray bytes() const {
        QByteArray archive;
        QByteArray directory;
        for (const ZipFixtureEntry& entry : entries_) {
            const QByteArray name = entry.name.toUtf8();
            QByteArray data = entry.content;
            if (entry.isDeflated) {
                // qCompress gives a length, a zlib header, the raw stream and a checksum.
                const QByteArray zlib = qCompress(entry.content, 9);
                // Cuts 4 bytes of length and 2 of zlib header from the front and 4 of checksum
                // from the end, 10 in all: 30 bytes leave 20.
                data = zlib.mid(6, zlib.size() - 10);
            }
            // Only this field can lie. The checksum and the compressed size stay true, so a
            // refusal comes from the size alone.
            const std::uint32_t size =
                static_cast<std::uint32_t>(entry.declaredSize >= 0 ? entry.declaredSize : entry.content.size());
            const std::uint32_t crc = zipFixtureCrc32(entry.content);
            // Taken before the entry is appended, because the directory must point at the start of
            // its local header.
            const std::uint32_t offset = static_cast<std::uint32_t>(archive.size());
            const std::uint16_t method = entry.isDeflated ? 8 : 0;
            // Flag 0x0800 marks the name as UTF-8, matching toUtf8 above.
            archive += le32(0x04034b50) + le16(20) + le16(0x0800) + le16(method) + le16(0) + le16(0x21) + le32(crc) +
                       le32(static_cast<std::uint32_t>(data.size())) + le32(size) +
                       le16(static_cast<std::uint16_t>(name.size())) + le16(0) + name + data;
            directory += le32(0x02014b50) + le16(20) + le16(20) + le16(0x0800) + le16(method) + le16(0) + le16(0x21) +
                         le32(crc) + le32(static_cast<std::uint32_t>(data.size())) + le32(size) +
                         le16(static_cast<std::uint16_t>(name.size())) + le16(0) + le16(0) + le16(0) + le16(0) +
                         le32(0) + le32(offset) + name;
        }
        // Must be read before the directory is appended, or it would point past it.
        const std::uint32_t directoryOffset = static_cast<std::uint32_t>(archive.size());
        archive += directory;
        // The entry count has 16 bits, so 65535 is the most that fits.
        archive += le32(0x06054b50) + le16(0) + le16(0) + le16(static_cast<std::uint16_t>(entries_.size())) +
                   le16(static_cast<std::uint16_t>(entries_.size())) + le32(static_cast<std::uint32_t>(directory.size())) +
                   le32(directoryOffset) + le16(0);
        return archive;
    }

private:
    // qToLittleEndian writes as many bytes as its argument's type has, so the buffer length must
    // match the parameter type.
    static QByteArray le16(std::uint16_t value) {
        QByteArray bytes(2, '\0');
        qToLittleEndian(value, bytes.data());
        return bytes;
    }
    static QByteArray le32(std::uint32_t value) {
        QByteArray bytes(4, '\0');
        qToLittleEndian(value, bytes.data());
        return bytes;
    }

    std::vector<ZipFixtureEntry> entries_;
};

}  // namespace korvala::testing
