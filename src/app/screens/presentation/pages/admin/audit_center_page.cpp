/*
 * Shows the audit log with its filters, an integrity banner and dialogs for the date range and a
 * single event. AuditCenterPage::build() checks access and creates the model and the widgets, or
 * just a refusal. Every filter control follows one path: it writes to the model and calls
 * reload(), which starts the model's load as a task. The model's listener calls render(), which
 * copies the state into the widgets, so these are never the source of truth for the results. A
 * null model_ marks a refused page, and the methods that may run late check it first.
 */
#include "presentation/pages/admin/audit_center_page.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "config/router.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/audit_controller.h"
#include "presentation/pages/admin/admin_centre_frame.h"
#include "providers/auth_providers.h"

namespace korvala {

namespace {

// Handed to adminCentreRoot() as the object name the dark style sheet is tied to.
const QString kAuditRootName = QStringLiteral("auditCenter");

// Shared by the old and the new value, which differ in colour alone; %1 stands for both text and
// border. The fixed font keeps the characters of two values lined up for comparison, and the
// selection flags let the text be copied with mouse or keyboard.
QLabel* valueBox(const QString& text, const QColor& colour, QWidget* parent) {
    auto* box = new QLabel(text, parent);
    box->setWordWrap(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    box->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %1; border-radius: 6px;"
                                      " padding: 8px; }")
                           .arg(colour.name(), admin_dark::background.name()));
    return box;
}

// One event of the list: the type chip in the event's colour, the time, the headline, the user
// and the device.
QWidget* eventCard(const AuditEvent& event, QWidget* parent) {
    // The wording is worked out by auditEventCard() and the colour by auditEventColour(); this
    // function does the layout only.
    const AuditEventCard text = auditEventCard(event);
    const QColor tint = QColor::fromRgb(auditEventColour(event.eventType));
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("auditEventCard"));
    card->setStyleSheet(QStringLiteral("#auditEventCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                            .arg(admin_dark::card.name(), admin_dark::line.name()));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(4);
    auto* top = new QHBoxLayout;
    auto* chip = new QLabel(text.type, card);
    chip->setObjectName(QStringLiteral("typeChip"));
    // The chip's back is the text colour at 48 of 255, about 19 percent, so the text stands out on
    // its own tint. name() would drop the alpha, which is why the channels are passed one by one
    // to rgba().
    QColor chipBack = tint;
    chipBack.setAlpha(48);
    // In a chain of single arg() calls, each one fills the lowest marker still left, so their
    // order has to match %1 to %5.
    chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,%5); border-radius: 6px;"
                                       " padding: 2px 8px; font-weight: bold; }")
                            .arg(tint.name())
                            .arg(chipBack.red())
                            .arg(chipBack.green())
                            .arg(chipBack.blue())
                            .arg(chipBack.alpha()));
    top->addWidget(chip);
    top->addStretch(1);
    auto* time = new QLabel(text.time, card);
    time->setStyleSheet(QStringLiteral("color: %1;").arg(admin_dark::muted.name()));
    top->addWidget(time);
    layout->addLayout(top);
    auto* headline = new QLabel(text.headline, card);
    headline->setObjectName(QStringLiteral("headline"));
    headline->setWordWrap(true);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    layout->addWidget(headline);
    auto* who = new QLabel(text.user + QStringLiteral("  •  ") + text.device, card);
    who->setObjectName(QStringLiteral("who"));
    who->setStyleSheet(QStringLiteral("color: %1;").arg(admin_dark::muted.name()));
    layout->addWidget(who);
    return card;
}

}  // namespace

AuditRangeDialog::AuditRangeDialog(const std::optional<AuditDayRange>& current, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Tarih Aralığı Seçin"));
    setObjectName(QStringLiteral("auditRangeDialog"));
    const QDate first(2025, 1, 1);
    // Computed when the dialog is built, so the upper limit moves with the current day. Days
    // outside these limits can't be picked in either calendar.
    const QDate last = QDate::currentDate().addDays(365);
    auto* layout = new QVBoxLayout(this);
    auto* calendars = new QGridLayout;
    start_ = new QCalendarWidget(this);
    end_ = new QCalendarWidget(this);
    for (QCalendarWidget* calendar : {start_, end_}) {
        calendar->setDateRange(first, last);
        calendar->setGridVisible(true);
    }
    const QDate today = QDate::currentDate();
    // Opens on the range in use, so a small change doesn't mean picking both days again; without
    // one, both calendars start on today.
    start_->setSelectedDate(current ? current->start : today);
    end_->setSelectedDate(current ? current->end : today);
    calendars->addWidget(new QLabel(QStringLiteral("Başlangıç"), this), 0, 0);
    calendars->addWidget(new QLabel(QStringLiteral("Bitiş"), this), 0, 1);
    calendars->addWidget(start_, 1, 0);
    calendars->addWidget(end_, 1, 1);
    layout->addLayout(calendars);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("İptal"), QDialogButtonBox::RejectRole);
    QPushButton* pick = buttons->addButton(QStringLiteral("Seç"), QDialogButtonBox::AcceptRole);
    pick->setObjectName(QStringLiteral("pickRange"));
    pick->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// The two calendars are independent, so the end may lie before the start. Instead of refusing
