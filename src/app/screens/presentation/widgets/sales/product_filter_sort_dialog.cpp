/*
 * Shows the sort list, stock chips and category radio buttons of the product filter, and hands the
 * selections to onApplyFilters when applied. User actions change choices_ first and then call
 * render() or renderCategories(), which set the widgets from it; the widgets are never the source
 * of the state. open() and show() place the dialog in a PosFilterSheet whose two actions lead to
 * apply() and clear(). Category buttons are rebuilt only when the list of candidates changes.
 */
#include "presentation/widgets/sales/product_filter_sort_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/pos_filter_sheet.h"
#include "presentation/widgets/pos_flow_layout.h"
#include "presentation/widgets/sales/catalog_icons.h"

namespace korvala {

namespace {

const QString kAllCategories = QStringLiteral("Tüm Kategoriler");

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: 600;"));
    return label;
}

QLabel* note(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setProperty("posRole", QStringLiteral("mutedText"));
    label->hide();
    return label;
}

// An empty note is hidden, so its row takes no space in the layout.
void showNote(QLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

}  // namespace

ProductFilterSortDialog::ProductFilterSortDialog(Inputs inputs, QWidget* parent)
    : QWidget(parent),
      onApplyFilters_(std::move(inputs.onApplyFilters)),
      choices_(std::move(inputs.categoryOptions), std::move(inputs.currentCategory), std::move(inputs.currentSort),
               std::move(inputs.currentStockFilter)) {
    setObjectName(QStringLiteral("productFilterSortDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* sortRow = new QHBoxLayout;
    sortRow->addWidget(heading(QStringLiteral("⇅ Sıralama"), this));
    sort_ = new QComboBox(this);
    sort_->setObjectName(QStringLiteral("sort"));
    for (const ProductFilterOption& option : ProductFilterSortChoices::sortOptions()) {
        // The key travels as item data, which lets render() find the row by key and the handler
        // read it back without the label.
        sort_->addItem(option.label, option.key);
    }
    sortRow->addWidget(sort_, 1);
    layout->addLayout(sortRow);
    sortNote_ = note(this);
    layout->addWidget(sortNote_);
    // activated is sent for the user's choice only, so setCurrentIndex() in render() does not call
    // back into this handler.
    connect(sort_, &QComboBox::activated, this, [this](int index) {
        choices_.selectSort(sort_->itemData(index).toString());
        render();
    });

    layout->addSpacing(6);
    layout->addWidget(heading(QStringLiteral("Stok durumu"), this));
    auto* chipRow = new QWidget(this);
    auto* chips = new PosFlowLayout(chipRow, 8);
    chips->setContentsMargins(0, 0, 0, 0);
    for (const ProductFilterOption& option : ProductFilterSortChoices::stockOptions()) {
        auto* chip = new QPushButton(option.label, chipRow);
        chip->setObjectName(QStringLiteral("stock:") + option.label);
        chip->setProperty("posRole", QStringLiteral("chip"));
        chip->setCheckable(true);
        // Keeps Enter in a surrounding QDialog from pressing a chip.
        chip->setAutoDefault(false);
        const QString key = option.key;
        // Clicking the chip already chosen keeps it chosen.
        connect(chip, &QPushButton::clicked, this, [this, key] {
            // A checkable button has already toggled itself when clicked arrives. render() sets
            // each chip from choices_ again, which restores the check on a repeated click and
            // removes it from the others, as the chips are in no exclusive group.
            choices_.selectStock(key);
            render();
        });
        chips->addWidget(chip);
        // Same order as stockOptions(); render() relies on equal indexes.
        stockChips_.push_back(chip);
    }
    layout->addWidget(chipRow);
    stockNote_ = note(this);
    layout->addWidget(stockNote_);

    layout->addSpacing(6);
    layout->addWidget(heading(QStringLiteral("Kategori"), this));
    // Decided once, from the number of offered categories: six get no field, seven do. Without it
    // categorySearch_ stays null, and clear() tests for that.
    if (choices_.showsCategorySearch()) {
        categorySearch_ = new QLineEdit(this);
        categorySearch_->setObjectName(QStringLiteral("categorySearch"));
        categorySearch_->setPlaceholderText(QStringLiteral("Kategori ara..."));
        categorySearch_->addAction(QIcon(catalogIcon(CatalogIcon::search, posColors(this).iconMuted, 32)),
                                   QLineEdit::LeadingPosition);
        // textChanged also reports changes made by code, which is why clear() blocks the signal.
        // Only the category part is redrawn, as the query affects nothing else.
        connect(categorySearch_, &QLineEdit::textChanged, this, [this](const QString& text) {
            choices_.setCategoryQuery(text);
            renderCategories();
        });
        layout->addWidget(categorySearch_);
    }
    categoryGroup_ = new QButtonGroup(this);
    categoryList_ = new QVBoxLayout;
    categoryList_->setSpacing(2);
    layout->addLayout(categoryList_);
    noCategory_ = new QLabel(QStringLiteral("Kategori bulunamadı."), this);
    noCategory_->setObjectName(QStringLiteral("noCategory"));
    noCategory_->setProperty("posRole", QStringLiteral("mutedText"));
    layout->addWidget(noCategory_);
    layout->addStretch(1);
    render();
}

PosFilterSheet* ProductFilterSortDialog::open(QWidget* parent, Inputs inputs) {
    auto* dialog = new ProductFilterSortDialog(std::move(inputs));
    PosFilterSheetOptions options;
    options.clearLabel = QStringLiteral("Temizle");
    options.autoCloseOnClear = false;
    // The sheet owns the dialog through its scroll area, so both callbacks die with it.
    return PosFilterSheet::open(dialog, parent, [dialog] { dialog->apply(); }, [dialog] { dialog->clear(); },
                                options);
}

// The awaitable counterpart of open(): it finishes when the sheet's own show() does. The result
// still arrives through onApplyFilters, not as a return value.
QCoro::Task<> ProductFilterSortDialog::show(QWidget* parent, Inputs inputs) {
    auto* dialog = new ProductFilterSortDialog(std::move(inputs));
    PosFilterSheetOptions options;
    options.clearLabel = QStringLiteral("Temizle");
    options.autoCloseOnClear = false;
    const auto apply = [dialog] { dialog->apply(); };
    const auto clear = [dialog] { dialog->clear(); };
    co_await PosFilterSheet::show(dialog, parent, apply, clear, options);
}

void ProductFilterSortDialog::apply() {
    if (onApplyFilters_) onApplyFilters_(choices_.applied());
}

// Puts the defaults on screen and tells the caller nothing; that takes apply().
void ProductFilterSortDialog::clear() {
    choices_.clear();
    if (categorySearch_) {
        // choices_ has already dropped its query, so the signal would only draw the categories
        // once more before render() does.
        const QSignalBlocker quiet(categorySearch_);
        categorySearch_->clear();
    }
    render();
}

// Finds a chip by its visible label, not its key; null when none matches.
QPushButton* ProductFilterSortDialog::stockChip(const QString& label) const {
    for (QPushButton* chip : stockChips_) {
        if (chip->text() == label) return chip;
    }
    return nullptr;
}

QRadioButton* ProductFilterSortDialog::categoryEntry(const QString& label) const {
    for (QRadioButton* entry : categoryEntries_) {
        if (entry->text() == label) return entry;
    }
    return nullptr;
}

QStringList ProductFilterSortDialog::categoryLabels() const {
    QStringList labels;
    for (const QRadioButton* entry : categoryEntries_) labels.append(entry->text());
    return labels;
}

void ProductFilterSortDialog::render() {
    // findData() gives -1 for a key that is not in the list, and max turns that into the first row
    // instead of an empty box.
    sort_->setCurrentIndex(std::max(0, sort_->findData(choices_.selectedSort())));
    showNote(sortNote_, choices_.sortNote());
    // No stock filter is matched with the empty key of "Tümü", so that chip is checked when
    // nothing is selected.
    const QString stockKey = choices_.selectedStock().value_or(QString());
    for (std::size_t index = 0; index < stockChips_.size(); ++index) {
        const bool isSelected = ProductFilterSortChoices::stockOptions()[index].key == stockKey;
        stockChips_[index]->setChecked(isSelected);
        stockChips_[index]->setStyleSheet(isSelected ? QStringLiteral("font-weight: bold;") : QString());
    }
    showNote(stockNote_, choices_.stockNote());
    renderCategories();
}

// Redraws the category list after a selection or a new query. Buttons are kept while the
// candidates stay the same, so a mere click replaces no widget. The empty test makes the first
// call build the list even with no candidates, because "Tüm Kategoriler" must be there.
void ProductFilterSortDialog::renderCategories() {
    const std::vector<QString> candidates = choices_.candidateCategories();
    if (candidates != shownCategories_ || categoryEntries_.empty()) rebuildCategories(candidates);
    const std::optional<QString>& selected = choices_.selectedCategory();
    const QString selectedStyle = QStringLiteral("color: %1; font-weight: 600;").arg(PosFixedColors::brandGreen.name());
    for (std::size_t index = 0; index < categoryEntries_.size(); ++index) {
        // Entry 0 is "Tüm Kategoriler" and stands for no category, so entry 1 belongs to
        // shownCategories_[0] and so on.
        const std::optional<QString> value =
            index == 0 ? std::nullopt : std::optional<QString>(shownCategories_[index - 1]);
        const bool isSelected = value == selected;
        // In an exclusive group the checked button ignores setChecked(false); it is released when
        // the newly selected one is checked. If a search hides the selected category, the rebuilt
        // buttons all start unchecked and stay so.
        categoryEntries_[index]->setChecked(isSelected);
        categoryEntries_[index]->setStyleSheet(isSelected ? selectedStyle : QString());
    }
    noCategory_->setVisible(candidates.empty());
}

// Old entries leave the group, the layout and the screen at once, and only their deletion waits
// for the event loop. The new buttons can therefore take their places straight away.
void ProductFilterSortDialog::rebuildCategories(const std::vector<QString>& candidates) {
    // Later, never at once: this may run inside a clicked entry's own signal.
    for (QRadioButton* entry : categoryEntries_) {
        categoryGroup_->removeButton(entry);
        categoryList_->removeWidget(entry);
        entry->hide();
        entry->deleteLater();
    }
    categoryEntries_.clear();
    shownCategories_ = candidates;
    const auto addEntry = [this](const QString& label, const std::optional<QString>& value) {
        auto* entry = new QRadioButton(label, this);
        entry->setObjectName(QStringLiteral("category:") + label);
        categoryGroup_->addButton(entry);
        // Each button keeps its own copy of the value, since the list it came from may be
        // replaced. clicked is not sent by setChecked(), so drawing the selection does not select
        // again.
        connect(entry, &QRadioButton::clicked, this, [this, value] {
            choices_.selectCategory(value);
            renderCategories();
        });
        categoryList_->addWidget(entry);
        categoryEntries_.push_back(entry);
    };
    // Must come first: renderCategories() counts on the offset of one.
    addEntry(kAllCategories, std::nullopt);
    for (const QString& name : candidates) addEntry(name, name);
}

}  // namespace korvala
