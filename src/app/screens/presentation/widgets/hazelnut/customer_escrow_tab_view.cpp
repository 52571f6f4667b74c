/*
 * Shows one customer's escrow page: a summary box with wizard buttons, an advance banner, open and
 * closed escrow cards, and the month-grouped history. The constructor sets up the document actions
 * and the notifier, builds the widgets once and fills them from the notifier's state. Later
 * changes go through a queued render that refreshes that state and updates the parts reported as
 * changed. While the escrows are not loaded, the page is hidden and the skipped parts are
 * remembered for the next successful render. Buttons, cards and history lines lead to wizard
 * dialogs, the return dialog, the detail dialog or the shared document actions.
 */
#include "presentation/widgets/hazelnut/customer_escrow_tab_view.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/guarded_task_runner.h"
#include "presentation/controllers/hazelnut_controller.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/hazelnut/customer_escrow_history.h"
#include "presentation/widgets/hazelnut/escrow_return_dialog.h"
#include "presentation/widgets/hazelnut/escrow_tab_colors.h"
#include "presentation/widgets/hazelnut/wizard/hazelnut_wizard_dialog.h"
#include "providers/hazelnut_controller_providers.h"
#include "providers/hazelnut_providers.h"
#include "providers/settings_providers.h"
#include "providers/whatsapp_sender_provider.h"

namespace korvala {

namespace {

// Compared with the view's own width in pixels: at 619 the statistics take two columns and the
// buttons are centred, at 620 the wide layout applies.
constexpr int kNarrowWidth = 620;

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("posRole", QStringLiteral("sectionTitle"));
    return label;
}

QPushButton* filledButton(const QString& text, const QColor& color, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setMinimumHeight(40);
    // name() gives #RRGGBB, so an alpha value in the colour would not reach the sheet.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; padding: 0 16px; "
                                         "font-weight: bold; } QPushButton:focus { border: 2px solid #0B1F17; }")
                              .arg(color.name()));
    return button;
}

// An empty state: a large mark, the text, and the intake button.
QWidget* emptyState(const QString& mark, const QString& text, const QString& explanation, QPushButton** button,
                    QWidget* parent) {
    // The intake button is handed back through `button`, which must not be null, so that the
    // caller can connect it. All the widgets descend from this box and are deleted with it.
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(8);
    auto* icon = new QLabel(mark, box);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("font-size: 34px;"));
    auto* label = new QLabel(text, box);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    column->addWidget(icon);
    column->addWidget(label);
    // The explanation is optional: the escrow section passes an empty one and gets no second
    // label, the history section passes a sentence.
    if (!explanation.isEmpty()) {
        auto* more = new QLabel(explanation, box);
        more->setAlignment(Qt::AlignCenter);
        more->setWordWrap(true);
        more->setProperty("posRole", QStringLiteral("secondaryText"));
        column->addWidget(more);
    }
    *button = filledButton(QStringLiteral("İlk Emanet Fındığı Kabul Et"), PosFixedColors::brandGreen, box);
    column->addWidget(*button, 0, Qt::AlignCenter);
    return box;
}

}  // namespace

// Connects the document actions to the app's providers through callbacks. The controller, the
// sender and the business name are read each time they are asked for, while the GIB dialog slot is
// looked up once, here. The callbacks keep a plain pointer to the container, so it must outlive
// the returned actions.
std::shared_ptr<EscrowDocumentActions> escrowDocumentActionsOf(ProviderContainer& container, const CustomerEntity& customer,
                                                               QObject* screen) {
    ProviderContainer* const c = &container;
    EscrowDocumentPorts ports;
    ports.controller = [c] { return c->read(hazelnutControllerProvider); };
    ports.whatsApp = [c] { return c->read(whatsAppSenderProvider); };
    ports.businessName = [c]() -> QString {
        // The business name is empty both when the settings notifier does not exist and when it
        // holds no value, so whoever uses the name must cope with an empty one.
        if (!c->exists(settingsNotifierProvider.notifier)) return {};
        const std::optional<Settings> held = c->read(settingsNotifierProvider.notifier)->state().value();
        return held ? held->businessName : QString();
    };
    // The port is set only if a slot with a callable `show` is registered at this moment;
    // otherwise it keeps its default. The callback shares ownership of the slot, which keeps it
    // alive for later calls.
    if (const std::shared_ptr<HazelnutGibMustahsilDialog> slot = c->read(gibMustahsilDialogProvider); slot && slot->show) {
        // The screen may be gone by the time the dialog is asked for. The QPointer then yields
        // null, where a plain pointer would dangle.
        const QPointer<QObject> over(screen);
        ports.gibMustahsilDialog = [slot, over](CustomerEntity producer, HazelnutPriceCutEntity cut) {
            return slot->show(over.data(), std::move(producer), std::move(cut));
        };
    }
    ports.notify = [](AppNotice notice) { AppNotificationHost::show(std::move(notice)); };
    ports.anchor = screen;
    return std::make_shared<EscrowDocumentActions>(customer, std::move(ports));
}