// that, the days are put in order: a start of 20 March and an end of 5 March give 5 to 20 March.
// The same day in both gives a range whose ends are equal.
AuditDayRange AuditRangeDialog::range() const {
    const QDate a = start_->selectedDate();
    const QDate b = end_->selectedDate();
    return a <= b ? AuditDayRange{a, b} : AuditDayRange{b, a};
}

// Copies what it shows into labels while being built and keeps no reference to the event, so the
// model may replace its list while the dialog is open.
AuditDetailDialog::AuditDetailDialog(const AuditEvent& event, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("auditDetailDialog"));
    setWindowTitle(QStringLiteral("Detay: ") + event.eventType.toUpper());
    setStyleSheet(QStringLiteral("#auditDetailDialog { background: %1; } #auditDetailDialog QLabel { color: %2; }")
                      .arg(admin_dark::card.name(), admin_dark::text.name()));
    resize(560, 620);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Detay: ") + event.eventType.toUpper(), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);
    layout->addWidget(title);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The selector reaches the viewport and the content widget inside it. Both have to be
    // transparent for the dialog's card colour to show through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* content = new QWidget(scroll);
    auto* rows = new QVBoxLayout(content);
    for (const auto& [label, value] : auditDetailRows(event)) {
        auto* name = new QLabel(label, content);
        // A widget's own sheet wins over one inherited from a parent, so this muted colour
        // overrides the dialog's rule for labels.
        name->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(admin_dark::muted.name()));
        auto* shown = new QLabel(value, content);
        shown->setObjectName(QStringLiteral("detailValue"));
        shown->setWordWrap(true);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        rows->addWidget(name);
        rows->addWidget(shown);
    }
    auto* line = new QFrame(content);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(admin_dark::line.name()));
    rows->addWidget(line);
    // Old and new values are tested separately, so an event with just one of them shows one box. A
    // value that is present but empty still gets its heading and box.
    if (event.oldValue) {
        rows->addWidget(new QLabel(QStringLiteral("Eski Değer:"), content));
        QLabel* old = valueBox(*event.oldValue, QColor(0xF8, 0x71, 0x71), content);
        old->setObjectName(QStringLiteral("oldValue"));
        rows->addWidget(old);
    }
    if (event.newValue) {
        rows->addWidget(new QLabel(QStringLiteral("Yeni Değer:"), content));
        QLabel* fresh = valueBox(*event.newValue, QColor(0x4A, 0xDE, 0x80), content);
        fresh->setObjectName(QStringLiteral("newValue"));
        rows->addWidget(fresh);
    }
    rows->addStretch(1);
    // Set once the layout is filled, because the scroll area works from the layout its widget
    // already has.
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    auto* close = new QPushButton(QStringLiteral("Kapat"), this);
    close->setObjectName(QStringLiteral("closeDetail"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
}

AuditCenterPage::AuditCenterPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    root_ = adminCentreRoot(this, kAuditRootName);
    subscriptions_.push_back(container_.listen(currentUserProvider, [this](const auto&) {
        // Put off to the next turn of the event loop, so the content isn't torn down inside the
        // provider's notification; `this` as context cancels the call if the page goes first.
        QTimer::singleShot(0, this, [this] { build(); });
    }));
    build();
}

AuditCenterPage::~AuditCenterPage() = default;

void AuditCenterPage::build() {
    const std::shared_ptr<const AuthUser> user = container_.read(currentUserProvider);
    const bool refused = !mayEnterCentre(user.get(), Permission::settingsAudit);
    // A change of user that leaves access as it was keeps the content, and with it the filters and
    // the loaded list. An empty stack means nothing has been built yet, so the first call goes on
    // whatever the access.
    if (root_->count() > 0 && refused == refused_) return;
    refused_ = refused;
    clearCentreRoot(root_);
    // From here render(), reload() and the dialog openers return early, until a new model is made
    // for a user with access.
    model_.reset();
    if (refused) {
        root_->addWidget(adminRefusal(root_, QStringLiteral("Bu sayfaya erişim yetkiniz bulunmuyor.")));
        return;
    }
    model_ = std::make_unique<AuditCenterModel>(container_.read(auditControllerProvider));
    model_->setListener([this] { render(); });
    // The content has to be in place before reload(), because the load reports through the
    // listener and render() writes to these widgets.
    root_->addWidget(buildContent());
    reload();
}

