/*
 * Builds the order wizard and opens it either in a modal dialog or as a page on the router. One
 * shared state drives the view: the steps and the bottom bar change it, its listener runs
 * render(), and render() updates the guard, the stepper and the page in view. The barcode entry
 * and the submission work on that same state. The close button, the guard's answer and a finished
 * save lead to closeWizard(), which does its work once, lets go of the scanner, emits closed() and
 * then calls the host's leave function.
 */
#include "presentation/pages/orders/order_creation_dialog.h"

#include <QDebug>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "domain/printing/print_enums.h"
#include "domain/printing/printing_repository.h"
#include "domain/repositories/product_entity.h"
#include "infrastructure/bootstrap/error_boundary.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/order_revision_loader.h"
#include "presentation/controllers/products_controller.h"
#include "presentation/controllers/order_product_filters.h"
#include "presentation/controllers/order_submission.h"
#include "presentation/pages/orders/order_creation_bottom_bar.h"
#include "presentation/pages/orders/order_creation_cart_step.h"
#include "presentation/pages/orders/order_creation_checkout_step.h"
#include "presentation/pages/orders/order_creation_customer_step.h"
#include "presentation/pages/orders/order_creation_product_step.h"
#include "presentation/pages/orders/order_wizard_stepper.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/dialog_closed.h"
#include "presentation/widgets/message_box_question.h"
#include "presentation/widgets/pos_form_guard.h"
#include "providers/customer_providers.h"
#include "providers/order_detail_providers.h"
#include "providers/printing_providers.h"
#include "providers/product_providers.h"
#include "providers/settings_providers.h"

