#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/known_folders.h"
#include "platform/state/provider.h"

class QNetworkReply;
class QPainter;

namespace korvala {

// The shared-picture rules of the picture exchange between the shop's computers
// (`productImagePeerLookupProvider`); this base knows none, so nothing is a shared picture.
class ProductImagePeerLookup {
public:
    virtual ~ProductImagePeerLookup() = default;
    virtual bool isDeviceImageUri(const QString&) const { return false; }
    virtual std::optional<QString> imageIdFromUri(const QString&) const { return std::nullopt; }
};

// The application-support folder that holds "product_images"; one for every picture.
inline const Provider<QString> appDocumentsDirectoryProvider{
    QStringLiteral("appDocumentsDirectoryProvider"),
    [](Ref&) { return std::make_shared<QString>(KnownFolders::applicationSupport()); }};

// Where a product's picture comes from.
struct ProductImageSource {
    enum class Kind { placeholder, file, network };
    Kind kind = Kind::placeholder;
    QString location;

    bool operator==(const ProductImageSource&) const = default;
};

namespace product_image {
bool isNetworkUrl(const QString& text);
// Web addresses as they are; server paths at the cloud's origin (scheme, host, a port that is
// not the scheme's own), the API base's own path dropped.
QString toAbsoluteUrl(const QString& text, const QUrl& apiBase);
// A picture stored with another computer's or an older installation's absolute path is looked
// for in this computer's picture folder ("product_images" under `supportFolder`); no path
// leads outside it (empty when none can be made inside).
QString resolveLocalPath(const QString& path, const QString& supportFolder);
// Local files before the network; the barcode-named picture last, its existence cached.
ProductImageSource resolve(const std::optional<QString>& reference, const QString& barcode,
                           const QString& supportFolder, const QUrl& apiBase, const ProductImagePeerLookup& peers);
// Empties the cache of barcode-named pictures found missing or present.
void clearCache();
// The file decoded near `side` pixels square, never at its stored size; null when unreadable.
QImage readNear(const QString& path, int side);
// The middle square of `image` at `side` pixels; null for a null image.
QImage coverSquare(const QImage& image, int side);
// The largest picture fetched from an address, as the cloud's picture store allows.
inline constexpr qint64 kFetchedPictureBytes = 10 * 1024 * 1024;
// A data address is decoded at once; any other is fetched without credentials and `done`
// runs with the picture (null on failure or past kFetchedPictureBytes) unless `context` is
// gone. The reply, or none.
QNetworkReply* fetch(const QUrl& url, QObject* context, std::function<void(const QImage&)> done);
// The rounded neutral square with an outlined picture icon of 45 % of `size`.
void paintPlaceholder(QPainter& painter, const QRectF& area, double size, const QColor& fill, const QColor& icon);
}  // namespace product_image

// The square picture of a product, or a neutral placeholder. Pictures are decoded at the
// shown size; any failure shows the placeholder. Main thread.
class ProductImage : public QWidget {
    Q_OBJECT

public:
    // `supportFolder` none: still being resolved, a small spinner shows.
    ProductImage(std::optional<QString> reference, QString barcode, double size,
                 std::optional<QString> supportFolder, QWidget* parent = nullptr);
    ~ProductImage() override;

    static void clearCache() { product_image::clearCache(); }
    void setPeerLookup(std::shared_ptr<const ProductImagePeerLookup> peers);
    void setSupportFolder(std::optional<QString> supportFolder);
    const ProductImageSource& source() const { return source_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void showFile(const QString& path);
    void fetch(const QUrl& url);
    QPixmap cover(const QImage& image) const;
    int pixelSide() const;

    const std::optional<QString> reference_;
    const QString barcode_;
    const double size_;
    std::optional<QString> supportFolder_;
    std::shared_ptr<const ProductImagePeerLookup> peers_;
    ProductImageSource source_;
    QPixmap picture_;
    QPointer<QNetworkReply> reply_;
};

}  // namespace korvala
