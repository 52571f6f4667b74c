#pragma once

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

#include "presentation/widgets/sales/catalog_card_view.h"

namespace korvala {

struct ProductEntity;
class CatalogPictureCache;

// Paints one product card and the spinner cell; cards cost nothing until they scroll into
// view. What a card shares with every card of its look (frame, tint, empty picture, the add
// square) is drawn once per tile size and theme and then only copied. The parent widget
// gives the theme. Main thread.
class CatalogCardDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    CatalogCardDelegate(CatalogPictureCache* pictures, QWidget* parent);

    void setGeometry(const CatalogGridGeometry& geometry, double textScale);
    const CatalogGridGeometry& geometry() const { return geometry_; }
    void setSpinnerAngle(int degrees) { spinnerAngle_ = degrees; }
    int spinnerAngle() const { return spinnerAngle_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    struct Fonts {
        QFont badge;
        QFont category;
        QFont price;
        QFont name;
    };

    void paintCard(QPainter& painter, const QRect& card, const ProductEntity& product, const CatalogCardView& view,
                   bool isHovered) const;
    void paintSpinner(QPainter& painter, const QRect& cell) const;
    const QPixmap& cardBase(CatalogCardLook look, bool isHovered, qreal pixelRatio) const;
    const Fonts& fontsFor(const QFont& base) const;

    CatalogPictureCache* const pictures_;
    CatalogGridGeometry geometry_;
    double textScale_ = 1.0;
    int spinnerAngle_ = 0;
    // Emptied when the tiles change size; the key holds the look, hover, theme and pixel ratio.
    mutable QHash<QString, QPixmap> bases_;
    mutable QFont fontsBase_;
    mutable std::optional<Fonts> fonts_;
};

}  // namespace korvala