namespace korvala {

namespace {

const QString kTag = QStringLiteral("[OrderCreationDialog]");
const QString kPagePath = QStringLiteral("/orders/new");
const QColor kInformationGreen{0x08, 0x6B, 0x48};

// The layout is made here, without margins, so that a step can be added later through
// layout()->addWidget() and fill its place to the edges.
QWidget* emptyPlace(const QString& name, QWidget* parent) {
    auto* place = new QWidget(parent);
    place->setObjectName(name);
    auto* layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    return place;
}

}  // namespace

// The initializer order matters. The scanner base is built first and still reads the parameter
// `options`; after that the parameter is moved into options_, so state_ must take the clock from
// options_. This relies on options_ being declared before state_ in the class.
OrderCreationView::OrderCreationView(ProviderContainer& container, std::optional<OrderEntity> existingOrder,
                                     Options options, QWidget* parent)
    : QWidget(parent),
      BarcodeScannerMixin(this, options.clock ? *options.clock : SystemClock::instance()),
      container_(container),
      options_(std::move(options)),
      state_(std::move(existingOrder), options_.clock ? *options_.clock : SystemClock::instance()) {
    setObjectName(QStringLiteral("orderCreationView"));
    OrderBarcodeEntryOptions entry;
    // Asks the container on each call instead of keeping one controller, so a scan works with the
    // controller the container holds at that moment.
    entry.products = [this] { return container_.read(productsControllerProvider.notifier); };
    entry.notify = [this](OrderWizardNotice notice) { showNotification(notice.text, notice.isError); };
    barcodeEntry_ = std::make_unique<OrderBarcodeEntry>(state_, std::move(entry));

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("orderWizardContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    stepper_ = new OrderWizardStepper(content);
    column->addWidget(stepper_);
    body_ = new QStackedWidget(content);
    body_->setObjectName(QStringLiteral("orderWizardBody"));
    // The places enter the stack in step order, so slots_[n] is the page for currentStep n.
    for (int step = 0; step < kStepCount; ++step) {
        slots_[std::size_t(step)] = emptyPlace(QStringLiteral("orderWizardStep%1").arg(step), body_);
        body_->addWidget(slots_[std::size_t(step)]);
    }
    // A fifth page for step numbers outside 0 to 3. render() shows it instead of indexing slots_
    // out of range.
    emptyStep_ = emptyPlace(QStringLiteral("orderWizardNoStep"), body_);
    body_->addWidget(emptyStep_);
    column->addWidget(body_, 1);
    actionBar_ = emptyPlace(QStringLiteral("orderWizardActionBar"), content);
    column->addWidget(actionBar_);

    guard_ = new PosFormGuard(content, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(guard_);

    connect(stepper_, &OrderWizardStepper::markClicked, this, &OrderCreationView::tapMark);
    connect(stepper_, &OrderWizardStepper::closeClicked, this, &OrderCreationView::requestClose);
    // The guard's yes goes straight to closeWizard() and not to requestClose(), which would find
    // the state still dirty and ask again.
    connect(guard_, &PosFormGuard::leaveConfirmed, this, &OrderCreationView::closeWizard);
    // The steps must be complete before the listener is added, because render() calls into
    // cartStep_ and startUp() already changes the state. The render() at the end draws the first
    // step even if startUp() notified nobody.
    buildSteps();
    stateSubscription_ = state_.addListener([this] { render(); });
    startUp();
    render();
}

// Deletes in reverse order of building: the bottom bar was given the checkout step's model, so it
// goes before that step. When the wizard was closed earlier, the scanner has already been disposed
// of once, so disposeBarcodeScanner() has to accept a second call.
OrderCreationView::~OrderCreationView() {
    disposeBarcodeScanner();
    // The steps bind to the state, which goes before the widget's children would.
    delete bottomBar_;
    delete checkoutStep_;
    delete cartStep_;
    delete productStep_;
    delete customerStep_;
}

// The order follows what each part needs. The submission comes before the checkout step, which is
// told whether there is a terminal, and the bottom bar comes last because it takes both the
// submission and the checkout step's model.
void OrderCreationView::buildSteps() {
    customerStep_ = new OrderCreationCustomerStep(container_, *this, slots_[0]);
    slots_[0]->layout()->addWidget(customerStep_);
    productStep_ = new OrderCreationProductStep(container_, *this, slots_[1]);
    slots_[1]->layout()->addWidget(productStep_);
    setProductSearchField(productStep_->searchField());
    cartStep_ = new OrderCreationCartStep(*this, slots_[2]);
    slots_[2]->layout()->addWidget(cartStep_);

    OrderSubmissionHooks hooks;
    const QPointer<OrderCreationView> self(this);
    // Gives null once the wizard is closed or destroyed, so a save still running must ask for the
    // state again after each wait and not keep the pointer.
    hooks.state = [self]() -> OrderWizardState* { return self && !self->isClosed_ ? &self->state_ : nullptr; };
    hooks.close = [self] {
        if (self) self->closeWizard();
    };
    // The save's notices outlive the wizard: the refusal shows over it, the rest on the banner.
    hooks.notify = [self, notify = options_.notify](QString text, SubmissionTone tone) {
        // showNotification() drops its text after closing, so an error that arrives once the
        // wizard is closed or gone is not shown.
        if (tone == SubmissionTone::error) {
            if (self) self->showNotification(text, true);
            return;
        }
        AppNotice notice;
        notice.text = std::move(text);
        notice.backgroundColor = tone == SubmissionTone::success ? kInformationGreen : PosFixedColors::warningAmber;
        // A warning stays for six seconds; a success keeps the default duration of AppNotice.
        if (tone == SubmissionTone::warning) notice.duration = std::chrono::milliseconds(6000);
        // `notify` is a copy taken when the hooks were built, so it is still there after the view
        // and its options_ are destroyed.
        if (notify) {
            notify(std::move(notice));
        } else {
            AppNotificationHost::show(std::move(notice));
        }
    };
    hooks.question = options_.question ? options_.question : std::make_shared<MessageBoxQuestion>(this);
    hooks.clock = options_.clock;
    submission_ = std::make_shared<OrderSubmission>(container_, std::move(hooks));
    checkoutStep_ = new OrderCreationCheckoutStep(*this, submission_->hasTerminal(), slots_[3]);
    slots_[3]->layout()->addWidget(checkoutStep_);
    bottomBar_ = new OrderCreationBottomBar(*this, submission_, checkoutStep_->model(), actionBar_);
    actionBar_->layout()->addWidget(bottomBar_);
}

// Runs inside the constructor, before the widget is shown. What needs the stored customer,
// products and payments of a revision waits for afterFirstShow().
void OrderCreationView::startUp() {
    initBarcodeScanner();
    std::optional<Settings> settings;
    // Settings that cannot be read do not stop the wizard: the failure is logged and the state
    // keeps its own receipt copies.
    try {
        settings = container_.read(settingsNotifierProvider.notifier)->state().latest();
    } catch (const std::exception& error) {
        qDebug().noquote() << kTag << "settings not read:" << error.what();
    }
    if (settings) state_.applyReceiptCopies(*settings);
    loadLabelPrinterSettings();
    // Comes after the defaults from the settings and the printer, so where both write the same
    // field this call has the last word.
    OrderRevisionLoader::applyImmediatePart(state_, options_.clock ? *options_.clock : SystemClock::instance());
}

// Takes the label printer's route and the settings, either of which may be absent. Without a
// repository the route is empty, and settings not loaded yet are passed as null. If a read throws,
// applyPrintDefaults() is not called.
void OrderCreationView::loadLabelPrinterSettings() {
    try {
        std::optional<Settings> settings = container_.read(settingsNotifierProvider.notifier)->state().latest();
        const std::shared_ptr<PrintingRepository> printing = container_.read(printingRepositoryProvider);
        const std::optional<PrinterRoute> route =
            printing ? printing->getRoute(PrintDocumentKind::orderLabel) : std::optional<PrinterRoute>();
        state_.applyPrintDefaults(route, settings ? &*settings : nullptr);
    } catch (const std::exception& error) {
        qDebug().noquote() << "Error loading label printer settings: " + QString::fromUtf8(error.what());
    }
}

void OrderCreationView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // std::exchange returns the old value, so the first show passes and later ones, such as after
    // the window was hidden, stop here.
    if (std::exchange(hasShown_, true)) return;
    // A zero timer lets the show event finish before the loading starts. With the view as its
    // context, the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this] { afterFirstShow(); });
}

void OrderCreationView::afterFirstShow() {
    // The wizard can be closed between the show event and the timer.
    if (isClosed_) return;
    loadRevisionSecondPart();
    // Each wizard starts with empty searches; the lists keep their texts until then.
    for (const auto* search : {&ordersProductSearchQueryProvider, &ordersCustomerSearchQueryProvider}) {
        const auto holder = container_.read(search->notifier);
        if (!holder->state().isEmpty()) holder->setState(QString());
    }
    order_product_filters::hydrate(container_);
}

// Gives the loader functions to fetch with and runs it inside one update() call, so its changes
// are made as one state change. A new order has nothing stored and returns at once.
void OrderCreationView::loadRevisionSecondPart() {
    if (!state_.isRevision()) return;
    RevisionSources sources;
    sources.customerById = [this](const QString& id) { return *container_.read(customerDetailProvider.of(id)); };
    sources.listedCustomers = [this] {
        const std::optional<CustomerList>& listed = container_.read(ordersCustomersControllerProvider.notifier)->state().latest();
        // With no customer list loaded yet the loader gets an empty one, not an error.
        return listed ? listed->items() : std::vector<CustomerEntity>();
    };
    // The shared pointer is captured by the function below, which keeps the controller alive for
    // as long as `sources` exists.
    const std::shared_ptr<ProductsController> products = container_.read(productsControllerProvider.notifier);
    sources.productById = [products](const QString& id) { return products->findProductByIdOrBarcode(id); };
    sources.paymentInfo = [this](const QString& id) { return *container_.read(orderPaymentInfoProvider.of(id)); };
    state_.update([&] { OrderRevisionLoader::applySecondPart(state_, sources); });
}

// Runs after each change of the state. The guard and the stepper are refreshed each time, the page
// and the focus just when the step has changed.
void OrderCreationView::render() {
    guard_->setDirty(state_.isDirty());
    stepper_->render(state_);
    // Without this return, each change within a step would put the focus back on its first field
    // while the cashier is typing. shownStep_ starts at -1, so the first call with step 0 passes.
    if (state_.currentStep == shownStep_) return;
    shownStep_ = state_.currentStep;
    cartStep_->setLinesShown(shownStep_ == 2);
    const bool isStep = shownStep_ >= 0 && shownStep_ < kStepCount;
    body_->setCurrentWidget(isStep ? slots_[std::size_t(shownStep_)] : emptyStep_);
    if (isStep) focusFirstField(shownStep_);
}

// The focus chain is a ring through the whole window, so the walk skips widgets outside the place
// and ends when it comes round to it. If no field fits, the focus stays where it was.
void OrderCreationView::focusFirstField(int step) {
    QWidget* place = slots_[std::size_t(step)];
    for (QWidget* next = place->nextInFocusChain(); next && next != place; next = next->nextInFocusChain()) {
        // isVisibleTo() and not isVisible(): the first call comes from the constructor, when
        // nothing is on screen and isVisible() would refuse every field.
        if (place->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) && next->isEnabled() &&
            next->isVisibleTo(place)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// Does not ask whether the step may be reached; tapMark() does that for taps. The page itself
// changes in render(), through the state's listener.
void OrderCreationView::goToStep(int step) {
    state_.update([&] { state_.currentStep = step; });
}

void OrderCreationView::tapMark(int step) {
    if (state_.canReachStep(step)) goToStep(step);
}

void OrderCreationView::requestClose() {
    if (!state_.isDirty()) {
        closeWizard();
    } else {
        guard_->requestBack();
    }
}

void OrderCreationView::closeWizard() {
    // The flag is set first because leaving comes back here: options_.leave rejects the dialog,
    // its finished signal calls closeWizard() again, and that second call must do nothing.
    if (std::exchange(isClosed_, true)) return;
    disposeBarcodeScanner();
    emit closed();
    // Stays last, so that nothing here touches the view after its host has been told to end it.
    if (options_.leave) options_.leave();
}

void OrderCreationView::showNotification(const QString& message, bool isError) {
    deliverNotice(message, isError, kNoticeDuration, true);
}

void OrderCreationView::showFloatingNotice(const QString& message, bool isError, std::chrono::milliseconds duration) {
    deliverNotice(message, isError, duration, false);
}

void OrderCreationView::deliverNotice(const QString& message, bool isError, std::chrono::milliseconds duration,
                                      bool replacesShown) {
    if (isClosed_) return;
    AppNotice notice;
    notice.text = message;
    notice.backgroundColor = isError ? PosFixedColors::dangerRed : kInformationGreen;
    notice.duration = duration;
    // A caller's function is not told about replacesShown; the flag matters for the banner alone.
    if (options_.notify) {
        options_.notify(std::move(notice));
        return;
    }
    // The next scan's answer replaces the last one at once.
    if (replacesShown) AppNotificationHost::instance().dismiss();
    AppNotificationHost::show(std::move(notice));
}

bool OrderCreationView::canHandleBarcodeScan() const {
    // Step 1 is the product step; scans on the other steps are not taken.
    if (isClosed_ || state_.currentStep != 1) return false;
    if (searchField_ && searchField_->hasFocus()) return false;
    return BarcodeScannerMixin::canHandleBarcodeScan();
}

// The scan runs as a guarded task in the barcode entry's context. A failure comes back as an
// exception pointer and becomes a red notice, unless the wizard has closed meanwhile.
void OrderCreationView::onBarcodeScanned(const QString& code) {
    GuardedTaskRunner::start(barcodeEntry_->context(), barcodeEntry_->onBarcodeScanned(code), kTag + QStringLiteral(" scan"),
                             [this](std::exception_ptr failure) {
                                 showNotification(QStringLiteral("Barkod işlenemedi: ") + ErrorBoundary::errorText(failure), true);
                             });
}

namespace {

// Measures the parent's whole window, not the parent itself. Without a parent the primary screen
// counts, and without a screen 1280 × 720, which is wide enough for the dialog.
QSize availableSize(const QWidget* parent) {
    if (parent && parent->window()) return parent->window()->size();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize(1280, 720);
}

// The arguments are taken by value, and the parent as a QPointer, because the coroutine goes on
// after its caller has returned.
QCoro::Task<> showAsDialog(QPointer<QWidget> parent, ProviderContainer* container, std::optional<OrderEntity> order,
                           OrderCreationViewOptions options) {
    auto* dialog = new QDialog(parent ? parent->window() : nullptr);
    dialog->setObjectName(QStringLiteral("orderCreationDialog"));
    dialog->setProperty("posRole", QStringLiteral("sheet"));
    // The title has to be chosen before `order` is moved into the view.
    dialog->setWindowTitle(order ? QStringLiteral("Siparişi Düzenle") : QStringLiteral("Yeni Sipariş"));
    const QPointer<QDialog> held(dialog);
    options.leave = [held] {
        // A dialog that ended by itself is already hidden when its finished signal reaches
        // closeWizard(), so the visibility check keeps it from being rejected a second time.
        if (held && held->isVisible()) held->reject();
    };
    auto* view = new OrderCreationView(*container, std::move(order), std::move(options), dialog);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    dialog->resize(OrderCreationDialog::dialogSize(availableSize(parent)));
    // Ended from outside (after a save, the window closing): the wizard lets go of the scanner.
    QObject::connect(dialog, &QDialog::finished, view, &OrderCreationView::closeWizard);
    // open() returns at once; the wait for the end is the co_await below.
    dialog->open();
    DialogClosed closed{held};
    co_await closed;
    // The dialog may have gone with its parent during the wait. If not, it may still be inside its
    // own signal, so the event loop deletes it.
    if (held) held->deleteLater();
}

// The order and the options travel as the route's extra value, which the page builder in
// registerOrderCreationPage() reads back by the same type.
QCoro::Task<> showAsPage(std::shared_ptr<Router> router, std::optional<OrderEntity> order, OrderCreationViewOptions options) {
    OrderCreationRoute handed{std::move(order), std::move(options)};
    co_await router->push(kPagePath, std::move(handed));
}

}  // namespace

bool OrderCreationDialog::opensAsDialog(const QWidget* parent) { return availableSize(parent).width() >= kDialogMinWidth; }

// For 1280 × 720 this gives 920 × 672: the width 1280 - 64 = 1216 is capped, the height 720 - 48 =
// 672 is not. At the narrowest dialog window, 900 wide, the width is 836.
QSize OrderCreationDialog::dialogSize(QSize available) {
    return {std::min(kMaxWidth, available.width() - 2 * kInsetX), std::min(kMaxHeight, available.height() - 2 * kInsetY)};
}

// Not a coroutine itself: the host is chosen during the call, and the caller awaits the chosen
// helper's task.
QCoro::Task<> OrderCreationDialog::show(QWidget* parent, ProviderContainer& container, std::optional<OrderEntity> existingOrder,
                                        OrderCreationViewOptions options) {
    if (opensAsDialog(parent)) return showAsDialog(parent, &container, std::move(existingOrder), std::move(options));
    return showAsPage(container.read(routerProvider), std::move(existingOrder), std::move(options));
}

// The page builder keeps a reference to the container, so the container must live as long as the
// router can build this page.
void registerOrderCreationPage(Router& router, ProviderContainer& container) {
    const QPointer<Router> owner(&router);
    router.registerPage(kPagePath, [&container, owner](const RouteState& state) -> QWidget* {
        OrderCreationRoute handed;
        // The pointer form of any_cast gives null for a missing or different extra instead of
        // throwing; the page then opens as a new order with default options.
        if (const auto* given = std::any_cast<OrderCreationRoute>(&state.extra)) handed = *given;
        auto* view = new OrderCreationView(container, std::move(handed.existingOrder), std::move(handed.options));
        const QPointer<QWidget> page(view);
        view->setRouteIsCurrent([owner, page] { return owner && owner->currentPage() == page; });
        // Only the wizard's own entry is closed, never a page pushed over it.
        view->setLeave([owner, page] {
            if (owner && page && owner->currentPage() == page) owner->pop();
        });
        return view;
    });
}

}  // namespace korvala
