#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/json.h"

namespace korvala {

class ApiClient;

// The description of the cloud's ready catalogue.
struct CloudCatalogMetadata {
    static inline const QString defaultName = QStringLiteral("Korvala Hazır Ürün Kataloğu");

    QString name = defaultName;
    std::int64_t sizeBytes = 0;
    std::optional<QString> sha256;

    // Lenient: any "name" and "sha256" become text, a numeric "sizeBytes" is cut to whole bytes.
    // Throws ArgumentError when "sizeBytes" or "productCount" is present but no number.
    static CloudCatalogMetadata fromJson(const Json& map);

    bool operator==(const CloudCatalogMetadata&) const = default;
};

// A finished download; the file is the caller's until it passes it to cleanup().
struct CloudCatalogDownload {
    QString path;
    std::int64_t receivedBytes = 0;
};

// Bounds of one download; tests make them small.
struct CloudCatalogLimits {
    // Longest wait for the next byte of the answer.
    std::chrono::milliseconds idleLimit{30'000};
    // Largest archive accepted, whatever the description claims: what preparation reads.
    std::int64_t maxBytes = std::int64_t(8) << 30;
};

// The cloud's ready-made catalogue: its description and its archive, downloaded into a
// temporary file. Failures carry the Turkish text a screen shows. Main thread only.
class CloudCatalogService {
public:
    using Progress = std::function<void(double fraction, const QString& text)>;

    virtual ~CloudCatalogService() = default;

    // The API client's failures pass unchanged; a catalogue not offered fails with its message.
    virtual QCoro::Task<CloudCatalogMetadata> fetchMetadata() = 0;
    // After any failure no temporary file is left.
    virtual QCoro::Task<CloudCatalogDownload> download(Progress progress) = 0;
    // Deletes the file when it exists.
    virtual QCoro::Task<> cleanup(QString path) = 0;

    // "1023 B", "1.0 KB", "1024.0 KB", "1.0 MB": one decimal, a point.
    static QString formatBytes(std::int64_t bytes);
};

// The desktop implementation over `apiClient`, which must outlive every call it starts.
std::shared_ptr<CloudCatalogService> createCloudCatalogService(std::shared_ptr<ApiClient> apiClient,
                                                               CloudCatalogLimits limits = {});

}  // namespace korvala