// A caller may pass its own document actions; when `documents` is null, the view makes them with
// itself as the screen.
CustomerEscrowTabView::CustomerEscrowTabView(ProviderContainer& container, CustomerEntity customer, QWidget* parent,
                                             std::shared_ptr<EscrowDocumentActions> documents)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("customerEscrowTabView"));
    // This must stay ahead of the next statement, which moves `customer` away: the document
    // actions would otherwise be made for a moved-from customer.
    documents_ = documents ? std::move(documents) : escrowDocumentActionsOf(container, customer, this);
    notifier_ = std::make_unique<CustomerEscrowTabNotifier>(container, std::move(customer));
    // Setting the callback before the widgets exist is fine because it only queues a render, which
    // runs after control is back in the event loop and the constructor is done.
    notifier_->setOnChanged([this] { queueRender(); });
    build();
    render();
}

// The callback captures this view. Clearing it first means that a change reported while the
// members are being destroyed cannot reach queueRender.
CustomerEscrowTabView::~CustomerEscrowTabView() { notifier_->setOnChanged({}); }

// Creates the fixed widgets and their connections; the render methods later fill, show, hide or
// rearrange them. It must run once and before the first render, which uses these pointers
// unchecked. The order in which widgets are added to `body` is their order on the page.
void CustomerEscrowTabView::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    failure_ = new QLabel(this);
    failure_->setObjectName(QStringLiteral("escrowTabFailure"));
    failure_->setWordWrap(true);
    failure_->setStyleSheet(QStringLiteral("color: #DC2626;"));
    column->addWidget(failure_);
    // The failure label is a sibling of this widget, not a child, so it can stay visible while the
    // whole page below it is hidden.
    loaded_ = new QWidget(this);
    auto* body = new QVBoxLayout(loaded_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(12);
    column->addWidget(loaded_);

    summary_ = new QFrame(loaded_);
    summary_->setObjectName(QStringLiteral("escrowSummary"));
    summary_->setProperty("posRole", QStringLiteral("surface"));
    auto* summaryColumn = new QVBoxLayout(summary_);
    summaryColumn->setContentsMargins(16, 14, 16, 14);
    summaryColumn->setSpacing(12);
    statsGrid_ = new QGridLayout;
    statsGrid_->setHorizontalSpacing(12);
    statsGrid_->setVerticalSpacing(10);
    // The cells are created here but not put in the grid. It stays empty until layoutStatistics
    // places them, and that method relies on the empty grid to recognise its first run.
    for (std::size_t index = 0; index < stats_.size(); ++index) {
        stats_[index] = new QWidget(summary_);
        auto* stat = new QVBoxLayout(stats_[index]);
        stat->setContentsMargins(0, 0, 0, 0);
        stat->setSpacing(2);
        statValues_[index] = new QLabel(stats_[index]);
        statValues_[index]->setAlignment(Qt::AlignCenter);
        statLabels_[index] = new QLabel(stats_[index]);
        statLabels_[index]->setAlignment(Qt::AlignCenter);
        statLabels_[index]->setProperty("posRole", QStringLiteral("secondaryText"));
        stat->addWidget(statValues_[index]);
        stat->addWidget(statLabels_[index]);
    }
    // The index fixes each cell's meaning: 0 open kg, 1 average rendiment, 2 open count, 3
    // account. renderSummary writes by the same indices, so a reordering must be made in both
    // places.
    statValues_[0]->setObjectName(QStringLiteral("escrowStatOpenKg"));
    statValues_[1]->setObjectName(QStringLiteral("escrowStatRendiment"));
    statValues_[2]->setObjectName(QStringLiteral("escrowStatCount"));
    statValues_[3]->setObjectName(QStringLiteral("escrowStatAccount"));
    statLabels_[0]->setText(QStringLiteral("Kalan Emanet Fındık"));
    statLabels_[1]->setText(QStringLiteral("Ortalama Randıman"));
    statLabels_[2]->setText(QStringLiteral("Aktif Parti"));
    // The account cell gets no label text here, because its label depends on the state and is set
    // with its value in renderSummary.
    statLabels_[3]->setObjectName(QStringLiteral("escrowStatAccountLabel"));
    summaryColumn->addLayout(statsGrid_);
    auto* divider = new QFrame(summary_);
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("posRole", QStringLiteral("divider"));
    summaryColumn->addWidget(divider);

    buttonRow_ = new QWidget(summary_);
    auto* buttons = new QHBoxLayout(buttonRow_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    auto* intake = filledButton(QStringLiteral("Fındık Al / Emanet"), PosFixedColors::brandGreen, buttonRow_);
    intake->setObjectName(QStringLiteral("escrowIntakeButton"));
    // Kept as a member, unlike the intake and advance buttons, because its visibility follows the
    // state.
    pooledCut_ = filledButton(QStringLiteral("Fiyat Kes"), QColor(0x0B, 0x5B, 0x3E), buttonRow_);
    pooledCut_->setObjectName(QStringLiteral("escrowPooledCutButton"));
    auto* advance = new QPushButton(QStringLiteral("Avans Ver"), buttonRow_);
    advance->setObjectName(QStringLiteral("escrowAdvanceButton"));
    advance->setMinimumHeight(40);
    more_ = new QToolButton(buttonRow_);
    more_->setObjectName(QStringLiteral("escrowMoreButton"));
    more_->setText(QStringLiteral("⋯"));
    more_->setToolTip(QStringLiteral("Diğer İşlemler"));
    more_->setAccessibleName(QStringLiteral("Diğer İşlemler"));
    more_->setMinimumSize(40, 40);
    // A press opens the menu at once; the button has no action of its own.
    more_->setPopupMode(QToolButton::InstantPopup);
    auto* moreMenu = new QMenu(more_);
    QAction* direct = moreMenu->addAction(QStringLiteral("Peşin / Doğrudan Alım"));
    direct->setData(QStringLiteral("direct"));
    QAction* excel = moreMenu->addAction(QStringLiteral("Müstahsil Excel Dışa Aktar"));
    excel->setData(QStringLiteral("excel"));
    more_->setMenu(moreMenu);
    // This leading stretch stays for good and pushes the buttons to the right. layoutStatistics
    // adds a second one at the end to centre them on a narrow view and removes it again on a wide
    // one.
    buttons->addStretch(1);
    for (QWidget* widget : std::initializer_list<QWidget*>{intake, pooledCut_, advance, more_}) buttons->addWidget(widget);
    summaryColumn->addWidget(buttonRow_);
    body->addWidget(summary_);

    connect(intake, &QPushButton::clicked, this, [this] { openWizard(WizardEntry::intake); });
    connect(pooledCut_, &QPushButton::clicked, this, [this] { openWizard(WizardEntry::pooledCut); });
    connect(advance, &QPushButton::clicked, this, [this] { openWizard(WizardEntry::advance); });
    connect(direct, &QAction::triggered, this, [this] { openWizard(WizardEntry::directPurchase); });
    connect(excel, &QAction::triggered, this, [this] { documents_->exportProducerWorkbook(); });

    banner_ = new QFrame(loaded_);
    banner_->setObjectName(QStringLiteral("escrowAdvanceBanner"));
    const PosColorPalette& palette = posColors(this);
    // The object name in the selector limits the box and its border to the banner itself. Without
    // it, the labels inside, which are frames too, would each get a border; the second rule also
    // clears any background and border on them.
    banner_->setStyleSheet(QStringLiteral("#escrowAdvanceBanner { background: %1; border: 1px solid %2; border-radius: 12px; } "
                                          "#escrowAdvanceBanner QLabel { color: %3; background: transparent; border: none; }")
                               .arg(palette.warning.tint.name(), palette.warning.border.name(), palette.warning.text.name()));
    auto* bannerColumn = new QVBoxLayout(banner_);
    bannerColumn->setContentsMargins(14, 12, 14, 12);
    bannerColumn->setSpacing(4);
    bannerTitle_ = new QLabel(banner_);
    bannerTitle_->setObjectName(QStringLiteral("escrowAdvanceTitle"));
    bannerTitle_->setWordWrap(true);
    bannerTitle_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    bannerLines_ = new QLabel(banner_);
    bannerLines_->setObjectName(QStringLiteral("escrowAdvanceLines"));
    bannerLines_->setWordWrap(true);
    auto* footer = new QLabel(QStringLiteral("Yeni emanet girişinde veya fiyat kesiminde açık avans borçtan düşülebilir."), banner_);
    footer->setWordWrap(true);
    footer->setStyleSheet(QStringLiteral("font-style: italic;"));
    auto* titleRow = new QHBoxLayout;
    auto* wallet = new QLabel(QStringLiteral("₺"), banner_);
    wallet->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    titleRow->addWidget(wallet);
    titleRow->addWidget(bannerTitle_, 1);
    bannerColumn->addLayout(titleRow);
    bannerColumn->addWidget(bannerLines_);
    bannerColumn->addWidget(footer);
    body->addWidget(banner_);

    body->addWidget(heading(QStringLiteral("Emanet Partileri"), loaded_));
    QPushButton* firstIntake = nullptr;
    emptyEscrows_ = emptyState(QStringLiteral("▤"), QStringLiteral("Bu müşteriye ait emanet fındık kaydı bulunmuyor."), {},
                               &firstIntake, loaded_);
    emptyEscrows_->setObjectName(QStringLiteral("escrowEmptyState"));
    connect(firstIntake, &QPushButton::clicked, this, [this] { openWizard(WizardEntry::intake); });
    body->addWidget(emptyEscrows_);
    noOpenInfo_ = new QLabel(QStringLiteral("Açık emanet partisi bulunmuyor; kapanmış partiler aşağıda yer almaktadır."), loaded_);
    noOpenInfo_->setObjectName(QStringLiteral("escrowNoOpenInfo"));
    noOpenInfo_->setWordWrap(true);
    noOpenInfo_->setProperty("posRole", QStringLiteral("secondaryText"));
    body->addWidget(noOpenInfo_);
    openCards_ = new EscrowCardList(loaded_);
    openCards_->setObjectName(QStringLiteral("escrowOpenCards"));
    openCards_->setAccessibleName(QStringLiteral("Emanet Partileri"));
    body->addWidget(openCards_);
    closedToggle_ = new QPushButton(loaded_);
    closedToggle_->setObjectName(QStringLiteral("escrowClosedToggle"));
    closedToggle_->setProperty("posRole", QStringLiteral("textAction"));
    closedToggle_->setCheckable(true);
    body->addWidget(closedToggle_, 0, Qt::AlignLeft);
    closedCards_ = new EscrowCardList(loaded_);
    closedCards_->setObjectName(QStringLiteral("escrowClosedCards"));
    closedCards_->setAccessibleName(QStringLiteral("Kapanmış Partiler"));
    closedCards_->hide();
    body->addWidget(closedCards_);
    // The flag must change before rendering, since renderEscrows takes the arrow and the closed
    // cards from it. Only the display changes here, not the notifier's state, so the part is
    // rendered directly, without a refresh.
    connect(closedToggle_, &QPushButton::toggled, this, [this](bool isOn) {
        isClosedShown_ = isOn;
        renderParts({.escrows = true});
    });
    for (EscrowCardList* list : {openCards_, closedCards_}) {
        connect(list, &EscrowCardList::actionRequested, this,
                [this](EscrowCardAction action, const EscrowCard& card) { runCardAction(action, card); });
    }

    auto* historyHead = new QHBoxLayout;
    historyHead->setSpacing(8);
    historyHead->addWidget(heading(QStringLiteral("Emanet Hareket Geçmişi"), loaded_));
    historyBadge_ = new QLabel(loaded_);
    historyBadge_->setObjectName(QStringLiteral("escrowHistoryBadge"));
    historyBadge_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 9px; padding: 1px 8px; font-weight: bold;")
                                     .arg(palette.success.tint.name(), palette.success.text.name()));
    historyHead->addWidget(historyBadge_);
    historyHead->addStretch(1);
    body->addLayout(historyHead);
    // Movements can fail to load while the escrows are there. This label then reports it inside
    // the history section, and the rest of the page stays usable.
    historyFailure_ = new QLabel(loaded_);
    historyFailure_->setObjectName(QStringLiteral("escrowHistoryFailure"));
    historyFailure_->setWordWrap(true);
    historyFailure_->setStyleSheet(QStringLiteral("color: #DC2626;"));
    body->addWidget(historyFailure_);
    QPushButton* historyIntake = nullptr;
    historyEmpty_ = emptyState(QStringLiteral("↺"), QStringLiteral("Henüz emanet hareketi yok"),
                               QStringLiteral("Müşteri emanet fındık bıraktığında veya fiyat kesildiğinde burada geçmiş "
                                              "hareketler listelenir."),
                               &historyIntake, loaded_);
    historyEmpty_->setObjectName(QStringLiteral("escrowHistoryEmpty"));
    connect(historyIntake, &QPushButton::clicked, this, [this] { openWizard(WizardEntry::intake); });
    body->addWidget(historyEmpty_);
    history_ = new EscrowHistoryList(loaded_);
    connect(history_, &EscrowHistoryList::lineActivated, this,
            [this](const CustomerEscrowMovementEntity& line) { openMovementDetail(line); });
    body->addWidget(history_);
    // Takes up spare height so that the sections stay at the top when the view is taller than its
    // contents.
    column->addStretch(1);
}

