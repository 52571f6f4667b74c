/*
 * Shows one customer, either as a state view (loading, not found, failed) or as a loaded view with
 * a header, an account tab and an escrow tab. Provider changes do not paint directly: subscribe()
 * listens, queueRender() gathers the changes into one pass, and render() reads the providers again
 * and hands the results to the parts. What was read last stays in members, so a failed reload
 * leaves the screen as it was. The ledger starts from its newest page and grows as the user nears
 * its end. Actions go through a permission check, and navigation runs on the container's anchor,
 * so it can outlast the page.
 */
#include "presentation/pages/customer_details_page.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/customer_ledger_pages.h"
#include "presentation/controllers/customer_ledger_view.h"
#include "presentation/controllers/list_controller_support.h"
#include "presentation/pages/customer_details/customer_balance_cards.h"
#include "presentation/pages/customer_details/customer_delete_flow.h"
#include "presentation/pages/customer_details/customer_details_header.h"
#include "presentation/pages/customer_details/customer_installment_section.h"
#include "presentation/pages/customer_details/customer_ledger_list.h"
#include "presentation/pages/customer_details/manual_debt_dialog.h"
#include "presentation/widgets/back_button.h"
#include "presentation/widgets/export_bottom_sheet.h"
#include "presentation/widgets/pos_spinner.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/customer_details_providers.h"
#include "providers/customer_providers.h"
#include "providers/hazelnut_providers.h"
#include "providers/installment_providers.h"

