/*
 * Picks a source for a product's picture, loads it and paints it in a fixed square widget.
 * `resolve` chooses between a local file, a network address and the placeholder; `rebuild` repeats
 * that choice when the folder or the peer rules change, drops the old picture and request, and
 * starts the new load. Files are decoded at once, while web pictures arrive later through a reply
 * handler that sets the pixmap and asks for a repaint. Both ways end in `cover`, so painting meets
 * either a null pixmap or a finished square.
 */
#include "presentation/widgets/product_image.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <map>

#include "config/environment_config.h"
#include "config/theme/pos_color_palette.h"
#include "domain/services/product_picture_id.h"
#include "platform/capped_reply.h"
#include "platform/tls_roots.h"

namespace korvala {

namespace {

// Barcode → whether "product_images/<barcode>.jpg" exists; one per process, emptied only by
// clearCache, so long lists test each barcode once.
std::map<QString, bool>& imageExistsCache() {
    static std::map<QString, bool> cache;
    return cache;
}

// Created at the first call and parented to the application object, so a QApplication must exist
// before the first fetch, and the manager goes away with it.
QNetworkAccessManager& pictureNetwork() {
    static QNetworkAccessManager* network = new QNetworkAccessManager(qApp);
    return *network;
}

ProductImageSource fileSource(const QString& path) { return {ProductImageSource::Kind::file, path}; }

// The cache key is the barcode alone, and an answer stays as first found: a picture saved after a
// miss is not seen until clearCache has run and the source is resolved again. An empty barcode
// leaves before it can enter the cache.
ProductImageSource barcodePicture(const QString& barcode, const QString& supportFolder) {
    if (barcode.isEmpty()) return {};
    const QString path = QDir(supportFolder).filePath(QStringLiteral("product_images/") + barcode + QStringLiteral(".jpg"));
    auto& cache = imageExistsCache();
    auto found = cache.find(barcode);
    if (found == cache.end()) found = cache.emplace(barcode, QFileInfo::exists(path)).first;
    return found->second ? fileSource(path) : ProductImageSource{};
}

}  // namespace

namespace product_image {

bool isNetworkUrl(const QString& text) {
    const QString lower = text.trimmed().toLower();
    for (const char* prefix : {"http://", "https://", "data:", "/uploads", "uploads/", "/api/", "/shared/"}) {
        if (lower.startsWith(QLatin1String(prefix))) return true;
    }
    return false;
}

QString toAbsoluteUrl(const QString& text, const QUrl& apiBase) {
    if (text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://")) ||
        text.startsWith(QLatin1String("data:"))) {
        return text;
    }
    // With an https base on port 8443 and the path "/api", "uploads/a.jpg" becomes scheme and host
    // followed by ":8443/uploads/a.jpg". On port 443 the port is left out; QUrl gives -1 when the
    // base names none.
    QString origin = apiBase.scheme() + QStringLiteral("://") + apiBase.host();
    const int defaultPort = apiBase.scheme() == u"https" ? 443 : apiBase.scheme() == u"http" ? 80 : -1;
    if (apiBase.port() != -1 && apiBase.port() != defaultPort) origin += u':' + QString::number(apiBase.port());
    return origin + (text.startsWith(u'/') ? text : u'/' + text);
}

QString resolveLocalPath(const QString& path, const QString& supportFolder) {
    return product_picture_id::resolveLocalPath(path, supportFolder);
}

// A shared-picture address without an id and a local path without a file both fall through to the
// barcode picture. A network source is returned without being tested, so a download that fails
// later ends in the placeholder, not in the barcode picture.
ProductImageSource resolve(const std::optional<QString>& reference, const QString& barcode,
                           const QString& supportFolder, const QUrl& apiBase, const ProductImagePeerLookup& peers) {
    const QString text = reference.value_or(QString());
    if (!text.isEmpty()) {
        if (peers.isDeviceImageUri(text)) {
            if (const std::optional<QString> id = peers.imageIdFromUri(text)) {
                const QString shared = QDir(supportFolder).filePath(QStringLiteral("product_images/") + *id);
                if (QFileInfo::exists(shared)) return fileSource(shared);
                return {ProductImageSource::Kind::network,
                        toAbsoluteUrl(QStringLiteral("/uploads/product-images/") + *id, apiBase)};
            }
        } else if (isNetworkUrl(text)) {
            return {ProductImageSource::Kind::network, toAbsoluteUrl(text.trimmed(), apiBase)};
        } else {
            const QString local = resolveLocalPath(text, supportFolder);
            if (!local.isEmpty() && QFileInfo::exists(local)) return fileSource(local);
        }
    }
    return barcodePicture(barcode, supportFolder);
}

void clearCache() { imageExistsCache().clear(); }

QImage readNear(const QString& path, int side) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    // A 4000 x 3000 photo at side 100 is asked for at 133 x 100: the shorter edge meets `side`, so
    // a square can be cut without enlarging. The size is that before rotation, but a square target
    // is covered after a quarter turn as well. Formats that cannot scale while reading are decoded
    // at their stored size.
    if (stored.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        reader.setScaledSize(stored.scaled(side, side, Qt::KeepAspectRatioByExpanding));
    }
    return reader.read();
}

QImage coverSquare(const QImage& image, int side) {
    if (image.isNull()) return {};
    // Expanding makes the shorter edge equal `side`, and the cut then trims the longer one on both
    // ends: 133 x 100 at side 100 loses 16 columns on the left and 17 on the right.
    const QImage scaled = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - side) / 2, (scaled.height() - side) / 2, side, side);
}

