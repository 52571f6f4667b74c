#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <functional>
#include <memory>

#include "domain/repositories/product_entity.h"
#include "presentation/controllers/list_controller_support.h"

namespace korvala {

class OrderWizardState;

// Columns of tiles at most 200 px wide, 10 apart, sharing the width; width : height 0.85.
struct OrderProductGridGeometry {
    static constexpr int maxTileWidth = 200;
    static constexpr int gap = 10;
    static constexpr double aspect = 0.85;

    int columns = 1;
    int tileWidth = maxTileWidth;
    int tileHeight = int(maxTileWidth / aspect);

    static OrderProductGridGeometry of(int usableWidth);
};

// The listed products, plus one spinner cell while a further page loads. A longer list that
// starts with the shown one is appended, so the grid keeps its place.
class OrderProductTilesModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setProducts(SharedList<ProductEntity> products, bool isLoadingMore);
    // The cart changed: every tile is drawn again.
    void refreshTiles();
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const ProductEntity* productAt(int row) const;
    std::size_t productCount() const { return products_.size(); }
    bool isLoadingMore() const { return isLoadingMore_; }

private:
    SharedList<ProductEntity> products_;
    bool isLoadingMore_ = false;
};

// Where a tap on a tile lands.
enum class OrderTileZone { tile, minus, field, plus };

// Paints the tiles from the product and the wizard's cart and reports taps by zone; the
// quantity field is the tile's editor. The parent widget gives the theme.
class OrderProductTileDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    OrderProductTileDelegate(const OrderWizardState& state, QWidget* parent);

    void setGeometry(const OrderProductGridGeometry& geometry) { geometry_ = geometry; }
    const OrderProductGridGeometry& geometry() const { return geometry_; }
    // The stepper's parts of a tile in `rect`.
    static QRect zoneRect(const QRect& rect, OrderTileZone zone);
    static OrderTileZone zoneAt(const QRect& rect, const QPoint& point, bool hasStepper);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    std::function<void(const ProductEntity&, OrderTileZone)> onTap;
    std::function<void(const ProductEntity&, double)> onTyped;
    std::function<void(const ProductEntity&)> onRemove;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    // The tile's fonts and what is measured of them, made again only when the view's font
    // changes: fonts made per paint looked their engines up again for every tile.
    struct Type {
        explicit Type(const QFont& font);
        QFont base;
        QFont small;
        QFont badge;
        QFont name;
        QFont price;
        QFont mark;
        QFont quantity;
        QFontMetrics smallMetrics;
        QFontMetrics badgeMetrics;
        QFontMetrics nameMetrics;
        QFontMetrics priceMetrics;
        QFontMetricsF smallExact;
        QFontMetricsF badgeExact;
        QFontMetricsF priceExact;
        QFontMetricsF markExact;
        QFontMetricsF quantityExact;
        qreal plusWidth = 0;
        qreal minusWidth = 0;
    };
    const Type& typeFor(const QFont& font) const;

    const OrderWizardState& state_;
    OrderProductGridGeometry geometry_;
    mutable std::unique_ptr<Type> type_;
};

// The grid's list view: arrows move between tiles, Space taps the current one, "+" and "−"
// step it and Enter opens its quantity field.
class OrderProductGridView final : public QListView {
    Q_OBJECT
public:
    OrderProductGridView(QWidget* parent, std::function<void()> onResized);
    std::function<void(const QModelIndex&, OrderTileZone)> onKeyTap;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const std::function<void()> onResized_;
};

}  // namespace korvala