namespace korvala {

namespace {

using namespace customer_ledger;

// Pixels the mouse must be dragged down from the top for a reload: 79 does nothing, 80 reloads.
constexpr int kPullDistance = 80;

// An AppError brings a text meant for the user; other exceptions show their raw what(), read as
// UTF-8.
QString errorText(const std::exception& error) {
    if (const auto* known = dynamic_cast<const AppError*>(&error)) return known->userMessage();
    return QString::fromUtf8(error.what());
}

// Leaves a provider alone that the container does not hold.
void invalidatePlain(ProviderContainer& container, const ProviderBase& provider) {
    if (container.exists(provider)) container.invalidate(provider);
}

// What a collection changes, once its page has closed.
void invalidateAfterCollection(ProviderContainer& container, const QString& id) {
    customerDetailProvider.invalidate(container, id);
    customerBalanceDetailsProvider.invalidate(container, id);
    customerTransactionsProvider.invalidate(container, id);
    customerInstallmentsProvider.invalidate(container, id);
    customerInstallmentPlansProvider.invalidate(container, id);
    customerActiveAdvancesProvider.invalidate(container, id);
    // These two are not keyed by a customer: the list and the balance summary also contain this
    // customer's figures.
    invalidatePlain(container, customersControllerProvider.notifier);
    invalidatePlain(container, customerBalanceSummaryProvider);
}

// The router, the location and the extra value are parameters by value, so they live in the
// coroutine frame until the pushed page has returned.
QCoro::Task<> pushLocation(std::shared_ptr<Router> router, QString location, std::any extra) {
    co_await router->push(std::move(location), std::move(extra));
}

// Touches no member of the page, which may be gone when the push returns. The container is a raw
// pointer and may be used only while the anchor is alive, hence the test after the wait. For
// customer 42 the pushed path is /customers/42/collect.
QCoro::Task<> collectThenRefresh(std::shared_ptr<Router> router, ProviderContainer* container, QPointer<QObject> anchor,
                                 QString id) {
    co_await router->push(QStringLiteral("/customers/") + id + QStringLiteral("/collect"));
    // The anchor ends with the container.
    if (anchor) invalidateAfterCollection(*container, id);
}

QPushButton* wideButton(const QString& objectName, const QString& text, bool isFilled, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setMinimumHeight(46);
    // Outside a dialog this makes Enter press the focused button; by itself a push button answers
    // to Space.
    button->setAutoDefault(true);
    const QString green = PosFixedColors::brandGreen.name();
    // A single arg() call replaces each %1 in the text, so the outlined style gets its three
    // greens from one argument.
    button->setStyleSheet(isFilled ? QStringLiteral("QPushButton { background: %1; color: white; border-radius: 10px; "
                                                    "font-weight: bold; font-size: 15px; }"
                                                    "QPushButton:focus { border: 2px solid #0B5B3E; }")
                                         .arg(green)
                                   : QStringLiteral("QPushButton { color: %1; border: 1.5px solid %1; border-radius: 10px; "
                                                    "font-weight: bold; font-size: 15px; background: transparent; }"
                                                    "QPushButton:focus { border: 2.5px solid %1; }")
                                         .arg(green));
    return button;
}

}  // namespace

// Builds both views, then subscribes and renders at once, so the page has its first state before
// it is shown. A tab number out of range is pulled in: 7 becomes 1 and -2 becomes 0.
CustomerDetailsPage::CustomerDetailsPage(ProviderContainer& container, QString customerId, int initialTab, QWidget* parent)
    : QWidget(parent), container_(container), customerId_(std::move(customerId)), activeTab_(std::clamp(initialTab, 0, 1)) {
    setObjectName(QStringLiteral("customerDetailsPage"));
    // Made before the views: the scroll bar's signals lead to loadOlderLedgerIfNear(), which uses
    // it without a null check. The callback reads rows through the page's members, so it must not
    // be called after the page has gone.
    ledgerPages_ = std::make_unique<CustomerLedgerPages>([this](int offset, int limit) {
        return readCustomerLedgerRows(container_, customerId_, offset, limit);
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    // The order counts: showState() picks index 0 for the state view and 1 for the loaded one.
    pages_->addWidget(buildStateView());
    pages_->addWidget(buildLoadedView());
    layout->addWidget(pages_);
    // Listening comes before the first read, so a change that falls between the two still queues a
    // render.
    subscribe();
    render();
}

CustomerDetailsPage::~CustomerDetailsPage() = default;

// One view serves loading, not found and failed; showState() picks which of its parts are visible
// and what the button says.
QWidget* CustomerDetailsPage::buildStateView() {
    auto* view = new QWidget(this);
    auto* column = new QVBoxLayout(view);
    auto* bar = new QHBoxLayout;
    QPushButton* back = makeBackButton(view);
    connect(back, &QPushButton::clicked, this, [this] { goBack(); });
    stateTitle_ = new QLabel(kLoadingTitle, view);
    stateTitle_->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    bar->addWidget(back);
    bar->addWidget(stateTitle_, 1);
    column->addLayout(bar);
    column->addStretch(1);
    stateSpinner_ = new PosSpinner(PosFixedColors::brandGreen, 32, view);
    stateIcon_ = new QLabel(QStringLiteral("⊘"), view);
    stateIcon_->setObjectName(QStringLiteral("notFoundIcon"));
    stateIcon_->setAlignment(Qt::AlignCenter);
    stateIcon_->setStyleSheet(QStringLiteral("font-size: 48px; color: #9CA3AF;"));
    stateMessage_ = new QLabel(view);
    stateMessage_->setObjectName(QStringLiteral("stateMessage"));
    stateMessage_->setAlignment(Qt::AlignCenter);
    stateMessage_->setWordWrap(true);
    stateButton_ = new QPushButton(view);
    stateButton_->setObjectName(QStringLiteral("stateButton"));
    stateButton_->setAutoDefault(true);
    // One button with two meanings, chosen at the click by view_. For a missing customer it goes
    // back; otherwise it drops the failed record and tries again. subscribe() is part of the
    // retry, because a listen that threw earlier has not been set up yet.
    connect(stateButton_, &QPushButton::clicked, this, [this] {
        if (view_ == View::notFound) {
            goBack();
            return;
        }
        customerDetailProvider.invalidate(container_, customerId_);
        subscribe();
        render();
    });
    column->addWidget(stateSpinner_, 0, Qt::AlignCenter);
    column->addWidget(stateIcon_, 0, Qt::AlignCenter);
    column->addWidget(stateMessage_);
    column->addWidget(stateButton_, 0, Qt::AlignCenter);
    column->addStretch(2);
    return view;
}

// Appends to the header's bar, so the order of the calls is the order on screen, and header_ must
// exist before the first one. The accessible name repeats the tooltip, because the visible text
// begins with a symbol.
QToolButton* CustomerDetailsPage::toolAction(const QString& objectName, const QString& text, const QString& toolTip) {
    auto* button = new QToolButton(header_);
    button->setObjectName(objectName);
    button->setText(text);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("QToolButton { color: white; font-size: 14px; font-weight: 600; padding: 6px 10px; "
                                         "border-radius: 8px; } QToolButton:hover, QToolButton:focus { "
                                         "background: rgba(255,255,255,0.22); }"));
    header_->barLayout()->addWidget(button);
    return button;
}

// Puts the header above a scroll area that holds both tabs. It sets header_, scroll_ and the
// buttons which the render methods use later without checking them.
QWidget* CustomerDetailsPage::buildLoadedView() {
    auto* view = new QWidget(this);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new CustomerDetailsHeader(view);
    QPushButton* back = makeBackButton(header_);
    back->setStyleSheet(QStringLiteral("QPushButton { color: white; font-size: 20px; padding: 4px 10px; border-radius: 8px; } "
                                       "QPushButton:focus { background: rgba(255,255,255,0.22); }"));
    connect(back, &QPushButton::clicked, this, [this] { goBack(); });
    header_->barLayout()->addWidget(back);
    header_->barLayout()->addStretch(1);
    edit_ = toolAction(QStringLiteral("editAction"), QStringLiteral("✎ Düzenle"), QStringLiteral("Düzenle"));
    delete_ = toolAction(QStringLiteral("deleteAction"), QStringLiteral("✕ Sil"), QStringLiteral("Sil"));
    // Zero stands in until a balance is known; renderHeader() sets the real tooltip.
    reminder_ = toolAction(QStringLiteral("reminderAction"), QStringLiteral("✉ Hatırlat"), reminderTooltip(0.0));
    export_ = toolAction(QStringLiteral("exportAction"), QStringLiteral("⇩ Dışa Aktar"), QStringLiteral("Dışa Aktar"));
    connect(edit_, &QToolButton::clicked, this, [this] { editCustomer(); });
    connect(delete_, &QToolButton::clicked, this, [this] { deleteCustomer(); });
    connect(reminder_, &QToolButton::clicked, this, [this] { sendReminder(); });
    connect(export_, &QToolButton::clicked, this, [this] { exportStatement(); });
    column->addWidget(header_);

    scroll_ = new QScrollArea(view);
    scroll_->setObjectName(QStringLiteral("customerDetailsScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll_);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(16, 14, 16, 24);
    body->setSpacing(12);
    auto* tabRow = new QHBoxLayout;
    const std::array<QString, 2> tabTexts{QStringLiteral("Hesap Hareketleri"), QStringLiteral("Emanet Fındık")};
    // The same number indexes tabs_, the pages of tabStack_ and activeTab_: 0 is the account, 1
    // the escrow.
    for (int tab = 0; tab < 2; ++tab) {
        auto* button = new QPushButton(tabTexts[std::size_t(tab)], content);
        button->setObjectName(tab == 0 ? QStringLiteral("accountTab") : QStringLiteral("escrowTabButton"));
        button->setCheckable(true);
        button->setAutoDefault(true);
        button->setMinimumHeight(40);
        connect(button, &QPushButton::clicked, this, [this, tab] { setActiveTab(tab); });
        tabs_[std::size_t(tab)] = button;
        tabRow->addWidget(button, 1);
    }
    body->addLayout(tabRow);
    tabStack_ = new QStackedWidget(content);
    tabStack_->addWidget(buildAccountTab());
    // An empty holder that keeps index 1 taken; renderEscrowTab() fills it when that tab is first
    // shown.
    escrowHolder_ = new QWidget(tabStack_);
    escrowHolder_->setObjectName(QStringLiteral("escrowTab"));
    auto* escrowColumn = new QVBoxLayout(escrowHolder_);
    escrowColumn->setContentsMargins(0, 0, 0, 0);
    tabStack_->addWidget(escrowHolder_);
    body->addWidget(tabStack_);
    body->addStretch(1);
    scroll_->setWidget(content);
    column->addWidget(scroll_, 1);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, header_, &CustomerDetailsHeader::setScrolled);
    // Two signals ask for older rows. The value changes when the user scrolls; the range changes
    // when the content or the window does, which also covers a list too short to be scrolled.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { loadOlderLedgerIfNear(); });
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { loadOlderLedgerIfNear(); });
    scroll_->viewport()->installEventFilter(this);
    // collect_ and debt_ are made in buildAccountTab(), so this loop has to follow that call. A
    // button missing here would keep Qt's own use of the arrow keys.
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{back, edit_, delete_, reminder_, export_, tabs_[0],
                                                                           tabs_[1], collect_, debt_}) {
        button->installEventFilter(this);
    }
    return view;
}

// Stacks the balance cards, the two money buttons, a slot for the instalments and the ledger. The
// parts are created once; the render methods then only change what they show.
QWidget* CustomerDetailsPage::buildAccountTab() {
    auto* tab = new QWidget(this);
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    cards_ = new CustomerBalanceCards(tab);
    balanceMessage_ = new QLabel(tab);
    balanceMessage_->setObjectName(QStringLiteral("balanceMessage"));
    balanceMessage_->setStyleSheet(QStringLiteral("color: %1;").arg(PosFixedColors::dangerRed.name()));
    balanceMessage_->setWordWrap(true);
    column->addWidget(cards_);
    column->addWidget(balanceMessage_);
    auto* buttons = new QHBoxLayout;
    collect_ = wideButton(QStringLiteral("collectButton"), QStringLiteral("Tahsilat Yap"), true, tab);
    debt_ = wideButton(QStringLiteral("debtButton"), QStringLiteral("Borç Ekle"), false, tab);
    connect(collect_, &QPushButton::clicked, this, [this] { collect(); });
    connect(debt_, &QPushButton::clicked, this, [this] { addDebt(); });
    buttons->addWidget(collect_, 1);
    buttons->addWidget(debt_, 1);
    column->addLayout(buttons);
    // An empty layout that holds the place between the buttons and the heading until
    // renderAccount() has a customer for the section.
    installmentSlot_ = new QVBoxLayout;
    installmentSlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(installmentSlot_);
    auto* heading = new QLabel(QStringLiteral("Hareket Geçmişi"), tab);
    heading->setObjectName(QStringLiteral("ledgerHeading"));
    heading->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    column->addWidget(heading);

    // Shows one of three pages: the error text, the note for an empty ledger or the list.
    // renderLedger() chooses and sets the height to match.
    ledgerArea_ = new QStackedWidget(tab);
    ledgerMessage_ = new QLabel(ledgerArea_);
    ledgerMessage_->setObjectName(QStringLiteral("ledgerMessage"));
    ledgerMessage_->setWordWrap(true);
    ledgerMessage_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    ledgerMessage_->setStyleSheet(QStringLiteral("color: %1;").arg(PosFixedColors::dangerRed.name()));
    ledgerEmpty_ = new QWidget(ledgerArea_);
    ledgerEmpty_->setObjectName(QStringLiteral("ledgerEmpty"));
    auto* emptyColumn = new QVBoxLayout(ledgerEmpty_);
    auto* emptyIcon = new QLabel(QStringLiteral("≣"), ledgerEmpty_);
    emptyIcon->setStyleSheet(QStringLiteral("font-size: 40px; color: #9CA3AF;"));
    auto* emptyTitle = new QLabel(kEmptyTitle, ledgerEmpty_);
    emptyTitle->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
    auto* emptyText = new QLabel(kEmptyText, ledgerEmpty_);
    emptyText->setWordWrap(true);
    for (QLabel* label : {emptyIcon, emptyTitle, emptyText}) {
        label->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(label);
    }
    ledger_ = new CustomerLedgerView(ledgerArea_);
    // The callback fetches the item lines of one transaction when the model asks. A failed read
    // gives nullopt, which stays distinct from an empty list, meaning a transaction without lines.
    ledgerModel_ = new CustomerLedgerModel(
        [this](const FinancialTransactionEntity& row) -> std::optional<std::vector<TransactionItemLine>> {
            try {
                return *container_.read(transactionItemsFor(row));
            } catch (const std::exception& error) {
                qDebug().noquote() << "[CustomerDetailsPage] items:" << error.what();
                return std::nullopt;
            }
        },
        ledger_);
    // The model has to be set before the connect below, since an item view gets its selection
    // model along with its model, and a later change of model would leave this connection on the
    // old one.
    ledger_->setLedger(ledgerModel_);
    // The list's viewport takes the mouse events above it, so the pull to reload needs a filter
    // here as well as on the outer scroll area.
    ledger_->viewport()->installEventFilter(this);
    connect(ledger_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // The index is invalid when the list loses its current row, for example when its rows are
        // replaced.
        if (!current.isValid()) return;
        // The rows scroll with the whole page, so a move by keyboard must scroll the outer area.
        // The margin is counted from the row's centre: a row 40 high keeps 20 + 8 = 28 pixels in
        // view on both sides, which is the whole row and a small gap.
        const QRect shown = ledger_->visualRect(current);
        const QPoint at = ledger_->mapTo(scroll_->widget(), shown.center());
        scroll_->ensureVisible(at.x(), at.y(), 0, shown.height() / 2 + 8);
    });
    ledgerArea_->addWidget(ledgerMessage_);
    ledgerArea_->addWidget(ledgerEmpty_);
    ledgerArea_->addWidget(ledger_);
    column->addWidget(ledgerArea_);
    return tab;
}

