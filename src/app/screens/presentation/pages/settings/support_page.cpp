/*
 * Shows a form for a new support ticket and a list of the tickets already sent, on two tabs.
 * Choices, tab changes and reloads go to the notifier, and its state comes back through render(),
 * which enables the form, shows errors and picks one of four list views. The subject and
 * description are the exception: they live in their fields and are read when the ticket is sent.
 * Opening a ticket starts a dialog with a notifier of its own. The constructor builds the widgets
 * first, then listens, then asks for the list, because render() needs the widgets in place.
 */
#include "presentation/pages/settings/support_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/support_controller.h"
#include "presentation/controllers/ticket_thread_notifier.h"
#include "presentation/pages/settings/settings_page_back.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/pages/settings/widgets/support_ticket_widgets.h"
#include "presentation/pages/settings/widgets/ticket_thread_dialog.h"
#include "presentation/widgets/korvala_surface.h"
#include "presentation/widgets/pos_spinner.h"
#include "providers/about_support_providers.h"

namespace korvala {

namespace {

// Has its brackets here because the task runner receives it as it is; goBackFromSettingsPage()
// adds its own, so build() passes the bare name.
const QString kTag = QStringLiteral("[SupportPage]");
// The values are positions in listViews_, so buildListTab() has to add its views in this same
// order.
enum ListView { loadingView = 0, failedView = 1, emptyView = 2, ticketsView = 3 };
// How long a reload may take before its spinner replaces the list shown.
constexpr std::chrono::milliseconds kLoadingGrace{250};

QLabel* makeLabel(const QString& text, QWidget* parent, const QString& name = {}) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (!name.isEmpty()) label->setObjectName(name);
    return label;
}

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    QLabel* label = makeLabel(text, parent);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// Starts hidden and takes no room in the form until showError() gives it a text.
QLabel* supportErrorLabel(QWidget* parent, const QString& name) {
    QLabel* label = makeLabel(QString(), parent, name);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(posColors(parent).danger.text.name()));
    label->hide();
    return label;
}

// No value clears and hides the label, so a message disappears with the next state that doesn't
// carry it.
void showError(QLabel* label, const std::optional<QString>& text) {
    label->setText(text.value_or(QString()));
    label->setVisible(text.has_value());
}

// Equal stretches above and below keep the widget in the middle. Adding it to the column also
// gives it a parent, so callers may pass one that has none.
QWidget* supportCentred(QWidget* inner, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->addStretch(1);
    column->addWidget(inner, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return holder;
}

}  // namespace

// The notifier comes first because the widgets' handlers call it, and reloadTickets() last, so its
// loading state already finds a listener and a finished list tab.
SupportPage::SupportPage(ProviderContainer& container, Options options, QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
    setObjectName(QStringLiteral("supportPage"));
    controller_ = container_.read(supportControllerProvider);
    notifier_ = std::make_shared<SupportPageNotifier>(controller_, options_.notify);
    loadingGrace_ = new QTimer(this);
    loadingGrace_->setSingleShot(true);
    loadingGrace_->setInterval(kLoadingGrace);
    // Runs when a reload outlasts the grace period. The phase is checked again so that a list
    // which has arrived by then isn't covered by the spinner.
    connect(loadingGrace_, &QTimer::timeout, this, [this] {
        if (notifier_->state().listPhase == SupportListPhase::loading) listViews_->setCurrentIndex(loadingView);
    });
    build();
    subscription_ = notifier_->addListener([this](const SupportPageState& state) { render(state); });
    notifier_->reloadTickets();
}

// Cancels the listener before disposing the notifier, so nothing dispose() does can reach render()
// on a page that is being destroyed. A submit still running may hold the notifier for longer.
SupportPage::~SupportPage() {
    subscription_.cancel();
    notifier_->dispose();
}