// Merges a burst of notifications into one render: if three changes arrive before the event loop
// runs the posted call, the first posts it and the other two return at the flag.
void CustomerEscrowTabView::queueRender() {
    if (isRenderQueued_) return;
    isRenderQueued_ = true;
    // Passing `this` as the context object makes Qt drop the posted call if the view is destroyed
    // before it runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work starts, so a change reported during the refresh or the
            // render posts another pass. Cleared afterwards, it would swallow that change.
            isRenderQueued_ = false;
            notifier_->refresh();
            renderParts(notifier_->lastChanges());
        },
        Qt::QueuedConnection);
}

void CustomerEscrowTabView::render() { renderParts({.escrows = true, .banner = true, .history = true}); }

// Switches between the failure text and the page, then renders the requested parts. The parts are
// independent: one left out keeps what it showed before.
void CustomerEscrowTabView::renderParts(EscrowTabChanges parts) {
    // Counts every call, including those that return early because the escrows are not loaded.
    ++renderCount_;
    const CustomerEscrowTabState& state = notifier_->state();
    failure_->setVisible(!state.hasEscrows);
    failure_->setText(QStringLiteral("Emanet bilgileri yüklenemedi: ") + state.escrowsError);
    loaded_->setVisible(state.hasEscrows);
    if (!state.hasEscrows) {
        // Adds the parts to those already waiting. If a history change arrives while the page is
        // hidden and the next successful call asks only for the banner, both the banner and the
        // history are rendered then; without this the history would reappear with old lines.
        hiddenChanges_ = {hiddenChanges_.escrows || parts.escrows, hiddenChanges_.banner || parts.banner,
                          hiddenChanges_.history || parts.history};
        return;
    }
    // The waiting parts join the requested ones and are then cleared, so they are rendered once
    // and not again with each later call.
    parts = {parts.escrows || hiddenChanges_.escrows, parts.banner || hiddenChanges_.banner, parts.history || hiddenChanges_.history};
    hiddenChanges_ = {};
    if (parts.escrows) renderEscrows(state);
    if (parts.banner) {
        banner_->setVisible(state.banner.has_value());
        // The texts are touched only when there is a banner to read; a hidden banner keeps its old
        // ones until the next is set.
        if (state.banner) {
            bannerTitle_->setText(state.banner->title);
            bannerLines_->setText(state.banner->lines.join(u'\n'));
        }
    }
    if (parts.history) renderHistory(state);
}

