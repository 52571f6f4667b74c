/*
 * Builds the invoices screen and ties its widgets to a notifier that holds the state. Search box,
 * chips, checkboxes and card clicks call the notifier, its listener runs render, and render brings
 * the widgets in line with the state. Records come from gibInvoiceListProvider through subscribe.
 * Card clicks, keys and the card menu meet in runCardAction, which decides what may run while the
 * page is busy. Dialogs open without blocking and report through their finished signal. The
 * notifier has to exist before the body is built, and the body before the listener is added.
 */
#include "presentation/pages/gib_invoices_page.h"

#include <QCheckBox>
#include <QDebug>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/pages/settings/settings_page_back.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/widgets/gib/gib_batch_sms_dialog.h"
#include "presentation/widgets/gib/gib_dialog_parts.h"
#include "presentation/widgets/gib/gib_settings_dialog.h"
#include "providers/gib_invoice_providers.h"
#include "providers/gib_invoice_screen_providers.h"

namespace korvala {

namespace {

// Same value as kSelectedBorder in the card delegate, so the sign button matches the frame of the
// selected cards. The two are separate constants and have to be changed together.
const QColor kSignGreen{0x08, 0x6B, 0x48};

// The tip doubles as the accessible name, because the symbol alone tells a screen reader nothing
// useful.
QToolButton* iconButton(QWidget* parent, const QString& symbol, const QString& tip, const QString& name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(symbol);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setMinimumSize(36, 36);
    return button;
}

struct ChipChoice {
    const char* label;
    std::optional<GibInvoiceStatus> status;
};
// render pairs chips_[i] with kChips[i], so the buttons must be created in this order. nullopt
// stands for no status filter and compares equal to an unset filter, which is how the first chip
// lights up.
const ChipChoice kChips[] = {
    {"Tümü", std::nullopt},
    {"Taslak", GibInvoiceStatus::draft},
    {"SMS Bekleyen", GibInvoiceStatus::pendingSms},
    {"İmzalandı", GibInvoiceStatus::signed_},
    {"Hatalı", GibInvoiceStatus::failed},
    {"İptal", GibInvoiceStatus::cancelled},
};

}  // namespace

// The order of steps matters: buildStates hands notifier_ to the model and the delegate, render
// writes to widgets that buildBody creates, and subscribe comes last so that the first list, or
// the first error, already finds the listener in place.
GibInvoicesPage::GibInvoicesPage(ProviderContainer& container, Options options, QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
    setObjectName(QStringLiteral("gibInvoicesPage"));
    GibInvoicesServices services =
        options_.services ? options_.services(this) : gibInvoicesServices(container_, QPointer<QObject>(this));
    // The model and the delegate share the notifier and are destroyed after this class's own part
    // of the page, so the callback holds a guarded pointer instead of a bare this.
    const QPointer<GibInvoicesPage> self(this);
    services.promptMissingSettings = [self] {
        if (self) self->promptMissingSettings();
    };
    notifier_ = std::make_shared<GibInvoicesPageNotifier>(std::move(services));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    frame_ = new FullScreenSettingsPage(QStringLiteral("GİB Faturaları & Toplu SMS İmza"), false, this);
    frame_->onBack = [this] {
        goBackFromSettingsPage(container_, options_.back, QStringLiteral("[GibInvoices]"));
    };
    refresh_ = iconButton(frame_, QStringLiteral("⟳"), QStringLiteral("Yenile"), QStringLiteral("gibRefresh"));
    settings_ = iconButton(frame_, QStringLiteral("⚙"), QStringLiteral("GİB Portal Ayarları"),
                           QStringLiteral("gibPortalSettings"));
    frame_->addAction(refresh_);
    frame_->addAction(settings_);
    connect(refresh_, &QToolButton::clicked, this, [this] { notifier_->reload(); });
    connect(settings_, &QToolButton::clicked, this, [this] { GibSettingsDialog::show(this, container_); });
    frame_->setBody(buildBody());
    frame_->setBodyFillsHeight();
    // Runs after buildBody because it styles the summary cards and the batch bar made there.
    applyColours();
    column->addWidget(frame_);

    notifierSubscription_ = notifier_->addListener([this](const GibInvoicesPageState& state) { render(state); });
    subscribe();
}

// Other owners can keep the notifier alive past this point, so it is closed explicitly instead of
// relying on the last reference to go.
GibInvoicesPage::~GibInvoicesPage() { notifier_->close(); }

GibBatchSmsDialog* GibInvoicesPage::batchDialog() const { return batchDialog_; }
QDialog* GibInvoicesPage::cancelDialog() const { return cancelDialog_; }
QMessageBox* GibInvoicesPage::settingsPrompt() const { return prompt_; }

// Connects the page to the record list, both at the start and again from the retry button. A
// failure becomes the error view instead of leaving the constructor as an exception.
void GibInvoicesPage::subscribe() {
    try {
        // The listener serves later lists; the read below fetches the one that is there now.
        listSubscription_ = container_.listen(
            gibInvoiceListProvider,
            [this](const std::shared_ptr<const std::vector<GibInvoiceRecord>>& records) { notifier_->setRecords(records); });
        notifier_->setRecords(container_.read(gibInvoiceListProvider));
    } catch (const std::exception& error) {
        // If listen succeeded and read threw, the subscription is already held. Replacing it with
        // an empty one leaves the next attempt to start anew.
        listSubscription_ = {};
        notifier_->setLoadError(userMessageOf(error));
    }
}

// Creates the widgets that render fills in. The body has no parent here; the frame receives it
// through setBody. Only the last part stretches, so the list gets the height that the strips above
// leave over.
QWidget* GibInvoicesPage::buildBody() {
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    busy_ = new QProgressBar(body);
    busy_->setObjectName(QStringLiteral("gibBusyBar"));
    // An empty range makes Qt show a moving bar without a percentage, as the state only knows busy
    // or not busy.
    busy_->setRange(0, 0);
    busy_->setFixedHeight(2);
    busy_->setTextVisible(false);
    busy_->hide();
    layout->addWidget(busy_);
    layout->addWidget(buildSummary(body));
    layout->addWidget(buildFilters(body));
    layout->addWidget(buildBatchBar(body));
    layout->addWidget(buildStates(body), 1);
    return body;
}

QWidget* GibInvoicesPage::buildSummary(QWidget* parent) {
    auto* strip = new QWidget(parent);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Captures the locals by reference, which holds because it is called only within this
    // function. The position given as at also picks the colour: 0 takes the first tone in
    // applyColours, 1 the second.
    const auto card = [&](std::size_t at, const QString& label, const QString& icon, const QString& name) {
        auto* frame = new QFrame(strip);
        frame->setObjectName(name + QStringLiteral("Card"));
        auto* line = new QHBoxLayout(frame);
        line->setContentsMargins(14, 12, 14, 12);
        line->setSpacing(12);
        auto* mark = new QLabel(icon, frame);
        mark->setAlignment(Qt::AlignCenter);
        mark->setFixedSize(40, 40);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* caption = new QLabel(label, frame);
        caption->setProperty("posRole", QStringLiteral("secondaryText"));
        auto* value = new QLabel(frame);
        value->setObjectName(name);
        texts->addWidget(caption);
        texts->addWidget(value);
        line->addWidget(mark);
        line->addLayout(texts, 1);
        row->addWidget(frame, 1);
        summaryCards_[at] = {frame, mark, value};
        return value;
    };
    pendingValue_ = card(0, QStringLiteral("SMS Bekleyen Taslak"), QStringLiteral("✉"), QStringLiteral("gibPendingSummary"));
    signedValue_ = card(1, QStringLiteral("İmzalı Resmi Fatura"), QStringLiteral("✔"), QStringLiteral("gibSignedSummary"));
    return strip;
}

// Writes the theme's colours into style sheets as fixed values, so it has to run again whenever
// the palette changes. It copes with widgets that do not exist yet, since a palette change can
// arrive while the page is still being built.
void GibInvoicesPage::applyColours() {
    const PosColorPalette& colors = posColors(this);
    // Indexed like summaryCards_, so another card needs another tone here.
    const PosColorPalette::Tone* tones[] = {&colors.warning, &colors.success};
    for (std::size_t i = 0; i < summaryCards_.size(); ++i) {
        const SummaryCard& card = summaryCards_[i];
        if (!card.frame) continue;
        // The rule names the one frame by its object name. QLabel is itself a QFrame, so a plain
        // QFrame rule would put the border around the labels inside the card as well.
        card.frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                                      .arg(card.frame->objectName(), colors.card.name(), tones[i]->border.name()));
        card.mark->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; font-size: 18px; }")
                                     .arg(tones[i]->tint.name(), tones[i]->text.name()));
        card.value->setStyleSheet(
            QStringLiteral("font-size: 17px; font-weight: bold; color: %1;").arg(tones[i]->text.name()));
    }
    if (batchBar_) {
        const PosColorPalette::Tone& tone = colors.success;
        batchBar_->setStyleSheet(QStringLiteral("QFrame#gibBatchBar { background: %1; border: 1px solid %2; "
                                                "border-radius: 10px; }")
                                     .arg(tone.tint.name(), tone.border.name()));
    }
}

void GibInvoicesPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The cards and the batch bar carry the theme's colours in their style sheets.
    if (event->type() == QEvent::PaletteChange && !isApplyingColours_) {
        // Setting style sheets can raise palette changes of its own; the flag keeps such an event
        // from starting applyColours again within itself.
        isApplyingColours_ = true;
        applyColours();
        isApplyingColours_ = false;
    }
}

QWidget* GibInvoicesPage::buildFilters(QWidget* parent) {
    auto* bar = new QWidget(parent);
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(4);
    search_ = new QLineEdit(bar);
    search_->setObjectName(QStringLiteral("gibSearch"));
    search_->setPlaceholderText(QStringLiteral("Alıcı adı, TCKN/VKN, ETTN veya fatura no ara..."));
    search_->setMinimumHeight(38);
    clear_ = iconButton(bar, QStringLiteral("✕"), QStringLiteral("Aramayı Temizle"), QStringLiteral("gibSearchClear"));
    clear_->hide();
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(clear_);
    layout->addLayout(searchRow);
    // Text flows only from the box to the state: render does not write the query back, so the
    // cursor stays undisturbed while typing.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { notifier_->setSearchQuery(text); });
    // Since render leaves the box alone, the button has to empty it here as well as clear the
    // query in the notifier. The focus goes back so that typing can go on.
    connect(clear_, &QToolButton::clicked, this, [this] {
        search_->clear();
        notifier_->clearSearch();
        search_->setFocus();
    });

    auto* chipsHolder = new QWidget;
    auto* chips = new QHBoxLayout(chipsHolder);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    for (const ChipChoice& choice : kChips) {
        auto* chip = new QPushButton(QString::fromUtf8(choice.label), chipsHolder);
        chip->setObjectName(QStringLiteral("gibChip_") + QString::fromUtf8(choice.label));
        chip->setProperty("posRole", QStringLiteral("chip"));
        chip->setCheckable(true);
        chip->setAutoDefault(false);
        const std::optional<GibInvoiceStatus> status = choice.status;
        // Listens to clicked, which setChecked does not emit, so render can set the chips without
        // calling the notifier again. The status is copied into the lambda and does not depend on
        // the loop.
        connect(chip, &QPushButton::clicked, this, [this, status] { notifier_->setStatusFilter(status); });
        chips->addWidget(chip);
        chips_.push_back(chip);
    }
    mustahsilChip_ = new QPushButton(QStringLiteral("e-Müstahsil (e-MM)"), chipsHolder);
    mustahsilChip_->setObjectName(QStringLiteral("gibChipMustahsil"));
    mustahsilChip_->setProperty("posRole", QStringLiteral("chip"));
    mustahsilChip_->setCheckable(true);
    mustahsilChip_->setAutoDefault(false);
    // Unlike clicked, toggled also fires when render calls setChecked. That call passes back the
    // value the state already holds.
    connect(mustahsilChip_, &QPushButton::toggled, this, [this](bool on) { notifier_->setOnlyMustahsil(on); });
    chips->addWidget(mustahsilChip_);
    chips->addStretch(1);
    auto* scroller = new QScrollArea(bar);
    scroller->setWidget(chipsHolder);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Measured once the chips are in the layout. With the vertical bar off, the strip keeps this
    // height and scrolls sideways when the window is too narrow for the chips.
    scroller->setFixedHeight(chipsHolder->sizeHint().height() + 4);
    layout->addWidget(scroller);
    return bar;
}