// Listens to the four providers the page draws from. It may be called again at will: each flag
// keeps a listen that worked from being doubled, and one that threw is tried at the next call.
void CustomerDetailsPage::subscribe() {
    const auto listener = [this](const auto&) { queueRender(); };
    const auto attempt = [&](bool& has, auto&& make) {
        if (has) return;
        try {
            // The flag is set after the push, so an exception leaves it false and the listen is
            // open for another try.
            subscriptions_.push_back(make());
            has = true;
        } catch (const std::exception& error) {
            // Shown by render(), which reads it again.
            qDebug().noquote() << "[CustomerDetailsPage] watch:" << error.what();
        }
    };
    attempt(hasRecordSubscription_, [&] { return customerDetailProvider.listen(container_, customerId_, listener); });
    attempt(hasDetailsSubscription_, [&] { return customerBalanceDetailsProvider.listen(container_, customerId_, listener); });
    attempt(hasLedgerSubscription_, [&] { return customerTransactionsProvider.listen(container_, customerId_, listener); });
    attempt(hasEscrowSubscription_, [&] { return customerEscrowsProvider.listen(container_, customerId_, listener); });
}

// Joins changes that come close together: if all four providers change before the event loop
// turns, one render follows. Rendering later also keeps the providers from being read from inside
// their own notification. With the page as context, Qt drops the call if the page is destroyed
// first.
void CustomerDetailsPage::queueRender() {
    if (isRenderQueued_) return;
    isRenderQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so a change arriving during render() queues another pass
            // instead of being lost.
            isRenderQueued_ = false;
            subscribe();
            render();
        },
        Qt::QueuedConnection);
}

