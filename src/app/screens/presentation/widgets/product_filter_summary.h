#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QMenu;
class QToolButton;

namespace korvala {

class PosFlowLayout;

// The row above a product list: the category and the stock filter as removable chips, and the
// sort as a menu. It shows and reports; the caller changes the filters.
class ProductFilterSummary final : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        std::function<void()> onRemoveCategory;
        std::function<void()> onRemoveStockFilter;
        // None for the order by name.
        std::function<void(std::optional<QString>)> onSortChanged;
    };

    explicit ProductFilterSummary(Inputs inputs, QWidget* parent = nullptr);

    void setValues(std::optional<QString> category, std::optional<QString> stockFilter, std::optional<QString> sort);

    // The labels of the filter vocabulary; an unknown sort reads as the order by name, an
    // unknown stock value as itself.
    static QString sortLabel(const std::optional<QString>& sort);
    static QString stockLabel(const QString& stockFilter);

    // For tests: the parts a user touches; chips are none while hidden.
    QToolButton* categoryRemoveButton() const;
    QToolButton* stockRemoveButton() const;
    QWidget* categoryChip() const { return categoryChip_; }
    QWidget* stockChip() const { return stockChip_; }
    QToolButton* sortButton() const { return sort_; }
    QMenu* sortMenu() const { return menu_; }

private:
    QWidget* makeChip(const QString& objectName, const QString& removeTip, const std::function<void()>& onRemove);
    void rebuildMenu();

    const Inputs inputs_;
    std::optional<QString> sortKey_;
    QWidget* categoryChip_ = nullptr;
    QWidget* stockChip_ = nullptr;
    QToolButton* sort_ = nullptr;
    QMenu* menu_ = nullptr;
};

}  // namespace korvala
