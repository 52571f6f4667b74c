/*
 * Shows one day's report in a stack of three views: a spinner, an error with a retry button, and a
 * scrolling body. A subscription to the day's provider feeds setReport, which picks the view and,
 * when there is a report, refreshes the banner, tiles, payment card and operations card. Changing
 * the day drops the held report, builds a new cash panel and subscribes again. Printing and
 * sharing both start from the held report and do nothing without one; printing runs as a coroutine
 * that can outlast the page.
 */
#include "presentation/pages/end_of_day_page.h"

#include <QDateTime>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QUuid>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/controllers/end_of_day_banner.h"
#include "presentation/controllers/end_of_day_whatsapp_text.h"
#include "presentation/controllers/print_settings.h"
#include "presentation/controllers/z_report_builder.h"
#include "presentation/pages/end_of_day_cash_panel.h"
#include "presentation/pages/end_of_day_orders_and_receivables.h"
#include "presentation/pages/end_of_day_panels.h"
#include "presentation/pages/end_of_day_whatsapp_dialog.h"
#include "presentation/widgets/deferred_rebuild.h"
#include "presentation/widgets/korvala_surface.h"
#include "presentation/widgets/painted_box.h"
#include "providers/end_of_day_providers.h"
#include "providers/print_documents_providers.h"
#include "providers/settings_providers.h"

namespace korvala {

namespace {

// Reaches the guarded runner converted to milliseconds, as 30000.
constexpr std::chrono::seconds printLimit{30};
const QString printedText = QStringLiteral("Gün sonu raporu yazdırma kuyruğuna eklendi.");
const QString printFailurePrefix = QStringLiteral("Yazdırma başlatılamadı: ");
const QString noSettingsText = QStringLiteral("Ayarlar yüklenemedi.");

AppNotice noticeOf(QString text, bool isError) {
    AppNotice notice;
    notice.text = std::move(text);
    notice.backgroundColor = isError ? PosFixedColors::dangerRed : PosFixedColors::brandGreen;
    return notice;
}

// The arguments are taken by value because the coroutine outlives the call that starts it: a
// reload during printing cannot change the report being queued. `container` is a bare pointer and
// must stay valid until the task ends. Each path that finds the page still there ends in
// finishPrinting, without which the print button would stay disabled.
QCoro::Task<> printReport(QPointer<EndOfDayPage> page, ProviderContainer* container, EndOfDayReport report,
                          QString countedText, QDate day, std::function<void(AppNotice)> notify) {
    try {
        const std::optional<Settings> settings = settingsForPrint(*container, QStringLiteral("[EndOfDayPage]"));
        if (!page) co_return;
        if (!settings) {
            notify(noticeOf(noSettingsText, true));
            page->finishPrinting();
            co_return;
        }
        ZReportBuilder::Request request = ZReportBuilder::build(report, countedText, day);
        const std::shared_ptr<PrintingApplicationService> printing = container->read(printingApplicationServiceProvider);
        if (!printing) throw StateError(QStringLiteral("Yazdırma veritabanı hazır değil."));
        co_await GuardedTaskRunner::guarded(
            page.data(), printing->queueDayReport(day, std::move(request.sections), *settings),
            std::chrono::duration_cast<std::chrono::milliseconds>(printLimit));
        // The page can be destroyed during the wait. The QPointer is then null, and the task ends
        // without a notice and without touching the page.
        if (!page) co_return;
        notify(noticeOf(printedText, false));
    } catch (const std::exception& error) {
        if (!page) co_return;
        notify(noticeOf(printFailurePrefix + userMessageOf(error), true));
    }
    // Reached after success and after a caught error alike. The page is checked again because the
    // notice callback has run in between.
    if (page) page->finishPrinting();
}

PaintedButton* bannerButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new PaintedButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setMinimumHeight(38);
    return button;
}

}  // namespace