// Creates the widgets and wires them up, but leaves the range text, the banner text and the clear
// button's visibility to render().
QWidget* AuditCenterPage::buildContent() {
    auto* content = new QWidget(root_);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(10);
    QHBoxLayout* bar = adminTopBar(content, container_, QStringLiteral("Denetim Merkezi (Audit Center)"));
    QPushButton* refresh = adminBarButton(content, QStringLiteral("⟳"), QStringLiteral("Yenile"), QStringLiteral("refreshButton"));
    connect(refresh, &QPushButton::clicked, this, [this] { reload(); });
    bar->addWidget(refresh);
    layout->addLayout(bar);

    banner_ = new QLabel(content);
    banner_->setObjectName(QStringLiteral("integrityBanner"));
    banner_->setWordWrap(true);
    banner_->setContentsMargins(16, 10, 16, 10);
    layout->addWidget(banner_);

    auto* panel = new QWidget(content);
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(16, 0, 16, 0);
    auto* first = new QHBoxLayout;
    search_ = new QLineEdit(panel);
    search_->setObjectName(QStringLiteral("searchField"));
    search_->setPlaceholderText(QStringLiteral("Arama yapın (Kullanıcı, varlık, notlar)..."));
    search_->setClearButtonEnabled(true);
    // Typing alone doesn't query anything: the text reaches the model on Enter or through the
    // button. It is trimmed, so " ali " searches for "ali", in line with the trimmed comparison in
    // render().
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        model_->setSearchText(search_->text().trimmed());
        reload();
    });
    first->addWidget(search_, 1);
    auto* find = new QPushButton(QStringLiteral("Ara"), panel);
    find->setObjectName(QStringLiteral("searchButton"));
    connect(find, &QPushButton::clicked, this, [this] {
        model_->setSearchText(search_->text().trimmed());
        reload();
    });
    first->addWidget(find);
    rows->addLayout(first);
    auto* second = new QHBoxLayout;
    types_ = new QComboBox(panel);
    types_->setObjectName(QStringLiteral("typeFilter"));
    types_->addItems(auditTypeFilters());
    // `activated` fires for a choice by the user and not for setCurrentIndex(). With
    // currentIndexChanged, the call in render() could start another load.
    connect(types_, &QComboBox::activated, this, [this](int index) {
        // The index is looked up in the same list that filled the box, so the order must be the
        // same on every call. An index outside it falls back to all types.
        model_->setType(auditTypeFilters().value(index, auditAllTypes()));
        reload();
    });
    second->addWidget(types_, 1);
    rangeButton_ = new QPushButton(panel);
    rangeButton_->setObjectName(QStringLiteral("rangeButton"));
    connect(rangeButton_, &QPushButton::clicked, this, [this] { openRangeDialog(); });
    second->addWidget(rangeButton_, 1);
    clear_ = new QPushButton(QStringLiteral("✕"), panel);
    clear_->setObjectName(QStringLiteral("clearFilters"));
    clear_->setToolTip(QStringLiteral("Filtreleri temizle"));
    clear_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; }").arg(admin_dark::red.name()));
    connect(clear_, &QPushButton::clicked, this, [this] {
        // The field is emptied by hand because render() leaves it alone while it has focus, and
        // the old text could otherwise stay on screen with no filter behind it.
        search_->clear();
        model_->clearFilters();
        reload();
    });
    second->addWidget(clear_);
    rows->addLayout(second);
    layout->addWidget(panel);

    // The pages are addressed by number in render(): 0 is the busy bar, 1 the empty text and 2 the
    // list. The order of the addWidget() calls below sets these numbers.
    body_ = new QStackedWidget(content);
    empty_ = new QLabel(QStringLiteral("Eşleşen denetim kaydı bulunamadı."), body_);
    empty_->setObjectName(QStringLiteral("emptyText"));
    empty_->setAlignment(Qt::AlignCenter);
    list_ = new QListWidget(body_);
    list_->setObjectName(QStringLiteral("eventList"));
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { openDetail(list_->row(item)); });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { openDetail(list_->row(item)); });
    body_->addWidget(adminBusyPane(body_));
    body_->addWidget(empty_);
    body_->addWidget(adminListPane(list_, body_));
    layout->addWidget(body_, 1);
    return content;
}

