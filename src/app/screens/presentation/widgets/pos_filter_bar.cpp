#include "presentation/widgets/pos_filter_bar.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace korvala {

namespace {

// The chips' strip; `row` receives them.
QWidget* makeStrip(QWidget* parent, QHBoxLayout*& row) {
    auto* strip = new QWidget(parent);
    row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    row->addStretch(1);
    return strip;
}

// A row that scrolls `strip` sideways when its chips do not fit.
QScrollArea* makeScrollingRow(QWidget* owner, QWidget* strip) {
    auto* scroll = new QScrollArea(owner);
    scroll->setProperty("posRole", QStringLiteral("plain"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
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

// A row of chips like `sample`, with room for its sideways bar whether or not it shows one.
int rowHeight(QWidget* sample, int scrollBarHeight) { return sample->sizeHint().height() + 4 + scrollBarHeight; }

}  // namespace

PosFilterBar::PosFilterBar(QWidget* parent)
    : QWidget(parent), strip_(makeStrip(this, row_)), group_(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("posFilterBar"));
    // Grows sideways as the scrolling row it may become.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // As a scrolling row shows its strip.
    strip_->setAutoFillBackground(true);
    strip_->installEventFilter(this);
    group_->setExclusive(true);
    connect(group_, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool) { showChosenColours(); });
}

QSize PosFilterBar::sizeHint() const {
    if (scroll_) return QWidget::sizeHint();
    // What the scrolling row would ask for its strip.
    const int line = fontMetrics().height();
    const QSize strip = strip_->sizeHint().boundedTo(QSize(36 * line, 24 * line));
    return {strip.width(), height_ > 0 ? height_ : strip.height()};
}

QSize PosFilterBar::minimumSizeHint() const {
    if (scroll_) return QWidget::minimumSizeHint();
    return {minimumWidth_, height_ > 0 ? height_ : 0};
}

void PosFilterBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    isPlaced_ = true;
    fitStrip();
}

bool PosFilterBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == strip_ && event->type() == QEvent::LayoutRequest && !scroll_) {
        updateGeometry();
        fitStrip();
    }
    return QWidget::eventFilter(watched, event);
}

void PosFilterBar::fitStrip() {
    if (scroll_ || !isPlaced_) return;
    // Most bars fit their chips: the scrolling row is built only for one that does not.
    if (strip_->minimumSizeHint().width() <= width()) {
        strip_->setGeometry(rect());
        return;
    }
    scroll_ = makeScrollingRow(this, strip_);
    if (height_ > 0) scroll_->setFixedHeight(height_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
    scroll_->show();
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
    if (buttons_.empty()) return;
    // The bar the scrolling row would have, measured as it would be styled.
    const QSize bar = QScrollBar(Qt::Horizontal, this).sizeHint();
    height_ = rowHeight(buttons_.front(), bar.height());
    minimumWidth_ = bar.width() + bar.height();
    if (scroll_) {
        scroll_->setFixedHeight(height_);
    } else {
        updateGeometry();
        fitStrip();
    }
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
    scroll_ = makeScrollingRow(this, makeStrip(nullptr, row_));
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
    if (!removeButtons_.empty()) {
        scroll_->setFixedHeight(rowHeight(removeButtons_.front(), scroll_->horizontalScrollBar()->sizeHint().height()));
    }
    setVisible(!filters_.empty());
}

}  // namespace korvala
