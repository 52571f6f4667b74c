/*
 * Builds the warehouse tab: a header with three totals and the entry buttons above a stack that
 * shows a message, the empty page or the scrolled cards. Data comes in through warehousesProvider:
 * a change calls queueRender(), which folds a burst of changes into one render(), and render()
 * writes the totals, rebuilds the cards for a new list and has placeCards() lay them out. Resizing
 * runs placeCards() again without a new read of the list. A card knows nothing of routes or
 * dialogs; it emits signals that the view turns into openDetail() or runCardAction().
 */
#include "presentation/widgets/hazelnut/warehouses_tab_view.h"

#include <QBoxLayout>
#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <exception>

#include "config/theme/theme_providers.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/controllers/warehouse_screens_model.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/hazelnut/warehouse_dialogs.h"
#include "presentation/widgets/hazelnut/warehouse_fill_bar.h"
#include "presentation/widgets/hazelnut/wizard/hazelnut_wizard_dialog.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/hazelnut_controller_providers.h"
#include "providers/hazelnut_providers.h"

namespace korvala {

namespace {

using namespace warehouse_screens;

// Shared by the outlined buttons. The :focus rule thickens the border, so that keyboard focus
// stays visible under a custom style.
const QString kOutlined = QStringLiteral(
    "QPushButton { border: 1px solid rgba(17,135,93,0.5); color: #11875D; border-radius: 8px; padding: 6px 14px; "
    "font-weight: 600; } QPushButton:focus { border: 2px solid #11875D; }");

QPushButton* outlined(const QString& name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumHeight(38);
    button->setStyleSheet(kOutlined);
    return button;
}

// With no size and no bold the font is left alone, so a plain caption keeps following its parent's
// font. An empty name sets no object name.
QLabel* label(const QString& text, const QString& name, QWidget* parent, int pixelSize = 0, bool isBold = false) {
    auto* shown = new QLabel(text, parent);
    if (!name.isEmpty()) shown->setObjectName(name);
    if (pixelSize > 0 || isBold) {
        QFont font = shown->font();
        if (pixelSize > 0) font.setPixelSize(pixelSize);
        font.setBold(isBold);
        shown->setFont(font);
    }
    return shown;
}

// Turns the wizard's task with a result into a plain Task<> for the task runner. The result is
// dropped: the tab redraws from warehousesProvider, not from what the wizard returns.
QCoro::Task<> openWizard(QWidget* context, ProviderContainer* container) {
    co_await HazelnutWizardDialog::show(context, *container, HazelnutWizardOpening{});
}

void notice(const QString& text, std::optional<QColor> colour) {
    AppNotice shown;
    shown.text = text;
    shown.backgroundColor = colour;
    AppNotificationHost::show(std::move(shown));
}

// A name that does not fit shows its start and "…"; the full one is the tooltip.
class WarehouseNameLabel final : public QLabel {
public:
    WarehouseNameLabel(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text)) {
        setToolTip(full_);
        setMinimumWidth(40);
        // Ignored keeps the text out of the width calculation: a long name cannot widen the card,
        // and the shortened text set in resizeEvent() cannot feed back into the width that caused
        // it. The 40 px minimum still holds.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(full_);
    }
    const QString& fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Cuts from full_ and not from the text shown, so a label that grows again gets its
        // letters back.
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
    }

private:
    QString full_;
};

}  // namespace

