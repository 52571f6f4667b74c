/*
 * Builds the reports screen: a top bar with the export menu above a selector, a tab bar and a
 * stack of three tabs. The page holds the chosen day and period; the selectors report a choice by
 * signal, and the page stores it, updates the tab it concerns and hands it back through
 * renderControls. The tab bar holds the current index, and its change signal builds the second and
 * third tabs on demand before the stack switches. An export runs as a coroutine that can outlive
 * the page, while a flag admits one at a time and swaps the menu for a spinner.
 */
#include "presentation/pages/reports_page.h"

#include <QDir>
#include <QFileInfo>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "domain/exceptions/cloud_error.h"
#include "platform/documents/document_opener.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/report_controller.h"
#include "presentation/controllers/reports_page_model.h"
#include "presentation/pages/debt_reminder_report_page.h"
#include "presentation/pages/reports/products_tab.h"
#include "presentation/pages/reports/receivables_tab.h"
#include "presentation/pages/reports/reports_controls.h"
#include "presentation/widgets/painted_box.h"
#include "presentation/widgets/pos_spinner.h"
#include "presentation/widgets/reports/sales_tab.h"
#include "providers/auth_providers.h"
#include "providers/end_of_day_providers.h"

namespace korvala {

namespace {

// Where the file went, with a way to open its folder: the desktop may have shown nothing.
AppNotice savedNotice(const QString& path) {
    AppNotice notice;
    notice.text = QStringLiteral("Rapor kaydedildi: ") + QDir::toNativeSeparators(path);
    notice.backgroundColor = PosFixedColors::brandGreen;
    notice.duration = std::chrono::milliseconds(8000);
    const QString folder = QFileInfo(path).absolutePath();
    // The folder is copied into the action because the button may be pressed long after this
    // function has returned.
    notice.action = AppNoticeAction{QStringLiteral("Klasörü Aç"), [folder] { DocumentOpener::open(folder); }, std::nullopt};
    return notice;
}

// Not bound to the page: a closed page's export still reaches the share seam, and only the
// notice and the flag wait for the page.
QCoro::Task<> runExport(QPointer<ReportsPage> page, std::shared_ptr<ReportController> controller, QDate day,
                        DateRange period, QString key, std::function<void(AppNotice)> notify) {
    // Set when the export threw. The notice is built after the catch block, once the page is known
    // to be alive.
    std::optional<QString> failure;
    QString written;
    try {
        // The task is both made and awaited inside the try, so a throw from either step ends up as
        // the same failure notice.
        QCoro::Task<QString> work = controller->exportReport(day, period, key);
        written = co_await std::move(work);
    } catch (const std::exception& error) {
        failure = CloudError::textOf(error);
    }
    // The page may have been destroyed during the await. `notify` holds a bare pointer to it, so
    // nothing below may run before this check.
    if (!page) co_return;
    if (failure) {
        AppNotice notice;
        notice.text = QStringLiteral("Rapor oluşturulamadı: ") + *failure;
        notice.backgroundColor = PosFixedColors::dangerRed;
        notify(std::move(notice));
    } else if (!written.isEmpty()) {
        // An empty path is neither a failure nor a saved file: no notice is shown, but the flag is
        // still cleared below.
        notify(savedNotice(written));
    }
    page->finishExport();
}

// Drops the result of the pushed route, which turns the task into one without a value. `location`
// is taken by value so that it lives in the coroutine frame.
QCoro::Task<> openRoute(Router* router, QString location) {
    QCoro::Task<QVariant> pushed = router->push(std::move(location));
    co_await std::move(pushed);
}

}  // namespace

ReportsPage::ReportsPage(ProviderContainer& container, Router* router, Options options, QWidget* parent)
    : QWidget(parent), container_(container), router_(router), options_(std::move(options)) {
    setObjectName(QStringLiteral("reportsPage"));
    // The selectors in ReportsControls keep a reference to this clock, so it has to outlive them.
    const Clock& clock = *container_.read(reportClockProvider);
    day_ = reports_page::todayOf(clock);
    period_ = DateRange::thisMonth(clock);
    const PosColorPalette& colors = posColors(this);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colors.pageBackground);
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("reportsTopBar"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 8, 16, 8);
    barLayout->setSpacing(10);
    back_ = new QPushButton(QStringLiteral("←"), bar);
    back_->setObjectName(QStringLiteral("reportsBack"));
    back_->setToolTip(QStringLiteral("Geri"));
    back_->setAccessibleName(QStringLiteral("Geri"));
    back_->setFixedSize(36, 36);
    // Hidden until showEvent can ask the router whether there is a page to go back to.
    back_->setVisible(false);
    auto* icon = new PaintedBox(QStringLiteral("▣"),
                                {.fill = colors.accentTint, .text = colors.accent, .radius = 10, .pixelSize = 18}, bar);
    icon->setObjectName(QStringLiteral("reportsIcon"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(36, 36);
    title_ = toneLabel(new QLabel(QStringLiteral("Finans & Raporlar"), bar), colors.textPrimary, true, 20);
    title_->setObjectName(QStringLiteral("reportsTitle"));
    export_ = new ExportMenu(bar);
    busy_ = new PosSpinner(colors.accent, 22, bar);
    busy_->setObjectName(QStringLiteral("exportBusy"));
    busy_->setVisible(false);
    barLayout->addWidget(back_);
    barLayout->addWidget(icon);
    barLayout->addWidget(title_, 1);
    barLayout->addWidget(busy_);
    barLayout->addWidget(export_);
    column->addWidget(bar);

    // The controls and the tabs keep to 1440, centred.
    auto* centre = new QHBoxLayout;
    centre->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("reportsContent"));
    content->setMaximumWidth(reports_page::kMaxContentWidth);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    controls_ = new ReportsControls(clock, content);
    view_ = new QStackedWidget(content);
    view_->setObjectName(QStringLiteral("reportTabs"));
    EndOfDayPageOptions endOfDay = options_.endOfDay;
    // A notify given for the end-of-day tab wins; otherwise that tab shares the one of the page.
    // The options are copied first because options_ is const.
    if (!endOfDay.notify) endOfDay.notify = options_.notify;
    endOfDay_ = new EndOfDayPage(container_, day_, std::move(endOfDay), view_);
    // The other tabs are built when first shown: opening the page reads only the day.
    salesHolder_ = new QWidget(view_);
    salesHolder_->setObjectName(QStringLiteral("salesHolder"));
    new QVBoxLayout(salesHolder_);
    salesHolder_->layout()->setContentsMargins(0, 0, 0, 0);
    receivablesHolder_ = new QWidget(view_);
    receivablesHolder_->setObjectName(QStringLiteral("receivablesHolder"));
    new QVBoxLayout(receivablesHolder_);
    receivablesHolder_->layout()->setContentsMargins(0, 0, 0, 0);
    // The order fixes the stack indices 0, 1 and 2, which must match the tab bar. The empty
    // holders keep those places, so building a tab later doesn't shift the others.
    view_->addWidget(endOfDay_);
    view_->addWidget(salesHolder_);
    view_->addWidget(receivablesHolder_);
    contentColumn->addWidget(controls_);
    contentColumn->addWidget(view_, 1);
    centre->addWidget(content, 1);
    column->addLayout(centre, 1);

    // Clicks, shortcuts and setCurrentTab all arrive here through the tab bar. The tab is built
    // before the stack switches, so an empty holder isn't shown, and the controls then change to
    // the selector of the new tab.
    connect(controls_->tabBar(), &QTabBar::currentChanged, this, [this](int index) {
        if (index == 1 && !sales_) newSalesTab();
        if (index == 2 && !receivables_) newReceivablesTab();
        view_->setCurrentIndex(index);
        renderControls();
    });
    connect(controls_->daySelector(), &SingleDaySelector::daySelected, this, &ReportsPage::selectEodDate);
    connect(controls_->daySelector(), &SingleDaySelector::refreshPressed, this, &ReportsPage::refreshEod);
    connect(controls_->rangeSelector(), &DateRangeSelector::periodSelected, this, &ReportsPage::selectRange);
    connect(export_, &ExportMenu::chosen, this, &ReportsPage::exportReport);
    const auto step = [this](int delta) {
        // Adding the count before the modulo keeps a step back from 0 positive: with three tabs,
        // (0 - 1 + 3) % 3 is 2, and (2 + 1 + 3) % 3 is 0.
        setCurrentTab((currentTab() + delta + reports_page::kTabCount) % reports_page::kTabCount);
    };
    auto* nextTab = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    // Active while the focus is on the page or on a widget inside it, so other pages in the same
    // window keep the key.
    nextTab->setContext(Qt::WidgetWithChildrenShortcut);
    connect(nextTab, &QShortcut::activated, this, [step] { step(1); });
    // Qt reports Tab with Shift held as Key_Backtab, so Key_Tab would not match here.
    auto* previousTab = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
    previousTab->setContext(Qt::WidgetWithChildrenShortcut);
    connect(previousTab, &QShortcut::activated, this, [step] { step(-1); });
    // The cloud items follow the sign-in while the page is open.
    authSubscription_ = container_.listen(authProvider, [this](const std::shared_ptr<const AuthState>&) { renderTopBar(); });
    setTabOrder(export_, controls_);
    // The first state is pushed by hand; later calls come from the sign-in, a resize, an export or
    // a new choice.
    renderTopBar();
    renderControls();
}

ReportsPage::~ReportsPage() = default;

int ReportsPage::currentTab() const { return controls_->tabBar()->currentIndex(); }

void ReportsPage::setCurrentTab(int index) { controls_->tabBar()->setCurrentIndex(index); }

// Stores the day, drops its cached report and then moves the tab to it. Invalidating comes first
// so that the tab doesn't pick up the earlier answer.
void ReportsPage::selectEodDate(QDate day) {
    day_ = day;
    // The day is read afresh, even when it was read before.
    endOfDayReportProvider.invalidate(container_, day);
    endOfDay_->setSelectedDate(day);
    renderControls();
}

// Drops the report of the shown day alone. The day itself stays, so the controls need no update.
void ReportsPage::refreshEod() { endOfDayReportProvider.invalidate(container_, day_); }

void ReportsPage::selectRange(DateRange period) {
    // The preset is compared too: the same two days reached through another preset count as a
    // change.
    const bool isSame = period == period_ && period.preset == period_.preset;
    period_ = period;
    // period_ must already be set, since newSalesTab reads it. A sales tab that wasn't built yet
    // is left alone and takes the current period when first shown.
    if (!isSame && sales_) newSalesTab();
    renderControls();
}

// The period goes in through the constructors, so a new period means a new tab and a new products
// section. The old tab is taken out of the layout and hidden at once, but deleted from the event
// loop, as this can run inside a signal handler.
void ReportsPage::newSalesTab() {
    if (sales_) {
        salesHolder_->layout()->removeWidget(sales_);
        sales_->hide();
        sales_->deleteLater();
    }
    SalesTabOptions options;
    // Assigned only when set, so that an empty function doesn't replace the default in
    // SalesTabOptions.
    if (options_.notify) options.notify = options_.notify;
    sales_ = new SalesTab(container_, period_, new ProductsSection(container_, period_), std::move(options), salesHolder_);
    salesHolder_->layout()->addWidget(sales_);
}

void ReportsPage::newReceivablesTab() {
    ReceivablesTabOptions receivables;
    // The fallback does nothing when the page has no router. The task is started on the router,
    // not on this page.
    receivables.openMessages = options_.openMessages ? options_.openMessages : std::function<void()>([this] {
        if (router_) GuardedTaskRunner::start(router_, openRoute(router_, QStringLiteral("/reports/messages")),
                                              QStringLiteral("[ReportsPage] messages"));
    });
    receivables_ = new ReceivablesTab(container_, std::move(receivables), receivablesHolder_);
    receivablesHolder_->layout()->addWidget(receivables_);
}

void ReportsPage::exportReport(const QString& key) {
    if (isExporting_) return;
    // Raised before the controller is read, so each way out from here has to pass through
    // finishExport, or the menu would stay hidden.
    isExporting_ = true;
    renderTopBar();
    std::shared_ptr<ReportController> controller;
    try {
        controller = container_.read(reportControllerProvider);
    } catch (const std::exception& error) {
        AppNotice notice;
        notice.text = QStringLiteral("Rapor oluşturulamadı: ") + CloudError::textOf(error);
        notice.backgroundColor = PosFixedColors::dangerRed;
        notify(std::move(notice));
        finishExport();
        return;
    }
    std::function<void(AppNotice)> shown = [this](AppNotice notice) { notify(std::move(notice)); };
    // The application object is the context, which lets the task outlast the page. Day and period
    // are passed by value, so a choice made meanwhile doesn't alter the running export.
    GuardedTaskRunner::start(QCoreApplication::instance(),
                             runExport(QPointer<ReportsPage>(this), std::move(controller), day_, period_, key, shown),
                             QStringLiteral("[ReportsPage] export"));
}

void ReportsPage::finishExport() {
    // Cleared before the signal, so a slot that reads isExporting() or starts the next export
    // finds the page free.
    isExporting_ = false;
    renderTopBar();
    emit exportFinished();
}

void ReportsPage::notify(AppNotice notice) const {
    if (options_.notify) {
        options_.notify(std::move(notice));
    } else {
        AppNotificationHost::show(std::move(notice));
    }
}

void ReportsPage::renderTopBar() {
    const std::shared_ptr<const AuthState> auth = container_.read(authProvider);
    // Signed in means that an auth state exists and holds an access token.
    export_->present(isCompact_, auth && auth->accessToken.has_value());
    export_->setVisible(!isExporting_);
    busy_->setVisible(isExporting_);
}

void ReportsPage::renderControls() {
    controls_->present(currentTab(), day_, period_, isCompact_);
}

void ReportsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The limit itself is not compact: at 720 a width of 719 is compact and 720 is not. The early
    // return below keeps a drag from redrawing the controls at each pixel.
    const bool compact = width() < reports_page::kCompactWidth;
    if (compact == isCompact_) return;
    isCompact_ = compact;
    renderTopBar();
    renderControls();
}

void ReportsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Asked again at each show, because the router's stack may have changed since. The button also
    // stays hidden when this page sits inside another one instead of being the router's current
    // page.
    back_->setVisible(router_ && router_->canPop() && router_->currentPage() == this);
}

void registerReportsPages(Router& router, ProviderContainer& container) {
    // The factory runs on later navigation and keeps both the router's address and a reference to
    // the container, so both must outlive the registration.
    Router* const routerPointer = &router;
    router.registerPage(QStringLiteral("/reports"), [&container, routerPointer](const RouteState&) -> QWidget* {
        auto* page = new ReportsPage(container, routerPointer);
        QObject::connect(page->backButton(), &QPushButton::clicked, page, [routerPointer] { routerPointer->pop(); });
        return page;
    });
    registerDebtReminderReportPage(router, container);
}

}  // namespace korvala
