/*
 * Asks the cashier to confirm a debt reminder for one customer, shows the message that will go out
 * and sends it. showManualDebtReminderDialog() is the way in: it turns down customers who cannot
 * be reminded, creates a ManualDebtReminderModel, awaits its prepare() and only then opens the
 * dialog. The model holds the sending state, and its changed signal makes the dialog render again.
 * Ownership of the model passes from the page to the dialog when the dialog is built. Results are
 * told through application notices, which do not depend on the dialog still being open.
 */
#include "presentation/pages/customer_debt_reminder_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/customers_controller.h"
#include "presentation/controllers/sms_controller.h"
#include "presentation/widgets/app_notification_host.h"
#include "providers/customer_details_providers.h"
#include "providers/customer_providers.h"
#include "providers/settings_providers.h"

namespace korvala {

namespace {

// Without a colour the notice carries none, which is how refusals that are not errors are shown.
void notify(const QString& text, std::optional<QColor> colour) {
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = colour;
    AppNotificationHost::show(std::move(notice));
}

// Wraps a plain provider read in a task, the shape the model's services use. The settings are
// copied into the result, so the caller holds no reference into the container.
QCoro::Task<Settings> readShopSettings(ProviderContainer* container) { co_return *container->read(settingsProvider); }

// The shared_ptr parameter lives in the coroutine's frame and keeps the controller alive until the
// link has arrived.
QCoro::Task<std::optional<QString>> statementLinkOf(std::shared_ptr<CustomersController> customers, QString id) {
    co_return co_await customers->requestStatementLink(std::move(id));
}

// The customer, settings and texts are owned by this frame while the send is awaited, so the
// caller's copies may go away meanwhile.
QCoro::Task<DebtReminderOutcome> sendThrough(std::shared_ptr<SmsController> sms, CustomerEntity customer, Settings settings,
                                             QString eventId, std::optional<QString> text) {
    co_return co_await sms->sendCustomerDebtReminder(std::move(customer), std::move(settings), std::move(eventId),
                                                     std::move(text));
}

QLabel* summaryValue(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The selector names the object because QLabel is itself a QFrame: a bare QFrame rule would also
// draw a border and background on each label inside the box.
QFrame* box(const QColor& fill, const QColor& border, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("reminderBox"));
    frame->setStyleSheet(QStringLiteral("QFrame#reminderBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
                             .arg(fill.name(), border.name()));
    return frame;
}

}  // namespace

CustomerDebtReminderDialog::CustomerDebtReminderDialog(ManualDebtReminderModel* model, std::function<void()> openStatement,
                                                       QWidget* parent)
    : QDialog(parent), model_(model), openStatement_(std::move(openStatement)) {
    setObjectName(QStringLiteral("customerDebtReminderDialog"));
    setWindowTitle(QStringLiteral("Borç Hatırlatıcısı Gönder"));
    setModal(true);
    setMaximumWidth(460);
    setMinimumWidth(380);
    // From here the model is destroyed with the dialog and no longer with the page that created
    // it.
    model_->setParent(this);
    const PosColorPalette& colors = posColors(parent ? parent : this);
    const ManualDebtReminderModel& m = *model_;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content_ = content;
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 18);
    column->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    auto* bell = new QLabel(QStringLiteral("✉"), content);
    bell->setStyleSheet(QStringLiteral("font-size: 16pt;"));
    auto* title = new QLabel(QStringLiteral("Borç Hatırlatıcısı Gönder"), content);
    title->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: 700; color: %1;").arg(colors.textPrimary.name()));
    close_ = new QToolButton(content);
    close_->setObjectName(QStringLiteral("reminderClose"));
    close_->setText(QStringLiteral("✕"));
    close_->setToolTip(QStringLiteral("Kapat"));
    close_->setAccessibleName(QStringLiteral("Kapat"));
    close_->setAutoRaise(true);
    titleRow->addWidget(bell);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(close_);
    column->addLayout(titleRow);

