#include "presentation/widgets/sales/cart_panel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/sales/cart_dialogs.h"
#include "presentation/widgets/sales/cart_line_view.h"
#include "presentation/widgets/sales/cart_panel_model.h"

namespace korvala {
namespace {

// The empty state's basket in its circle.
class EmptyBasket final : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {88, 88}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const PosColorPalette& colours = posColors(this);
        const QRectF circle = QRectF(rect()).adjusted(4, 4, -4, -4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.mutedSurface);
        painter.drawEllipse(circle);
        painter.setPen(QPen(colours.iconMuted, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        const QPointF c = circle.center();
        QPolygonF body{c + QPointF(-20, -4), c + QPointF(20, -4), c + QPointF(15, 18), c + QPointF(-15, 18)};
        painter.drawPolygon(body);
        painter.drawLine(c + QPointF(-9, -4), c + QPointF(-2, -18));
        painter.drawLine(c + QPointF(9, -4), c + QPointF(2, -18));
    }
};

QPixmap cartIcon(const QColor& colour) {
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(20, 20) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF{{1, 3}, {4, 3}, {6.5, 13}, {16, 13}, {18, 6}, {5, 6}});
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(8, 16.5), 1.3, 1.3);
    painter.drawEllipse(QPointF(15, 16.5), 1.3, 1.3);
    return pixmap;
}

// Holds the checkout: asks for all of its height at the width it has, yet can be given less
// and then scrolls, so neither the split nor a customer ever makes the window taller than the
// screen, and no field of it is ever squeezed.
class CheckoutScroll final : public QScrollArea {
public:
    explicit CheckoutScroll(QWidget* parent) : QScrollArea(parent) {
        setObjectName(QStringLiteral("checkoutScroll"));
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override {
        if (!widget()) return QScrollArea::sizeHint();
        const QSize inner = widget()->sizeHint();
        // Wrapped texts and the split's rows need more height in a narrower column than at
        // the width the checkout would like.
        const int height = widget()->hasHeightForWidth() && width() > 0 ? neededHeight(width()) : inner.height();
        return {inner.width() + verticalScrollBar()->sizeHint().width(), height};
    }
    QSize minimumSizeHint() const override {
        const QSize inner = widget() ? widget()->minimumSizeHint() : QSize();
        // Room for the scroll bar beside the narrowest checkout, so that it never covers a field.
        return {inner.width() + verticalScrollBar()->sizeHint().width(), std::min(inner.height(), 120)};
    }
    // The split or a customer changes the checkout's height; the column must hear of it, and
    // the scroll bars must be set anew even when the column gives no other height.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            // Once the checkout's layout has taken its new hints, its size and the bars are set
            // anew even when the column gives no other height (which sends no resize).
            QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
        }
        // When it does not fit, the ways to pay at its foot stay in view; the customer and the
        // receipt toggles above scroll away first.
        if (watched == widget() && event->type() == QEvent::Resize) {
            QTimer::singleShot(0, this, [this] { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); });
        }
        return QScrollArea::eventFilter(watched, event);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        // The height asked for follows the width.
        if (event->oldSize().width() != event->size().width()) updateGeometry();
    }

private:
    int neededHeight(int width) const {
        const int whole = widget()->heightForWidth(width);
        // Taller than it is given: the scroll bar takes its width from the checkout.
        if (whole <= height()) return whole;
        return widget()->heightForWidth(std::max(1, width - verticalScrollBar()->sizeHint().width()));
    }
};

// The lines ask for little height, so the checkout below gets its own first and the list the rest.
class CartLinesStack final : public QStackedWidget {
public:
    using QStackedWidget::QStackedWidget;
    QSize sizeHint() const override { return {QStackedWidget::sizeHint().width(), CartPanel::minimumLinesHeight}; }
};

}  // namespace

CartPanel::CartPanel(Actions actions, QWidget* checkoutSection, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("cartPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    body_ = new CartLinesStack(this);
    empty_ = buildEmptyState();
    body_->addWidget(empty_);
    scroll_ = new QScrollArea(body_);
    scroll_->setObjectName(QStringLiteral("cartLines"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll_);
    content->setObjectName(QStringLiteral("cartLinesContent"));
    list_ = new QVBoxLayout(content);
    list_->setContentsMargins(10, 8, 10, 8);
    list_->setSpacing(8);
    list_->addStretch(1);
    scroll_->setWidget(content);
    body_->addWidget(scroll_);
    body_->setMinimumHeight(minimumLinesHeight);
    column->addWidget(body_, 1);
    if (checkoutSection) {
        auto* checkoutScroll = new CheckoutScroll(this);
        // Never squeezed: below its natural height it scrolls instead.
        checkoutSection->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        checkoutScroll->setWidget(checkoutSection);
        column->addWidget(checkoutScroll);
    }
    setLines({}, {});
}

QWidget* CartPanel::buildHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("cartHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(8);
    auto* icon = new QLabel(header);
    icon->setPixmap(cartIcon(posColors(this).textPrimary));
    auto* title = new QLabel(QStringLiteral("Sepet"), header);
    title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700;"));
    const PosColorPalette& colours = posColors(this);
    count_ = new QLabel(header);
    count_->setObjectName(QStringLiteral("cartCountBadge"));
    count_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 2px 8px; "
                                         "font-weight: 700; font-size: 12px;")
                              .arg(colours.success.tint.name(), colours.success.text.name()));
    clear_ = new QPushButton(QStringLiteral("Temizle"), header);
    clear_->setObjectName(QStringLiteral("cartClearButton"));
    clear_->setCursor(Qt::PointingHandCursor);
    clear_->setFlat(true);
    clear_->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; padding: 6px 10px; }")
                              .arg(PosFixedColors::dangerRed.name()));
    connect(clear_, &QPushButton::clicked, this, [this] { confirmClearCart(); });
    row->addWidget(icon);
    row->addWidget(title);
    row->addWidget(count_);
    row->addStretch(1);
    row->addWidget(clear_);
    return header;
}