// The parts below belong to the state view, so for the loaded view the method ends after switching
// the page.
void CustomerDetailsPage::showState(View view) {
    view_ = view;
    pages_->setCurrentIndex(view == View::loaded ? 1 : 0);
    if (view == View::loaded) return;
    stateSpinner_->setVisible(view == View::loading);
    stateIcon_->setVisible(view == View::notFound);
    stateMessage_->setVisible(view != View::loading);
    stateButton_->setVisible(view != View::loading);
    stateMessage_->setText(view == View::notFound ? kNotFound : kLoadFailed);
    stateButton_->setText(view == View::notFound ? QStringLiteral("Geri Dön") : QStringLiteral("Tekrar Dene"));
}

// Reads the record first, since without a customer there is nothing to draw, and then the balance
// details, the ledger and the escrow, each in its own try block so that one failure does not hide
// the others. The balance is worked out after these reads and before the drawing, as the header,
// the ledger and the escrow tab use it.
void CustomerDetailsPage::render() {
    try {
        const std::shared_ptr<std::optional<CustomerEntity>> record = container_.read(customerDetailProvider.of(customerId_));
        // A read that works but brings no customer means not found. The held copy is dropped as
        // well, and the actions, which test customer_, then do nothing.
        if (!record || !record->has_value()) {
            customer_.reset();
            showState(View::notFound);
            return;
        }
        customer_ = **record;
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CustomerDetailsPage] record:" << error.what();
        // A failed reload keeps what was shown.
        if (!customer_) {
            showState(View::failed);
            return;
        }
    }
    try {
        details_ = *container_.read(customerBalanceDetailsProvider.of(customerId_));
        detailsError_.clear();
    } catch (const std::exception& error) {
        // The error is kept only when there are no details to show; after one good read, a later
        // failure leaves the old cards standing.
        if (!details_) detailsError_ = errorText(error);
    }
    try {
        ledgerHead_ = container_.read(customerTransactionsProvider.of(customerId_));
        ledgerError_.clear();
    } catch (const std::exception& error) {
        // The same rule for the ledger: a head already held stays, and the message is for a first
        // read that failed.
        if (!ledgerHead_) ledgerError_ = errorText(error);
    }
    try {
        // On a failure the last total stays in the header and the error is only logged.
        escrowKg_ = escrowTotalOf(*container_.read(customerEscrowsProvider.of(customerId_)));
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CustomerDetailsPage] escrow:" << error.what();
    }
    balance_ = customer_ledger::effectiveBalance(*customer_, details_ ? &*details_ : nullptr);
    // Must come before setActiveTab() below, which builds the escrow tab only when view_ says
    // loaded.
    showState(View::loaded);
    renderHeader(*customer_);
    renderAccount(*customer_);
    renderLedger();
    // Called with the unchanged tab on purpose: it lets an open escrow tab follow a changed
    // customer or balance.
    setActiveTab(activeTab_);
}