// The card keeps its own copy of the warehouse, so its signals and warehouse() do not depend on
// the list it was built from. Optional parts stay null when there is nothing to show: location_
// without a place, fill_ without a capacity ratio.
WarehouseCard::WarehouseCard(const WarehouseEntity& warehouse, QWidget* parent) : QFrame(parent), warehouse_(warehouse) {
    setObjectName(QStringLiteral("warehouseCard"));
    setProperty("posRole", QStringLiteral("card"));
    setFrameShape(QFrame::StyledPanel);
    // The selector goes by object name because QLabel is a QFrame too: a rule for QFrame would
    // draw the border around each label in the card as well.
    setStyleSheet(QStringLiteral("#warehouseCard { border: 1px solid rgba(120,120,120,0.35); border-radius: 12px; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* icon = label(QStringLiteral("⌂"), {}, this, 16);
    icon->setStyleSheet(QStringLiteral("background: rgba(17,135,93,0.12); border-radius: 6px;"));
    icon->setFixedSize(28, 28);
    icon->setAlignment(Qt::AlignCenter);
    header->addWidget(icon);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = new WarehouseNameLabel(warehouse.name, this);
    name->setObjectName(QStringLiteral("warehouseCardName"));
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPixelSize(15);
    // Set before the layout gives the label its width, so that resizeEvent() measures the bold 15
    // px face when it shortens the name.
    name->setFont(bold);
    names->addWidget(name);
    // A missing place and one of blanks are treated alike: "  " trims to an empty string, no label
    // is made and locationLabel() returns null.
    const QString place = warehouse.location.value_or(QString()).trimmed();
    if (!place.isEmpty()) {
        location_ = new WarehouseNameLabel(place, this);
        location_->setObjectName(QStringLiteral("warehouseCardLocation"));
        location_->setProperty("posRole", QStringLiteral("secondaryText"));
        names->addWidget(location_);
    }
    header->addLayout(names, 1);
    detail_ = outlined(QStringLiteral("warehouseCardDetail"), QStringLiteral("Depo Detayı →"), this);
    detail_->setMinimumHeight(30);
    // Compact, so the name keeps what width a tile has.
    detail_->setStyleSheet(kOutlined + QStringLiteral(" QPushButton { padding: 3px 8px; font-size: 12px; }"));
    connect(detail_, &QPushButton::clicked, this, [this] { emit detailRequested(warehouse_.id); });
    header->addWidget(detail_);
    // The second string of each pair is the value runCardAction() compares with. The two have to
    // be changed together, since a value it does not know does nothing.
    menu_ = makeWarehouseMenuButton(this, QStringLiteral("warehouseCardMenu"), QStringLiteral("İşlemler"),
                                    {{QStringLiteral("✎ Depoyu Düzenle"), QStringLiteral("edit")},
                                     {QStringLiteral("⇄ Transfer Yap"), QStringLiteral("transfer")},
                                     {QStringLiteral("↑ Mal Çıkışı"), QStringLiteral("dispatch")},
                                     {QString(), QString()},
                                     {QStringLiteral("✕ Depoyu Sil"), QStringLiteral("delete")}},
                                    [this](const QString& value) { emit actionRequested(value); });
    header->addWidget(menu_);
    column->addLayout(header);
    // Takes up the spare height of a fixed-height tile, so the figures sit at the bottom and line
    // up across a row, with or without a place line above.
    column->addStretch(1);

    auto* figures = new QHBoxLayout;
    // Adds one caption and value pair to the row, each with the same stretch, and returns the
    // value label so that the caller can keep it. An empty colour leaves the label's own text
    // colour. It captures locals by reference and must not outlive the constructor.
    const auto figure = [&](const QString& caption, const QString& value, const QString& name, Qt::Alignment align,
                            const QString& colour) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(2);
        auto* top = label(caption, {}, this);
        top->setProperty("posRole", QStringLiteral("secondaryText"));
        top->setAlignment(align);
        auto* shown = label(value, name, this, 15, true);
        shown->setAlignment(align);
        if (!colour.isEmpty()) shown->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
        cell->addWidget(top);
        cell->addWidget(shown);
        figures->addLayout(cell, 1);
        return shown;
    };
    figure(QStringLiteral("Mevcut Stok"), kgText(warehouse.currentStockKg), QStringLiteral("warehouseCardStock"),
           Qt::AlignLeft, QStringLiteral("#11875D"));
    figure(QStringLiteral("Ort. Randıman"), yieldText(warehouse.averageRendiment), QStringLiteral("warehouseCardAverage"),
           Qt::AlignHCenter, {});
    capacity_ = figure(QStringLiteral("Kapasite"), capacityText(warehouse.capacityKg), QStringLiteral("warehouseCardCapacity"),
                       Qt::AlignRight, {});
    column->addLayout(figures);
    // No ratio means no bar at all, not an empty one. A ratio above 1 is clamped by setRatio() and
    // shows as a full bar.
    if (const std::optional<double> ratio = fillRatio(warehouse.currentStockKg, warehouse.capacityKg)) {
        fill_ = new WarehouseFillBar(this);
        fill_->setRatio(*ratio);
        column->addWidget(fill_);
    }
}

WarehousesTabView::WarehousesTabView(ProviderContainer& container, WarehousesTabViewOptions options, QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
    setObjectName(QStringLiteral("warehousesTabView"));
    // The header folds below 760 px; its one-row width must not hold the view wider.
    setMinimumWidth(240);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("warehousesHeader"));
    header->setProperty("posRole", QStringLiteral("card"));
    header->setFrameShape(QFrame::StyledPanel);
    // Kept as a member because resizeEvent() turns its direction; the totals and the buttons are
    // its two items and stack when it runs top to bottom.
    headerRow_ = new QBoxLayout(QBoxLayout::LeftToRight, header);
    headerRow_->setContentsMargins(14, 12, 14, 12);
    auto* totals = new QHBoxLayout;
    // The order is fixed by render(), which writes to totals_ by index: 0 is the stock, 1 the
    // average and 2 the count. The index is also part of the object name, as in
    // "warehousesTotal0".
    const std::vector<std::tuple<QString, QString, QString>> items{
        {QStringLiteral("▣"), QStringLiteral("Toplam Fiziksel Stok"), QStringLiteral("#11875D")},
        {QStringLiteral("↗"), QStringLiteral("Genel Ort. Randıman"), QStringLiteral("#D97706")},
        {QStringLiteral("⌂"), QStringLiteral("Aktif Depo Sayısı"), QStringLiteral("#2563EB")},
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& [mark, caption, colour] = items[i];
        auto* item = new QHBoxLayout;
        auto* icon = label(mark, {}, header, 18);
        icon->setStyleSheet(QStringLiteral("background: rgba(120,120,120,0.12); border-radius: 8px;"));
        icon->setFixedSize(36, 36);
        icon->setAlignment(Qt::AlignCenter);
        item->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* value = label({}, QStringLiteral("warehousesTotal%1").arg(i), header, 17, true);
        value->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
        auto* under = label(caption, {}, header);
        under->setProperty("posRole", QStringLiteral("secondaryText"));
        // Beside the buttons on a narrow screen a caption takes two lines.
        under->setWordWrap(true);
        texts->addWidget(value);
        texts->addWidget(under);
        item->addLayout(texts);
        totals->addLayout(item, 1);
        totals_.push_back(value);
    }
    headerRow_->addLayout(totals, 1);
    auto* buttons = new QHBoxLayout;
    wizard_ = new QPushButton(QStringLiteral("+ Yeni Fındık İşlemi"), header);
    wizard_->setObjectName(QStringLiteral("warehousesWizard"));
    wizard_->setMinimumHeight(38);
    wizard_->setStyleSheet(QStringLiteral("QPushButton { background: #086B48; color: white; border-radius: 8px; padding: 6px "
                                          "14px; font-weight: 700; } QPushButton:focus { border: 2px solid #111; }"));
    excel_ = outlined(QStringLiteral("warehousesExcel"), QStringLiteral("▦ Müstahsil Excel"), header);
    add_ = outlined(QStringLiteral("warehousesAdd"), QStringLiteral("+ Yeni Depo Ekle"), header);
    buttons->addWidget(wizard_);
    buttons->addWidget(excel_);
    buttons->addWidget(add_);
    headerRow_->addLayout(buttons);
    column->addWidget(header);
    connect(wizard_, &QPushButton::clicked, this, [this] {
        GuardedTaskRunner::start(this, openWizard(this, &container_), QStringLiteral("[WarehousesTabView] wizard"));
    });
    connect(excel_, &QPushButton::clicked, this, [this] { exportMustahsilExcel(); });
    connect(add_, &QPushButton::clicked, this, [this] { showAddWarehouseDialog(); });

    area_ = new QStackedWidget(this);
    message_ = label({}, QStringLiteral("warehousesMessage"), area_);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    area_->addWidget(message_);
    empty_ = new QWidget(area_);
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->addStretch(1);
    auto* emptyIcon = label(QStringLiteral("⌂"), {}, empty_, 48);
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyIcon);
    auto* emptyText = label(QStringLiteral("Kayıtlı depo bulunamadı."), QStringLiteral("warehousesEmpty"), empty_, 15);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyText);
    firstWarehouse_ = outlined(QStringLiteral("warehousesFirst"), QStringLiteral("+ İlk Depoyu Oluştur"), empty_);
    connect(firstWarehouse_, &QPushButton::clicked, this, [this] { showAddWarehouseDialog(); });
    emptyColumn->addWidget(firstWarehouse_, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    area_->addWidget(empty_);
    scroll_ = new QScrollArea(area_);
    scroll_->setObjectName(QStringLiteral("warehousesScroll"));
    // Lets the grid take the viewport's width; without it the grid would stay at its size hint and
    // the column stretches would have no spare width to share.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    grid_ = new QWidget(scroll_);
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    gridLayout_->setSpacing(12);
    scroll_->setWidget(grid_);
    area_->addWidget(scroll_);
    column->addWidget(area_, 1);

    // If listen() throws, the constructor goes on with subscription_ empty. That empty value is
    // the mark by which showEvent() and the queued render know to try again.
    try {
        subscription_ = container_.listen(warehousesProvider, [this](const auto&) { queueRender(); });
    } catch (const std::exception& error) {
        qDebug().noquote() << "[WarehousesTabView] watch:" << error.what();
    }
    // Called directly and not queued, so the view has its content as soon as it is built. The
    // cards are placed by a width that is not laid out yet, which a later resizeEvent() corrects.
    render();
}

