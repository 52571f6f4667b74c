/*
 * Stacks the header, a divider and the body, and keeps an optional floating button outside the
 * layout, placed by hand. The search field is made on first use; the toggle, Esc and callers of
 * setSearchOpen share that one path, which holds the open state and the order of the callbacks.
 * Resize events, of the page or of the button itself, bring the button back to its corner.
 */
#include "presentation/widgets/pos_page_layout.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "presentation/widgets/pos_header.h"

namespace korvala {

// The header's own search stays off because the page adds one that folds away behind a toggle.
// config_ is declared first and so is filled before the other members read it. Without a body an
// empty widget takes its place.
PosPageLayout::PosPageLayout(PosPageLayoutConfig config, QWidget* parent)
    : QWidget(parent),
      config_(std::move(config)),
      header_(new PosHeader(PosHeaderConfig{config_.title, false, {}, config_.onRefresh}, this)),
      body_(config_.body ? config_.body : new QWidget),
      floating_(config_.floatingButton) {
    setObjectName(QStringLiteral("posPageLayout"));
    setProperty("posRole", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    if (config_.hasSearch) {
        searchToggle_ = makeHeaderButton(QStringLiteral("Ara"), searchClosedTip, nullptr);
        searchToggle_->setObjectName(QStringLiteral("posPageSearchToggle"));
        searchToggle_->setAccessibleName(searchClosedTip);
        header_->addLeadingWidget(searchToggle_);
        connect(searchToggle_, &QToolButton::clicked, this, [this] { setSearchOpen(!isSearchOpen_); });
    }
    // These go in before the filter toggle, which therefore stands to their right.
    for (QWidget* action : config_.actions) header_->addAction(action);
    if (config_.isFilterOpen) {
        filterToggle_ = makeHeaderButton(QStringLiteral("Filtrele"), QStringLiteral("Filtrele"), nullptr);
        filterToggle_->setObjectName(QStringLiteral("posPageFilterToggle"));
        filterToggle_->setCheckable(true);
        // Set before the connection below, so the starting state is not reported to
        // onFilterToggled.
        filterToggle_->setChecked(*config_.isFilterOpen);
        // Uses toggled, not clicked, so a change through setFilterOpen is reported too; setting
        // the same state again is silent.
        connect(filterToggle_, &QToolButton::toggled, this, [this](bool isOpen) {
            if (config_.onFilterToggled) config_.onFilterToggled(isOpen);
        });
        header_->addAction(filterToggle_);
    }
    auto* divider = new QFrame(this);
    divider->setProperty("posRole", QStringLiteral("divider"));
    divider->setFrameShape(QFrame::NoFrame);
    divider->setFixedHeight(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    layout->addWidget(divider);
    layout->addWidget(body_, 1);
    if (floating_) {
        floating_->setParent(this);
        floating_->raise();
        // A page that changes the button's text resizes it: it keeps its corner, not its left edge.
        floating_->installEventFilter(this);
    }
}

QLineEdit* PosPageLayout::searchField() {
    // Most visits never search: the hidden field is built when first asked for.
    if (searchField_ || !searchToggle_) return searchField_;
    searchField_ = new QLineEdit;
    searchField_->setObjectName(QStringLiteral("posPageSearch"));
    searchField_->setPlaceholderText(config_.searchHint);
    searchField_->setMinimumWidth(160);
    searchField_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    searchField_->setMaximumWidth(420);
    searchField_->hide();
    searchField_->installEventFilter(this);
    // Right after the toggle, the only leading widget before it.
    header_->addLeadingWidget(searchField_);
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (config_.onSearchChanged) config_.onSearchChanged(text);
    });
    return searchField_;
}

void PosPageLayout::setSearchOpen(bool isOpen) {
    // Without a search, or with no change of state, nothing happens, so onSearchToggled hears real
    // changes only.
    if (!searchToggle_ || isOpen == isSearchOpen_) return;
    QLineEdit* field = searchField();
    // Changed before the field is cleared, so an onSearchChanged handler run by that clearing
    // already sees the search as closed. On closing with text typed, the empty text is reported
    // first and onSearchToggled(false) after it.
    isSearchOpen_ = isOpen;
    searchToggle_->setToolTip(isOpen ? searchOpenTip : searchClosedTip);
    searchToggle_->setAccessibleName(searchToggle_->toolTip());
    searchToggle_->setText(isOpen ? QStringLiteral("✕") : QStringLiteral("Ara"));
    if (!isOpen) field->clear();
    field->setVisible(isOpen);
    if (isOpen) field->setFocus();
    if (config_.onSearchToggled) config_.onSearchToggled(isOpen);
    // Hiding the focused field would let focus wander to another widget; this brings it back to
    // the button that opens the search.
    if (!isOpen) searchToggle_->setFocus();
}

void PosPageLayout::setFilterOpen(bool isOpen) {
    if (filterToggle_) filterToggle_->setChecked(isOpen);
}

bool PosPageLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == searchField_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        setSearchOpen(false);
        // Consumes the key, so a surrounding dialog does not take the same Esc as its own cancel.
        return true;
    }
    // Only moves the button. Adjusting its size here would react to a resize with another resize.
    if (watched == floating_ && event->type() == QEvent::Resize) moveFloatingToCorner();
    return QWidget::eventFilter(watched, event);
}

void PosPageLayout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFloating();
}

void PosPageLayout::placeFloating() {
    if (!floating_) return;
    floating_->adjustSize();
    moveFloatingToCorner();
    floating_->raise();
}

void PosPageLayout::moveFloatingToCorner() {
    // Measured from the bottom right: a page 800 wide with a button 120 wide puts its left edge at
    // 800 - 120 - 24 = 656.
    floating_->move(width() - floating_->width() - floatingMargin, height() - floating_->height() - floatingMargin);
}

}  // namespace korvala
