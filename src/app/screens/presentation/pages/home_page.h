#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/home_layout.h"
#include "presentation/controllers/home_page_controller.h"
#include "presentation/controllers/home_view_model.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace korvala {

class CategoryCard;
class CriticalStockBanner;
class HeroExecutiveMetrics;
class OperationsFeed;
class OrderPipelineCard;
class PosPageLayout;
class ProviderContainer;
class QuickUtilitiesCard;
class Router;
class TopProductsCard;

// What the home page opens of its neighbours. An opener left empty disables what would use
// it, with a tooltip saying the feature is not there yet.
struct HomePageOptions {
    // Router push and go (go replaces the location).
    std::function<void(const QString& location)> push;
    std::function<void(const QString& location)> go;
    std::function<void(QWidget* context)> openQuickCollection;
    std::function<void(QWidget* context, const QString& orderId)> openOrder;
    std::function<void(QWidget* context)> openScanner;
    // The sync scheduler's state; none: no reload after sync passes.
    std::shared_ptr<StateNotifier<SyncState>> sync;
};

// The error view: the fixed text, never the error's own, and "Tekrar Dene".
class DashboardErrorView final : public QWidget {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Ana sayfa verileri alınamadı");
    static inline const QString line = QStringLiteral("Veriler şu anda yüklenemedi. Lütfen tekrar deneyin.");
    explicit DashboardErrorView(std::function<void()> retry, QWidget* parent = nullptr);
    QPushButton* retryButton() const { return retry_; }

private:
    QPushButton* retry_;
};

// "Ana Sayfa", the shell's first tab at "/": the day at a glance from the one dashboard load.
// Its widgets only show the controller's state; the cards are built again for each new result,
// for a change of the feed's tab and when the body crosses the wide width. F5 reloads.
class HomePage final : public QWidget {
    Q_OBJECT
public:
    using Options = HomePageOptions;
    static inline const QString title = QStringLiteral("Ana Sayfa");
    static inline const QString scannerTip = QStringLiteral("QR / Barkod Oku");

    HomePage(ProviderContainer& container, Options options, QWidget* parent = nullptr);
    ~HomePage() override;

    // The application's openers: the router, the quick collection sheet, the order details
    // slot, the scanner and the sync scheduler.
    static Options applicationOptions(ProviderContainer& container, Router& router);

    HomePageController& controller() const { return *controller_; }
    PosPageLayout* layoutFrame() const { return layout_; }
    QStackedWidget* body() const { return stack_; }
    QWidget* loadingView() const { return loading_; }
    DashboardErrorView* errorView() const { return error_; }
    QScrollArea* dataView() const { return scroll_; }
    QToolButton* scannerButton() const { return scanner_; }
    bool isWideBody() const { return isWide_; }

    // The cards of the figures shown; null while none are.
    HeroExecutiveMetrics* metrics() const { return metrics_; }
    OperationsFeed* feed() const { return feed_; }
    OrderPipelineCard* pipeline() const { return pipeline_; }
    CriticalStockBanner* criticalStock() const { return banner_; }
    QuickUtilitiesCard* utilities() const { return utilities_; }
    TopProductsCard* topProducts() const { return topProducts_; }
    CategoryCard* categories() const { return categories_; }
    // The cards below the headline band in their places: one column, or the left column then
    // the right one.
    std::vector<QWidget*> placedCards() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render(const HomePageState& state);
    void buildContent(const DashboardData& data);
    QWidget* section(HomeSection which, const DashboardData& data, QWidget* parent);
    void runUtility(home_view::UtilityAction action);

    ProviderContainer& container_;
    const Options options_;
    std::unique_ptr<HomePageController> controller_;
    ListenerSubscription stateSubscription_;
    PosPageLayout* layout_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* loading_ = nullptr;
    DashboardErrorView* error_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QToolButton* scanner_ = nullptr;
    QWidget* content_ = nullptr;
    HeroExecutiveMetrics* metrics_ = nullptr;
    OperationsFeed* feed_ = nullptr;
    OrderPipelineCard* pipeline_ = nullptr;
    CriticalStockBanner* banner_ = nullptr;
    QuickUtilitiesCard* utilities_ = nullptr;
    TopProductsCard* topProducts_ = nullptr;
    CategoryCard* categories_ = nullptr;
    std::vector<QWidget*> placed_;
    // What the cards were last built from.
    std::shared_ptr<const DashboardValue> builtFrom_;
    int builtTab_ = -1;
    bool isWide_ = false;
    bool isBuiltWide_ = false;
    bool hasBeenShown_ = false;
    bool isThemeRenderQueued_ = false;
    bool isFirstPaintSeen_ = false;
};

// "/" (route name "home"): the shell's first tab.
void registerHomePage(Router& router, ProviderContainer& container);

}  // namespace korvala