// Fetches again with the filters the model holds at that moment, so a filter has to be set before
// this call.
void AuditCenterPage::reload() {
    if (!model_) return;
    GuardedTaskRunner::start(this, model_->load(), QStringLiteral("[AuditCenter] load"));
}

// Can be called at any time and redraws everything from the state. The guard covers a refused page
// and the time before the first content exists.
void AuditCenterPage::render() {
    if (!model_ || !banner_) return;
    const AuditCenterModel::State& state = model_->state();
    // These defaults are for an integrity that is neither verified nor broken, that is, while the
    // check has no result yet. Verified changes the text alone; broken changes the icon, text and
    // colour.
    QString icon = QStringLiteral("✔  ");
    QString text = QStringLiteral("İşlem kayıtlarının bütünlüğü denetleniyor…");
    QColor colour = admin_dark::green;
    if (state.integrity == AuditIntegrity::verified) {
        text = QStringLiteral("İşlem zinciri doğrulandı • kullanıcı, cihaz, zaman ve değişiklik kanıtı korunuyor");
    } else if (state.integrity == AuditIntegrity::broken) {
        icon = QStringLiteral("⚠  ");
        text = QStringLiteral("Uyarı: işlem kayıt zincirinin bütünlüğü doğrulanamadı");
        colour = admin_dark::darkRed;
    }
    banner_->setText(icon + text);
    banner_->setProperty("integrity", static_cast<int>(state.integrity));
    banner_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; font-weight: bold; }").arg(colour.name()));

    // Text being typed must not be overwritten by a load that ends meanwhile, so a focused field
    // is left alone. Comparing the trimmed text also keeps "ali " as it is when the state holds
    // "ali".
    if (search_->text().trimmed() != state.searchText && !search_->hasFocus()) search_->setText(state.searchText);
    // indexOf() gives -1 for a type that isn't in the list; max() turns that into 0, so the first
    // entry is shown rather than a blank box.
    types_->setCurrentIndex(std::max(0, static_cast<int>(auditTypeFilters().indexOf(state.type))));
    rangeButton_->setText(QStringLiteral("▦  ") + auditRangeText(state.range));
    clear_->setVisible(model_->hasActiveFilter());

    if (state.isBusy && !state.hasLoaded) {
        body_->setCurrentIndex(0);
        return;
    }
    if (state.isBusy) {
        body_->setCurrentIndex(0);
        return;
    }
    if (state.events.empty()) {
        body_->setCurrentIndex(1);
        // Drops the cards of the previous result, so no old rows remain behind the empty text.
        list_->clear();
        return;
    }
    // Rows are added in the order of state.events, one per event, because openDetail() uses the
    // row number as index into that list. Sorting or skipping rows here would open the wrong
    // event.
    list_->clear();
    for (const AuditEvent& event : state.events) {
        auto* item = new QListWidgetItem(list_);
        QWidget* card = eventCard(event, list_);
        // An item doesn't take its height from the widget placed on it, so without this hint the
        // card would be squeezed into a plain text row.
        item->setSizeHint(card->sizeHint());
        list_->setItemWidget(item, card);
    }
    // There is at least one row at this point, so row 0 exists; making it current gives the
    // keyboard a starting point.
    list_->setCurrentRow(0);
    body_->setCurrentIndex(2);
}

// Returns at once, as open() doesn't block; the choice arrives later through the accepted signal.
// Cancelling leaves the filter as it was.
void AuditCenterPage::openRangeDialog() {
    if (!model_) return;
    auto* dialog = new AuditRangeDialog(model_->state().range, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    rangeDialog_ = dialog;
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        // Tested again because access may have been lost while the dialog was open, and build()
        // then resets the model.
        if (!model_) return;
        model_->setRange(dialog->range());
        reload();
    });
    dialog->open();
}

// The row comes from the list widget and the events from the model, so the bounds are checked
// against the model. A row of -1, which the list gives for an item it doesn't hold, is turned away
// too.
void AuditCenterPage::openDetail(int row) {
    if (!model_ || row < 0 || row >= static_cast<int>(model_->state().events.size())) return;
    auto* dialog = new AuditDetailDialog(model_->state().events[static_cast<std::size_t>(row)], this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    detailDialog_ = dialog;
    dialog->open();
}

void registerAuditCenterPage(Router& router, ProviderContainer& container) {
    // The container is captured by reference and must outlive the route; each call of the factory
    // makes a new page with its own model and filters.
    router.registerPage(QStringLiteral("/admin/audit"),
                        [&container](const RouteState&) -> QWidget* { return new AuditCenterPage(container); });
}

}  // namespace korvala
