#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/state/state_notifier.h"
#include "presentation/mixins/barcode_scanner_mixin.h"
#include "presentation/widgets/sales/checkout_section.h"

class QFrame;
class QLabel;
class QShortcut;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace korvala {

class AnimatedCartTab;
class CartPanel;
class CatalogPanel;
class CashPaymentDialog;
class CustomersController;
class PosHeader;
class ProviderContainer;
class SalesFlowNotifier;
class SalesPageController;
struct ProductEntity;
struct SalesFlowState;

// The counter sales screen (shell tab 1, "/sales"): header, catalogue and cart side by side
// from `wideMinWidth`, else as two tabs; the function keys pay. Every cart action passes the
// controller's guard before the flow changes. While the flow is processing, the page takes no
// mouse input; keys are held off by the submitting flags. The container outlives the page.
class SalesPage final : public QWidget, public BarcodeScannerMixin {
    Q_OBJECT
public:
    static constexpr int wideMinWidth = 900;
    static inline const QString catalogTabLabel = QStringLiteral("Katalog");
    static inline const QString cartTabLabel = QStringLiteral("Sepet & Ödeme");

    explicit SalesPage(ProviderContainer& container, QWidget* parent = nullptr);
    ~SalesPage() override;

    bool canHandleBarcodeScan() const override;
    void onBarcodeScanned(const QString& code) override;

    bool isWide() const { return isWide_; }
    PosHeader* header() const { return header_; }
    QTabBar* tabBar() const { return tabs_; }
    CatalogPanel* catalogPanel() const { return catalog_; }
    CartPanel* cartPanel() const { return cart_; }
    CheckoutSection* checkoutSection() const { return checkout_; }
    AnimatedCartTab* cartTab() const { return cartTab_; }
    QFrame* divider() const { return divider_; }
    QToolButton* searchToggle() const { return searchToggle_; }
    QToolButton* filterButton() const { return filter_; }
    QLabel* filterBadge() const { return filterBadge_; }
    QToolButton* historyButton() const { return history_; }
    bool isCatalogSearchOpen() const { return isCatalogSearchOpen_; }
    // The cash dialog F9 opened, while it is open.
    CashPaymentDialog* cashDialog() const;
    const std::vector<QShortcut*>& functionKeys() const { return functionKeys_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PosHeader* buildSalesHeader();
    QWidget* buildCartAndCheckoutPanel();
    void buildShortcutBindings();
    void arrangeBody(bool isWide);
    void render(const SalesFlowState& state);
    CheckoutSection::Inputs checkoutInputs(const SalesFlowState& state);
    void renderHeader();
    void toggleCatalogSearch();
    void closeCatalogSearch();
    void showSalesProductFilters();
    void openOnTop(const QString& location);
    void followRoute();

    // The function keys and the pay action.
    bool isPayBlocked(const SalesFlowState& state) const;
    void payWith(const QString& method, MoneyCents paid);
    void openCashDialog();
    void switchMixedOrCash();
    void queueSubmit();
    void submitSale();

    // Cart actions after their guard; a refusal or a flow error leaves the cart as it was.
    void guarded(const QString& actionName, const std::function<void(SalesFlowNotifier&)>& change);
    void handleProductSelected(const ProductEntity& product);
    void handleReweighProduct(const ProductEntity& product);
    void changeQuantity(const ProductEntity& product, std::int64_t quantity);

    ProviderContainer& container_;
    const std::shared_ptr<SalesFlowNotifier> flow_;
    const std::shared_ptr<SalesPageController> controller_;
    // Kept alive while the cart panel is on screen.
    std::shared_ptr<CustomersController> salesCustomers_;
    PosHeader* header_ = nullptr;
    QToolButton* searchToggle_ = nullptr;
    QToolButton* filter_ = nullptr;
    QLabel* filterBadge_ = nullptr;
    QToolButton* history_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* widePage_ = nullptr;
    QWidget* narrowPage_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QStackedWidget* tabPages_ = nullptr;
    QFrame* divider_ = nullptr;
    CatalogPanel* catalog_ = nullptr;
    QWidget* cartColumn_ = nullptr;
    CartPanel* cart_ = nullptr;
    CheckoutSection* checkout_ = nullptr;
    AnimatedCartTab* cartTab_ = nullptr;
    QPointer<CashPaymentDialog> cashDialog_;
    std::vector<QShortcut*> functionKeys_;
    bool isWide_ = false;
    bool isCatalogSearchOpen_ = false;
    bool isPointerBlocked_ = false;
    ListenerSubscription flowListener_;
    std::vector<ListenerSubscription> filterListeners_;
    QMetaObject::Connection routeConnection_;
};

// Registers the page for "/sales".
class Router;
void registerSalesPage(Router& router, ProviderContainer& container);

}  // namespace korvala