WarehousesTabView::~WarehousesTabView() = default;

// The id is percent-encoded so that it stays one path segment: "a/b" gives
// "/products/warehouses/a%2Fb", where the bare slash would have started another segment.
QString WarehousesTabView::detailLocation(const QString& warehouseId) {
    return QStringLiteral("/products/warehouses/") + QString::fromUtf8(QUrl::toPercentEncoding(warehouseId));
}

bool WarehousesTabView::isHeaderInOneRow() const { return headerRow_->direction() == QBoxLayout::LeftToRight; }

// Several changes before the event loop comes round lead to one render: the first call sets the
// flag and the others return. The work runs after the notifying call has returned, and is dropped
// if the view is destroyed first, because the view is the context object.
void WarehousesTabView::queueRender() {
    if (isRenderQueued_) return;
    isRenderQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so a change announced while rendering queues another pass
            // instead of being lost.
            isRenderQueued_ = false;
            if (!subscription_) {
                try {
                    subscription_ = container_.listen(warehousesProvider, [this](const auto&) { queueRender(); });
                } catch (const std::exception&) {
                    // Shown by render().
                }
            }
            render();
        },
        Qt::QueuedConnection);
}

void WarehousesTabView::render() {
    std::shared_ptr<const std::vector<WarehouseEntity>> warehouses;
    try {
        warehouses = container_.read(warehousesProvider);
    } catch (const std::exception& error) {
        message_->setText(QStringLiteral("Depolar yüklenemedi: ") + userMessageOf(error));
        message_->setStyleSheet(QStringLiteral("color: #DC2626;"));
        area_->setCurrentWidget(message_);
        return;
    }
    // The totals are written before the comparison with shown_, so they are set on each successful
    // read.
    const WarehouseTotals totals = totalsOf(*warehouses);
    totals_[0]->setText(kgText(totals.totalStockKg));
    totals_[1]->setText(yieldText(totals.generalAverage));
    totals_[2]->setText(QStringLiteral("%1 Depo").arg(totals.count));
    // Compared by pointer, not by content: another list object with equal rows still rebuilds the
    // cards. shown_ shares ownership of the list, so a new list cannot turn up at the same address
    // and be taken for the old one.
    if (warehouses == shown_) return;
    shown_ = warehouses;
    // A card may still have a handler on the call stack, so it is freed later by the event loop.
    // cards_ is emptied at once, and nothing here reaches the old cards through it again.
    for (WarehouseCard* card : cards_) card->deleteLater();
    cards_.clear();
    // Forces placeCards() to run in full. When three cards replace three others, the layout still
    // counts the three old ones, so without this reset the counts would match and the new cards
    // would never be added.
    columns_ = 0;
    if (warehouses->empty()) {
        area_->setCurrentWidget(empty_);
        return;
    }
    for (const WarehouseEntity& warehouse : *warehouses) {
        auto* card = new WarehouseCard(warehouse, grid_);
        connect(card, &WarehouseCard::detailRequested, this, &WarehousesTabView::openDetail);
        // The signal carries just the action; which warehouse it concerns comes from the card's
        // own copy, the values the user saw when choosing.
        connect(card, &WarehouseCard::actionRequested, this,
                [this, card](const QString& value) { runCardAction(card->warehouse(), value); });
        cards_.push_back(card);
    }
    placeCards();
    area_->setCurrentWidget(scroll_);
}