// Fills the summary and both card lists. The large empty state and the line about closed escrows
// cannot show together, as they need opposite results from hasShownEscrows.
void CustomerEscrowTabView::renderEscrows(const CustomerEscrowTabState& state) {
    renderSummary(state);
    emptyEscrows_->setVisible(!state.hasShownEscrows());
    noOpenInfo_->setVisible(state.hasShownEscrows() && state.openCards.empty());
    openCards_->setVisible(!state.openCards.empty());
    openCards_->setCards(state.openCards);
    closedToggle_->setVisible(!state.closedCards.empty());
    // With three closed cards and the section shut this reads "▸ Kapanmış Partiler (3)". The count
    // comes from the state, not from the list widget, which is empty while shut.
    closedToggle_->setText((isClosedShown_ ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) +
                           QStringLiteral("Kapanmış Partiler (%1)").arg(state.closedCards.size()));
    // Both conditions are needed: the flag survives when the closed cards disappear, so an opened
    // section hides while it has none and shows again, still open, when some return.
    closedCards_->setVisible(isClosedShown_ && !state.closedCards.empty());
    // Closed cards are laid out only once their section is opened.
    closedCards_->setCards(isClosedShown_ ? state.closedCards : std::vector<EscrowCard>{});
}

// Exactly one of three is shown: the failure when movements are not loaded, the empty state when
// they are but there are no months, otherwise the list. The list takes the months by value, so it
// holds its own copy and the notifier's state is left as it was.
void CustomerEscrowTabView::renderHistory(const CustomerEscrowTabState& state) {
    historyBadge_->setVisible(state.movementCount > 0);
    historyBadge_->setText(QString::number(state.movementCount));
    historyFailure_->setVisible(!state.hasMovements);
    historyFailure_->setText(QStringLiteral("Hareketler yüklenemedi: ") + state.movementsError);
    historyEmpty_->setVisible(state.hasMovements && state.months.empty());
    history_->setVisible(state.hasMovements && !state.months.empty());
    history_->setMonths(state.months);
}