// The spinner is added first and is therefore the view shown until setReport picks another. The
// order matters at the end: follow() may render a report at once, so the body, its cards and the
// stack have to exist before it.
EndOfDayPage::EndOfDayPage(ProviderContainer& container, QDate selectedDate, Options options, QWidget* parent)
    : QWidget(parent), container_(container), day_(selectedDate), options_(std::move(options)) {
    setObjectName(QStringLiteral("endOfDayPage"));
    stack_ = new QStackedLayout(this);

    loading_ = new QWidget(this);
    auto* loadingLayout = new QVBoxLayout(loading_);
    auto* spinner = new QProgressBar(loading_);
    // An equal minimum and maximum of 0 turns the bar into a busy indicator with no percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 6);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    stack_->addWidget(loading_);

    error_ = new QWidget(this);
    error_->setObjectName(QStringLiteral("reportError"));
    auto* errorLayout = new QVBoxLayout(error_);
    errorLayout->setSpacing(10);
    auto* icon = toneLabel(new QLabel(QStringLiteral("⚠"), error_), PosFixedColors::dangerRed, false, 40);
    auto* title = new QLabel(QStringLiteral("Rapor yüklenemedi"), error_);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(17);
    title->setFont(titleFont);
    errorText_ = new QLabel(error_);
    errorText_->setObjectName(QStringLiteral("reportErrorText"));
    errorText_->setWordWrap(true);
    errorText_->setAlignment(Qt::AlignCenter);
    auto* retry = new PaintedButton(QStringLiteral("⟳  Tekrar dene"), error_);
    retry->setLook({.fill = PosFixedColors::brandGreen, .text = Qt::white, .radius = 8, .paddingX = 18, .paddingY = 8, .isBold = true});
    retry_ = retry;
    retry_->setObjectName(QStringLiteral("retryButton"));
    retry_->setAutoDefault(false);
    connect(retry_, &QPushButton::clicked, this, &EndOfDayPage::refresh);
    errorLayout->addStretch(1);
    for (QWidget* item : {static_cast<QWidget*>(icon), static_cast<QWidget*>(title), static_cast<QWidget*>(errorText_)}) {
        errorLayout->addWidget(item, 0, Qt::AlignHCenter);
    }
    errorLayout->addWidget(retry_, 0, Qt::AlignHCenter);
    errorLayout->addStretch(1);
    stack_->addWidget(error_);

    buildBody();
    stack_->addWidget(scroll_);

    auto* printKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    // Ctrl+P works only while the focus is in this page or one of its children, so it does not
    // print from elsewhere in the window.
    printKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(printKey, &QShortcut::activated, this, &EndOfDayPage::pressPrint);
    follow();
}

EndOfDayPage::~EndOfDayPage() = default;

void EndOfDayPage::buildBody() {
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("endOfDayBody"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The day's body is nearly always taller than the window: laid out first beside the bar,
    // it is not laid out again when the bar appears. The first show lets the bar go if unneeded.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Given to the scroll area before it is filled: a filled tree moved under a new parent
    // would resolve every child's style, font and palette once more.
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("endOfDayContent"));
    scroll_->setWidget(content_);
    // The viewport under it fills the same colour.
    content_->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(14);
    column->addWidget(buildBanner());

    tiles_ = new QWidget(content_);
    tiles_->setObjectName(QStringLiteral("headlineTiles"));
    tileGrid_ = new QGridLayout(tiles_);
    tileGrid_->setContentsMargins(0, 0, 0, 0);
    tileGrid_->setSpacing(10);
    column->addWidget(tiles_);

    // Starts stacked. relayout looks at this direction as well as its own flag, so its first run
    // applies the stretches and alignments even if the flag already has the right value.
    columns_ = new QBoxLayout(QBoxLayout::TopToBottom);
    columns_->setSpacing(16);
    left_ = new QWidget(content_);
    auto* leftLayout = new QVBoxLayout(left_);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(8);
    leftLayout->addWidget(endOfDaySectionHeader(QStringLiteral("▦"), QStringLiteral("Kasa Özeti"), left_));
    // The header has index 0 and this stretch follows it; newCashPanel inserts at index 1, between
    // the two.
    leftLayout->addStretch(1);
    right_ = new QWidget(content_);
    auto* rightLayout = new QVBoxLayout(right_);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(8);
    rightLayout->addWidget(endOfDaySectionHeader(QStringLiteral("◔"), QStringLiteral("Ödeme Dağılımı"), right_));
    // Each card first, then what it holds, built in place.
    KorvalaSurface* paymentCard = endOfDayCard(nullptr, 0, right_);
    payment_ = new EndOfDayPaymentBreakdown(paymentCard);
    paymentCard->setChild(payment_);
    rightLayout->addWidget(paymentCard);
    rightLayout->addSpacing(6);
    rightLayout->addWidget(
        endOfDaySectionHeader(QStringLiteral("⇆"), QStringLiteral("Sipariş & Günlük İşlemler"), right_));
    KorvalaSurface* operationsCard = endOfDayCard(nullptr, 0, right_);
    operations_ = new EndOfDayOrdersAndReceivables(operationsCard);
    operationsCard->setChild(operations_);
    rightLayout->addWidget(operationsCard);
    rightLayout->addStretch(1);
    // Stretches of 5 and 6 share the width when the columns stand side by side: 1116 px less the
    // spacing of 16 leaves 1100, so 500 for the left and 600 for the right if the contents allow
    // it.
    columns_->addWidget(left_, 5, Qt::AlignTop);
    columns_->addWidget(right_, 6, Qt::AlignTop);
    column->addLayout(columns_);
    column->addStretch(1);
    // Comes last because it also sets the tab order, which needs the banner's buttons and the
    // operations card.
    newCashPanel();
}