void CustomerDetailsPage::renderHeader(const CustomerEntity& customer) {
    header_->setCustomer(headerOf(customer, escrowKg_), headerToneOf(balance_), headerChipText(balance_),
                         heroHeightFor(customer));
    // deleteCustomer() has the same test: without an id there is nothing to delete.
    delete_->setVisible(!customer.id.isEmpty());
    std::shared_ptr<ManualDebtReminderAction> reminder;
    try {
        reminder = container_.read(manualDebtReminderActionProvider);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CustomerDetailsPage] reminder:" << error.what();
    }
    // Three things must hold: the customer qualifies, the action could be read, and its callback
    // is set. A failed read leaves the pointer null, so the button simply stays hidden.
    reminder_->setVisible(showsReminder(customer) && reminder && reminder->showManualDebtReminderDialog);
    reminder_->setToolTip(reminderTooltip(balance_));
    reminder_->setAccessibleName(reminderTooltip(balance_));
}

// Shows either the cards or the message, depending on details_. Three dots stand when there is no
// error text to show.
void CustomerDetailsPage::renderAccount(const CustomerEntity& customer) {
    cards_->setVisible(details_.has_value());
    if (details_) cards_->setCards(balanceCardsOf(customer, *details_));
    balanceMessage_->setVisible(!details_);
    balanceMessage_->setText(detailsError_.isEmpty() ? QStringLiteral("…") : kBalanceFailedPrefix + detailsError_);
    // The section follows its own lists: a changed record (a collection moves its balance and
    // debt dates) only reaches its actions, and the plans' cards stand.
    if (installments_) {
        installments_->setCustomer(customer);
        return;
    }
    // Made once, at the first loaded render. Its parent is the widget around the slot's layout,
    // which then owns it.
    installments_ = new CustomerInstallmentSection(container_, customer, installmentSlot_->parentWidget());
    installments_->setObjectName(QStringLiteral("installmentSection"));
    installmentSlot_->addWidget(installments_);
}

// Picks one of the three pages by the head: none held shows the error, one without rows shows the
// empty note, and otherwise the list appears.
void CustomerDetailsPage::renderLedger() {
    if (!ledgerHead_) {
        ledgerMessage_->setText(kLedgerFailedPrefix + ledgerError_);
        ledgerArea_->setCurrentWidget(ledgerMessage_);
        // A stacked widget takes the size of its largest page, so without a fixed height the short
        // message would sit above a gap as tall as the list.
        ledgerArea_->setFixedHeight(ledgerMessage_->sizeHint().height() + 8);
        return;
    }
    if (ledgerHead_->newest.rows.empty()) {
        ledgerArea_->setCurrentWidget(ledgerEmpty_);
        ledgerArea_->setFixedHeight(ledgerEmpty_->sizeHint().height());
        return;
    }
    // Compared by address: the same head object means the rows are already on screen, so a render
    // caused by another provider does not rebuild the list.
    if (ledgerHead_.get() != shownLedger_) {
        try {
            ledgerPages_->setHead(ledgerHead_);
        } catch (const std::exception& error) {
            // The newest page stands; the older ones are asked again on the next scroll.
            qDebug().noquote() << "[CustomerDetailsPage] older ledger:" << error.what();
        }
        showLedgerGroups();
    } else if (balance_ != shownLedgerBalance_) {
        // The groups are built from the balance too, so a new balance alone regroups the rows
        // already held without fetching a page.
        showLedgerGroups();
    }
    ledgerArea_->setCurrentWidget(ledger_);
    // Undoes the fixed height of the other two pages; without these two lines the list would stay
    // as low as the message it replaces.
    ledgerArea_->setMinimumHeight(0);
    ledgerArea_->setMaximumHeight(QWIDGETSIZE_MAX);
}