// Lays the cards out again when the number of columns or of cards has changed, and returns early
// otherwise, so dragging the window edge stays cheap. Needs at least one column, because the
// positions are divided by it.
void WarehousesTabView::placeCards() {
    // The list's width is the view's less its margins; the viewport follows only later.
    const int columns = gridColumns(width() - 24);
    if (columns == columns_ && gridLayout_->count() == static_cast<int>(cards_.size())) return;
    columns_ = columns;
    while (gridLayout_->count() > 0) delete gridLayout_->takeAt(0);
    // Stretches outlive the items. Going from three columns to two, column 2 would keep its
    // stretch of 1 and hold a third of the width empty. The loop clears columns 0 to 7, so
    // gridColumns() has to stay within eight.
    for (int c = 0; c < 8; ++c) gridLayout_->setColumnStretch(c, 0);
    const bool isGrid = columns > 1;
    // Stays in force when the text scale cannot be read: the tiles then get their unscaled height,
    // and the list is shown all the same.
    double scale = 1.0;
    try {
        scale = container_.read(fontScaleProvider.notifier)->factor();
    } catch (const std::exception& error) {
        qDebug().noquote() << "[WarehousesTabView] text scale:" << error.what();
    }
    const int height = tileHeight(scale);
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        WarehouseCard* card = cards_[i];
        // Tiles in a grid share one height and a width limit. In a single column the limit is
        // lifted again, since the same card may have been a tile before, and each card takes the
        // height it needs.
        card->setMaximumWidth(isGrid ? kTileMaxWidth : QWIDGETSIZE_MAX);
        card->setFixedHeight(isGrid ? height : card->sizeHint().height());
        // Filled row by row: with three columns, card 4 goes to row 1, column 1.
        gridLayout_->addWidget(card, static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    }
    for (int c = 0; c < columns; ++c) gridLayout_->setColumnStretch(c, 1);
    gridLayout_->setRowStretch(static_cast<int>((cards_.size() + columns - 1) / columns), 1);
    // Tab walks the cards in the order shown.
    QWidget* previous = add_;
    for (WarehouseCard* card : cards_) {
        // Each call puts its second widget right after its first, so the chain has to be built
        // front to back, starting at the header's last button.
        setTabOrder(previous, card->detailButton());
        setTabOrder(card->detailButton(), card->menuButton());
        previous = card->menuButton();
    }
}