QWidget* CartPanel::buildEmptyState() {
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("cartEmptyState"));
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    auto* basket = new EmptyBasket(box);
    basket->setFixedSize(basket->sizeHint());
    column->addWidget(basket, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Sepet boş"), box);
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
    auto* hint = new QLabel(QStringLiteral("Sol panelden ürün ekleyin"), box);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(posColors(this).textSecondary.name()));
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

void CartPanel::setLines(const CartLines<std::int64_t>& quantities, const CartLines<ProductEntity>& products) {
    quantities_ = quantities;
    products_ = products;
    // Lines that left the cart go later: the click that removed one may still be running.
    for (auto it = lines_.begin(); it != lines_.end();) {
        if (findCartLine(quantities_, it->first)) {
            ++it;
            continue;
        }
        list_->removeWidget(it->second);
        it->second->hide();
        it->second->deleteLater();
        it = lines_.erase(it);
    }
    // Newest first by when a line came in: the flow moves a line it adds to to the end, yet a
    // line whose quantity changes keeps its place on screen.
    std::erase_if(order_, [this](const QString& id) { return !lines_.contains(id); });
    for (const auto& [id, quantity] : quantities_) {
        ProductEntity product;
        if (const ProductEntity* known = productOf(id)) {
            product = *known;
        } else {
            product.id = id;
        }
        CartLineView*& view = lines_[id];
        if (view) {
            view->setLine(product, quantity);
        } else {
            view = makeLine(product, quantity);
            order_.insert(order_.begin(), id);
        }
    }
    for (int position = 0; position < static_cast<int>(order_.size()); ++position) {
        CartLineView* view = lines_.at(order_[position]);
        if (list_->indexOf(view) != position) {
            list_->removeWidget(view);
            list_->insertWidget(position, view);
        }
        view->show();
    }
    const bool isEmpty = quantities_.empty();
    body_->setCurrentWidget(isEmpty ? empty_ : static_cast<QWidget*>(scroll_));
    count_->setVisible(!isEmpty);
    count_->setText(QStringLiteral("%1 ürün").arg(cartItemCount(quantities_, products_)));
    clear_->setVisible(!isEmpty);
}

CartLineView* CartPanel::makeLine(const ProductEntity& product, std::int64_t quantity) {
    const QString id = product.id;
    // Each action finds the line's product as the cart holds it now.
    auto bound = [this, id](const std::function<void(const ProductEntity&)>& action) {
        return [this, id, action] {
            if (const ProductEntity* current = productOf(id); current && action) action(*current);
        };
    };
    CartLineActions lineActions;
    lineActions.onIncrement = bound(actions_.onIncrement);
    lineActions.onDecrement = bound(actions_.onDecrement);
    lineActions.onReweigh = bound(actions_.onReweigh);
    lineActions.onRemoveLine = bound(actions_.onRemoveLine);
    lineActions.onEditQuantity = [this, id] { showQuantityDialog(id); };
    auto* view = new CartLineView(product, quantity, std::move(lineActions), list_->parentWidget());
    return view;
}

const ProductEntity* CartPanel::productOf(const QString& id) const { return findCartLine(products_, id); }

std::vector<CartLineView*> CartPanel::lineViews() const {
    std::vector<CartLineView*> views;
    for (int i = 0; i < list_->count(); ++i) {
        if (auto* view = dynamic_cast<CartLineView*>(list_->itemAt(i)->widget())) views.push_back(view);
    }
    return views;
}

CartLineView* CartPanel::lineView(const QString& productId) const {
    const auto it = lines_.find(productId);
    return it == lines_.end() ? nullptr : it->second;
}

CartQuantityDialog* CartPanel::quantityDialog() const { return quantityDialog_.data(); }

ClearCartDialog* CartPanel::clearDialog() const { return clearDialog_.data(); }

void CartPanel::confirmClearCart() {
    if (clearDialog_) return;
    const QPointer<CartPanel> panel(this);
    auto* dialog = new ClearCartDialog(
        [panel] {
            if (panel && panel->actions_.onClearCart) panel->actions_.onClearCart();
        },
        window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    clearDialog_ = dialog;
    dialog->open();
}

void CartPanel::showQuantityDialog(const QString& productId) {
    const ProductEntity* product = productOf(productId);
    const std::int64_t* quantity = findCartLine(quantities_, productId);
    if (!product || !quantity || product->isWeighed() || quantityDialog_) return;
    const ProductEntity chosen = *product;
    // The dialog stands on the window and may outlive the panel.
    const QPointer<CartPanel> panel(this);
    auto* dialog = new CartQuantityDialog(
        chosen, *quantity,
        [panel, chosen](std::int64_t value) {
            if (panel && panel->actions_.onQuantityChanged) panel->actions_.onQuantityChanged(chosen, value);
        },
        window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    quantityDialog_ = dialog;
    dialog->open();
}

}  // namespace korvala