void SupportPage::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    frame_ = new FullScreenSettingsPage(QStringLiteral("Destek Merkezi"), false, this);
    // Uses the opener's way back if the options carry one, otherwise the router.
    frame_->onBack = [this] { goBackFromSettingsPage(container_, options_.back, QStringLiteral("SupportPage")); };
    column->addWidget(frame_);
    refresh_ = new QToolButton;
    refresh_->setObjectName(QStringLiteral("supportRefresh"));
    refresh_->setText(QStringLiteral("⟳"));
    refresh_->setToolTip(QStringLiteral("Talepleri Yenile"));
    refresh_->setAutoRaise(true);
    connect(refresh_, &QToolButton::clicked, this, [this] { notifier_->reloadTickets(); });
    frame_->addAction(refresh_);

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("supportBody"));
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(12);
    // In its place before its content is made: a subtree moved under the style sheet is
    // styled again whole.
    frame_->setBody(body);
    frame_->setBodyFillsHeight();
    tabs_ = new QTabBar(body);
    tabs_->setObjectName(QStringLiteral("supportTabs"));
    tabs_->addTab(QStringLiteral("Yeni Talep"));
    tabs_->addTab(QStringLiteral("Taleplerim"));
    tabs_->setExpanding(true);
    tabs_->setDrawBase(false);
    tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 8px 16px; border: none; border-bottom: 1px solid %2;"
                                        " background: transparent; color: %3; } QTabBar::tab:selected { color: %1;"
                                        " border-bottom: 2px solid %1; font-weight: 600; }")
                             .arg(posColors(this).accent.name(), posColors(this).border.name(),
                                  posColors(this).textSecondary.name()));
    views_ = new QStackedWidget(body);
    // The order has to match the tabs: the form at 0, the list at 1. Both builders use views_ as
    // parent, so it is created before them.
    views_->addWidget(buildFormTab());
    views_->addWidget(buildListTab());
    bodyColumn->addWidget(tabs_);
    bodyColumn->addWidget(views_, 1);
    // Connected after the tabs were added, because adding the first one already emits
    // currentChanged. The notifier's answer comes back to render(), which sets the index only if
    // it differs, and so the circle ends there.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        views_->setCurrentIndex(index);
        notifier_->showTab(index == 1 ? SupportPageState::Tab::myTickets : SupportPageState::Tab::newTicket);
    });
    auto* switchTabs = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    // Works while the focus is inside this page, so the shortcut doesn't act for other parts of
    // the window.
    switchTabs->setContext(Qt::WidgetWithChildrenShortcut);
    // With two tabs, 1 minus the index swaps them: 0 becomes 1 and 1 becomes 0. A third tab would
    // need another formula.
    connect(switchTabs, &QShortcut::activated, this, [this] { tabs_->setCurrentIndex(1 - tabs_->currentIndex()); });
    // Comes last because it needs the frame, the left column and the form card that the calls
    // above create.
    arrange();
}