void WarehousesTabView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // isHeaderInOneRow() reads this direction back, so no separate flag has to be kept in step.
    headerRow_->setDirection(width() >= kHeaderRowMinWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (!cards_.empty()) placeCards();
}

void WarehousesTabView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A list that could not be read is never invalidated (nothing was built): it is read
    // again each time the tab comes back.
    if (!subscription_) queueRender();
}

// A push given in the options replaces the router altogether; otherwise the route is pushed with
// this view as its anchor.
void WarehousesTabView::openDetail(const QString& warehouseId) {
    const QString location = detailLocation(warehouseId);
    if (options_.push) {
        options_.push(location);
        return;
    }
    pushWarehouseRoute(this, container_, location);
}

void WarehousesTabView::runCardAction(const WarehouseEntity& warehouse, const QString& value) {
    if (value == u"edit") {
        WarehouseDialogs::showEditWarehouseDialog(this, container_, warehouse);
    } else if (value == u"transfer") {
        WarehouseDialogs::showTransferDialog(this, container_, warehouse);
    } else if (value == u"dispatch") {
        WarehouseDialogs::showDispatchDialog(this, container_, warehouse);
    } else if (value == u"delete") {
        WarehouseDialogs::showDeleteWarehouseDialog(this, container_, warehouse);
    }
}

// The export is handed over as a callback and runs once access is granted. Three outcomes follow:
// an exception is logged and shown as a general error, a count of 0 shows a neutral notice, and a
// positive count shows nothing from here.
void WarehousesTabView::exportMustahsilExcel() {
    const WarehouseGate gate = gateOf(WarehouseFlow::mustahsilExcel);
    requirePermissionAccess(
        this, container_,
        [this](const QString&, const QString&) {
            int exported = 0;
            try {
                exported = container_.read(hazelnutControllerProvider)->exportMustahsilExcel(std::nullopt, std::nullopt);
            } catch (const std::exception& error) {
                qWarning().noquote() << "[WarehousesTabView] Excel:" << error.what();
                notice(QStringLiteral("Excel dosyası oluşturulamadı. Lütfen tekrar deneyin."), kErrorColour);
                return;
            }
            if (exported == 0) notice(QStringLiteral("Henüz müstahsil / fiyat kesim kaydı bulunmuyor."), std::nullopt);
        },
        gate.permission, gate.label);
}

void WarehousesTabView::showAddWarehouseDialog() { WarehouseDialogs::showAddWarehouseDialog(this, container_); }

}  // namespace korvala
