/*
 * Feeds the catalogue grid with rows and pictures. The model holds the products and, beside them,
 * one lazily derived card view per product in a list of the same length; while a page loads, one
 * more row at the end stands for the spinner. The picture cache answers from memory or from a file
 * at once, and for a network picture returns an empty one and emits pictureArrived when the answer
 * is in, upon which the caller asks again.
 */
#include "presentation/widgets/sales/catalog_product_grid.h"

#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <algorithm>

#include "config/environment_config.h"
#include "domain/repositories/product_entity.h"
#include "presentation/widgets/product_image.h"

namespace korvala {

namespace {

// Picture memory of one grid: about two thousand 72 px cards at a pixel ratio of 2.
constexpr int kPictureCacheKilobytes = 48 * 1024;

}  // namespace

// ---- the model

bool CatalogProductsModel::continuesShownList(const SharedList<ProductEntity>& next) const {
    // A list of equal or smaller length is no continuation, nor is anything after an empty one;
    // setProducts then resets the model.
    if (next.size() <= products_.size() || products_.empty()) return false;
    for (std::size_t index = 0; index < products_.size(); ++index) {
        if (next[index].id != products_[index].id) return false;
    }
    return true;
}

void CatalogProductsModel::setLoadingMore(bool isLoadingMore) {
    if (isLoadingMore == isLoadingMore_) return;
    // The spinner sits right after the last product: with 50 products, rows 0 to 49, it is row 50.
    // The flag changes between the begin and end calls because rowCount is computed from it.
    const int spinnerRow = static_cast<int>(products_.size());
    if (isLoadingMore) {
        beginInsertRows({}, spinnerRow, spinnerRow);
        isLoadingMore_ = true;
        endInsertRows();
    } else {
        beginRemoveRows({}, spinnerRow, spinnerRow);
        isLoadingMore_ = false;
        endRemoveRows();
    }
}

void CatalogProductsModel::setProducts(SharedList<ProductEntity> products, bool isLoadingMore) {
    if (products == products_) {
        setLoadingMore(isLoadingMore);
        return;
    }
    if (continuesShownList(products)) {
        // The next page: only the new cards are laid out, the grid keeps its scroll place.
        setLoadingMore(false);
        // The spinner had to go first, as the new rows start at its index. From 50 to 80 products,
        // rows 50 to 79 are inserted and the spinner, if still wanted, returns as row 80.
        const int first = static_cast<int>(products_.size());
        beginInsertRows({}, first, static_cast<int>(products.size()) - 1);
        products_ = std::move(products);
        // Keeps the views derived so far and adds empty ones for the new rows.
        views_.resize(products_.size());
        endInsertRows();
        setLoadingMore(isLoadingMore);
        return;
    }
    beginResetModel();
    products_ = std::move(products);
    // Drops every derived view, since a row may now stand for another product.
    views_.assign(products_.size(), std::nullopt);
    isLoadingMore_ = isLoadingMore;
    endResetModel();
}

int CatalogProductsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>(products_.size()) + (isLoadingMore_ ? 1 : 0);
}

const ProductEntity* CatalogProductsModel::productAt(int row) const {
    if (row < 0 || row >= static_cast<int>(products_.size())) return nullptr;
    return &products_[static_cast<std::size_t>(row)];
}

// Derives the view on first use and keeps it, so repainting a card does not format its texts
// again. The row must be a product's: there is no range check, and the spinner row has no entry.
// The reference holds until the products are next replaced or extended.
const CatalogCardView& CatalogProductsModel::viewAt(int row) const {
    std::optional<CatalogCardView>& view = views_[static_cast<std::size_t>(row)];
    if (!view) view = CatalogCardView::of(products_[static_cast<std::size_t>(row)]);
    return *view;
}

QVariant CatalogProductsModel::data(const QModelIndex& index, int role) const {
    const ProductEntity* product = productAt(index.row());
    // Answered before the early return below, because the spinner row is exactly the one without a
    // product.
    if (role == isSpinnerRole) return product == nullptr;
    if (!product) return {};
    switch (role) {
        case Qt::DisplayRole: return product->name;
        case Qt::ToolTipRole: return product->name;
        case productRole: return product->id;
        default: return {};
    }
}

