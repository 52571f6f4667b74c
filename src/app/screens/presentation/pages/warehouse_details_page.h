#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/repositories/hazelnut_entities.h"
#include "platform/state/state_notifier.h"
#include "presentation/controllers/warehouse_screens_model.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace korvala {

class ProviderContainer;
class Router;
class WarehouseFillBar;

// The shown rows of one read, painted by the delegates below.
template <class Row>
class WarehouseRowsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void setRows(std::shared_ptr<const std::vector<Row>> rows, std::vector<int> shown) {
        beginResetModel();
        rows_ = std::move(rows);
        shown_ = std::move(shown);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(shown_.size());
    }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    const Row* rowAt(int row) const {
        if (!rows_ || row < 0 || row >= static_cast<int>(shown_.size())) return nullptr;
        return &(*rows_)[static_cast<std::size_t>(shown_[static_cast<std::size_t>(row)])];
    }

private:
    std::shared_ptr<const std::vector<Row>> rows_;
    std::vector<int> shown_;
};

using WarehouseMovementsModel = WarehouseRowsModel<WarehouseHazelnutMovementEntity>;
using WarehouseEscrowsModel = WarehouseRowsModel<CustomerHazelnutEscrowEntity>;

// One movement line: the kind's circle, label, note and time; the signed kg, yield and balance.
class WarehouseMovementDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// One escrow card: the producer, receipt, phone and date, the note; the kg left, yield, first kg
// and the "Müşteri Kartı" link.
class WarehouseEscrowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The escrows' read as the page holds it: the list, or why it failed.
struct WarehouseEscrowsLoad {
    std::shared_ptr<const std::vector<CustomerHazelnutEscrowEntity>> escrows;
    std::optional<QString> error;
};

// "Depodaki Emanetler": the open escrows with their own search; a row opens the producer's
// escrow tab.
class WarehouseEscrowsTabView final : public QWidget {
    Q_OBJECT
public:
    explicit WarehouseEscrowsTabView(std::function<void(const QString& location)> push, QWidget* parent = nullptr);

    void setLoad(WarehouseEscrowsLoad load, double obligationKg);

    QLineEdit* searchField() const { return search_; }
    QListView* list() const { return list_; }
    QLabel* summaryChip() const { return chip_; }
    QLabel* message() const { return message_; }
    const WarehouseEscrowsModel* model() const { return model_; }
    // "/customers/detail/<id>?tab=1".
    static QString customerLocation(const QString& customerId);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void open(const QModelIndex& index);

    std::function<void(const QString&)> push_;
    WarehouseEscrowsLoad load_;
    double obligationKg_ = 0.0;
    QWidget* header_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* chip_ = nullptr;
    QStackedWidget* area_ = nullptr;
    QLabel* message_ = nullptr;
    QListView* list_ = nullptr;
    WarehouseEscrowsModel* model_ = nullptr;
};

struct WarehouseDetailsPageOptions {
    // Default: the router's push.
    std::function<void(const QString& location)> push;
    // Leaves the page; default: the router's pop.
    std::function<void()> leave;
};

// "/products/warehouses/:id": the warehouse's card, its movement ledger and its open escrows,
// and the four warehouse dialogs. Follows the three reads by id; writes nothing itself.
// Keyboard: Tab walks the actions, buttons, tabs, search, chips and list; Esc goes back.
class WarehouseDetailsPage final : public QWidget {
    Q_OBJECT
public:
    enum class View { loading, failed, notFound, loaded };
    static inline const QString kTitle = QStringLiteral("Depo Detayı");
    static inline const QString kNotFound = QStringLiteral("Depo bulunamadı veya silinmiş.");
    static inline const QString kFailed = QStringLiteral("Depo bilgileri yüklenemedi. Lütfen tekrar deneyin.");

    WarehouseDetailsPage(ProviderContainer& container, QString warehouseId, WarehouseDetailsPageOptions options = {},
                         QWidget* parent = nullptr);
    ~WarehouseDetailsPage() override;