QWidget* EndOfDayPage::buildBanner() {
    const PosColorPalette& colors = posColors(this);
    auto* banner = new PaintedFrame({.fill = colors.surface, .border = colors.border, .radius = 12}, content_);
    banner->setObjectName(QStringLiteral("actionBanner"));
    bannerLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, banner);
    bannerLayout_->setContentsMargins(14, 10, 14, 10);
    bannerLayout_->setSpacing(10);
    auto* state = new QHBoxLayout;
    state->setSpacing(10);
    pill_ = new PaintedBox(QString(), banner);
    pill_->setObjectName(QStringLiteral("drawerPill"));
    activity_ = new QLabel(banner);
    activity_->setObjectName(QStringLiteral("activitySummary"));
    activity_->setWordWrap(true);
    state->addWidget(pill_);
    state->addWidget(activity_, 1);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    PaintedButton* whatsapp = bannerButton(QStringLiteral("✆  WhatsApp"), "whatsappButton", banner);
    whatsapp->setLook({.fill = PosFixedColors::brandGreen, .text = Qt::white, .radius = 8, .paddingX = 14, .isBold = true});
    whatsapp_ = whatsapp;
    connect(whatsapp_, &QPushButton::clicked, this, [this] { openWhatsAppDialog(); });
    PaintedButton* print = bannerButton(QString(), "printButton", banner);
    print->setLook({.border = colors.border,
                    .text = colors.textPrimary,
                    .radius = 8,
                    .paddingX = 14,
                    .disabledText = colors.textMuted});
    print_ = print;
    connect(print_, &QPushButton::clicked, this, &EndOfDayPage::pressPrint);
    actions->addWidget(whatsapp_);
    actions->addWidget(print_);
    bannerLayout_->addLayout(state, 1);
    bannerLayout_->addLayout(actions);
    renderPrintButton();
    return banner;
}

// A panel belongs to the day it was built with, so a new day gets a new panel instead of a reset
// one. The old one leaves the layout first, which frees index 1 for its successor, and is then
// given to discardLater.
void EndOfDayPage::newCashPanel() {
    auto* leftLayout = static_cast<QVBoxLayout*>(left_->layout());
    if (cashPanel_) {
        leftLayout->removeWidget(cashPanel_);
        discardLater(cashPanel_);
    }
    EndOfDayCashPanel::Options options;
    options.notify = options_.notify;
    cashPanel_ = new EndOfDayCashPanel(container_, day_, options, left_);
    leftLayout->insertWidget(1, cashPanel_);
    orderTabs();
}