// Unlike the banner's colours, which are fixed in build, the colours here are looked up at each
// render, because the account's depends on its current tone.
void CustomerEscrowTabView::renderSummary(const CustomerEscrowTabState& state) {
    const PosColorPalette& palette = posColors(this);
    const auto value = [](QLabel* label, const QString& text, const QColor& color) {
        label->setText(text);
        // A sheet set again polishes the label again, even when it is the same.
        const QString sheet = QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(color.name());
        if (label->styleSheet() != sheet) label->setStyleSheet(sheet);
    };
    value(statValues_[0], escrow_history::kgText(state.statistics.openKg) + QStringLiteral(" kg"), palette.success.text);
    value(statValues_[1], escrow_history::rendimentText(state.statistics.averageRendiment) + QStringLiteral(" R"),
          palette.textPrimary);
    value(statValues_[2], QStringLiteral("%1 Parti").arg(state.statistics.openCount), palette.warning.text);
    value(statValues_[3], state.account.value, escrowToneColor(state.account.tone, palette));
    statLabels_[3]->setText(state.account.label);
    pooledCut_->setVisible(state.showsPooledCut);
    // On the first render this puts the cells into the grid; later it returns at once unless the
    // width has crossed the limit.
    layoutStatistics();
}

// Arranges the statistics and the buttons for the current width. It is called on every resize and
// summary render, so it must stay cheap when nothing changes.
void CustomerEscrowTabView::layoutStatistics() {
    const bool isNarrow = width() < kNarrowWidth;
    // The count test forces the first placement whatever `isNarrow_` starts as: the grid is still
    // empty then, so equal flags alone do not end the call.
    if (isNarrow == isNarrow_ && statsGrid_->count() == 4) return;
    isNarrow_ = isNarrow;
    // Takes the cells out of the grid without deleting them, so the same widgets can be added at
    // new positions. On the first run none is there yet and the call has no effect.
    for (QWidget* stat : stats_) statsGrid_->removeWidget(stat);
    for (int index = 0; index < 4; ++index) {
        const int columns = isNarrow ? 2 : 4;
        // Fills row by row: index 3 goes to row 1, column 1 with two columns, and to row 0, column
        // 3 with four.
        statsGrid_->addWidget(stats_[std::size_t(index)], index / columns, index % columns);
    }
    // The cast relies on build giving this row a QHBoxLayout; a change of layout type there must
    // be made here too.
    auto* buttons = static_cast<QHBoxLayout*>(buttonRow_->layout());
    // Centred on a narrow box, to the right otherwise.
    if (buttons->count() > 0) {
        // Removes a trailing stretch left by an earlier narrow layout, so that they never pile up.
        // takeAt passes ownership to the caller, hence the delete. When the last item is the "⋯"
        // button, spacerItem() is null and the item stays.
        if (QLayoutItem* tail = buttons->itemAt(buttons->count() - 1); tail->spacerItem()) delete buttons->takeAt(buttons->count() - 1);
        if (isNarrow) buttons->addStretch(1);
    }
}