QWidget* SupportPage::buildFormTab() {
    // Each part is made inside its place: a subtree moved under the style sheet is styled again.
    auto* content = new QWidget(views_);
    content->setObjectName(QStringLiteral("supportFormTab"));
    const PosColorPalette& colors = posColors(this);
    auto* scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("supportFormScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scroll);
    auto* holder = new QWidget;
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 4, 0, 16);
    // Holds exactly two items: the left column at 0 and the form card at 1. arrange() sets their
    // stretch by these positions, so another block put in between would receive the wrong share.
    formBlocks_ = new QBoxLayout(QBoxLayout::TopToBottom);
    holderColumn->addLayout(formBlocks_);
    holderColumn->addStretch(1);
    scroll->setWidget(holder);
    leftColumn_ = new QVBoxLayout;
    leftColumn_->setContentsMargins(0, 0, 0, 0);
    leftColumn_->setSpacing(16);
    formBlocks_->addLayout(leftColumn_);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setSpacing(12);
    auto* agent = new QLabel(QStringLiteral("☎"), header);
    agent->setFixedSize(44, 44);
    agent->setAlignment(Qt::AlignCenter);
    agent->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 12px; font-size: 22px;")
                             .arg(colors.accentTint.name(), colors.accent.name()));
    auto* headerTexts = new QVBoxLayout;
    QLabel* title = fieldLabel(QStringLiteral("Korvala OS Teknik Destek"), header);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    QLabel* lead = makeLabel(QStringLiteral("Sorunuzu veya talebinizi iletin, sistem yöneticilerimiz hızla yanıtlasın."), header);
    lead->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
    headerTexts->addWidget(title);
    headerTexts->addWidget(lead);
    headerRow->addWidget(agent, 0, Qt::AlignTop);
    headerRow->addLayout(headerTexts, 1);
    headerCard_ = new KorvalaSurface(header, 16, holder);
    leftColumn_->addWidget(headerCard_);

    auto* priority = new QWidget;
    auto* priorityColumn = new QVBoxLayout(priority);
    priorityColumn->setContentsMargins(0, 0, 0, 0);
    priorityColumn->setSpacing(10);
    priorityColumn->addWidget(fieldLabel(QStringLiteral("Öncelik Seviyesi"), priority));
    // A tap reports the code to the notifier, and render() marks the chosen level from the state.
    priority_ = new SupportPrioritySelector([this](const QString& code) { notifier_->choosePriority(code); }, priority);
    priorityColumn->addWidget(priority_);
    priorityCard_ = new KorvalaSurface(priority, 16, holder);
    leftColumn_->addWidget(priorityCard_);

    formCard_ = buildFormCard(holder);
    formBlocks_->addWidget(formCard_);

    // The shortcuts belong to the form tab's content, so they fire only with the focus inside the
    // form. Return and the keypad's Enter are different keys in Qt, hence the second shortcut.
    auto* send = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), content);
    send->setContext(Qt::WidgetWithChildrenShortcut);
    connect(send, &QShortcut::activated, this, [this] { submitTicket(); });
    auto* sendKeypad = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), content);
    sendKeypad->setContext(Qt::WidgetWithChildrenShortcut);
    connect(sendKeypad, &QShortcut::activated, this, [this] { submitTicket(); });
    return content;
}

// Creates the fields as children of one form widget and returns it wrapped in a surface. The error
// labels sit right below the field they speak of.
QWidget* SupportPage::buildFormCard(QWidget* parent) {
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("supportForm"));
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(fieldLabel(QStringLiteral("Konu Kategorisi *"), form));
    category_ = new QComboBox(form);
    category_->setObjectName(QStringLiteral("supportCategory"));
    // The label is for the eye; the code is stored as item data, which is what the handler sends
    // and what render() searches for.
    for (const SupportChoice& choice : supportCategories()) category_->addItem(QStringLiteral("▦  ") + choice.label, choice.code);
    // activated comes from the user's choice alone, not from setCurrentIndex(), so render() can
    // set the box without sending the category back.
    connect(category_, &QComboBox::activated, this,
            [this](int index) { notifier_->chooseCategory(category_->itemData(index).toString()); });
    column->addWidget(category_);
    column->addSpacing(8);
    column->addWidget(fieldLabel(QStringLiteral("Konu Başlığı *"), form));
    subject_ = new QLineEdit(form);
    subject_->setObjectName(QStringLiteral("supportSubject"));
    subject_->setPlaceholderText(QStringLiteral("Örn: Etiket yazıcı çıktısı hizada değil"));
    // Return moves on to the description instead of sending a ticket that is half filled in.
    connect(subject_, &QLineEdit::returnPressed, this, [this] { description_->setFocus(Qt::TabFocusReason); });
    column->addWidget(subject_);
    subjectError_ = supportErrorLabel(form, QStringLiteral("supportSubjectError"));
    column->addWidget(subjectError_);
    column->addSpacing(8);
    column->addWidget(fieldLabel(QStringLiteral("Detaylı Açıklama *"), form));
    description_ = new QPlainTextEdit(form);
    description_->setObjectName(QStringLiteral("supportDescription"));
    description_->setPlaceholderText(QStringLiteral("Yaşadığınız durumu veya isteğinizi detaylıca açıklayınız…"));
    // Without this, Tab would type a tab character and keyboard users could not get from here to
    // the button.
    description_->setTabChangesFocus(true);
    const int lineHeight = description_->fontMetrics().lineSpacing();
    // Room for about five lines plus 16 px for frame and margins: with a line spacing of 18 px,
    // that makes 5 × 18 + 16 = 106 px. Longer text scrolls inside the field.
    description_->setFixedHeight(lineHeight * 5 + 16);
    column->addWidget(description_);
    descriptionError_ = supportErrorLabel(form, QStringLiteral("supportDescriptionError"));
    column->addWidget(descriptionError_);
    column->addSpacing(12);

    submit_ = new QPushButton(form);
    submit_->setObjectName(QStringLiteral("supportSubmit"));
    submit_->setMinimumHeight(44);
    submit_->setCursor(Qt::PointingHandCursor);
    submit_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px; }"
                                          "QPushButton:disabled { background: %2; }")
                               .arg(PosFixedColors::brandGreen.name(), PosFixedColors::brandGreen.lighter(140).name()));
    // The button has no text of its own. Icon, spinner and label lie in a layout inside it, so
    // render() can swap icon and spinner while the wording stays.
    auto* inner = new QHBoxLayout(submit_);
    inner->setContentsMargins(12, 0, 12, 0);
    inner->setSpacing(8);
    inner->addStretch(1);
    submitIcon_ = new QLabel(QStringLiteral("➤"), submit_);
    submitIcon_->setStyleSheet(QStringLiteral("color: white;"));
    submitSpinner_ = new PosSpinner(Qt::white, 16, submit_);
    submitSpinner_->hide();
    QLabel* text = new QLabel(QStringLiteral("Destek Talebini Gönder"), submit_);
    text->setObjectName(QStringLiteral("supportSubmitText"));
    text->setStyleSheet(QStringLiteral("color: white; font-weight: 600;"));
    inner->addWidget(submitIcon_);
    inner->addWidget(submitSpinner_);
    inner->addWidget(text);
    inner->addStretch(1);
    connect(submit_, &QPushButton::clicked, this, [this] { submitTicket(); });
    column->addWidget(submit_);
    // Each call links one pair, and each pair starts where the last one ended, which gives
    // category, subject, description, button.
    setTabOrder(category_, subject_);
    setTabOrder(subject_, description_);
    setTabOrder(description_, submit_);
    return new KorvalaSurface(form, 20, parent);
}

