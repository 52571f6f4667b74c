#pragma once

#include <QAbstractListModel>
#include <QCache>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "domain/repositories/product_entity.h"
#include "presentation/controllers/list_controller_support.h"
#include "presentation/widgets/sales/catalog_card_view.h"

class QNetworkReply;

namespace korvala {

class ProductImagePeerLookup;

// The catalogue's products, plus one spinner cell at the end while a further page loads. A
// longer list that begins with the shown one is appended, so the grid keeps its place.
class CatalogProductsModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { productRole = Qt::UserRole + 1, isSpinnerRole };

    using QAbstractListModel::QAbstractListModel;

    void setProducts(SharedList<ProductEntity> products, bool isLoadingMore);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const ProductEntity* productAt(int row) const;
    // Made on first paint and kept until the row's product changes.
    const CatalogCardView& viewAt(int row) const;
    std::size_t productCount() const { return products_.size(); }
    bool isLoadingMore() const { return isLoadingMore_; }

private:
    bool continuesShownList(const SharedList<ProductEntity>& next) const;
    void setLoadingMore(bool isLoadingMore);

    SharedList<ProductEntity> products_;
    mutable std::vector<std::optional<CatalogCardView>> views_;
    bool isLoadingMore_ = false;
};

// Product pictures at the size a card shows them, decoded once; network pictures come later
// and announce themselves through `pictureArrived`. Main thread.
class CatalogPictureCache final : public QObject {
    Q_OBJECT

public:
    // `peers` none: no picture is a shared one.
    CatalogPictureCache(std::optional<QString> supportFolder, std::shared_ptr<const ProductImagePeerLookup> peers,
                        QObject* parent = nullptr);
    ~CatalogPictureCache() override;

    // A null pixmap: none (the placeholder shows) or still on its way.
    QPixmap picture(const ProductEntity& product, int side, qreal pixelRatio);

signals:
    void pictureArrived();

private:
    QString keyOf(const ProductEntity& product, int side) const;

    const std::optional<QString> supportFolder_;
    const std::shared_ptr<const ProductImagePeerLookup> peers_;
    // Cost in kilobytes.
    QCache<QString, QPixmap> pictures_;
    std::set<QString> missing_;
    std::set<QString> pending_;
    std::vector<QPointer<QNetworkReply>> replies_;
};

}  // namespace korvala
