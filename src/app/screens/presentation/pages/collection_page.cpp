/*
 * Builds the payment screen for one customer and drives it from a single CollectionForm. Edits,
 * toggles and provider changes alter the form or a flag and then call render(), which writes the
 * state back to the widgets. submit() checks the form, copies it into a request and starts a
 * coroutine anchored in the container; its outcome returns through afterCollection() or
 * afterFailure(). Closing goes through requestClose(), the form guard if something was typed, and
 * then leave(), which acts once. The widgets must exist before loadCustomer() or render() runs, so
 * the constructor builds them before it subscribes.
 */
#include "presentation/pages/collection_page.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "config/turkish_normalization.h"
#include "domain/printing/print_enums.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/controllers/list_controller_support.h"
#include "presentation/pages/collection/collection_parts.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/elided_label.h"
#include "presentation/widgets/message_box_question.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/pos_form_guard.h"
#include "presentation/widgets/pos_output_toggles.h"
#include "presentation/widgets/pos_spinner.h"
#include "providers/collection_providers.h"
#include "providers/print_design_providers.h"
#include "providers/settings_providers.h"
#include "presentation/widgets/drawn_icons.h"

namespace korvala {

namespace {

const QString kCustomersPath = QStringLiteral("/customers");

// Runs to its end whether the page stays or not; only what the page shows waits for it.
QCoro::Task<> runCollection(std::shared_ptr<CollectionSubmission> submission, CollectionRequest request,
                            std::shared_ptr<CashierQuestion> question, QPointer<CollectionPage> page,
                            std::function<void(const CollectionOutcome&)> done,
                            std::function<void(const QString&)> failed) {
    // The parameters are taken by value so that the coroutine's frame owns them across the await.
    // The shared submission and question stay alive here even after the page that passed them is
    // destroyed.
    try {
        const CollectionOutcome outcome = co_await submission->run(std::move(request), std::move(question));
        done(outcome);
    } catch (const std::exception& error) {
        if (page) failed(userMessageOf(error));
    }
}

// Holding the router by shared_ptr keeps it alive until the push finishes. A null router makes
// this a task that does nothing.
QCoro::Task<> pushRoute(std::shared_ptr<Router> router, QString location) {
    if (router) co_await router->push(std::move(location));
}

}  // namespace

// ---- frame ----

CollectionFrame::CollectionFrame(QWidget* panel, QWidget* parent) : QWidget(parent), panel_(panel) {
    // The panel arrives without a parent; from here the frame owns it and positions it by hand in
    // resizeEvent, as no layout manages it.
    panel_->setParent(this);
}

void CollectionFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    isPanel_ = width() > panelBreakpoint;
    if (!isPanel_) {
        panel_->setGeometry(rect());
    } else {
        // A frame of 1000 x 700 gives a panel of 520 x 652 at (240, 24). At 1000 x 400 the clamp
        // raises 352 to 480, and the outer min brings it back to 400, so the panel never stands
        // taller than the frame and its top stays at 0.
        const int panelWidth = std::min(panelMaximumWidth, width() - 48);
        const int panelHeight = std::min(std::clamp(height() - 48, 480, 720), height());
        panel_->setGeometry((width() - panelWidth) / 2, (height() - panelHeight) / 2, panelWidth, panelHeight);
    }
    // Corners are rounded only while a backdrop shows around them. The comparison avoids setting
    // an unchanged style sheet, which would restyle the panel's whole widget tree on each resize
    // step.
    const QString sheet = isPanel_ ? QStringLiteral("#collectionPanel { border-radius: 16px; }") : QString();
    if (panel_->styleSheet() != sheet) panel_->setStyleSheet(sheet);
    update();
}