// ---- pictures

CatalogPictureCache::CatalogPictureCache(std::optional<QString> supportFolder,
                                         std::shared_ptr<const ProductImagePeerLookup> peers, QObject* parent)
    : QObject(parent),
      supportFolder_(std::move(supportFolder)),
      peers_(peers ? std::move(peers) : std::make_shared<const ProductImagePeerLookup>()),
      pictures_(kPictureCacheKilobytes) {}

CatalogPictureCache::~CatalogPictureCache() {
    for (const QPointer<QNetworkReply>& reply : replies_) {
        // The QPointer reads null once a reply has been deleted, so only those still existing are
        // aborted.
        if (reply) reply->abort();
    }
}

QString CatalogPictureCache::keyOf(const ProductEntity& product, int side) const {
    // Size and address are part of the key: a new picture address or another pixel ratio gets its
    // own entry, and an earlier miss does not block it. Side 72 at ratio 2 starts the key with
    // 144.
    return QString::number(side) + u'|' + product.id + u'|' + product.imageUrl.value_or(QString());
}

QPixmap CatalogPictureCache::picture(const ProductEntity& product, int side, qreal pixelRatio) {
    if (!supportFolder_ || (product.imageUrl.value_or(QString()).isEmpty() && product.id.isEmpty())) return {};
    const int pixels = static_cast<int>(std::lround(side * pixelRatio));
    const QString key = keyOf(product, pixels);
    if (const QPixmap* found = pictures_.object(key)) return *found;
    // Cards ask on each repaint; this keeps them from repeating a failed lookup or starting a
    // second download of the same picture.
    if (missing_.count(key) || pending_.count(key)) return {};

    // Serves the file case at once and the network case later. It captures copies of the key and
    // sizes, as the product reference may be gone by then.
    const auto store = [this, key, pixelRatio, pixels](const QImage& image) {
        pending_.erase(key);
        if (image.isNull()) {
            missing_.insert(key);
            return;
        }
        // Rounded here once, so a card only copies it.
        QImage rounded(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        rounded.fill(Qt::transparent);
        QPainter painter(&rounded);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, pixels, pixels), 6 * pixelRatio, 6 * pixelRatio);
        painter.setClipPath(clip);
        painter.drawImage(0, 0, product_image::coverSquare(image, pixels));
        painter.end();
        auto* pixmap = new QPixmap(QPixmap::fromImage(rounded));
        pixmap->setDevicePixelRatio(pixelRatio);
        // The cache owns the pixmap from here and counts kilobytes: 144 px square costs 144 * 144
        // * 4 / 1024 = 81. The floor of 1 keeps tiny pictures from counting as free.
        pictures_.insert(key, pixmap, std::max<qsizetype>(1, pixels * pixels * 4 / 1024));
    };
    const ProductImageSource source = product_image::resolve(product.imageUrl, product.id, *supportFolder_,
                                                             QUrl(EnvironmentConfig::current().apiBaseUrl), *peers_);
    switch (source.kind) {
        case ProductImageSource::Kind::placeholder: missing_.insert(key); return {};
        case ProductImageSource::Kind::file: store(product_image::readNear(source.location, pixels)); break;
        case ProductImageSource::Kind::network: {
            // Marked before the fetch, so the callback finds the entry to erase however soon it
            // runs.
            pending_.insert(key);
            QNetworkReply* reply = product_image::fetch(QUrl(source.location), this, [this, store](const QImage& image) {
                store(image);
                emit pictureArrived();
            });
            // Replies deleted since the last fetch are dropped here, which keeps the list from
            // growing with each download.
            std::erase_if(replies_, [](const QPointer<QNetworkReply>& item) { return item.isNull(); });
            if (reply) replies_.emplace_back(reply);
            break;
        }
    }
    // Looked up again rather than kept from store: a file picture is normally there now, a network
    // one is not yet, and QCache may refuse or evict an entry.
    const QPixmap* found = pictures_.object(key);
    return found ? *found : QPixmap();
}

}  // namespace korvala

// Compiled here, not with the other screens' meta-objects: they need not compile again when the
// product record changes.
#include "moc_catalog_product_grid.cpp"