    QFrame* summary = box(colors.mutedSurface, colors.border, content);
    auto* grid = new QGridLayout(summary);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setVerticalSpacing(8);
    // Appends to the value's existing style, so a label must be styled before it is passed in;
    // setting its style afterwards would drop the "border: none;". The existing text has to end in
    // a semicolon, as in "color: #112233;", for the appended rule to parse.
    const auto addRow = [&](int row, const QString& label, QLabel* value) {
        auto* name = new QLabel(label, summary);
        name->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(colors.textSecondary.name()));
        value->setStyleSheet(value->styleSheet() + QStringLiteral(" border: none;"));
        grid->addWidget(name, row, 0);
        grid->addWidget(value, row, 1);
    };
    QLabel* customerName = summaryValue(m.customer().name, summary);
    customerName->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(colors.textPrimary.name()));
    addRow(0, QStringLiteral("Müşteri:"), customerName);
    QLabel* phone = summaryValue(m.customer().phone, summary);
    phone->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textPrimary.name()));
    addRow(1, QStringLiteral("Telefon:"), phone);
    amount_ = summaryValue(NumberFormatting::toTurkishCurrency(m.amount().toLira()), summary);
    amount_->setObjectName(QStringLiteral("reminderAmount"));
    amount_->setStyleSheet(QStringLiteral("font-size: 13pt; font-weight: 800; color: %1;").arg(PosFixedColors::dangerRed.name()));
    addRow(2, QStringLiteral("Kalan Açık Borç:"), amount_);
    date_ = summaryValue(manualReminderDebtDate(m.customer()), summary);
    date_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textPrimary.name()));
    addRow(3, QStringLiteral("En Eski Açık Borç Tarihi:"), date_);
    column->addWidget(summary);

    auto* channelTitle = new QLabel(QStringLiteral("Gönderim Kanalı"), content);
    channelTitle->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(colors.textPrimary.name()));
    column->addWidget(channelTitle);
    QFrame* channel = box(colors.success.tint, colors.success.border, content);
    auto* channelRow = new QHBoxLayout(channel);
    channelRow->setContentsMargins(12, 8, 12, 8);
    auto* channelText = new QLabel(QStringLiteral("✆  WhatsApp Mesajı (Arka Plan Kuyruğu)"), channel);
    channelText->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; border: none;").arg(colors.success.text.name()));
    channelRow->addWidget(channelText);
    column->addWidget(channel);

    auto* previewTitle = new QLabel(QStringLiteral("İletilecek Mesaj Önizlemesi"), content);
    previewTitle->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(colors.textPrimary.name()));
    column->addWidget(previewTitle);
    QFrame* previewBox = box(colors.card, colors.border, content);
    auto* previewColumn = new QVBoxLayout(previewBox);
    previewColumn->setContentsMargins(12, 10, 12, 10);
    preview_ = new QLabel(previewBox);
    preview_->setObjectName(QStringLiteral("reminderPreview"));
    preview_->setWordWrap(true);
    // Plain text keeps characters such as "<" in a name or message visible as typed instead of
    // having Qt read them as rich text.
    preview_->setTextFormat(Qt::PlainText);
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    preview_->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(colors.textPrimary.name()));
    previewColumn->addWidget(preview_);
    column->addWidget(previewBox);

    QFrame* question = box(colors.info.tint, colors.info.border, content);
    auto* questionRow = new QHBoxLayout(question);
    questionRow->setContentsMargins(12, 8, 12, 8);
    auto* questionText = new QLabel(QStringLiteral("?  Bu müşteriye WhatsApp üzerinden borç hatırlatıcı gönderilsin mi?"), question);
    questionText->setWordWrap(true);
    questionText->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(colors.info.text.name()));
    questionRow->addWidget(questionText);
    column->addWidget(question);

    auto* actions = new QHBoxLayout;
    cancel_ = new QPushButton(QStringLiteral("Vazgeç"), content);
    cancel_->setObjectName(QStringLiteral("reminderCancel"));
    cancel_->setAutoDefault(false);
    statement_ = new QPushButton(QStringLiteral("▤  PDF Ekstre"), content);
    statement_->setObjectName(QStringLiteral("reminderStatement"));
    statement_->setAccessibleName(QStringLiteral("PDF Ekstre"));
    statement_->setAutoDefault(false);
    send_ = new QPushButton(content);
    send_->setObjectName(QStringLiteral("reminderSend"));
    send_->setAccessibleName(QStringLiteral("Hatırlatıcıyı Gönder"));
    send_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                        " padding: 8px 16px; font-weight: 700; } QPushButton:disabled { background: %2; }")
                             .arg(PosFixedColors::dangerRed.name(), PosFixedColors::dangerRed.lighter(140).name()));
    actions->addWidget(cancel_);
    actions->addWidget(statement_);
    actions->addStretch(1);
    actions->addWidget(send_);
    column->addLayout(actions);

    connect(close_, &QToolButton::clicked, this, [this] { reject(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    connect(statement_, &QPushButton::clicked, this, [this] {
        if (model_->isSending()) return;
        // Copied to a local first, because closing can lead to the dialog's deletion and the
        // function must outlive that. The dialog is closed before the statement opens, so the two
        // do not overlap.
        std::function<void()> open = openStatement_;
        QDialog::reject();
        if (open) open();
    });
    connect(send_, &QPushButton::clicked, this, [this] { startSend(); });
    // Button states and the preview follow the model alone; no handler here sets them directly.
    // The render() below supplies the first texts, as the send button is created without one.
    connect(model_, &ManualDebtReminderModel::changed, this, [this] { render(); });
    render();
    send_->setFocus();
}

void CustomerDebtReminderDialog::showEvent(QShowEvent* event) {
    // As tall as the content, scrolling only when the window is shorter.
    const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    // With a parent window 700 high there is room for 660: content of 580 gives a dialog of 582,
    // content of 900 is cut to 660 and scrolls. A window only 200 high still yields 240, and
    // without a parent the limit is 640.
    const int room = window ? window->height() - 40 : 640;
    resize(460, std::min(content_->sizeHint().height() + 2, std::max(room, 240)));
    QDialog::showEvent(event);
}

void CustomerDebtReminderDialog::render() {
    const ManualDebtReminderModel& m = *model_;
    preview_->setText(m.preview().isEmpty() ? ManualDebtReminderModel::emptyPreview : m.preview());
    const bool isSending = m.isSending();
    send_->setText(isSending ? QStringLiteral("Gönderiliyor...") : QStringLiteral("➤  Hatırlatıcıyı Gönder"));
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    // Disabling all four buttons together leaves no clickable way out of the dialog while a
    // message is being sent.
    for (QWidget* action : {static_cast<QWidget*>(send_), static_cast<QWidget*>(cancel_),
                            static_cast<QWidget*>(statement_), static_cast<QWidget*>(close_)}) {
        action->setEnabled(!isSending);
    }
}

// QDialog routes Esc and the window's own close button through reject(), so this one check also
// keeps those from closing the dialog during a send.
void CustomerDebtReminderDialog::reject() {
    if (model_->isSending()) return;
    QDialog::reject();
}

void CustomerDebtReminderDialog::keyPressEvent(QKeyEvent* event) {
    // Both the main and the keypad Enter start the send, and accepting the event stops it from
    // travelling further. Other keys, Esc among them, keep QDialog's handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        startSend();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CustomerDebtReminderDialog::startSend() {
    // The button and the Enter key both lead here; a press during a running send has no effect.
    if (model_->isSending()) return;
    const QPointer<CustomerDebtReminderDialog> self(this);
    // The lambda captures nothing and receives the dialog as a parameter, because a coroutine's
    // parameters are kept in its frame while captures stay in the lambda object, which is gone
    // once startSend() returns.
    auto run = [](QPointer<CustomerDebtReminderDialog> dialog) -> QCoro::Task<> {
        const ManualDebtReminderModel::SendResult result = co_await dialog->model_->send();
        using Result = ManualDebtReminderModel::SendResult;
        // An ignored call produces neither a notice nor a close. After an error the dialog stays
        // open, so the cashier can try again.
        if (result == Result::ignored) co_return;
        if (result == Result::error) {
            notify(ManualDebtReminderModel::errorNotice, PosFixedColors::dangerRed);
            co_return;
        }
        // The dialog may have been destroyed during the await, so the pointer is tested before
        // use. Sent and failed both close it and differ only in the notice, which is shown whether
        // or not the dialog still exists.
        if (dialog) dialog->accept();
        notify(result == Result::sent ? ManualDebtReminderModel::sentNotice : ManualDebtReminderModel::failedNotice,
               result == Result::sent ? PosFixedColors::brandGreen : PosFixedColors::dangerRed);
    };
    GuardedTaskRunner::start(this, run(self), QStringLiteral("[ManualDebtReminder] send"));
}

// The lambdas are ordinary functions that hand their arguments to the coroutines above, so no
// coroutine depends on a lambda's captures. Each looks up its controller when called, not when the
// services are built. They keep a plain pointer, so the container must outlive the model using
// them.
ManualDebtReminderModel::Services manualDebtReminderServices(ProviderContainer& container) {
    ManualDebtReminderModel::Services services;
    ProviderContainer* held = &container;
    services.settings = [held] { return readShopSettings(held); };
    services.statementLink = [held](QString id) {
        return statementLinkOf(held->read(customersControllerProvider.notifier), std::move(id));
    };
    services.send = [held](CustomerEntity customer, Settings settings, QString eventId, std::optional<QString> text) {
        return sendThrough(held->read(smsControllerProvider), std::move(customer), std::move(settings), std::move(eventId),
                           std::move(text));
    };
    return services;
}

void showManualDebtReminderDialog(QWidget* context, ProviderContainer& container, CustomerEntity customer,
                                  std::function<void()> openStatement, double balance,
                                  std::optional<ManualDebtReminderModel::Services> services) {
    if (!context) return;
    // The check runs before the model exists and before customer is moved from, so a refusal costs
    // nothing but the notice. Refusals marked as errors are red, others have no colour.
    if (const std::optional<ManualReminderNotice> refusal = manualReminderRefusal(customer.phone, balance)) {
        notify(refusal->text, refusal->isError ? std::optional<QColor>(PosFixedColors::dangerRed) : std::nullopt);
        return;
    }
    // Lives with the page until the dialog takes it: a page gone meanwhile stops it.
    auto* model = new ManualDebtReminderModel(std::move(customer), balance,
                                              services ? std::move(*services) : manualDebtReminderServices(container), context);
    const QPointer<QWidget> page(context);
    auto run = [](QPointer<QWidget> page, ManualDebtReminderModel* model, std::function<void()> openStatement) -> QCoro::Task<> {
        const bool isReady = co_await model->prepare();
        // Must come before any use of the model: as the page's child, it was destroyed along with
        // the page.
        if (!page) co_return;
        if (!isReady) {
            // No dialog will take the model over, so it is released here instead of staying until
            // the page closes. The deletion is deferred because the running task is anchored to
            // the model.
            model->deleteLater();
            notify(ManualDebtReminderModel::errorNotice, PosFixedColors::dangerRed);
            co_return;
        }
        auto* dialog = new CustomerDebtReminderDialog(model, std::move(openStatement), page);
        // Closing deletes the dialog and, as its child, the model. open() returns at once instead
        // of blocking in a nested event loop, so the coroutine ends while the dialog is still
        // showing.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    };
    GuardedTaskRunner::start(model, run(page, model, std::move(openStatement)), QStringLiteral("[ManualDebtReminder] open"));
}

// Packs the function above as a callable for pages that are handed the action and need not know
// the container. The action stores only a pointer, so it must not be invoked after the container
// is gone.
std::shared_ptr<ManualDebtReminderAction> manualDebtReminderAction(ProviderContainer& container) {
    auto action = std::make_shared<ManualDebtReminderAction>();
    ProviderContainer* held = &container;
    action->showManualDebtReminderDialog = [held](QWidget* context, CustomerEntity customer, std::function<void()> openStatement,
                                                  double balance) {
        showManualDebtReminderDialog(context, *held, std::move(customer), std::move(openStatement), balance);
    };
    return action;
}

}  // namespace korvala