// Hands the rows held so far to the model and records which head and balance they were built for,
// which renderLedger() compares later.
void CustomerDetailsPage::showLedgerGroups() {
    // Older rows come after the ones shown, so the current row keeps its place.
    const int current = ledger_->currentIndex().row();
    ledgerModel_->setGroups(ledgerPages_->groups(balance_));
    // After a reload the list may be shorter: with row 12 current and 10 rows left, no row is
    // restored. NoUpdate moves the current row without changing the selection.
    if (current >= 0 && current < ledgerModel_->rowCount()) {
        ledger_->selectionModel()->setCurrentIndex(ledgerModel_->index(current), QItemSelectionModel::NoUpdate);
    }
    shownLedger_ = ledgerHead_.get();
    shownLedgerBalance_ = balance_;
}

// Asks for another page when less than about one screen of rows is left below. It does nothing
// while a request is queued, when nothing older exists, on the escrow tab, while hidden, or while
// the message or the empty note is shown.
void CustomerDetailsPage::loadOlderLedgerIfNear() {
    if (isOlderLedgerQueued_ || !ledgerPages_->hasOlder() || activeTab_ != 0 || !scroll_->isVisible() ||
        ledgerArea_->currentWidget() != ledger_) {
        return;
    }
    // From the list's own height, which is set at once, not the scroll range, which follows the
    // next layout: a range not yet grown would read every page at the first show.
    const int listFoot = ledger_->mapTo(scroll_->widget(), QPoint(0, ledger_->height())).y();
    // Both feet are measured in the scrolled content. With the list ending at 2000, a viewport of
    // 600 and the bar at 700, 2000 - 1300 = 700 pixels remain and nothing is read; at 900 the rest
    // is 500, and a page is.
    const int shownFoot = scroll_->verticalScrollBar()->value() + scroll_->viewport()->height();
    if (listFoot - shownFoot > scroll_->viewport()->height()) return;
    isOlderLedgerQueued_ = true;
    // Not inside the scroll bar's signal: the list's new height moves its range.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, so that after a page or a failure the next scroll can queue again.
            isOlderLedgerQueued_ = false;
            // Tested again, because a render between the queueing and this call may have brought a
            // new head with nothing older.
            if (!ledgerPages_->hasOlder()) return;
            try {
                ledgerPages_->loadOlder();
            } catch (const std::exception& error) {
                qDebug().noquote() << "[CustomerDetailsPage] older ledger:" << error.what();
                // The list keeps its height, so no range change asks again at once; the next
                // scroll does.
                return;
            }
            // The longer list changes the scroll range, which runs the check again. Pages follow
            // one another until more than a screen lies below or none are left.
            showLedgerGroups();
        },
        Qt::QueuedConnection);
}

void CustomerDetailsPage::renderEscrowTab(const CustomerEntity& customer) {
    // Built once the tab is shown: most visits never open it, and it reads the producer's lots.
    if (activeTab_ != 1) return;
    // An equal customer with a view in place needs no work, so repeated renders do not rebuild the
    // tab and lose what the user did in it.
    if (escrowCustomer_ && *escrowCustomer_ == customer && !escrowHolder_->layout()->isEmpty()) return;
    escrowCustomer_ = customer;
    // Left to the event loop rather than deleted here, so a handler of the old view that is still
    // running can return first.
    if (escrowView_) escrowView_->deleteLater();
    std::shared_ptr<CustomerEscrowTabViewFactory> factory;
    try {
        factory = container_.read(customerEscrowTabViewProvider);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CustomerDetailsPage] escrow view:" << error.what();
    }
    // A failed read, an unset create and a null result all end at the placeholder below.
    QWidget* shown = factory && factory->create ? factory->create(customer, escrowHolder_) : nullptr;
    if (!shown) {
        auto* placeholder = new QLabel(kUnavailable, escrowHolder_);
        placeholder->setObjectName(QStringLiteral("escrowUnavailable"));
        placeholder->setAlignment(Qt::AlignCenter);
        placeholder->setMinimumHeight(160);
        placeholder->setStyleSheet(QStringLiteral("color: #6B7280; font-size: 15px;"));
        shown = placeholder;
    }
    // The placeholder is remembered here too, so it makes way when a changed customer causes
    // another attempt.
    escrowView_ = shown;
    escrowHolder_->layout()->addWidget(shown);
}