// The first arrangement is made in the constructor, when the view may not have its final width
// yet; this call corrects it once the real size arrives.
void CustomerEscrowTabView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutStatistics();
}

// Opens the dialog for `entry` with the notifier's current customer. `escrow` matters only for
// escrowCut; the other entries ignore it.
void CustomerEscrowTabView::openWizard(WizardEntry entry, const std::optional<CustomerHazelnutEscrowEntity>& escrow) {
    const CustomerEntity customer = notifier_->customer();
    // This lambda is not a coroutine: it runs at once and returns the chosen dialog's task, so
    // capturing locals by reference is fine. A co_await or co_return inside would make it one, and
    // its captures could then be used after they are gone.
    QCoro::Task<> task = [&]() -> QCoro::Task<> {
        switch (entry) {
            case WizardEntry::intake:
                return showAddEscrowDialog(this, container_, customer);
            case WizardEntry::pooledCut:
                return showBulkPriceCutDialog(this, container_, customer);
            case WizardEntry::advance:
                return showAddAdvanceDialog(this, container_, customer);
            case WizardEntry::directPurchase:
                return showDirectPurchaseDialog(this, container_, customer);
            case WizardEntry::escrowCut:
                // The card action passes the escrow to cut. Without one, the dialog would get a
                // default-constructed entity.
                return showPriceCutDialog(this, container_, customer, escrow.value_or(CustomerHazelnutEscrowEntity{}));
        }
        // Reached only for a value that no case handles; the intake dialog is the fallback.
        return showAddEscrowDialog(this, container_, customer);
    }();
    GuardedTaskRunner::start(this, std::move(task), QStringLiteral("[CustomerEscrowTab] wizard"));
}

