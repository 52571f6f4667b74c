#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "presentation/widgets/sales/product_filter_sort_choices.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace korvala {

class PosFilterSheet;

// The sort, stock and category choices of a product list, shown inside the filter sheet. It
// edits a copy of the caller's values; only "Uygula" calls back, "Temizle" resets the screen
// and keeps the sheet open. Main thread.
class ProductFilterSortDialog final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        std::vector<QString> categoryOptions;
        std::optional<QString> currentCategory;
        // None is the order by name.
        std::optional<QString> currentSort;
        std::optional<QString> currentStockFilter;
        std::function<void(const ProductFilterChoice&)> onApplyFilters;
    };

    explicit ProductFilterSortDialog(Inputs inputs, QWidget* parent = nullptr);

    // Opens the sheet over `parent`'s window with this dialog inside and returns it at once;
    // the sheet deletes itself (and the dialog) when closed.
    static PosFilterSheet* open(QWidget* parent, Inputs inputs);
    // The same, ending when the sheet has closed.
    static QCoro::Task<> show(QWidget* parent, Inputs inputs);

    void apply();
    void clear();
    const ProductFilterSortChoices& choices() const { return choices_; }

    // For tests: the parts a user touches.
    QComboBox* sortBox() const { return sort_; }
    QPushButton* stockChip(const QString& label) const;
    QLineEdit* categorySearch() const { return categorySearch_; }
    // "Tüm Kategoriler" first, then the candidates; none when not listed.
    QRadioButton* categoryEntry(const QString& label) const;
    QStringList categoryLabels() const;
    QLabel* noCategoryLabel() const { return noCategory_; }
    QLabel* sortNoteLabel() const { return sortNote_; }
    QLabel* stockNoteLabel() const { return stockNote_; }

private:
    void render();
    void renderCategories();
    void rebuildCategories(const std::vector<QString>& candidates);

    const std::function<void(const ProductFilterChoice&)> onApplyFilters_;
    ProductFilterSortChoices choices_;
    QComboBox* sort_ = nullptr;
    QLabel* sortNote_ = nullptr;
    std::vector<QPushButton*> stockChips_;
    QLabel* stockNote_ = nullptr;
    QLineEdit* categorySearch_ = nullptr;
    QVBoxLayout* categoryList_ = nullptr;
    QButtonGroup* categoryGroup_ = nullptr;
    std::vector<QRadioButton*> categoryEntries_;
    std::vector<QString> shownCategories_;
    QLabel* noCategory_ = nullptr;
};

}  // namespace korvala