// Tab clicks, arrow keys and render() all change the tab here, which keeps the stack, the checked
// buttons and the styles in step.
void CustomerDetailsPage::setActiveTab(int tab) {
    activeTab_ = std::clamp(tab, 0, 1);
    // The escrow view is put in place before the stack switches to it. While no customer is
    // loaded, only the choice is stored, and render() comes back here later.
    if (activeTab_ == 1 && customer_ && view_ == View::loaded) renderEscrowTab(customerWithBalance());
    tabStack_->setCurrentIndex(activeTab_);
    // A press of the shown tab would uncheck it.
    for (int index = 0; index < 2; ++index) tabs_[std::size_t(index)]->setChecked(index == activeTab_);
    // A style sheet costs a polish of the button: only a change of tab sets them.
    if (styledTab_ == activeTab_) return;
    styledTab_ = activeTab_;
    for (int index = 0; index < 2; ++index) {
        QPushButton* button = tabs_[std::size_t(index)];
        const bool isActive = index == activeTab_;
        button->setStyleSheet(isActive ? QStringLiteral("QPushButton { background: %1; color: white; border-radius: 10px; "
                                                        "font-weight: bold; } QPushButton:focus { border: 2px solid #0B5B3E; }")
                                             .arg(PosFixedColors::brandGreen.name())
                                       : QStringLiteral("QPushButton { background: palette(button); border-radius: 10px; "
                                                        "font-weight: bold; } QPushButton:focus { border: 2px solid %1; }")
                                             .arg(PosFixedColors::brandGreen.name()));
    }
}

// The record with the page's own balance, which may differ from the stored one when details were
// read. Without a record it returns an empty entity; the callers here test customer_ first.
CustomerEntity CustomerDetailsPage::customerWithBalance() const {
    return customer_ ? customer_->copyWith(balance_) : CustomerEntity();
}

// Reads the whole ledger for a statement, not just the pages scrolled into view. If that fails it
// returns the rows already paged in, which can be fewer. Without a head, which means the ledger
// was never read, the result is empty.
std::vector<FinancialTransactionEntity> CustomerDetailsPage::heldTransactions() const {
    if (!ledgerHead_) return {};
    try {
        return readWholeCustomerLedger(container_, customerId_);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CustomerDetailsPage] whole ledger:" << error.what();
        return ledgerPages_->rows();
    }
}

// Turns a failed read into a null pointer, which goBack() treats as nowhere to go.
Router* CustomerDetailsPage::router() const {
    try {
        return container_.read(routerProvider).get();
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CustomerDetailsPage] router:" << error.what();
        return nullptr;
    }
}

// The permission check calls back when access is given, and the page may have rendered in the
// meantime; so the router is fetched and the customer tested inside the callback. The id goes into
// the path, and a copy of the record goes along as the extra value.
void CustomerDetailsPage::editCustomer() {
    if (!customer_) return;
    requirePermissionAccess(
        this, container_,
        [this](const QString&, const QString&) {
            const std::shared_ptr<Router> held = container_.read(routerProvider);
            if (!held || !customer_) return;
            GuardedTaskRunner::start(container_.read(containerAnchorProvider).get(),
                                     pushLocation(held, QStringLiteral("/customers/edit/") + customerId_, std::any(*customer_)),
                                     QStringLiteral("[CustomerDetailsPage] edit"));
        },
        Permission::customersEdit, QStringLiteral("Müşteri Düzenleme"));
}

void CustomerDetailsPage::deleteCustomer() {
    if (!customer_ || customer_->id.isEmpty()) return;
    requirePermissionAccess(
        this, container_,
        [this](const QString&, const QString&) {
            // The page leaves through the callback handed to the delete flow, not right after this
            // call.
            if (customer_) confirmCustomerDelete(this, container_, *customer_, [this] { goBack(); });
        },
        Permission::customersDelete, QStringLiteral("Müşteri Silme"));
}

// Repeats the tests that decide the button's visibility, since the customer or the action may have
// changed after the last render.
void CustomerDetailsPage::sendReminder() {
    if (!customer_ || !showsReminder(*customer_)) return;
    std::shared_ptr<ManualDebtReminderAction> reminder = container_.read(manualDebtReminderActionProvider);
    if (!reminder || !reminder->showManualDebtReminderDialog) return;
    // The dialog holds on to this callback and may use it after the page has closed; the pointer
    // is null then and nothing happens.
    const QPointer<CustomerDetailsPage> self(this);
    reminder->showManualDebtReminderDialog(this, customerWithBalance(), [self] {
        if (self) self->exportStatement();
    }, balance_);
}

void CustomerDetailsPage::exportStatement() {
    if (!customer_) return;
    // Exports the customer with the balance shown on the page, along with the full ledger where it
    // can be read.
    ExportBottomSheet::open(container_, this, customerWithBalance(), heldTransactions());
}

// Runs on the container's anchor and hands over the container, the anchor and the id instead of
// the page, so the figures are refreshed after a collection even if this page has closed.
void CustomerDetailsPage::collect() {
    if (!customer_) return;
    requirePermissionAccess(
        this, container_,
        [this](const QString&, const QString&) {
            const std::shared_ptr<Router> held = container_.read(routerProvider);
            if (!held) return;
            QObject* const anchor = container_.read(containerAnchorProvider).get();
            GuardedTaskRunner::start(anchor, collectThenRefresh(held, &container_, QPointer<QObject>(anchor), customerId_),
                                     QStringLiteral("[CustomerDetailsPage] collect"));
        },
        Permission::paymentsRecord, QStringLiteral("Tahsilat Alma"));
}