void CollectionFrame::paintEvent(QPaintEvent*) {
    if (!isPanel_) return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 115));
    // A soft shadow under the panel.
    painter.setRenderHint(QPainter::Antialiasing);
    // Four translucent layers, with spreads 12, 9, 6 and 3, overlap so that the shadow is darkest
    // next to the panel. Adding 4 to both top and bottom shifts each layer down, and the radius
    // grows with the spread to keep the corners concentric with the panel's 16 px.
    for (int spread = 12; spread > 0; spread -= 3) {
        QPainterPath path;
        path.addRoundedRect(QRectF(panel_->geometry()).adjusted(-spread, -spread + 4, spread, spread + 4), 16 + spread,
                            16 + spread);
        painter.fillPath(path, QColor(0, 0, 0, 14));
    }
}

void CollectionFrame::mousePressEvent(QMouseEvent* event) {
    // Qt passes a press that a child ignores on to its parent, so presses on empty parts of the
    // panel arrive here too. The geometry test keeps those from counting as a tap on the backdrop.
    if (isPanel_ && !panel_->geometry().contains(event->position().toPoint())) {
        emit backdropPressed();
        return;
    }
    QWidget::mousePressEvent(event);
}

// ---- page ----

CollectionPage::CollectionPage(ProviderContainer& container, QString customerId, Options options, QWidget* parent)
    : QWidget(parent), container_(container), customerId_(std::move(customerId)), options_(std::move(options)) {
    setObjectName(QStringLiteral("collectionPage"));
    if (!options_.question) options_.question = std::make_shared<MessageBoxQuestion>(this);
    submission_ = std::make_shared<CollectionSubmission>(options_.services ? *options_.services
                                                                           : collectionSubmissionServices(container_));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Ownership nests here: the frame adopts the panel, the guard is given the frame, and the
    // layout holds the guard. buildPanel() also creates the form, so every widget pointer that
    // render() uses is set from this point on.
    frame_ = new CollectionFrame(buildPanel());
    guard_ = new PosFormGuard(frame_, this);
    layout->addWidget(guard_);
    connect(guard_, &PosFormGuard::leaveConfirmed, this, [this] { leave(); });
    connect(frame_, &CollectionFrame::backdropPressed, this, [this] { requestClose(); });

    // Without the settings the page still works: the receipt switch keeps its initial value, on,
    // and the failure is only logged.
    try {
        const std::shared_ptr<SettingsNotifier> settings = container_.read(settingsNotifierProvider.notifier);
        settingsSubscription_ = settings->addListener([this](const AsyncValue<Settings>&) {
            takeReceiptSetting();
            render();
        });
    } catch (const std::exception& error) {
        qWarning().noquote() << "[CollectionPage] settings unavailable:" << userMessageOf(error);
    }
    try {
        customerSubscription_ = collectionCustomerDetailProvider.listen(
            container_, customerId_, [this](const std::shared_ptr<std::optional<CustomerEntity>>&) { loadCustomer(); });
    } catch (const std::exception&) {
        // The first read failed: loadCustomer shows it.
    }
    loadCustomer();
    amount_->edit()->setFocus();
}

// A callback that arrives while the members are being torn down finds the flag set, so
// loadCustomer(), render() and leave() return before touching any widget.
CollectionPage::~CollectionPage() { hasLeft_ = true; }

