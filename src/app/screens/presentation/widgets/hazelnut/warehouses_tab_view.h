#pragma once

#include <QFrame>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/repositories/hazelnut_entities.h"
#include "platform/state/state_notifier.h"

class QBoxLayout;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace korvala {

class ProviderContainer;
class WarehouseFillBar;

// One warehouse's card: name and place, "Depo Detayı", the "İşlemler" menu, the figures and,
// for a warehouse with a capacity, its fill bar.
class WarehouseCard final : public QFrame {
    Q_OBJECT
public:
    WarehouseCard(const WarehouseEntity& warehouse, QWidget* parent = nullptr);

    const WarehouseEntity& warehouse() const { return warehouse_; }
    QPushButton* detailButton() const { return detail_; }
    QToolButton* menuButton() const { return menu_; }
    QLabel* locationLabel() const { return location_; }
    QLabel* capacityLabel() const { return capacity_; }
    // None for an unlimited warehouse.
    WarehouseFillBar* fillBar() const { return fill_; }

signals:
    void detailRequested(const QString& warehouseId);
    // "edit", "transfer", "dispatch" or "delete".
    void actionRequested(const QString& value);

private:
    WarehouseEntity warehouse_;
    QPushButton* detail_ = nullptr;
    QToolButton* menu_ = nullptr;
    QLabel* location_ = nullptr;
    QLabel* capacity_ = nullptr;
    WarehouseFillBar* fill_ = nullptr;
};

struct WarehousesTabViewOptions {
    // Default: the router's push.
    std::function<void(const QString& location)> push;
};

// The products page's "Depolar": the totals over the active warehouses, the hazelnut entry
// points and one card per warehouse, in a grid from 700 px and a column below. Follows the
// warehouse list; what was shown stays while it is read again. Writes nothing itself.
class WarehousesTabView final : public QWidget {
    Q_OBJECT
public:
    explicit WarehousesTabView(ProviderContainer& container, WarehousesTabViewOptions options = {},
                               QWidget* parent = nullptr);
    ~WarehousesTabView() override;

    // "/products/warehouses/<id>".
    static QString detailLocation(const QString& warehouseId);

    QLabel* totalValue(int index) const { return totals_[static_cast<std::size_t>(index)]; }
    QPushButton* wizardButton() const { return wizard_; }
    QPushButton* excelButton() const { return excel_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* firstWarehouseButton() const { return firstWarehouse_; }
    QLabel* message() const { return message_; }
    std::vector<WarehouseCard*> cards() const { return cards_; }
    int columns() const { return columns_; }
    bool isHeaderInOneRow() const;

    void openDetail(const QString& warehouseId);
    void runCardAction(const WarehouseEntity& warehouse, const QString& value);
    void exportMustahsilExcel();
    void showAddWarehouseDialog();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void queueRender();
    void render();
    void placeCards();

    ProviderContainer& container_;
    WarehousesTabViewOptions options_;
    std::optional<ListenerSubscription> subscription_;
    bool isRenderQueued_ = false;
    std::shared_ptr<const std::vector<WarehouseEntity>> shown_;
    QBoxLayout* headerRow_ = nullptr;
    std::vector<QLabel*> totals_;
    QPushButton* wizard_ = nullptr;
    QPushButton* excel_ = nullptr;
    QPushButton* add_ = nullptr;
    QStackedWidget* area_ = nullptr;
    QLabel* message_ = nullptr;
    QWidget* empty_ = nullptr;
    QPushButton* firstWarehouse_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* grid_ = nullptr;
    QGridLayout* gridLayout_ = nullptr;
    std::vector<WarehouseCard*> cards_;
    int columns_ = 0;
};

}  // namespace korvala
