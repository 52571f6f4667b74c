/*
 * Runs the hazelnut wizard: a view that draws a step-by-step state, and a dialog that hosts it and
 * hands its result to a waiting coroutine. Actions from the chrome or the keyboard go to the state
 * object; its listener calls render(), which updates the guard, the loading line and the chrome
 * and swaps the step body when needed. Every way out meets in finish(), which acts once, stops
 * drawing, closes the state and then tells the host. The functions at the end open the same dialog
 * with different starting values.
 */
#include "presentation/widgets/hazelnut/wizard/hazelnut_wizard_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainterPath>
#include <QRegion>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "infrastructure/bootstrap/error_boundary.h"
#include "presentation/controllers/hazelnut_wizard_submit_ops.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/list_controller_support.h"
#include "presentation/widgets/dialog_closed.h"
#include "presentation/widgets/hazelnut/wizard/quick_warehouse_dialog.h"
#include "presentation/widgets/hazelnut/wizard/wizard_chrome.h"
#include "presentation/widgets/hazelnut/wizard/wizard_step_bodies.h"
#include "presentation/widgets/hazelnut/wizard/wizard_step_parts.h"
#include "presentation/widgets/hazelnut/wizard/wizard_submit_ops.h"
#include "presentation/widgets/pos_form_guard.h"
#include "providers/customer_providers.h"
#include "providers/hazelnut_controller_providers.h"