QWidget* CollectionPage::buildPanel() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("collectionPanel"));
    panel->setProperty("posRole", QStringLiteral("page"));
    panel->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(18, 12, 10, 8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* heading = new QLabel(title, panel);
    heading->setProperty("posRole", QStringLiteral("pageTitle"));
    titles->addWidget(heading);
    subtitle_ = new ElidedLabel(panel);
    subtitle_->setObjectName(QStringLiteral("collectionSubtitle"));
    subtitle_->setProperty("posRole", QStringLiteral("secondaryText"));
    subtitle_->hide();
    titles->addWidget(subtitle_);
    bar->addLayout(titles, 1);
    closeButton_ = new QToolButton(panel);
    closeButton_->setObjectName(QStringLiteral("collectionClose"));
    closeButton_->setText(QStringLiteral("✕"));
    closeButton_->setToolTip(QStringLiteral("Kapat"));
    closeButton_->setAutoRaise(true);
    closeButton_->setFocusPolicy(Qt::NoFocus);
    closeButton_->setMinimumSize(36, 36);
    connect(closeButton_, &QToolButton::clicked, this, [this] { requestClose(); });
    bar->addWidget(closeButton_, 0, Qt::AlignTop);
    column->addLayout(bar);

    stack_ = new QStackedWidget(panel);
    auto* statusPage = new QWidget;
    auto* statusColumn = new QVBoxLayout(statusPage);
    statusColumn->addStretch(1);
    spinner_ = new PosSpinner(PosFixedColors::brandGreen, 28, statusPage);
    statusColumn->addWidget(spinner_, 0, Qt::AlignHCenter);
    status_ = new QLabel(statusPage);
    status_->setObjectName(QStringLiteral("collectionStatus"));
    status_->setAlignment(Qt::AlignCenter);
    status_->setWordWrap(true);
    status_->setProperty("posRole", QStringLiteral("secondaryText"));
    statusColumn->addWidget(status_);
    statusColumn->addStretch(1);
    // The order of the two addWidget calls fixes the indexes loadCustomer() uses: 0 is the status
    // page with spinner and text, 1 is the form. The status page shows first because it is added
    // first.
    stack_->addWidget(statusPage);
    stack_->addWidget(buildForm());
    column->addWidget(stack_, 1);
    return panel;
}