    View view() const { return view_; }
    const std::optional<WarehouseEntity>& warehouse() const { return warehouse_; }
    QLabel* title() const { return title_; }
    QLabel* message() const { return message_; }
    QToolButton* refreshButton() const { return refresh_; }
    QToolButton* menuButton() const { return menu_; }
    QPushButton* tabButton(int tab) const { return tabs_[static_cast<std::size_t>(tab == 0 ? 0 : 1)]; }
    QLabel* tabBadge(int tab) const { return badges_[static_cast<std::size_t>(tab == 0 ? 0 : 1)]; }
    int currentTab() const;
    void setCurrentTab(int tab);
    QLineEdit* movementSearch() const { return search_; }
    QPushButton* filterChip(const QString& code) const;
    QString filter() const { return filter_; }
    QListView* movementList() const { return movements_; }
    const WarehouseMovementsModel* movementModel() const { return movementModel_; }
    QLabel* movementMessage() const { return movementMessage_; }
    WarehouseEscrowsTabView* escrowsTab() const { return escrowsTab_; }
    // The card's statistic by its caption's object name: "stock", "obligation", "free",
    // "average", "capacity"; its value and caption.
    std::pair<QString, QString> statistic(const QString& key) const;
    QLabel* badge() const { return activeBadge_; }
    QWidget* fillArea() const { return fillArea_; }
    WarehouseFillBar* fillBar() const { return fillBar_; }
    QLabel* fillText() const { return fillText_; }
    // The dialog buttons of the card and the menu's entries.
    QPushButton* cardButton(const QString& name) const;
    void runMenuEntry(const QString& value);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildContent();
    QWidget* buildSummaryCard();
    QWidget* buildMovementsTab();
    void subscribe();
    void queueRender();
    void render();
    void renderSummary();
    void renderMovements();
    void refresh();
    void push(const QString& location);
    void leave();

    ProviderContainer& container_;
    const QString warehouseId_;
    WarehouseDetailsPageOptions options_;
    std::vector<ListenerSubscription> subscriptions_;
    bool hasDetailSubscription_ = false;
    bool hasMovementsSubscription_ = false;
    bool hasEscrowsSubscription_ = false;
    bool isRenderQueued_ = false;
    View view_ = View::loading;
    std::optional<WarehouseEntity> warehouse_;
    WarehouseEscrowsLoad escrows_;
    std::shared_ptr<const std::vector<WarehouseHazelnutMovementEntity>> movementRows_;
    std::optional<QString> movementError_;
    warehouse_screens::MovementSearchIndex movementIndex_;
    QString filter_ = QStringLiteral("ALL");
    QString query_;

    QLabel* title_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QToolButton* menu_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QLabel* activeBadge_ = nullptr;
    QLabel* locationLabel_ = nullptr;
    std::vector<std::pair<QString, std::pair<QLabel*, QLabel*>>> stats_;
    QWidget* fillArea_ = nullptr;
    WarehouseFillBar* fillBar_ = nullptr;
    QLabel* freeCapacity_ = nullptr;
    QLabel* fillText_ = nullptr;
    std::array<QPushButton*, 2> tabs_{};
    std::array<QLabel*, 2> badges_{};
    QStackedWidget* tabStack_ = nullptr;
    QLineEdit* search_ = nullptr;
    QButtonGroup* chips_ = nullptr;
    QStackedWidget* movementArea_ = nullptr;
    QLabel* movementMessage_ = nullptr;
    QListView* movements_ = nullptr;
    WarehouseMovementsModel* movementModel_ = nullptr;
    WarehouseEscrowsTabView* escrowsTab_ = nullptr;
};

// Registers "/products/warehouses/:id" and fills the products page's "Depolar" slot.
void registerWarehouseScreens(Router& router, ProviderContainer& container);

}  // namespace korvala