void EndOfDayPage::orderTabs() {
    // Tab follows the layout: the banner, the cash panel, then the movements. A new day's
    // panel is built last and would otherwise come last.
    std::vector<QWidget*> chain{whatsapp_, print_};
    // The chain starts with the two banner buttons, then takes the children of each part that
    // accept Tab; those that take no focus, or only clicks, are left out. Hidden children are
    // kept, so they have their place once they appear.
    for (QWidget* part : {static_cast<QWidget*>(cashPanel_), static_cast<QWidget*>(operations_)}) {
        for (QWidget* child : part->findChildren<QWidget*>()) {
            if (child->focusPolicy() & Qt::TabFocus) chain.push_back(child);
        }
    }
    // Links neighbours pair by pair: for A, B, C it sets A before B, then B before C.
    for (std::size_t i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
}

// Listening comes before reading, and the value read is passed on directly, so a report that is
// already there appears without waiting for a change. The assignment replaces the subscription to
// the day before.
void EndOfDayPage::follow() {
    reportSubscription_ = endOfDayReportProvider.listen(
        container_, day_, [this](const std::shared_ptr<const AsyncValue<EndOfDayReport>>& value) { setReport(value); });
    setReport(container_.read(endOfDayReportProvider.of(day_)));
}

// `report_` points into `reportValue_`, so both are cleared together. Clearing them before
// follow() makes setReport show the spinner instead of the previous day's figures, and keeps
// printing and sharing idle until the new report arrives. The same day again changes nothing and
// keeps the cash panel with its input.
void EndOfDayPage::setSelectedDate(QDate day) {
    if (day == day_) return;
    day_ = day;
    report_ = nullptr;
    reportValue_.reset();
    newCashPanel();
    follow();
}

// Only the current day is invalidated. The fresh value comes back through the subscription, so
// nothing is rendered here.
void EndOfDayPage::refresh() { endOfDayReportProvider.invalidate(container_, day_); }

// The value is tested before the error, so a result carrying both still shows its report. An error
// without a value takes over the view.
void EndOfDayPage::setReport(const std::shared_ptr<const AsyncValue<EndOfDayReport>>& value) {
    if (!value) return;
    if (const std::optional<EndOfDayReport>& report = value->value()) {
        // Held, not copied: the day's report carries every movement.
        reportValue_ = value;
        // The pointer leads into the object that `reportValue_` now holds, and is valid only as
        // long as that is kept. The two must always be set together.
        report_ = &*report;
        renderReport(*report_);
        stack_->setCurrentWidget(scroll_);
    } else if (value->hasError()) {
        errorText_->setText(value->errorMessage());
        toneLabel(errorText_, posColors(this).textMuted);
        stack_->setCurrentWidget(error_);
    } else if (!report_) {
        // Reading again keeps the report on screen; only a first read shows the spinner.
        stack_->setCurrentWidget(loading_);
    }
}

// `report` has to be the one inside `reportValue_`, because the operations card receives a pointer
// to it that shares ownership of that value.
void EndOfDayPage::renderReport(const EndOfDayReport& report) {
    const PosColorPalette& colors = posColors(this);
    const bool isSaved = EndOfDayBanner::isCountSaved(report);
    const PosColorPalette::Tone& tone = isSaved ? colors.success : colors.warning;
    pill_->setText((isSaved ? QStringLiteral("✔  ") : QStringLiteral("▤  ")) + EndOfDayBanner::pillText(report));
    pill_->setProperty("isSaved", isSaved);
    static_cast<PaintedBox*>(pill_)->setLook(
        {.fill = tone.tint, .text = tone.text, .radius = 12, .paddingX = 14, .paddingY = 6, .isBold = true});
    activity_->setText(EndOfDayBanner::activityText(report));
    toneLabel(activity_, colors.textSecondary);
    payment_->setReport(report);
    operations_->setReport(std::shared_ptr<const EndOfDayReport>(reportValue_, &report));
    // Runs before the tiles are rendered so that `tileColumns_` fits the current width when new
    // tiles are placed.
    relayout();
    renderTiles();
}

// Without a report the list is empty and any tiles are cleared.
void EndOfDayPage::renderTiles() {
    std::vector<EndOfDayBanner::Tile> tiles;
    if (report_) tiles = EndOfDayBanner::tiles(*report_);
    const void* colors = &posColors(this);
    // A reload keeps the tiles, each a styled widget of its own, and changes only their figures.
    const auto isSameTile = [](const EndOfDayBanner::Tile& a, const EndOfDayBanner::Tile& b) {
        return a.label == b.label && a.tone == b.tone && a.icon == b.icon && a.isHighlighted == b.isHighlighted;
    };
    // The sizes are compared before std::equal, which would otherwise read past the end of a
    // shorter `shownTiles_`. The values are left out of the comparison: a tile whose amount alone
    // changed counts as the same.
    const bool isSameKind = colors == shownTileColors_ && tiles.size() == shownTiles_.size() &&
                            std::equal(tiles.begin(), tiles.end(), shownTiles_.begin(), isSameTile);
    if (isSameKind) {
        for (int i = 0; i < tileGrid_->count(); ++i) {
            // Grid item i shows tile i, since placeTiles takes the items out and puts them back in
            // the same order. The cast relies on the grid holding nothing but metric tiles.
            auto* tile = static_cast<EndOfDayMetricTile*>(tileGrid_->itemAt(i)->widget());
            tile->setValue(tiles[static_cast<std::size_t>(i)].value);
        }
        shownTiles_ = std::move(tiles);
        return;
    }
    clearLayoutLater(tileGrid_);
    // Cell 0, 0 is only a holding place for every new tile; placeTiles below spreads them out.
    for (const EndOfDayBanner::Tile& tile : tiles) tileGrid_->addWidget(new EndOfDayMetricTile(tile, tiles_), 0, 0);
    shownTiles_ = std::move(tiles);
    shownTileColors_ = colors;
    placeTiles();
}

// Takes every tile out of the grid and adds it again row by row. Deleting an item frees the
// layout's entry and not the widget, which stays a child of `tiles_`.
void EndOfDayPage::placeTiles() {
    std::vector<QWidget*> shown;
    while (QLayoutItem* item = tileGrid_->takeAt(0)) {
        if (item->widget()) shown.push_back(item->widget());
        delete item;
    }
    // At least 1, since the count is a divisor below and may not have been worked out yet.
    const int columns = std::max(tileColumns_, 1);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // With 2 columns, the tile at index 3 goes to row 3 / 2 = 1 and column 3 % 2 = 1.
        tileGrid_->addWidget(shown[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    }
    // A grid keeps the stretch of columns that no longer hold anything. Going from 4 columns to 2
    // sets columns 2 and 3 back to 0, so they take no share of the width.
    for (int c = 0; c < 4; ++c) tileGrid_->setColumnStretch(c, c < columns ? 1 : 0);
}

void EndOfDayPage::relayout() {
    // Before the body is shown its viewport has no width yet: the page's own, less the scroll
    // bar, lets the first layout pass place the columns and tiles as they will stay.
    const int bodyWidth = scroll_->isVisible() ? scroll_->viewport()->width()
                                               : width() - scroll_->verticalScrollBar()->sizeHint().width();
    const bool isTwoColumns = EndOfDayBanner::isTwoColumns(bodyWidth);
    if (isTwoColumns != isTwoColumns_ || columns_->direction() == QBoxLayout::TopToBottom) {
        isTwoColumns_ = isTwoColumns;
        columns_->setDirection(isTwoColumns ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        // Side by side, the stretches divide the width and AlignTop lets the shorter column keep
        // its own height. Stacked, the same stretches would divide the height, so they go to 0 and
        // the alignment is cleared.
        columns_->setStretch(0, isTwoColumns ? 5 : 0);
        columns_->setStretch(1, isTwoColumns ? 6 : 0);
        columns_->setAlignment(left_, isTwoColumns ? Qt::AlignTop : Qt::Alignment());
        columns_->setAlignment(right_, isTwoColumns ? Qt::AlignTop : Qt::Alignment());
    }
    const QMargins margins = content_->layout()->contentsMargins();
    // The tiles have the body's width less the side margins of 20 each: a body of 1000 px is
    // judged as 960.
    const int columns = EndOfDayBanner::tileColumns(bodyWidth - margins.left() - margins.right());
    if (columns != tileColumns_) {
        tileColumns_ = columns;
        placeTiles();
    }
    // The window, not the space given to the page: a narrow window stacks the banner.
    const bool isCompact = EndOfDayBanner::isNarrow(window()->width());
    isCompact_ = isCompact;
    bannerLayout_->setDirection(isCompact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void EndOfDayPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void EndOfDayPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The policy still has its starting value only at the first show, so later shows skip this.
    // relayout follows because the viewport can now be measured directly.
    if (scroll_->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    relayout();
}

// Text and enabled state both derive from `isPrinting_`, so each change of that flag needs a call
// to this method.
void EndOfDayPage::renderPrintButton() {
    print_->setEnabled(!isPrinting_);
    print_->setText(isPrinting_ ? QStringLiteral("◌  Z Raporu") : QStringLiteral("▣  Z Raporu"));
}

// The field's text exactly as typed, not parsed; empty when there is no cash panel.
QString EndOfDayPage::countedText() const { return cashPanel_ ? cashPanel_->countedField()->text() : QString(); }

void EndOfDayPage::notify(AppNotice notice) const {
    if (options_.notify) {
        options_.notify(std::move(notice));
    } else {
        AppNotificationHost::show(std::move(notice));
    }
}

void EndOfDayPage::pressPrint() {
    // The shortcut calls this without going through the button, so the disabled button alone would
    // not stop a second Ctrl+P during printing.
    if (isPrinting_ || !report_) return;
    isPrinting_ = true;
    renderPrintButton();
    // The notice may come after the page has gone: it must not reach back into it.
    std::function<void(AppNotice)> detached = options_.notify ? options_.notify : std::function<void(AppNotice)>(
        [](AppNotice shown) { AppNotificationHost::show(std::move(shown)); });
    // The report, the counted text and the day are taken at this moment; typing or changing the
    // day afterwards does not alter what is printed. The flag is already set, so a second press
    // finds it whatever the task does first.
    GuardedTaskRunner::start(this,
                             printReport(QPointer<EndOfDayPage>(this), &container_, *report_, countedText(), day_,
                                         std::move(detached)),
                             QStringLiteral("[EndOfDayPage] print"));
}

// Called by printReport once it ends with the page still there; it makes the button and the
// shortcut work again.
void EndOfDayPage::finishPrinting() {
    isPrinting_ = false;
    renderPrintButton();
}

// Returns the dialog already opened, or null while there is no report. Settings that are missing
// or not loaded do not stop it: the header is then made from an empty optional.
EndOfDayWhatsAppDialog* EndOfDayPage::openWhatsAppDialog() {
    if (!report_) return nullptr;
    std::optional<Settings> settings;
    if (const std::shared_ptr<SettingsNotifier> notifier = container_.read(settingsNotifierProvider.notifier)) {
        settings = notifier->state().value();
    }
    const EndOfDayWhatsAppText::Header header = EndOfDayWhatsAppText::headerOf(settings);
    // An injected clock replaces the system one, which gives the text a fixed time when the caller
    // needs it.
    const Timestamp now = (options_.clock ? *options_.clock : SystemClock::instance()).now();
    const QString text = EndOfDayWhatsAppText::build(*report_, header, day_,
                                                     QDateTime::fromMSecsSinceEpoch(now.epochMilliseconds()));
    EndOfDayWhatsAppDialog::Options options;
    options.day = day_;
    options.phone = header.businessPhone;
    options.shareSubject = QStringLiteral("Gün Sonu Kasa Raporu — ") + header.businessName;
    options.notify = options_.notify ? options_.notify : std::function<void(AppNotice)>([](AppNotice shown) {
        AppNotificationHost::show(std::move(shown));
    });
    options.share = options_.share;
    options.sendLimit = options_.sendLimit;
    // Each opening gets a fresh id for its send, so opening the dialog twice makes two separate
    // sends. The text is built before this and does not follow later reloads of the report.
    auto* dialog = new EndOfDayWhatsAppDialog(
        container_, EndOfDayWhatsAppSend(QUuid::createUuid().toString(QUuid::WithoutBraces), text, header.businessPhone),
        std::move(options), this);
    // open() returns at once, so the caller gets the dialog while it is still on screen.
    dialog->open();
    return dialog;
}

}  // namespace korvala