QWidget* CollectionPage::buildForm() {
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* scroll = new QScrollArea(form);
    scroll->setProperty("posRole", QStringLiteral("plain"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    auto* fields = new QVBoxLayout(body);
    fields->setContentsMargins(16, 4, 16, 12);
    fields->setSpacing(14);

    summary_ = new CustomerSummaryCard(body);
    fields->addWidget(summary_);
    amount_ = new AmountInputField(body);
    connect(amount_, &AmountInputField::amountEdited, this, [this](const QString& text) {
        form_.setAmountText(text);
        render();
    });
    connect(amount_, &AmountInputField::quickFillPressed, this, [this](const CollectionForm::QuickFill& fill) {
        form_.apply(fill);
        render();
        // The button took the focus when it was clicked; handing it back with the cursor at the
        // end lets the cashier go on typing after the filled amount.
        amount_->edit()->setFocus();
        amount_->edit()->end(false);
    });
    fields->addWidget(amount_);
    preview_ = new BalancePreviewCard(body);
    preview_->hide();
    fields->addWidget(preview_);

    auto* methodHeading = new QLabel(QStringLiteral("2. Ödeme Yöntemi"), body);
    methodHeading->setProperty("posRole", QStringLiteral("sectionTitle"));
    fields->addWidget(methodHeading);
    auto* methods = new QHBoxLayout;
    methods->setSpacing(10);
    cash_ = new MethodToggle(QStringLiteral("Nakit"), QStringLiteral("₺"), PosFixedColors::brandGreen, body);
    cash_->setObjectName(QStringLiteral("collectionCash"));
    card_ = new MethodToggle(QStringLiteral("Kart"), QStringLiteral("▭"), PosFixedColors::infoBlue, body);
    card_->setObjectName(QStringLiteral("collectionCard"));
    connect(cash_, &QPushButton::clicked, this, [this] {
        form_.setMethod(QStringLiteral("cash"));
        render();
    });
    connect(card_, &QPushButton::clicked, this, [this] {
        form_.setMethod(QStringLiteral("card"));
        render();
    });
    methods->addWidget(cash_, 1);
    methods->addWidget(card_, 1);
    fields->addLayout(methods);

    // Starts with an empty configuration; the receipt switch gets its state and callback from
    // render().
    outputs_ = new PosOutputToggles({}, body);
    fields->addWidget(outputs_);
    printerWarning_ = new QPushButton(style()->standardIcon(QStyle::SP_MessageBoxWarning), noPrinterText, body);
    printerWarning_->setObjectName(QStringLiteral("collectionPrinterWarning"));
    printerWarning_->setProperty("posRole", QStringLiteral("textAction"));
    printerWarning_->setStyleSheet(QStringLiteral("color: #D97706;"));
    printerWarning_->hide();
    connect(printerWarning_, &QPushButton::clicked, this, [this] {
        if (options_.openSettings) {
            options_.openSettings();
            return;
        }
        try {
            GuardedTaskRunner::start(this, pushRoute(container_.read(routerProvider), QStringLiteral("/settings")),
                                     QStringLiteral("[CollectionPage] settings"));
        } catch (const std::exception& error) {
            qWarning().noquote() << "[CollectionPage] opening the settings failed:" << userMessageOf(error);
        }
    });
    fields->addWidget(printerWarning_, 0, Qt::AlignLeft);

    note_ = new QLineEdit(body);
    note_->setObjectName(QStringLiteral("collectionNote"));
    note_->setPlaceholderText(QStringLiteral("Açıklama ekle (opsiyonel)..."));
    note_->setMinimumHeight(44);
    note_->addAction(QIcon(noteIcon(posColors(this).iconMuted, 32)), QLineEdit::LeadingPosition);
    // textEdited fires for typing but not for setText(), so a value set by code would not reach
    // the form through this connection.
    connect(note_, &QLineEdit::textEdited, this, [this](const QString& text) {
        form_.setNote(text);
        render();
    });
    fields->addWidget(note_);
    fields->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    auto* foot = new QVBoxLayout;
    foot->setContentsMargins(16, 8, 16, 14);
    PosDialogFooterConfig config;
    config.cancelLabel = QStringLiteral("Vazgeç");
    footer_ = new PosDialogFooter(config, form);
    foot->addWidget(footer_);
    column->addLayout(foot);
    return form;
}

// Serves both as the first load and as the listener for later changes of the customer. An empty
// optional means the customer does not exist: the form is hidden behind the status text, even if
// it was showing before. A thrown error replaces the form only when no customer has been loaded
// yet.
void CollectionPage::loadCustomer() {
    if (hasLeft_) return;
    try {
        const std::shared_ptr<std::optional<CustomerEntity>> customer =
            container_.read(collectionCustomerDetailProvider.of(customerId_));
        if (!*customer) {
            form_.setCustomer(std::nullopt);
            spinner_->hide();
            status_->setText(CollectionForm::notFoundText);
            stack_->setCurrentIndex(0);
        } else {
            form_.setCustomer(*customer);
            stack_->setCurrentIndex(1);
        }
    } catch (const std::exception& error) {
        // A later reload that fails keeps the customer shown.
        if (!form_.customer()) {
            spinner_->hide();
            status_->setText(loadFailurePrefix + userMessageOf(error));
            stack_->setCurrentIndex(0);
        }
    }
    // These follow the load because takeReceiptSetting() does nothing until the form has a
    // customer, and render() needs the results of both.
    takeReceiptSetting();
    readPrinter();
    render();
}

void CollectionPage::takeReceiptSetting() {
    // Settings and customer can arrive in either order, so both listeners call this and the first
    // call that finds both present takes the value. An empty state, as while the settings are
    // still loading, leaves the flag unset so that a later call tries again.
    if (hasReceiptSetting_ || !form_.customer()) return;
    try {
        const std::optional<Settings>& settings = container_.read(settingsNotifierProvider.notifier)->state().value();
        if (!settings) return;
        // Once: a later change of the settings does not undo the cashier's choice.
        isReceiptOn_ = settings->printReceipt;
        hasReceiptSetting_ = true;
    } catch (const std::exception& error) {
        qWarning().noquote() << "[CollectionPage] settings unavailable:" << userMessageOf(error);
    }
}

void CollectionPage::readPrinter() {
    try {
        // Failing to read the printer counts as having none, so the warning appears instead of an
        // error.
        hasPrinter_ = container_.read(activePrinterDeviceProvider.of(PrintDocumentKind::receipt))->has_value();
    } catch (const std::exception&) {
        hasPrinter_ = false;
    }
}

void CollectionPage::render() {
    if (hasLeft_) return;
    // The form learns of the submission first, since its label and canSubmit() are asked for
    // further down.
    form_.setSubmitting(isSubmitting_);
    const bool hasCustomer = form_.customer().has_value();
    subtitle_->setVisible(hasCustomer);
    if (hasCustomer) subtitle_->setFullText(TurkishNormalization::toTurkishUpperCase(form_.customer()->name));
    // The guard is updated before the early return, so it also knows the dirty state when there is
    // no customer to show.
    guard_->setDirty(form_.isDirty());
    if (!hasCustomer) return;

    summary_->render(form_);
    amount_->render(form_);
    const std::optional<CollectionForm::Preview> preview = form_.preview();
    preview_->setVisible(preview.has_value());
    if (preview) preview_->render(*preview);
    // Anything other than "card" is shown as cash, so exactly one of the two toggles is lit.
    cash_->setSelected(form_.method() != QLatin1String("card"));
    card_->setSelected(form_.method() == QLatin1String("card"));

    PosOutputTogglesConfig outputs;
    PosOutputTogglesConfig::Receipt receipt;
    receipt.isOn = isReceiptOn_;
    receipt.onChanged = [this](bool isOn) {
        isReceiptOn_ = isOn;
        render();
    };
    outputs.receipt = std::move(receipt);
    outputs_->setConfig(std::move(outputs));
    printerWarning_->setVisible(isReceiptOn_ && !hasPrinter_);

    // Starting from the current configuration keeps the cancel label that buildForm() set; only
    // the fields assigned here change.
    PosDialogFooterConfig footer = footer_->config();
    footer.confirmLabel = form_.submitLabel();
    footer.onCancel = [this] { requestClose(); };
    // An empty function stands for a form that cannot be submitted yet; the footer receives no
    // confirm action in that case.
    footer.onConfirm = form_.canSubmit() ? std::function<void()>([this] { submit(); }) : std::function<void()>();
    footer.isBusy = isSubmitting_;
    footer_->setConfig(std::move(footer));

    QWidget::setTabOrder(amount_->edit(), cash_);
    QWidget* previous = amount_->edit();
    // Links the quick fills one after another between the amount and the cash toggle. With two
    // fills the order is amount, first fill, second fill, cash, card, receipt, printer warning,
    // note, cancel, confirm. With none, previous is still the amount field and cash follows it
    // directly. It is redone on each render from the buttons the field holds at that moment.
    for (QPushButton* fill : amount_->quickFillButtons()) {
        QWidget::setTabOrder(previous, fill);
        previous = fill;
    }
    QWidget::setTabOrder(previous, cash_);
    QWidget::setTabOrder(cash_, card_);
    QWidget::setTabOrder(card_, outputs_->receiptChip());
    QWidget::setTabOrder(outputs_->receiptChip(), printerWarning_);
    QWidget::setTabOrder(printerWarning_, note_);
    QWidget::setTabOrder(note_, footer_->cancelButton());
    QWidget::setTabOrder(footer_->cancelButton(), footer_->confirmButton());
}

void CollectionPage::submit() {
    // submit() is public, so it checks for itself that no collection is running, the page has not
    // left and a customer is loaded.
    if (isSubmitting_ || hasLeft_ || !form_.customer()) return;
    const std::optional<QString> message = form_.validationMessage();
    // Passing an empty string when the form is valid clears the message of an earlier attempt.
    amount_->showMessage(message.value_or(QString()));
    if (message) return;

    // Set before anything asynchronous starts: a second submit() returns at the top,
    // requestClose() does nothing, and render() shows the footer as busy.
    isSubmitting_ = true;
    render();
    // The request is a snapshot. Edits made to the form while the coroutine runs do not change
    // what is being collected.
    CollectionRequest request;
    request.customerId = customerId_;
    request.method = form_.method();
    request.note = form_.noteToSend();
    request.amount = form_.entered();
    request.printReceipt = isReceiptOn_;
    request.shown = *form_.customer();

    const QPointer<CollectionPage> page(this);
    // The notices are told even when the page closed meanwhile: the collection stands.
    std::function<void(AppNotice)> notify = options_.notify ? options_.notify : [](AppNotice notice) {
        AppNotificationHost::show(std::move(notice));
    };
    // Captures a copy of notify rather than this, because options_ goes away with the page. The
    // QPointer turns null when the page is destroyed; then a recorded collection and a failed
    // receipt are still announced, while a declined one ends silently.
    auto done = [page, notify](const CollectionOutcome& outcome) {
        if (page) {
            page->afterCollection(outcome);
            return;
        }
        if (!outcome.isRecorded) return;
        AppNotice success;
        success.text = CollectionSubmission::successText;
        success.backgroundColor = PosFixedColors::brandGreen;
        notify(success);
        if (outcome.receiptError) {
            AppNotice receipt;
            receipt.text = CollectionSubmission::receiptFailurePrefix + *outcome.receiptError;
            receipt.backgroundColor = PosFixedColors::warningAmber;
            notify(receipt);
        }
    };
    auto failed = [page](const QString& text) {
        if (page) page->afterFailure(text);
    };
    // The task is anchored to the container's object instead of the page, so destroying the page
    // does not take the running collection with it.
    QObject* const anchor = container_.read(containerAnchorProvider).get();
    GuardedTaskRunner::start(anchor, runCollection(submission_, std::move(request), options_.question, page, done, failed),
                             QStringLiteral("[CollectionPage] collection"));
}

void CollectionPage::afterCollection(const CollectionOutcome& outcome) {
    isSubmitting_ = false;
    if (!outcome.isRecorded) {
        // "Hayır": nothing recorded, the form stays as it was.
        render();
        return;
    }
    // Told before leaving: the router may delete this page as it pops it.
    notify(CollectionSubmission::successText, PosFixedColors::brandGreen, 4000);
    // A failed receipt does not undo the collection, so this is an additional amber notice and the
    // page still leaves.
    if (outcome.receiptError) {
        notify(CollectionSubmission::receiptFailurePrefix + *outcome.receiptError, PosFixedColors::warningAmber, 4000);
    }
    leave();
}

// The entries stay in the form. Clearing the flag before render() lets the footer offer the
// confirm action again, so the cashier can retry without retyping.
void CollectionPage::afterFailure(const QString& message) {
    isSubmitting_ = false;
    notify(CollectionSubmission::failurePrefix + message, PosFixedColors::dangerRed, 4000);
    render();
}

// An untouched form leaves at once; a changed one asks the guard, whose leaveConfirmed signal then
// calls leave(). During a submission neither happens.
void CollectionPage::requestClose() {
    if (!form_.isDirty() || isSubmitting_) {
        if (!isSubmitting_) leave();
        return;
    }
    guard_->requestBack();
}

void CollectionPage::leave() {
    // The flag is set before the callback or router runs, so a repeated or nested call returns
    // here and later provider changes no longer render. Nothing may use the page's members after
    // the pop, which can delete it.
    if (hasLeft_) return;
    hasLeft_ = true;
    if (options_.leave) {
        options_.leave();
        return;
    }
    try {
        if (const std::shared_ptr<Router> router = container_.read(routerProvider)) {
            // With nothing beneath it, for instance when this route was the first one opened, the
            // page goes to the customer list instead of popping.
            if (router->canPop()) {
                router->pop();
            } else {
                router->go(kCustomersPath);
            }
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << "[CollectionPage] leaving failed:" << userMessageOf(error);
    }
}

void CollectionPage::notify(const QString& text, const QColor& color, int milliseconds) {
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = color;
    notice.duration = std::chrono::milliseconds(milliseconds);
    if (options_.notify) {
        options_.notify(std::move(notice));
    } else {
        AppNotificationHost::show(std::move(notice));
    }
}

void registerCollectionPage(Router& router, ProviderContainer& container) {
    // The lambda holds the container by reference, so the container must outlive the router's use
    // of this registration. For "/customers/42/collect" the id parameter is "42" and becomes the
    // page's customer id.
    router.registerPage(QStringLiteral("/customers/:id/collect"), [&container](const RouteState& state) {
        return new CollectionPage(container, state.pathParameters.value(QStringLiteral("id")));
    });
}

}  // namespace korvala
