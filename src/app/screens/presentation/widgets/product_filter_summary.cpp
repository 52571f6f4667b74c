/*
 * Shows the current category, stock filter and sort, and passes the user's wishes to the callbacks
 * in inputs_ without changing its own display. The constructor builds both chips and the sort
 * button, then calls setValues with nothing set. From then on setValues is the way new state comes
 * in: it fills and shows or hides the chips, stores the sort key and rebuilds the menu from it.
 * The wording comes from ProductFilterSortChoices.
 */
#include "presentation/widgets/product_filter_summary.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/pos_flow_layout.h"
#include "presentation/widgets/sales/product_filter_sort_choices.h"

namespace korvala {

ProductFilterSummary::ProductFilterSummary(Inputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("productFilterSummary"));
    auto* flow = new PosFlowLayout(this, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    categoryChip_ = makeChip(QStringLiteral("categoryChip"), QStringLiteral("Kategoriyi kaldır"), [this] {
        if (inputs_.onRemoveCategory) inputs_.onRemoveCategory();
    });
    stockChip_ = makeChip(QStringLiteral("stockChip"), QStringLiteral("Stok filtresini kaldır"), [this] {
        if (inputs_.onRemoveStockFilter) inputs_.onRemoveStockFilter();
    });
    sort_ = new QToolButton(this);
    sort_->setObjectName(QStringLiteral("sortMenuButton"));
    sort_->setToolTip(QStringLiteral("Sıralamayı değiştir"));
    sort_->setAccessibleName(QStringLiteral("Sıralamayı değiştir"));
    sort_->setPopupMode(QToolButton::InstantPopup);
    sort_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Qt's own menu arrow is hidden because setValues writes one into the button's text.
    sort_->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 14px; padding: 4px 10px; }"
                                        "QToolButton::menu-indicator { image: none; width: 0; }")
                             .arg(posColors(this).border.name()));
    menu_ = new QMenu(sort_);
    sort_->setMenu(menu_);
    flow->addWidget(categoryChip_);
    flow->addWidget(stockChip_);
    flow->addWidget(sort_);
    // Starts with both chips hidden and the sort button showing the default label; the chips and
    // the menu must exist by now.
    setValues(std::nullopt, std::nullopt, std::nullopt);
}

// Builds one chip: a frame with a label and a remove button. The two children have fixed object
// names, by which setValues and the remove-button getters find them again.
QWidget* ProductFilterSummary::makeChip(const QString& objectName, const QString& removeTip,
                                        const std::function<void()>& onRemove) {
    const PosColorPalette& colors = posColors(this);
    auto* chip = new QFrame(this);
    chip->setObjectName(objectName);
    // The selector names this one frame. QLabel derives from QFrame, so a plain QFrame rule would
    // also draw a border around the label inside.
    chip->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                            .arg(objectName, colors.accentTint.name(), colors.accent.name()));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 2, 4, 2);
    row->setSpacing(4);
    auto* label = new QLabel(chip);
    label->setObjectName(QStringLiteral("chipLabel"));
    // A category name that contains markup is shown as typed.
    label->setTextFormat(Qt::PlainText);
    auto* remove = new QToolButton(chip);
    remove->setObjectName(QStringLiteral("chipRemove"));
    remove->setText(QStringLiteral("✕"));
    remove->setAutoRaise(true);
    remove->setToolTip(removeTip);
    remove->setAccessibleName(removeTip);
    connect(remove, &QToolButton::clicked, this, onRemove);
    row->addWidget(label);
    row->addWidget(remove);
    return chip;
}

// With no sort, or an unknown one, the loop finds nothing and the first option's label is used, so
// the option list must not be empty.
QString ProductFilterSummary::sortLabel(const std::optional<QString>& sort) {
    const auto& options = ProductFilterSortChoices::sortOptions();
    for (const ProductFilterOption& option : options) {
        if (sort && option.key == *sort) return option.label;
    }
    return options.front().label;
}

QString ProductFilterSummary::stockLabel(const QString& stockFilter) {
    for (const ProductFilterOption& option : ProductFilterSortChoices::stockOptions()) {
        // An option with an empty key is passed over, so an empty value returns itself and not
        // that option's label. setValues passes one when no stock filter is set.
        if (!option.key.isEmpty() && option.key == stockFilter) return option.label;
    }
    return stockFilter;
}

void ProductFilterSummary::setValues(std::optional<QString> category, std::optional<QString> stockFilter,
                                     std::optional<QString> sort) {
    categoryChip_->findChild<QLabel*>(QStringLiteral("chipLabel"))->setText(category.value_or(QString()));
    categoryChip_->setVisible(category.has_value());
    stockChip_->findChild<QLabel*>(QStringLiteral("chipLabel"))->setText(stockLabel(stockFilter.value_or(QString())));
    stockChip_->setVisible(stockFilter.has_value());
    sortKey_ = std::move(sort);
    sort_->setText(QStringLiteral("⇅ ") + sortLabel(sortKey_) + QStringLiteral("  ▾"));
    rebuildMenu();
    // New texts and hidden chips can change where the row wraps, so the layout has to measure
    // again.
    if (layout()) layout()->invalidate();
    updateGeometry();
}

void ProductFilterSummary::rebuildMenu() {
    // Also deletes the old entries, which the menu owns, along with their connections.
    menu_->clear();
    const QString current = sortKey_.value_or(ProductFilterSortChoices::defaultSort);
    for (const ProductFilterOption& option : ProductFilterSortChoices::sortOptions()) {
        QAction* entry = menu_->addAction(option.label);
        entry->setCheckable(true);
        entry->setChecked(option.key == current);
        // The handler runs long after the loop has ended, so it captures its own copy of the key.
        const QString key = option.key;
        connect(entry, &QAction::triggered, this, [this, key] {
            if (!inputs_.onSortChanged) return;
            // The default order is reported as no sort at all; another entry reports its key.
            inputs_.onSortChanged(key == ProductFilterSortChoices::defaultSort ? std::nullopt : std::optional<QString>(key));
        });
    }
}

QToolButton* ProductFilterSummary::categoryRemoveButton() const {
    // Asks whether the chip would show once this row does. isVisible would be false for a row not
    // yet on screen, even with a category set.
    return categoryChip_->isVisibleTo(this) ? categoryChip_->findChild<QToolButton*>(QStringLiteral("chipRemove")) : nullptr;
}

QToolButton* ProductFilterSummary::stockRemoveButton() const {
    return stockChip_->isVisibleTo(this) ? stockChip_->findChild<QToolButton*>(QStringLiteral("chipRemove")) : nullptr;
}

}  // namespace korvala