QNetworkReply* fetch(const QUrl& url, QObject* context, std::function<void(const QImage&)> done) {
    if (url.scheme() == u"data") {
        const QString text = url.toString();
        const qsizetype comma = text.indexOf(u',');
        // `done` runs before this function returns, so callers must be ready for it inside the
        // call. Without a comma it gets a null picture.
        done(comma > 0 ? QImage::fromData(QByteArray::fromBase64(text.mid(comma + 1).toLatin1())) : QImage());
        return nullptr;
    }
    // Pictures are public: no authorization header.
    TlsRoots::ensureInstalled();
    QNetworkRequest request(url);
    request.setTransferTimeout(15000);
    QNetworkReply* reply = pictureNetwork().get(request);
    CappedReply capped(reply, kFetchedPictureBytes);
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, capped, done = std::move(done)]() mutable {
        // The deletion waits for the event loop, so the reply can still be read below.
        reply->deleteLater();
        const QByteArray bytes = capped.takeBody();
        // `finished` also follows an error, a timeout or an abort, when part of the body may have
        // arrived; such bytes are not decoded.
        const bool isWhole = reply->error() == QNetworkReply::NoError && !capped.isOverCap();
        done(isWhole ? QImage::fromData(bytes) : QImage());
    });
    return reply;
}

void paintPlaceholder(QPainter& painter, const QRectF& area, double size, const QColor& fill, const QColor& iconColor) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(area, 6, 6);
    painter.fillPath(clip, fill);
    // Size 40 gives an icon 18 wide and 14.4 high with a line of 18 / 14 = 1.29. At size 24 the
    // line would be 0.77 and is held at 1.
    const double icon = size * 0.45;
    const QPointF middle = area.center();
    const QRectF frame(middle.x() - icon / 2, middle.y() - icon / 2, icon, icon * 0.8);
    painter.setPen(QPen(iconColor, std::max(1.0, icon / 14)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, icon / 10, icon / 10);
    QPainterPath mountains;
    mountains.moveTo(frame.left() + icon * 0.1, frame.bottom() - icon * 0.12);
    mountains.lineTo(frame.left() + icon * 0.38, frame.top() + icon * 0.4);
    mountains.lineTo(frame.left() + icon * 0.58, frame.bottom() - icon * 0.28);
    mountains.lineTo(frame.left() + icon * 0.72, frame.top() + icon * 0.5);
    mountains.lineTo(frame.right() - icon * 0.1, frame.bottom() - icon * 0.12);
    painter.drawPath(mountains);
    painter.drawEllipse(QPointF(frame.right() - icon * 0.28, frame.top() + icon * 0.22), icon * 0.07, icon * 0.07);
    painter.restore();
}

}  // namespace product_image