// The bar starts hidden and without texts; render fills it and shows it once there is something to
// sign in a batch.
QWidget* GibInvoicesPage::buildBatchBar(QWidget* parent) {
    batchBar_ = new QFrame(parent);
    batchBar_->setObjectName(QStringLiteral("gibBatchBar"));
    auto* row = new QHBoxLayout(batchBar_);
    row->setContentsMargins(12, 6, 8, 6);
    selectAll_ = new QCheckBox(batchBar_);
    selectAll_->setObjectName(QStringLiteral("gibSelectAll"));
    selectAll_->setAccessibleName(QStringLiteral("Tümünü Seç"));
    batchText_ = new QLabel(batchBar_);
    batchText_->setObjectName(QStringLiteral("gibBatchText"));
    batchButton_ = gib_parts::actionButton(batchBar_, QString(), QStringLiteral("gibBatchButton"), kSignGreen);
    batchButton_->setMinimumHeight(38);
    batchButton_->setAutoDefault(false);
    row->addWidget(selectAll_);
    row->addWidget(batchText_, 1);
    row->addWidget(batchButton_);
    // clicked, not toggled, because render sets this box from the state and must not trigger a
    // selection by doing so. The batch is asked for at the click, so it matches the records of
    // that moment.
    connect(selectAll_, &QCheckBox::clicked, this,
            [this](bool on) { notifier_->toggleSelectAll(notifier_->batchable(), on); });
    connect(batchButton_, &QPushButton::clicked, this, [this] { openBatchSign(); });
    batchBar_->hide();
    return batchBar_;
}