// Adds the views in the order of ListView: spinner, failure, empty, tickets. renderList() and the
// grace timer switch between them by number.
QWidget* SupportPage::buildListTab() {
    auto* content = new QWidget(views_);
    content->setObjectName(QStringLiteral("supportListTab"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    listViews_ = new QStackedWidget(content);
    column->addWidget(listViews_);
    const PosColorPalette& colors = posColors(this);

    // Takes position 0, so it is the view shown until the first result arrives.
    listViews_->addWidget(supportCentred(new PosSpinner(colors.accent, 28), listViews_));

    auto* failed = new QWidget;
    auto* failedColumn = new QVBoxLayout(failed);
    failedColumn->setSpacing(10);
    auto* cloud = new QLabel(QStringLiteral("☁̸"), failed);
    cloud->setAlignment(Qt::AlignCenter);
    cloud->setStyleSheet(QStringLiteral("color: %1; font-size: 36px;").arg(colors.danger.text.name()));
    QLabel* failedText = makeLabel(QStringLiteral("Destek talepleri yüklenemedi."), failed, QStringLiteral("supportListFailed"));
    failedText->setAlignment(Qt::AlignCenter);
    auto* again = new QPushButton(QStringLiteral("⟳  Yenile"), failed);
    again->setObjectName(QStringLiteral("supportListRetry"));
    // Does the same as the refresh button in the title bar, so a retry follows the same loading
    // path.
    connect(again, &QPushButton::clicked, this, [this] { notifier_->reloadTickets(); });
    failedColumn->addWidget(cloud);
    failedColumn->addWidget(failedText);
    failedColumn->addWidget(again, 0, Qt::AlignHCenter);
    listViews_->addWidget(supportCentred(failed, listViews_));

    // Has no parent at first; supportCentred() puts it into its holder on the lines below.
    QLabel* empty = makeLabel(QStringLiteral("Henüz açılmış bir destek talebiniz yok."), nullptr, QStringLiteral("supportListEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
    listViews_->addWidget(supportCentred(empty, listViews_));

    auto* scroll = new QScrollArea(listViews_);
    scroll->setObjectName(QStringLiteral("supportListScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* listHolder = new QWidget;
    // Grown by a ticket at its end, the column draws only what is new.
    listHolder->setAttribute(Qt::WA_StaticContents);
    auto* listColumn = new QVBoxLayout(listHolder);
    listColumn->setContentsMargins(0, 4, 0, 16);
    // The list hands the tapped ticket back to the page, which opens the dialog and makes sure
    // there is just one.
    ticketList_ = new SupportTicketList([this](const SupportTicket& opened) { openTicketThread(opened); }, listHolder);
    listColumn->addWidget(ticketList_);
    listColumn->addStretch(1);
    scroll->setWidget(listHolder);
    listViews_->addWidget(scroll);
    return content;
}

// Works out the body's width from the frame instead of asking the body: the frame's width, capped
// at maxBodyWidth, less both margins. With margins of 16 px and a cap above 700, a frame of 700 px
// gives 668. A frame narrower than its margins gives 0, not a negative width.
int SupportPage::bodyWidth() const {
    const QMargins margins = frame_->bodyMargins();
    return std::max(0, std::min(frame_->width(), FullScreenSettingsPage::maxBodyWidth) - margins.left() - margins.right());
}

// Turns one box layout from a column into a row and back. Every property set in one branch is set
// in the other too; otherwise stretch and alignment from the earlier arrangement would remain.
void SupportPage::arrange() {
    isSideBySide_ = bodyWidth() >= sideBySideWidth;
    // The same two blocks either way, only laid out another way: nothing moves between widgets.
    if (isSideBySide_) {
        formBlocks_->setDirection(QBoxLayout::LeftToRight);
        formBlocks_->setSpacing(20);
        // Shares the width 4 to 6 after the 20 px gap: of 1000 px, 980 remain, so about 392 go to
        // the left column and 588 to the form, as long as their minimum widths allow it.
        formBlocks_->setStretch(0, 4);
        formBlocks_->setStretch(1, 6);
        // Keeps each block at its own height; without it the shorter one would be stretched to
        // match the taller.
        formBlocks_->setAlignment(leftColumn_, Qt::AlignTop);
        formBlocks_->setAlignment(formCard_, Qt::AlignTop);
    } else {
        formBlocks_->setDirection(QBoxLayout::TopToBottom);
        formBlocks_->setSpacing(16);
        formBlocks_->setStretch(0, 0);
        formBlocks_->setStretch(1, 0);
        formBlocks_->setAlignment(leftColumn_, Qt::Alignment());
        formBlocks_->setAlignment(formCard_, Qt::Alignment());
    }
}

void SupportPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rearranges only when the width crosses the limit, not on each step while the window is
    // dragged.
    if ((bodyWidth() >= sideBySideWidth) != isSideBySide_) arrange();
}

// Applies the whole state, so it may run repeatedly with the same one. It leaves the subject and
// description texts alone, so a change of state while the user types doesn't touch them.
void SupportPage::render(const SupportPageState& state) {
    const bool isFree = !state.isSubmitting;
    category_->setEnabled(isFree);
    subject_->setEnabled(isFree);
    description_->setEnabled(isFree);
    priority_->setEnabled(isFree);
    submit_->setEnabled(isFree);
    submitIcon_->setVisible(isFree);
    submitSpinner_->setVisible(!isFree);
    priority_->setChosen(state.priority);
    // findData() gives -1 for a code that isn't in the box; the box then keeps its current entry
    // instead of going blank.
    const int categoryIndex = category_->findData(state.category);
    if (categoryIndex >= 0 && categoryIndex != category_->currentIndex()) category_->setCurrentIndex(categoryIndex);
    showError(subjectError_, state.formErrors.subject);
    showError(descriptionError_, state.formErrors.description);
    // The cast relies on the Tab values being numbered like the tabs: newTicket 0 and myTickets 1.
    const int tab = static_cast<int>(state.tab);
    if (tabs_->currentIndex() != tab) tabs_->setCurrentIndex(tab);
    renderList(state);
}

void SupportPage::renderList(const SupportPageState& state) {
    // Any result ends the wait, so a spinner still pending can't replace the list or the error a
    // moment later.
    if (state.listPhase != SupportListPhase::loading) loadingGrace_->stop();
    switch (state.listPhase) {
        case SupportListPhase::loading:
            // A reload keeps the list in sight for a moment: a quick answer replaces it
            // without the spinner blinking in between.
            if (listViews_->currentIndex() == ticketsView && isVisible()) {
                // A timer already running is left alone. If a second loading state comes 200 ms
                // after the first, the spinner still appears at 250 ms, not at 450.
                if (!loadingGrace_->isActive()) loadingGrace_->start();
            } else {
                listViews_->setCurrentIndex(loadingView);
            }
            return;
        case SupportListPhase::failed:
            listViews_->setCurrentIndex(failedView);
            return;
        case SupportListPhase::loaded: break;
    }
    if (state.tickets.empty()) {
        listViews_->setCurrentIndex(emptyView);
        return;
    }
    // Compares with the tickets last handed to the widget and skips the rebuild if nothing
    // changed. After a failed reload the widget still holds those tickets, so the same list coming
    // back only needs the switch of view below.
    if (!hasShownList_ || state.tickets != shownTickets_) {
        hasShownList_ = true;
        shownTickets_ = state.tickets;
        ticketList_->setTickets(state.tickets);
    }
    listViews_->setCurrentIndex(ticketsView);
}

// Gives null while no thread dialog is open.
TicketThreadDialog* SupportPage::openThread() const { return thread_.data(); }

// Names the view on screen, not the phase: during the grace period of a reload this is still
// "list".
QString SupportPage::listView() const {
    switch (listViews_->currentIndex()) {
        case loadingView: return QStringLiteral("loading");
        case failedView: return QStringLiteral("failed");
        case emptyView: return QStringLiteral("empty");
        default: return QStringLiteral("list");
    }
}

// Copies both texts at the moment of the call and sends them in a coroutine. The lambda captures
// nothing, since it is gone when this function returns; its parameters live in the coroutine
// frame, where they keep the notifier alive.
void SupportPage::submitTicket() {
    const std::shared_ptr<SupportPageNotifier> notifier = notifier_;
    const QPointer<SupportPage> self(this);
    auto run = [](std::shared_ptr<SupportPageNotifier> held, QPointer<SupportPage> page, QString subject,
                  QString description) -> QCoro::Task<> {
        QCoro::Task<bool> sending = held->submitTicket(std::move(subject), std::move(description));
        const bool isCreated = co_await std::move(sending);
        // The fields are emptied only after the ticket was created, so a failed attempt leaves the
        // text for another try. The page is checked because it may have been closed during the
        // wait.
        if (isCreated && page) {
            page->subject_->clear();
            page->description_->clear();
        }
    };
    GuardedTaskRunner::start(this, run(notifier, self, subject_->text(), description_->toPlainText()), kTag);
}

// Ignores the tap while a thread dialog exists, so a double click doesn't open two. The dialog has
// its notifier before load() is called, so it is there for the first state of the thread.
void SupportPage::openTicketThread(const SupportTicket& ticket) {
    if (thread_) return;
    auto notifier = std::make_shared<TicketThreadNotifier>(controller_, ticket, options_.notify);
    auto* dialog = new TicketThreadDialog(notifier, this);
    // The dialog deletes itself when closed, so the page doesn't have to.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    thread_ = dialog;
    notifier->load();
    // open() returns at once and blocks only the parent window; unlike exec(), it starts no nested
    // event loop.
    dialog->open();
}

// Makes a new page for each visit and passes no options of its own. The container is captured by
// reference and has to outlive the router's registration.
void registerSupportPage(Router& router, ProviderContainer& container) {
    router.registerPage(QStringLiteral("/settings/support"),
                        [&container](const RouteState&) -> QWidget* { return new SupportPage(container); });
}

}  // namespace korvala