namespace korvala {

namespace {

const QString kTag = QStringLiteral("[HazelnutWizard]");
const QColor kLoadingGreen{0x11, 0x87, 0x5D};

// Mostly hands over functions instead of values, so the controller and the customer data are read
// from the container when the state asks for them. The container is captured by pointer and has to
// outlive the state.
HazelnutWizardSources sourcesOf(ProviderContainer& container, const HazelnutWizardViewOptions& options) {
    ProviderContainer* const c = &container;
    HazelnutWizardSources sources;
    sources.controller = [c] { return c->read(hazelnutControllerProvider); };
    sources.customerDetail = [c](const QString& id) { return *c->read(customerDetailProvider.of(id)); };
    sources.customerBalance = [c](const QString& id) -> std::optional<double> {
        const std::shared_ptr<std::map<QString, double>> details = c->read(customerBalanceDetailsProvider.of(id));
        if (!details) return std::nullopt;
        const auto found = details->find(QStringLiteral("balance"));
        // An absent balance stays apart from a balance of zero: a map without "balance" gives no
        // value, while one holding 0 gives 0.0.
        return found == details->end() ? std::nullopt : std::optional(found->second);
    };
    sources.gate = container.read(listFetchGateProvider);
    sources.uuids = options.uuids;
    sources.clock = options.clock;
    return sources;
}

}  // namespace

// The state is built from options_, because the parameter has been moved from by then. The
// listener is added last, as render() needs the guard, the loading line, the chrome and the body
// holder.
HazelnutWizardView::HazelnutWizardView(ProviderContainer& container, HazelnutWizardOpening opening,
                                       HazelnutWizardViewOptions options, QWidget* parent)
    : QWidget(parent),
      container_(container),
      options_(std::move(options)),
      state_(std::make_unique<HazelnutWizardState>(std::move(opening), sourcesOf(container, options_))) {
    setObjectName(QStringLiteral("hazelnutWizardView"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("hazelnutWizardContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    chrome_ = new HazelnutWizardChrome(content);
    column->addWidget(chrome_->topBar());
    auto* divider = new QFrame(content);
    divider->setObjectName(QStringLiteral("hazelnutWizardDivider"));
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(posColors(this).divider.name()));
    column->addWidget(divider);
    loadingLine_ = new QFrame(content);
    loadingLine_->setObjectName(QStringLiteral("hazelnutWizardLoading"));
    loadingLine_->setFixedHeight(2);
    loadingLine_->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(kLoadingGreen.name()));
    loadingLine_->hide();
    column->addWidget(loadingLine_);
    auto* holder = new QWidget(content);
    holder->setObjectName(QStringLiteral("hazelnutWizardBody"));
    bodyHolder_ = new QVBoxLayout(holder);
    bodyHolder_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(holder, 1);
    column->addWidget(chrome_->bottomBar());
    guard_ = new PosFormGuard(content, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(guard_);
    setAutoFillBackground(true);
    // A click on an empty part of the page gives the page itself the focus, so Enter then means
    // Next. Tab does not stop here.
    setFocusPolicy(Qt::ClickFocus);

    connect(chrome_, &HazelnutWizardChrome::closeRequested, this, &HazelnutWizardView::requestLeave);
    connect(chrome_, &HazelnutWizardChrome::backRequested, this, [this] { state_->goPrev(); });
    connect(chrome_, &HazelnutWizardChrome::nextRequested, this, &HazelnutWizardView::goNext);
    connect(chrome_, &HazelnutWizardChrome::stepTapped, this, [this](int index) { state_->goToStep(index); });
    connect(chrome_, &HazelnutWizardChrome::finalRequested, this, [this] {
        if (options_.submit) {
            options_.submit(*this);
        } else {
            submitHazelnutWizard(*this);
        }
    });
    subscription_ = state_->addListener([this](const HazelnutWizardDialogState& s) { render(s); });
}

// Drawing stops before the state closes, so a last state change does not reach widgets that are
// going away. After finish() both calls happen a second time, so both have to bear being repeated.
HazelnutWizardView::~HazelnutWizardView() {
    stopRendering();
    state_->close();
}

void HazelnutWizardView::stopRendering() {
    subscription_.cancel();
    // The body may be absent or a neutral one that is no step body; the cast then gives null and
    // there is nothing more to stop.
    if (auto* step = qobject_cast<HazelnutStepBody*>(body_)) step->stopRendering();
}

// Has the chrome drawn again for the new width. The body is kept, since neither the step nor the
// mode has changed.
void HazelnutWizardView::setScreenWidth(int width) {
    screenWidth_ = width;
    render(state_->state());
}

void HazelnutWizardView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A later show, after the window was hidden, must not move the focus or load the data a second
    // time.
    if (std::exchange(hasShown_, true)) return;
    focusBody();
    // After the first frame, and only while the wizard is still open.
    QTimer::singleShot(0, this, [this] {
        if (isFinished_) return;
        // A failed load is only logged here, and the wizard stays open.
        GuardedTaskRunner::start(this, state_->loadInitialData(), kTag + QStringLiteral(" load"),
                                 [](std::exception_ptr failure) {
                                     qDebug().noquote() << kTag << "Depolar okunamadı: " + ErrorBoundary::errorText(failure);
                                 });
    });
}

void HazelnutWizardView::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A focused button answers Enter itself; anywhere else Enter is Next.
    if (auto* button = qobject_cast<QAbstractButton*>(focusWidget()); button && button->isEnabled()) {
        button->click();
    } else if (!chrome_->isFinalShown() && chrome_->rightButton()->isEnabled()) {
        goNext();
    }
    // Accepted even when nothing was done: passed on, the key would reach QDialog, which answers
    // Enter with its default button.
    event->accept();
}

void HazelnutWizardView::render(const HazelnutWizardDialogState& state) {
    guard_->setDirty(state.isDirty());
    loadingLine_->setVisible(state.isCustomerLoading);
    chrome_->render(state, screenWidth_);
    showBody(state);
}

// The body is rebuilt only when the step kind or the mode changes. Other state changes return
// early, so typing into a field does not replace that field and lose its focus.
void HazelnutWizardView::showBody(const HazelnutWizardDialogState& state) {
    const std::pair<WizardStepKind, HazelnutWizardMode> wanted{state.currentStepKind(), state.mode};
    if (shownBody_ == wanted) return;
    // Noted before anything is emitted or built, so a render() set off from in here finds the body
    // already wanted and does not build it twice.
    shownBody_ = wanted;
    if (!fieldErrors_.empty()) {
        fieldErrors_.clear();
        emit fieldErrorsChanged();
    }
    if (body_) {
        // The change may come from a click inside the old body, so it is not deleted on the spot.
        // It stops drawing and is hidden at once, and the event loop frees it later.
        if (auto* step = qobject_cast<HazelnutStepBody*>(body_)) step->stopRendering();
        body_->hide();
        body_->deleteLater();
    }
    const std::shared_ptr<HazelnutWizardStepBodies> bodies = container_.read(hazelnutWizardStepBodiesProvider);
    QWidget* holder = bodyHolder_->parentWidget();
    body_ = bodies ? bodies->build(wanted.first, *this, holder) : HazelnutWizardStepBodies::neutralBody(wanted.first, wanted.second, holder);
    bodyHolder_->addWidget(body_);
    focusBody();
}

void HazelnutWizardView::focusBody() {
    // The body's first field takes the keys; without one the page does, so that Enter is Next
    // and never a button that happened to be first in the chain.
    for (QWidget* next = body_->nextInFocusChain(); next && next != body_; next = next->nextInFocusChain()) {
        if (body_->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisibleTo(body_)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    setFocus(Qt::OtherFocusReason);
}

// Leaving is ignored while a submit is running. With unsaved input the guard is asked first; a
// clean form finishes at once with no stored result.
void HazelnutWizardView::requestLeave() {
    if (state_->state().isSubmitting) return;
    if (state_->state().isDirty()) {
        guard_->requestBack();
    } else {
        finish(std::nullopt);
    }
}

void HazelnutWizardView::goNext() {
    // Checked here as well as on the button, since Enter also leads here. The signal goes out even
    // with no errors, so that earlier marks are removed.
    if (state_->state().isNextDisabled()) return;
    fieldErrors_ = state_->goNext();
    emit fieldErrorsChanged();
}

HazelnutWizardSubmitOps& HazelnutWizardView::submitOps() {
    if (!submitOps_) submitOps_ = std::make_unique<HazelnutWizardSubmitOps>(*state_, hazelnutWizardSubmitPorts(*this));
    return *submitOps_;
}

void HazelnutWizardView::showQuickCreateWarehouse() { openQuickWarehouseDialog(*this); }

// The first caller decides the result. After finish(true) the dialog is accepted, its finished
// signal calls finish(std::nullopt), and that second call returns here, so the stored true is not
// overwritten.
void HazelnutWizardView::finish(std::optional<bool> stored) {
    if (std::exchange(isFinished_, true)) return;
    // It closes on what it shows: the close's own state change is drawn by nobody.
    stopRendering();
    state_->close();
    if (options_.finish) options_.finish(stored);
}

QSize HazelnutWizardDialog::dialogSize(QSize available) {
    return {std::min(kMaxWidth, available.width() - 2 * kInsetX), std::min(kMaxHeight, available.height() - 2 * kInsetY)};
}

// Opens the dialog without a nested event loop and resumes when it has closed. The result is empty
// when the wizard was left without storing. Without a host window the screen's free area is used,
// and 1280 x 720 if there is no screen.
QCoro::Task<std::optional<bool>> HazelnutWizardDialog::show(QWidget* context, ProviderContainer& container,
                                                             HazelnutWizardOpening opening, HazelnutWizardViewOptions options) {
    QWidget* host = context ? context->window() : nullptr;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = host ? QRect(host->mapToGlobal(QPoint(0, 0)), host->size())
                            : (screen ? screen->availableGeometry() : QRect(0, 0, 1280, 720));
    const bool isDialog = opensAsDialog(area.size());
    auto* dialog = new QDialog(host, Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setObjectName(QStringLiteral("hazelnutWizardDialog"));
    dialog->setWindowTitle(QStringLiteral("Fındık İşlemi"));
    dialog->setProperty("isFullWindow", !isDialog);
    dialog->setModal(true);
    // The host owns the dialog and may be destroyed while the coroutine waits, so each later use
    // checks this pointer first.
    const QPointer<QDialog> held(dialog);
    const auto result = std::make_shared<std::optional<bool>>();
    // Has to be set before the options are moved into the view. The result is shared, so the
    // callback and the coroutine can each outlive the other. A dialog closed from outside is
    // already hidden when this runs, so it is not accepted or rejected again.
    options.finish = [held, result](std::optional<bool> stored) {
        *result = stored;
        if (!held || !held->isVisible()) return;
        if (stored) {
            held->accept();
        } else {
            held->reject();
        }
    };
    auto* view = new HazelnutWizardView(container, std::move(opening), std::move(options));
    // The width of the host area, not of the dialog, and given before the dialog opens, so the
    // first frame already has the right chrome.
    view->setScreenWidth(area.width());
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    const PosColorPalette& palette = posColors(host);
    if (isDialog) {
        auto* page = new QFrame(dialog);
        page->setObjectName(QStringLiteral("hazelnutWizardPage"));
        page->setStyleSheet(QStringLiteral("#hazelnutWizardPage { background: %1; }").arg(palette.pageBackground.name()));
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->addWidget(view);
        layout->addWidget(page);
        const QSize size = dialogSize(area.size());
        // Centred on the host: an area of 1280 x 720 at the origin has its centre at 639, 359, so
        // a size of 800 x 600 would start at 239, 59.
        dialog->setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
        // The rounded corners cut the bars as well as the page.
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 16, 16);
        dialog->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    } else {
        dialog->setStyleSheet(QStringLiteral("#hazelnutWizardDialog { background: %1; }").arg(palette.pageBackground.name()));
        layout->addWidget(view);
        dialog->setGeometry(area);
    }
    // Ended from outside too (the guard's "Çık", the window closing): later loads apply nothing.
    QObject::connect(dialog, &QDialog::finished, view, [view] { view->finish(std::nullopt); });
    dialog->open();
    DialogClosed closed{held};
    co_await closed;
    if (held) held->deleteLater();
    co_return std::optional<bool>(*result);
}

namespace {

// Takes the opening by value, so it lives in the coroutine's frame. The functions below can
// therefore return this task directly without their own parameters having to last.
QCoro::Task<> openAndWait(QWidget* context, ProviderContainer* container, HazelnutWizardOpening opening) {
    QCoro::Task<std::optional<bool>> wizard = HazelnutWizardDialog::show(context, *container, std::move(opening));
    co_await std::move(wizard);
}

HazelnutWizardOpening openingFor(CustomerEntity customer, HazelnutWizardMode mode, bool allowModeSwitch) {
    HazelnutWizardOpening opening;
    opening.initialCustomer = std::move(customer);
    opening.initialMode = mode;
    opening.allowModeSwitch = allowModeSwitch;
    return opening;
}

}  // namespace

QCoro::Task<> showAddEscrowDialog(QWidget* context, ProviderContainer& container, CustomerEntity customer) {
    return openAndWait(context, &container, openingFor(std::move(customer), HazelnutWizardMode::intakeEscrow, true));
}

QCoro::Task<> showDirectPurchaseDialog(QWidget* context, ProviderContainer& container, CustomerEntity customer) {
    return openAndWait(context, &container, openingFor(std::move(customer), HazelnutWizardMode::intakeDirect, true));
}

// Starts from the same values as the bulk price cut, plus the one escrow record it is aimed at.
// The mode is locked in both, unlike the two intake dialogs, where the user may switch.
QCoro::Task<> showPriceCutDialog(QWidget* context, ProviderContainer& container, CustomerEntity customer,
                                 CustomerHazelnutEscrowEntity escrow) {
    HazelnutWizardOpening opening = openingFor(std::move(customer), HazelnutWizardMode::priceCut, false);
    opening.targetEscrow = std::move(escrow);
    return openAndWait(context, &container, std::move(opening));
}

QCoro::Task<> showBulkPriceCutDialog(QWidget* context, ProviderContainer& container, CustomerEntity customer) {
    return openAndWait(context, &container, openingFor(std::move(customer), HazelnutWizardMode::priceCut, false));
}

QCoro::Task<> showAddAdvanceDialog(QWidget* context, ProviderContainer& container, CustomerEntity customer) {
    return openAndWait(context, &container, openingFor(std::move(customer), HazelnutWizardMode::advance, false));
}

}  // namespace korvala