void CustomerDetailsPage::addDebt() {
    if (!customer_) return;
    requirePermissionAccess(
        this, container_,
        [this](const QString&, const QString&) {
            // The dialog deletes itself, so the returned pointer is not kept. It takes its own
            // copy of the customer, and a later render does not change the one it works on.
            if (customer_) ManualDebtDialog::open(this, container_, *customer_);
        },
        Permission::paymentsRecord, QStringLiteral("Borç Ekleme"));
}

// Drops the cached answers first and reads afterwards, so that one render does not mix old and new
// figures. The members keep their values, so a reload that fails still shows the earlier data.
// Unlike the refresh after a collection, it covers the escrow, its movements and the price cuts,
// but not the customer list.
void CustomerDetailsPage::refresh() {
    customerDetailProvider.invalidate(container_, customerId_);
    customerBalanceDetailsProvider.invalidate(container_, customerId_);
    customerTransactionsProvider.invalidate(container_, customerId_);
    customerInstallmentsProvider.invalidate(container_, customerId_);
    customerInstallmentPlansProvider.invalidate(container_, customerId_);
    invalidatePlain(container_, customerBalanceSummaryProvider);
    customerEscrowsProvider.invalidate(container_, customerId_);
    customerEscrowMovementsProvider.invalidate(container_, customerId_);
    customerPriceCutsProvider.invalidate(container_, customerId_);
    customerActiveAdvancesProvider.invalidate(container_, customerId_);
    // Tries again the listens that failed before, so a pull can also mend a page that had lost its
    // updates.
    subscribe();
    render();
}

// Returns to the page beneath when there is one; a page opened directly has none, and the customer
// list takes its place.
void CustomerDetailsPage::goBack() {
    Router* held = router();
    if (!held) return;
    if (held->canPop()) {
        held->pop();
    } else {
        held->go(QStringLiteral("/customers"));
    }
}

// Left goes to the first tab and Right to the second, with no wrap, so Left on the first tab stays
// there. In the state view the arrows go on to the base class.
void CustomerDetailsPage::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            goBack();
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (view_ == View::loaded) {
                setActiveTab(event->key() == Qt::Key_Left ? 0 : 1);
                // The focus follows to the chosen tab's button; the reason given marks it as a
                // move by keyboard.
                tabs_[std::size_t(activeTab_)]->setFocus(Qt::TabFocusReason);
                return;
            }
            break;
        default:
            break;
    }
    QWidget::keyPressEvent(event);
}

// Serves two jobs: keys on the page's buttons, and the pull to reload on the two viewports.
// Returning true keeps the widget from seeing the event.
bool CustomerDetailsPage::eventFilter(QObject* watched, QEvent* event) {
    // Buttons move the focus on the arrows; here the arrows switch the tabs.
    if (event->type() == QEvent::KeyPress && qobject_cast<QAbstractButton*>(watched)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // A tool button takes only Space by itself.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && qobject_cast<QToolButton*>(watched)) {
            // The cast is safe after the qobject_cast in the condition. click() runs the same path
            // as the mouse.
            static_cast<QToolButton*>(watched)->click();
            return true;
        }
        if ((key == Qt::Key_Left || key == Qt::Key_Right) && view_ == View::loaded) {
            setActiveTab(key == Qt::Key_Left ? 0 : 1);
            tabs_[std::size_t(activeTab_)]->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    const bool isViewport = scroll_ && (watched == scroll_->viewport() || watched == ledger_->viewport());
    if (isViewport && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A pull counts only if it starts with the page scrolled to the top. The press itself is
        // not consumed, so the list still gets its click.
        if (mouse->button() == Qt::LeftButton && scroll_->verticalScrollBar()->value() == 0) {
            dragStartY_ = int(mouse->globalPosition().y());
        }
    } else if (isViewport && event->type() == QEvent::MouseButtonRelease && dragStartY_) {
        // Screen coordinates, so it does not matter which viewport reports the release. Pressed at
        // 300 and released at 385 gives 85, enough to reload; released at 370 it gives 70 and does
        // nothing, and a drag upwards is negative.
        const int pulled = int(static_cast<QMouseEvent*>(event)->globalPosition().y()) - *dragStartY_;
        // Cleared whatever the distance, so a later release without a matching press at the top
        // finds no start.
        dragStartY_.reset();
        if (pulled >= kPullDistance) {
            refresh();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The factory keeps a reference to the container, which must therefore outlive the router's use of
// this route. The id comes from the path and the starting tab from the query, so
// /customers/detail/42 opens customer 42.
void registerCustomerDetailsPage(Router& router, ProviderContainer& container) {
    router.registerPage(QStringLiteral("/customers/detail/:id"), [&container](const RouteState& state) {
        return new CustomerDetailsPage(container, state.pathParameters.value(QStringLiteral("id")),
                                       initialTabOf(state.queryParameters.value(QStringLiteral("tab"))));
    });
}

}  // namespace korvala