void CustomerEscrowTabView::runCardAction(EscrowCardAction action, const EscrowCard& card) {
    // This is the customer's total open kg, not the card's own. The message and the receipt get it
    // along with the escrow; the labels do without it.
    const double openKg = notifier_->state().statistics.openKg;
    switch (action) {
        case EscrowCardAction::whatsApp:
            GuardedTaskRunner::start(this, documents_->sendEscrowText(card.escrow, openKg), QStringLiteral("[CustomerEscrowTab] whatsapp"));
            return;
        case EscrowCardAction::receipt:
            GuardedTaskRunner::start(this, documents_->printEscrowReceipt(card.escrow, openKg),
                                     QStringLiteral("[CustomerEscrowTab] receipt"));
            return;
        case EscrowCardAction::labels:
            GuardedTaskRunner::start(this, documents_->printEscrowLabels(card.escrow), QStringLiteral("[CustomerEscrowTab] labels"));
            return;
        case EscrowCardAction::cut:
            openWizard(WizardEntry::escrowCut, card.escrow);
            return;
        case EscrowCardAction::giveBack:
            openReturnDialog(card.escrow);
            return;
    }
}

// The dialog's parent is the window, not this tab, so it can outlive the tab. It takes its own
// copy of the line and shares ownership of the document actions, so neither depends on this view.
// open() returns at once, and the dialog deletes itself when closed.
void CustomerEscrowTabView::openMovementDetail(const CustomerEscrowMovementEntity& line) {
    auto* dialog = new EscrowMovementDetailDialog(line, documents_, window());
    dialog->open();
}

void CustomerEscrowTabView::openReturnDialog(const CustomerHazelnutEscrowEntity& escrow) {
    const double openKg = notifier_->state().statistics.openKg;
    // The open kg left in the customer's other escrows: with 500 open in total and 120 remaining
    // in this one, 380. The lower bound keeps a total smaller than this escrow's remainder, such
    // as 100 against 120, from giving -20; the result is then 0.
    const double others = std::max(0.0, openKg - escrow.remainingKg);
    showReturnEscrowDialog(this, container_, notifier_->customer(), escrow, others);
}

}  // namespace korvala
