#include "presentation/widgets/pos_filter_bar.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace korvala {

namespace {

// A row that scrolls sideways when its chips do not fit; `row` receives them.
QScrollArea* makeScrollingRow(QWidget* owner, QHBoxLayout*& row) {
    auto* scroll = new QScrollArea(owner);
    scroll->setProperty("posRole", QStringLiteral("plain"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* strip = new QWidget(scroll);
    strip->setAutoFillBackground(false);
    row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    row->addStretch(1);
    scroll->setWidget(strip);
    return scroll;
}

void clearRow(QHBoxLayout* row) {
    while (row->count() > 1) {
        QLayoutItem* item = row->takeAt(0);
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
}

void fitHeight(QScrollArea* scroll, QWidget* sample) {
    const int bar = scroll->horizontalScrollBar()->sizeHint().height();
    scroll->setFixedHeight(sample->sizeHint().height() + 4 + bar);
}

}  // namespace

PosFilterBar::PosFilterBar(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("posFilterBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = makeScrollingRow(this, row_);
    layout->addWidget(scroll_);
    group_->setExclusive(true);
    connect(group_, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool) { showChosenColours(); });
}

namespace {

QString chipText(const PosFilterChipData& chip) {
    const QString text = chip.count ? QStringLiteral("%1 (%2)").arg(chip.label).arg(*chip.count) : chip.label;
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

bool isSameChip(const PosFilterChipData& before, const PosFilterChipData& after) {
    return before.value == after.value && before.color == after.color && before.icon.cacheKey() == after.icon.cacheKey();
}

}  // namespace

void PosFilterBar::setChips(std::vector<PosFilterChipData> chips, const QString& selectedValue) {
    // New counts on the same chips change only their texts: the buttons, their looks and the
    // keyboard focus stay.
    if (!buttons_.empty() && chips.size() == chips_.size() &&
        std::equal(chips.begin(), chips.end(), chips_.begin(), isSameChip)) {
        chips_ = std::move(chips);
        // An exclusive group keeps its chosen button checked: a value no chip has unchecks all.
        group_->setExclusive(false);
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            buttons_[i]->setText(chipText(chips_[i]));
            buttons_[i]->setChecked(chips_[i].value == selectedValue);
        }
        group_->setExclusive(true);
        showChosenColours();
        return;
    }
    clearRow(row_);
    buttons_.clear();
    for (QAbstractButton* button : group_->buttons()) group_->removeButton(button);
    chips_ = std::move(chips);
    QWidget* strip = row_->parentWidget();
    for (const PosFilterChipData& chip : chips_) {
        // Made in the row, so it is styled once, where it stays.
        auto* button = new QPushButton(chip.icon, chipText(chip), strip);
        button->setProperty("posRole", QStringLiteral("chip"));
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        button->setChecked(chip.value == selectedValue);
        const QString value = chip.value;
        connect(button, &QPushButton::clicked, this, [this, value] {
            if (onSelected_) onSelected_(value);
        });
        group_->addButton(button);
        row_->insertWidget(row_->count() - 1, button);
        buttons_.push_back(button);
    }
    showChosenColours();
    if (!buttons_.empty()) fitHeight(scroll_, buttons_.front());
}

void PosFilterBar::showChosenColours() {
    // Only the chosen chip carries a sheet, with its colour: a sheet on every chip is parsed,
    // matched and drawn through for each, and a chip not chosen looks the same without one.
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const std::optional<QColor>& colour = chips_[i].color;
        const QString sheet = buttons_[i]->isChecked() && colour
                                  ? QStringLiteral("QPushButton:checked { background: %1; border-color: %1; color: #FFFFFF; }")
                                        .arg(colour->name())
                                  : QString();
        if (buttons_[i]->styleSheet() != sheet) buttons_[i]->setStyleSheet(sheet);
    }
}

QString PosFilterBar::selectedValue() const {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i]->isChecked()) return chips_[i].value;
    }
    return {};
}

PosActiveFilterBar::PosActiveFilterBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("posActiveFilterBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    scroll_ = makeScrollingRow(this, row_);
    layout->addWidget(scroll_, 1);
    clearAll_ = new QPushButton(QStringLiteral("Temizle"), this);
    clearAll_->setObjectName(QStringLiteral("posActiveFilterClear"));
    clearAll_->setProperty("posRole", QStringLiteral("textAction"));
    clearAll_->setAutoDefault(false);
    connect(clearAll_, &QPushButton::clicked, this, [this] {
        if (onClearAll_) onClearAll_();
    });
    layout->addWidget(clearAll_);
    hide();
}

void PosActiveFilterBar::setFilters(std::vector<PosActiveFilter> filters, std::function<void()> onClearAll) {
    clearRow(row_);
    removeButtons_.clear();
    filters_ = std::move(filters);
    onClearAll_ = std::move(onClearAll);
    for (std::size_t i = 0; i < filters_.size(); ++i) {
        const QString text = filters_[i].label + QStringLiteral("  ✕");
        auto* chip = new QPushButton(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
        chip->setProperty("posRole", QStringLiteral("chip"));
        chip->setToolTip(QStringLiteral("Filtreyi kaldır"));
        chip->setAccessibleName(filters_[i].label);
        chip->setAutoDefault(false);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, i] {
            if (i < filters_.size() && filters_[i].onRemove) filters_[i].onRemove();
        });
        row_->insertWidget(row_->count() - 1, chip);
        removeButtons_.push_back(chip);
    }
    if (!removeButtons_.empty()) fitHeight(scroll_, removeButtons_.front());
    setVisible(!filters_.empty());
}

}  // namespace korvala