ProductImage::ProductImage(std::optional<QString> reference, QString barcode, double size,
                           std::optional<QString> supportFolder, QWidget* parent)
    : QWidget(parent),
      reference_(std::move(reference)),
      barcode_(std::move(barcode)),
      size_(size),
      supportFolder_(std::move(supportFolder)),
      peers_(std::make_shared<ProductImagePeerLookup>()) {
    const int side = static_cast<int>(std::lround(size_));
    setFixedSize(side, side);
    rebuild();
}

// Aborting a running reply emits `finished` at once. Here the members still exist, so the handler
// can write `picture_` and schedule the reply's deletion; once the object is gone the handler no
// longer runs.
ProductImage::~ProductImage() {
    if (reply_) reply_->abort();
}

QSize ProductImage::sizeHint() const { return size(); }

// `peers` must not be null, as `rebuild` dereferences it.
void ProductImage::setPeerLookup(std::shared_ptr<const ProductImagePeerLookup> peers) {
    peers_ = std::move(peers);
    rebuild();
}

void ProductImage::setSupportFolder(std::optional<QString> supportFolder) {
    supportFolder_ = std::move(supportFolder);
    rebuild();
}

void ProductImage::rebuild() {
    picture_ = QPixmap();
    // The old request's handler runs inside abort and sets `picture_` to null, so this has to come
    // before the new picture is loaded.
    if (reply_) reply_->abort();
    const bool nothingToShow = reference_.value_or(QString()).isEmpty() && barcode_.isEmpty();
    if (nothingToShow || !supportFolder_) {
        source_ = {};
        update();
        return;
    }
    source_ = product_image::resolve(reference_, barcode_, *supportFolder_,
                                     QUrl(EnvironmentConfig::current().apiBaseUrl), *peers_);
    if (source_.kind == ProductImageSource::Kind::file) showFile(source_.location);
    if (source_.kind == ProductImageSource::Kind::network) fetch(QUrl(source_.location));
    update();
}

int ProductImage::pixelSide() const { return static_cast<int>(std::lround(size_ * devicePixelRatioF())); }

QPixmap ProductImage::cover(const QImage& image) const {
    if (image.isNull()) return {};
    // Size 48 on a 1.5 screen gives 72 pixels; the ratio set below makes Qt treat them as 48
    // units.
    QPixmap pixmap = QPixmap::fromImage(product_image::coverSquare(image, pixelSide()));
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    return pixmap;
}

void ProductImage::showFile(const QString& path) { picture_ = cover(product_image::readNear(path, pixelSide())); }

void ProductImage::fetch(const QUrl& url) {
    reply_ = product_image::fetch(url, this, [this](const QImage& image) {
        picture_ = cover(image);
        update();
    });
}

void ProductImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PosColorPalette& colors = posColors(this);
    QPainterPath clip;
    clip.addRoundedRect(rect(), 6, 6);
    painter.setClipPath(clip);
    if (!picture_.isNull()) {
        painter.drawPixmap(rect(), picture_);
        return;
    }
    // The spinner shows only while the folder could still lead to a picture; without reference and
    // barcode the placeholder is already final.
    if (!supportFolder_ && !(reference_.value_or(QString()).isEmpty() && barcode_.isEmpty())) {
        painter.fillRect(rect(), colors.mutedSurface);
        painter.setPen(QPen(colors.iconMuted, 1.5));
        const QRectF spinner(width() / 2.0 - 6, height() / 2.0 - 6, 12, 12);
        // Qt counts arc angles in sixteenths of a degree, so this draws three quarters of a
        // circle.
        painter.drawArc(spinner, 0, 270 * 16);
        return;
    }
    product_image::paintPlaceholder(painter, rect(), size_, colors.mutedSurface, colors.iconMuted);
}

}  // namespace korvala
