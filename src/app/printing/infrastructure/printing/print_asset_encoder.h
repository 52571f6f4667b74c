#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

namespace korvala {

// Loads the shop's logo (a data URI, an http or https address, or a local file) and turns image
// bytes into one ESC/POS raster command. Remote logos keep a disk copy in the application-support
// folder so receipts keep their logo without a network. The caches are process-wide and live on
// the UI thread; nothing here needs a lock.
class PrintAssetEncoder {
public:
    PrintAssetEncoder() = delete;

    static constexpr qint64 maximumLogoBytes = 3 * 1024 * 1024;
    static constexpr int rasterCacheCapacity = 16;
    // Each of connect, sending the request, the response head and the body.
    static constexpr std::chrono::milliseconds downloadPhaseLimit{3000};

    // Never fails: every error gives none. Awaits only for a remote logo missing from the caches.
    static QCoro::Task<std::optional<QByteArray>> loadLogo(std::optional<QString> reference);
    // GS v 0 raster at most `maximumWidth` dots wide (a multiple of 8); none for empty bytes, no
    // image, an image that fails to decode, or a maximum width below 8.
    static std::optional<QByteArray> toEscPosRaster(const QByteArray& bytes, int maximumWidth);
    // Samples about 32 bytes and the last, so large images cost little.
    static QString rasterCacheKey(const QByteArray& bytes, int maximumWidth);

    static QString diskCopyImagePath();
    static QString diskCopyUrlPath();
    // Empties the three caches.
    static void resetCaches();
    static bool isRasterCached(const QString& key);
};

}  // namespace korvala