// The pages are addressed by number in render: 0 loading, 1 error, 2 list, 3 empty. Adding or
// moving a page here means changing those numbers too.
QWidget* GibInvoicesPage::buildStates(QWidget* parent) {
    states_ = new QStackedWidget(parent);
    auto* loading = new QLabel(QStringLiteral("Yükleniyor..."), states_);
    loading->setAlignment(Qt::AlignCenter);
    states_->addWidget(loading);

    auto* failure = new QWidget(states_);
    auto* failureColumn = new QVBoxLayout(failure);
    failureColumn->addStretch(1);
    auto* mark = new QLabel(QStringLiteral("⚠"), failure);
    mark->setAlignment(Qt::AlignCenter);
    mark->setStyleSheet(QStringLiteral("font-size: 36px; color: %1;").arg(PosFixedColors::dangerRed.name()));
    errorText_ = new QLabel(failure);
    errorText_->setObjectName(QStringLiteral("gibListError"));
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setWordWrap(true);
    retry_ = new QPushButton(QStringLiteral("Tekrar Dene"), failure);
    retry_->setObjectName(QStringLiteral("gibRetry"));
    failureColumn->addWidget(mark);
    failureColumn->addWidget(errorText_);
    failureColumn->addWidget(retry_, 0, Qt::AlignCenter);
    failureColumn->addStretch(1);
    // Shows the loading view, marks the provider's value as stale and subscribes again. A failing
    // invalidate is only logged, because subscribe still runs and puts an error of its own on the
    // page.
    connect(retry_, &QPushButton::clicked, this, [this] {
        notifier_->setLoading();
        try {
            container_.invalidate(gibInvoiceListProvider);
        } catch (const std::exception& error) {
            qDebug().noquote() << "[GibInvoices] list not invalidated:" << error.what();
        }
        subscribe();
    });
    states_->addWidget(failure);

    list_ = new QListView(states_);
    list_->setObjectName(QStringLiteral("gibInvoiceList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Ticks live in the notifier, not in the view's selection. The current row still works without
    // a selection and is what the keys in eventFilter act on.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // A new width can wrap the card buttons differently and change row heights, so the items have
    // to be laid out again on resize.
    list_->setResizeMode(QListView::Adjust);
    list_->setMouseTracking(true);
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    model_ = new GibInvoiceListModel(notifier_, list_);
    // The list as parent is more than ownership: sizeHint reads the viewport width through it.
    delegate_ = new GibInvoiceCardDelegate(notifier_, list_);
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    // Installed after the model is set, because the filter reads model_.
    list_->installEventFilter(this);
    connect(delegate_, &GibInvoiceCardDelegate::activated, this,
            [this](int row, GibCardAction action) { runCardAction(row, action); });
    states_->addWidget(list_);

    empty_ = new QWidget(states_);
    empty_->setObjectName(QStringLiteral("gibEmptyView"));
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->addStretch(1);
    auto* icon = new QLabel(empty_);
    icon->setPixmap(gib_parts::receiptIcon(posColors(parent).iconMuted, 48));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(QStringLiteral("Kayıtlı GİB e-Arşiv faturası bulunamadı"), empty_);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
    auto* hint = gib_parts::muted(
        empty_, QStringLiteral("Satış sonrası \"Fatura Kes\" ile oluşturulan belgeler burada listelenir."));
    hint->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(icon);
    emptyColumn->addWidget(title);
    emptyColumn->addWidget(hint);
    emptyColumn->addStretch(2);
    states_->addWidget(empty_);
    return states_;
}

// Brings the widgets in line with the state and may run often, so it is written to be repeated.
// Loading wins over an error, and an error over the list; the busy bar is set before either return
// and follows the state in all three cases.
void GibInvoicesPage::render(const GibInvoicesPageState& state) {
    busy_->setVisible(state.isBusy);
    if (state.isLoading) {
        states_->setCurrentIndex(0);
        return;
    }
    if (state.loadError) {
        errorText_->setText(QStringLiteral("Faturalar yüklenemedi: ") + *state.loadError);
        states_->setCurrentIndex(1);
        // The bar sits outside the stacked pages and would otherwise stay above the error with the
        // counts of an earlier list.
        batchBar_->hide();
        return;
    }
    pendingValue_->setText(notifier_->pendingTotals().text());
    signedValue_->setText(notifier_->signedTotals().text());
    clear_->setVisible(!state.query.isEmpty());
    for (std::size_t i = 0; i < chips_.size(); ++i) chips_[i]->setChecked(kChips[i].status == state.statusFilter);
    if (mustahsilChip_->isChecked() != state.onlyMustahsil) mustahsilChip_->setChecked(state.onlyMustahsil);

    // Only what can change the set or content of rows counts here. A tick or the busy flag leaves
    // all four values as they were and takes the cheaper branch, which also keeps the current card
    // and the keyboard's place in the list.
    const bool listChanged = state.listRevision != shownRevision_ || state.query != shownQuery_ ||
                             state.statusFilter != shownStatus_ || state.onlyMustahsil != shownOnlyMustahsil_;
    if (listChanged) {
        shownRevision_ = state.listRevision;
        shownQuery_ = state.query;
        shownStatus_ = state.statusFilter;
        shownOnlyMustahsil_ = state.onlyMustahsil;
        model_->refresh();
    } else {
        list_->viewport()->update();
    }
    // Must follow the refresh, or the old row count would pick the page. A search or filter
    // without a match also ends on the empty view.
    states_->setCurrentIndex(model_->rowCount() == 0 ? 3 : 2);

    const std::vector<GibInvoiceRecord> batch = notifier_->batchable();
    batchBar_->setVisible(!batch.empty());
    if (!batch.empty()) {
        // setChecked emits no clicked signal, so this does not come back as a select-all.
        selectAll_->setChecked(notifier_->isAllBatchSelected());
        batchText_->setText(notifier_->batchCountText());
        batchButton_->setText(QStringLiteral("✉  ") + notifier_->batchButtonText());
    }
    batchButton_->setEnabled(!state.isBusy);
}

// Single entry for mouse, keys and menu. The first switch handles what is allowed at any time,
// ticking and copying the ETTN; everything that gets past it is held back while the page is busy.
void GibInvoicesPage::runCardAction(int row, GibCardAction action) {
    const GibInvoiceRecord* found = model_->recordAt(row);
    if (!found) return;
    // A copy, because recordAt points into the notifier's list and the calls below may lead to
    // that list being replaced.
    const GibInvoiceRecord record = *found;
    const bool isBusy = notifier_->state().isBusy;
    switch (action) {
        case GibCardAction::check:
            // Tested here again, since the space key arrives without asking whether the card has a
            // checkbox.
            if (isSignableGibDraft(record)) notifier_->toggleSelectOne(record.id, !notifier_->isSelected(record.id));
            return;
        case GibCardAction::copyEttn:
            // The copy key also gets here for a record without an ETTN, so copyEttn has to deal
            // with that case.
            notifier_->copyEttn(record);
            return;
        case GibCardAction::none:
            return;
        default:
            break;
    }
    // The card's buttons wait while a document operation runs.
    if (isBusy) return;
    switch (action) {
        case GibCardAction::print:
            // Printing and the WhatsApp share are handed over as tasks, with the page as owner and
            // a label of their own; the PDF calls below are plain calls.
            GuardedTaskRunner::start(this, notifier_->printThermal(record), QStringLiteral("[GibInvoices] print"));
            break;
        case GibCardAction::openPdf:
            notifier_->openPdf(record);
            break;
        case GibCardAction::sharePdf:
            notifier_->sharePdf(record);
            break;
        case GibCardAction::whatsApp:
            GuardedTaskRunner::start(this, notifier_->shareWhatsApp(record), QStringLiteral("[GibInvoices] WhatsApp"));
            break;
        case GibCardAction::cancel:
            // The notifier decides whether cancelling can be asked for at all; without a question
            // no dialog appears.
            if (const std::optional<GibCancelQuestion> question = notifier_->beginCancel(record)) {
                openCancelDialog(*question);
            }
            break;
        default:
            break;
    }
}

// Opens the SMS signing dialog for the drafts the notifier releases. The busy test is repeated
// here because this path does not go through runCardAction.
void GibInvoicesPage::openBatchSign() {
    if (batchDialog_ || notifier_->state().isBusy) return;
    const std::optional<std::vector<GibInvoiceRecord>> drafts = notifier_->beginBatchSign();
    if (!drafts) return;
    const GibCredentials credentials = notifier_->services().credentials();
    // The dialog's notifier is built from the drafts returned above and the credentials read just
    // now, not from the page's current selection.
    auto batch = std::make_shared<GibBatchSmsNotifier>(notifier_->services(), *drafts,
                                                       GibPortalLogin{credentials.username, credentials.password});
    auto* dialog = new GibBatchSmsDialog(this, std::move(batch));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Nothing here resets this member, and the dialog deletes itself on close, so the member must
    // turn null by itself for the guard above to open again.
    batchDialog_ = dialog;
    const QPointer<GibInvoicesPage> self(this);
    connect(dialog, &QDialog::finished, this, [self, dialog](int result) {
        if (!self) return;
        // The dialog is still alive here, because Qt defers the deletion on close. A dismissed
        // dialog reports nullopt instead of a count, so the notifier hears of the end in both
        // cases.
        self->notifier_->batchSignFinished(result == QDialog::Accepted ? dialog->signedCount() : std::nullopt);
    });
    dialog->open();
}

// Asks for the reason and starts the cancellation only after the dialog was accepted. One such
// dialog may be open at a time.
void GibInvoicesPage::openCancelDialog(const GibCancelQuestion& question) {
    if (cancelDialog_) return;
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("gibCancelDialog"));
    dialog->setWindowTitle(QStringLiteral("GİB Faturasını İptal Et"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Leaves at least 40 pixels of the window free: a window 400 wide gives 360, one of 1024 gives
    // the full 440.
    dialog->setFixedWidth(std::min(440, window()->width() - 40));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("GİB Faturasını İptal Et"), dialog);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    auto* text = new QLabel(question.text, dialog);
    text->setObjectName(QStringLiteral("gibCancelText"));
    text->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(gib_parts::caption(dialog, QStringLiteral("İptal Nedeni")));
    auto* reason = new QLineEdit(question.defaultReason, dialog);
    reason->setObjectName(QStringLiteral("gibCancelReason"));
    reason->setMinimumHeight(36);
    layout->addWidget(reason);
    auto* buttons = new QHBoxLayout;
    auto* no = new QPushButton(QStringLiteral("Vazgeç"), dialog);
    no->setObjectName(QStringLiteral("gibCancelNo"));
    auto* yes = gib_parts::actionButton(dialog, QStringLiteral("İptal Et"), QStringLiteral("gibCancelYes"),
                                        PosFixedColors::dangerRed);
    yes->setMinimumHeight(38);
    no->setMinimumHeight(38);
    no->setAutoDefault(false);
    // Enter in the reason field therefore confirms the cancellation, while the other button has
    // auto-default off and does not take the key.
    yes->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(no);
    buttons->addWidget(yes);
    layout->addLayout(buttons);
    connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(yes, &QPushButton::clicked, dialog, &QDialog::accept);
    // Copied into the handler below, so the record stays the one asked about even if the list is
    // reloaded while the dialog is open.
    const GibInvoiceRecord record = question.record;
    connect(dialog, &QDialog::finished, this, [this, record, reason](int result) {
        if (result != QDialog::Accepted) return;
        // The reason is read before the dialog and its field are deleted, and is passed on as
        // typed, even when empty.
        GuardedTaskRunner::start(this, notifier_->confirmCancel(record, reason->text()),
                                 QStringLiteral("[GibInvoices] cancel"));
    });
    cancelDialog_ = dialog;
    dialog->open();
    reason->setFocus();
    reason->selectAll();
}

// Keyboard way to the card's buttons, which are only painted and cannot take the focus. It offers
// the same actions in the same order, with copying the ETTN added at the end.
void GibInvoicesPage::openActionsMenu(int row) {
    const GibInvoiceRecord* record = model_->recordAt(row);
    if (!record) return;
    const GibInvoiceCardTexts texts = GibInvoicesPageNotifier::cardTexts(*record);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("gibCardMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    std::vector<GibCardAction> actions = GibInvoiceCardDelegate::actionsOf(texts);
    if (texts.hasEttn) actions.push_back(GibCardAction::copyEttn);
    for (const GibCardAction action : actions) {
        QAction* item = menu->addAction(GibInvoiceCardDelegate::actionLabel(action));
        // Fixed when the menu opens; if the page becomes busy afterwards, runCardAction still
        // turns the action down.
        item->setEnabled(action == GibCardAction::copyEttn || !notifier_->state().isBusy);
        connect(item, &QAction::triggered, this, [this, row, action] { runCardAction(row, action); });
    }
    const QRect rect = list_->visualRect(model_->index(row));
    // visualRect is in viewport coordinates, so the viewport has to do the mapping. The menu opens
    // 24 pixels inside the card's corner, and popup returns at once.
    menu->popup(list_->viewport()->mapToGlobal(rect.topLeft() + QPoint(24, 24)));
}

// Gives the list its keys: space ticks, Enter opens the menu, the copy shortcut takes the ETTN.
// These are consumed with true; other keys, and these without a current row, go on to the list, so
// the arrows keep moving through the cards.
bool GibInvoicesPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int row = list_->currentIndex().isValid() ? list_->currentIndex().row() : -1;
        if (row >= 0 && key->key() == Qt::Key_Space) {
            runCardAction(row, GibCardAction::check);
            return true;
        }
        if (row >= 0 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            openActionsMenu(row);
            return true;
        }
        if (row >= 0 && key->matches(QKeySequence::Copy)) {
            runCardAction(row, GibCardAction::copyEttn);
            return true;
        }
    }
    // A model reset clears the current row. Coming back into the list then picks the first card,
    // so that the keys have something to act on; the event itself is passed on.
    if (watched == list_ && event->type() == QEvent::FocusIn && !list_->currentIndex().isValid() &&
        model_->rowCount() > 0) {
        list_->setCurrentIndex(model_->index(0));
    }
    return QWidget::eventFilter(watched, event);
}

// Called by the notifier through its services. While one box is open, further calls do nothing, so
// repeated attempts do not stack up warnings.
void GibInvoicesPage::promptMissingSettings() {
    if (prompt_) return;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("GİB Ayarları Eksik"),
                                QStringLiteral("GİB işlemleri yapabilmek için önce GİB İnteraktif Vergi Dairesi "
                                               "kullanıcı adı ve şifrenizi tanımlamalısınız."),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("gibInvoicesSettingsMissing"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->addButton(QStringLiteral("Kapat"), QMessageBox::RejectRole);
    QPushButton* open = box->addButton(QStringLiteral("Ayarları Aç"), QMessageBox::AcceptRole);
    open->setObjectName(QStringLiteral("gibInvoicesOpenSettings"));
    const QPointer<GibInvoicesPage> self(this);
    // The box closes on either button by itself; this only adds the settings dialog for the
    // accepting one.
    connect(open, &QPushButton::clicked, this, [self] {
        if (self) GibSettingsDialog::show(self, self->container_);
    });
    prompt_ = box;
    box->open();
}

// The factory keeps a reference to container, which must therefore live as long as the router can
// open pages. Each call makes a new page with default options and no parent, ignoring the route
// state.
void registerGibInvoicesPage(Router& router, ProviderContainer& container) {
    router.registerPage(QStringLiteral("/settings/gib-invoices"),
                        [&container](const RouteState&) -> QWidget* { return new GibInvoicesPage(container); });
}

}  // namespace korvala
