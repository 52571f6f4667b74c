/*
 * Builds the modal form for a hand-entered debt and carries its answer to the write and back.
 * Edits flow one way: a widget's signal stores the value in the shared ManualDebtForm, and
 * render() then paints texts, visibility and enabled state from that form. confirm() validates,
 * shows errors or starts a task that owns the form, and finish() closes the dialog or leaves it
 * open for another try. The form's isSubmitting() is the common lock: while it holds, changing the
 * mode, confirming again and closing through reject() do nothing.
 */
#include "presentation/pages/customer_details/manual_debt_dialog.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "platform/turkish_locale.h"
#include "presentation/controllers/list_controller_support.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/message_box_question.h"
#include "providers/customer_money_providers.h"

namespace korvala {

namespace {

QLabel* debtFieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: 600;"));
    return label;
}

// Starts hidden and without text, so it takes no room in the layout until showErrors() fills and
// shows it.
QLabel* errorLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(PosFixedColors::dangerRed.name()));
    label->hide();
    return label;
}

// Makes one half of the mode switch. Qt toggles a checkable button before it emits clicked, so a
// press on the checked half unchecks it; render(), reached through setMode(), then sets both
// halves from the form.
QToolButton* segment(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setCheckable(true);
    // Not exclusive: Tab reaches both segments, Space sets the mode.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumHeight(38);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid rgba(128, 128, 128, 0.5); padding: 6px; } "
                                         "QToolButton:checked { background: %1; color: white; font-weight: bold; } "
                                         "QToolButton:focus { border: 2px solid #064E3B; }")
                              .arg(PosFixedColors::brandGreen.name()));
    return button;
}

// Without a colour the notice carries no background of its own; finish() uses that for a failed
// write and passes green for a recorded one.
void notifyDebt(const QString& text, std::optional<QColor> color) {
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = std::move(color);
    AppNotificationHost::show(std::move(notice));
}

// Takes its arguments by value, so the coroutine frame holds the form and the question until the
// write has ended, even when the dialog is gone by then. The outcome goes to a callback, which
// leaves the dialog's lifetime for the caller to check.
QCoro::Task<> runConfirm(std::shared_ptr<ManualDebtForm> form, std::shared_ptr<CashierQuestion> question,
                         std::function<void(ManualDebtForm::Outcome)> done) {
    QCoro::Task<ManualDebtForm::Outcome> confirming = form->confirm(std::move(question));
    const ManualDebtForm::Outcome outcome = co_await std::move(confirming);
    done(outcome);
}

}  // namespace

// The parent is the page's top-level window, not the page, so a page that closes does not take the
// dialog with it. Boxes and fields get their starting values before their signals are connected,
// and render() waits until the widgets it touches exist, since it goes through nearly all the
// pointers without a null check.
ManualDebtDialog::ManualDebtDialog(QWidget* page, ProviderContainer& container, CustomerEntity customer,
                                   ManualDebtServices services)
    : QDialog(page ? page->window() : nullptr),
      container_(container),
      page_(page),
      form_(std::make_shared<ManualDebtForm>(std::move(customer), std::move(services))) {
    setObjectName(QStringLiteral("manualDebtDialog"));
    setModal(true);
    setMinimumWidth(520);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(22, 18, 22, 16);
    outer->setSpacing(10);
    // The fields scroll when the window is short; the buttons stay in view.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("manualDebtScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    // fitWindow() finds the body by this name; if the two differ, the body's height counts as 0
    // there and the dialog comes out too short.
    body->setObjectName(QStringLiteral("manualDebtBody"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 6, 0);
    layout->setSpacing(8);

    // The dialog is named as parent here, but adding a widget to a layout installed on the body
    // moves it under the body, so it scrolls with the other fields.
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("manualDebtTitle"));
    title_->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    layout->addWidget(title_);
    auto* intro = new QLabel(form_->introText(), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    oneOff_ = segment(QStringLiteral("Tek Seferlik Borç"), QStringLiteral("oneOffSegment"), this);
    plan_ = segment(QStringLiteral("Taksitli Borç Planı"), QStringLiteral("planSegment"), this);
    oneOff_->setChecked(true);
    connect(oneOff_, &QToolButton::clicked, this, [this] { setMode(ManualDebtForm::Mode::oneOff); });
    connect(plan_, &QToolButton::clicked, this, [this] { setMode(ManualDebtForm::Mode::plan); });
    segments->addWidget(oneOff_);
    segments->addWidget(plan_);
    layout->addLayout(segments);

    amountLabel_ = debtFieldLabel(QString(), this);
    layout->addWidget(amountLabel_);
    amount_ = new QLineEdit(this);
    amount_->setObjectName(QStringLiteral("debtAmount"));
    // A hint for on-screen keyboards; it does not filter what is typed. Reading the text as an
    // amount is left to the form.
    amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The form gets the text first, because render() reads the rounding hint and the summary back
    // from it. The old error goes at the first edit and returns only through the next confirm().
    connect(amount_, &QLineEdit::textChanged, this, [this](const QString& text) {
        form_->setAmountText(text);
        amountError_->hide();
        render();
    });
    layout->addWidget(amount_);
    amountError_ = errorLabel(QStringLiteral("amountError"), this);
    layout->addWidget(amountError_);
    roundingHint_ = new QLabel(this);
    roundingHint_->setObjectName(QStringLiteral("roundingHint"));
    roundingHint_->setStyleSheet(QStringLiteral("color: #6B7280; font-size: 12px;"));
    layout->addWidget(roundingHint_);

    planFields_ = new QWidget(this);
    // Two equal columns: labels in row 0, inputs in row 1, the down payment's error in row 2,
    // method and due date in row 3. The calendar and the summary span both columns in rows 4 and
    // 5.
    auto* plan = new QGridLayout(planFields_);
    plan->setContentsMargins(0, 0, 0, 0);
    plan->setHorizontalSpacing(12);
    plan->setVerticalSpacing(6);
    plan->setColumnStretch(0, 1);
    plan->setColumnStretch(1, 1);
    plan->addWidget(debtFieldLabel(QStringLiteral("Taksit Sayısı"), planFields_), 0, 0);
    count_ = new QComboBox(planFields_);
    count_->setObjectName(QStringLiteral("installmentCount"));
    // Filled before the connect below: the first item added becomes current and emits
    // currentIndexChanged, and render() would then reach fields that are still null. The number
    // travels as item data, so the label can change freely.
    for (const int count : ManualDebtForm::kCounts) count_->addItem(ManualDebtForm::countLabel(count), count);
    connect(count_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when the box has no current item; the form then keeps its count.
        if (index >= 0) form_->setCount(count_->itemData(index).toInt());
        render();
    });
    plan->addWidget(count_, 1, 0);
    plan->addWidget(debtFieldLabel(QStringLiteral("Alınan Peşinat (₺, Opsiyonel)"), planFields_), 0, 1);
    down_ = new QLineEdit(planFields_);
    down_->setObjectName(QStringLiteral("downPayment"));
    down_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Set before the connect, so the starting text does not run the handler while downError_ is
    // still null.
    down_->setText(form_->downPaymentText());
    connect(down_, &QLineEdit::textChanged, this, [this](const QString& text) {
        form_->setDownPaymentText(text);
        downError_->hide();
        render();
    });
    plan->addWidget(down_, 1, 1);
    downError_ = errorLabel(QStringLiteral("downPaymentError"), planFields_);
    plan->addWidget(downError_, 2, 1);
    // A widget of its own, so that render() hides the label and the box together when no method is
    // to be asked.
    methodRow_ = new QWidget(planFields_);
    auto* methodLayout = new QVBoxLayout(methodRow_);
    methodLayout->setContentsMargins(0, 0, 0, 0);
    methodLayout->addWidget(debtFieldLabel(QStringLiteral("Peşinat Ödeme Yöntemi"), methodRow_));
    method_ = new QComboBox(methodRow_);
    method_->setObjectName(QStringLiteral("downPaymentMethod"));
    // Also filled before its connect, so the form's own method is not overwritten by the first
    // item; render() selects the matching entry later.
    for (const PaymentMethodChoice& choice : installmentPaymentMethods()) method_->addItem(choice.label, choice.value);
    connect(method_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) form_->setMethod(method_->itemData(index).toString());
    });
    methodLayout->addWidget(method_);
    plan->addWidget(methodRow_, 3, 0, Qt::AlignTop);
    auto* dueColumn = new QWidget(planFields_);
    auto* dueLayout = new QVBoxLayout(dueColumn);
    dueLayout->setContentsMargins(0, 0, 0, 0);
    dueLayout->addWidget(debtFieldLabel(QStringLiteral("İlk Taksit Vade Tarihi"), dueColumn));
    dueDate_ = new QPushButton(dueColumn);
    dueDate_->setObjectName(QStringLiteral("firstDueDate"));
    // In a dialog, push buttons are auto-default unless told otherwise, and a focused one would
    // take Enter as a press. With this off, Enter is left to keyPressEvent().
    dueDate_->setAutoDefault(false);
    dueDate_->setStyleSheet(QStringLiteral("text-align: left; padding: 6px 10px;"));
    dueLayout->addWidget(dueDate_);
    plan->addWidget(dueColumn, 3, 1, Qt::AlignTop);
    calendar_ = new QCalendarWidget(planFields_);
    calendar_->setObjectName(QStringLiteral("firstDueCalendar"));
    calendar_->setLocale(turkishLocale());
    calendar_->setFirstDayOfWeek(Qt::Monday);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Days outside the form's two limits cannot be chosen in the calendar.
    calendar_->setMinimumDate(form_->earliestDueDay());
    calendar_->setMaximumDate(form_->latestDueDay());
    calendar_->hide();
    // An Escape that reaches the calendar is caught in eventFilter(); let through, it would go on
    // to the dialog and close it.
    calendar_->installEventFilter(this);
    connect(dueDate_, &QPushButton::clicked, this, [this] {
        // Set at each opening, so a day the arrows reached before an Escape is not kept. Setting
        // it emits neither clicked nor activated, so it does not count as a pick.
        calendar_->setSelectedDate(form_->firstDueDay());
        calendar_->show();
        calendar_->setFocus();
    });
    // Stores the day, closes the calendar and hands the focus back to the button before render()
    // writes the new date on it.
    const auto pick = [this](const QDate& day) {
        form_->setFirstDueDay(day);
        calendar_->hide();
        dueDate_->setFocus();
        render();
    };
    // clicked covers the mouse, activated Enter and a double click. A double click may run both,
    // which stores the same day twice and changes nothing more.
    connect(calendar_, &QCalendarWidget::clicked, this, pick);
    connect(calendar_, &QCalendarWidget::activated, this, pick);
    plan->addWidget(calendar_, 4, 0, 1, 2);

    auto* summaryBox = new QFrame(planFields_);
    // The style below selects by this name. QLabel is a QFrame too, so a plain QFrame rule would
    // put a border around each line inside the box.
    summaryBox->setObjectName(QStringLiteral("planSummary"));
    // Translucent, so it reads on the light and the dark page alike.
    summaryBox->setStyleSheet(QStringLiteral("QFrame#planSummary { background: rgba(217, 119, 6, 0.10); border: 1px solid "
                                             "rgba(217, 119, 6, 0.45); border-radius: 8px; }"));
    auto* summary = new QVBoxLayout(summaryBox);
    summary->setContentsMargins(12, 8, 12, 8);
    summary->setSpacing(2);
    auto* summaryTitle = new QLabel(QStringLiteral("Ödeme Özeti"), summaryBox);
    summaryTitle->setStyleSheet(QStringLiteral("font-weight: bold;"));
    summary->addWidget(summaryTitle);
    // Creates empty labels; render() fills them by index from the form's array, which has the same
    // three places.
    for (std::size_t line = 0; line < summary_.size(); ++line) {
        summary_[line] = new QLabel(summaryBox);
        summary_[line]->setObjectName(QStringLiteral("summaryLine%1").arg(line));
        summary->addWidget(summary_[line]);
    }
    plan->addWidget(summaryBox, 5, 0, 1, 2);
    layout->addWidget(planFields_);

    layout->addWidget(debtFieldLabel(QStringLiteral("Açıklama"), this));
    note_ = new QPlainTextEdit(this);
    note_->setObjectName(QStringLiteral("debtNote"));
    // Tab moves on to the next field instead of putting a tab character into the note.
    note_->setTabChangesFocus(true);
    // Room for two lines and 16 pixels for frame and margins: a line spacing of 17 gives 17 * 2 +
    // 16 = 50.
    note_->setFixedHeight(note_->fontMetrics().lineSpacing() * 2 + 16);
    // The text edit uses Enter for a new line, so the key would not reach keyPressEvent();
    // eventFilter() sees it first.
    note_->installEventFilter(this);
    connect(note_, &QPlainTextEdit::textChanged, this, [this] { form_->setNote(note_->toPlainText()); });
    layout->addWidget(note_);

    print_ = new QCheckBox(QStringLiteral("Ödeme Planını Fişe Yazdır"), this);
    print_->setObjectName(QStringLiteral("printPlanReceipt"));
    print_->setChecked(form_->printReceipt());
    print_->setToolTip(QStringLiteral("58/80mm termal sözleşme & döküm çıktısı (müşteri & yetkili imza alanı)"));
    connect(print_, &QCheckBox::toggled, this, [this](bool isOn) { form_->setPrintReceipt(isOn); });
    layout->addWidget(print_);
    printHint_ = new QLabel(QStringLiteral("58/80mm termal sözleşme & döküm çıktısı (müşteri & yetkili imza alanı)"),
                            this);
    printHint_->setObjectName(QStringLiteral("printHint"));
    printHint_->setWordWrap(true);
    printHint_->setStyleSheet(QStringLiteral("color: #6B7280; font-size: 12px;"));
    layout->addWidget(printHint_);

    auto* buttons = new QHBoxLayout;
    cancel_ = new QPushButton(QStringLiteral("İptal"), this);
    cancel_->setObjectName(QStringLiteral("cancelDebt"));
    // Neither button is auto-default, so no button stands in for the Enter handling in
    // keyPressEvent().
    cancel_->setAutoDefault(false);
    cancel_->setMinimumHeight(42);
    confirm_ = new QPushButton(this);
    confirm_->setObjectName(QStringLiteral("confirmDebt"));
    confirm_->setAutoDefault(false);
    confirm_->setMinimumHeight(42);
    confirm_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; border-radius: "
                                           "8px; padding: 8px 18px; } QPushButton:focus { border: 2px solid #064E3B; } "
                                           "QPushButton:disabled { background: #9CA3AF; }")
                                .arg(PosFixedColors::brandGreen.name()));
    // Connected to the override, so the button keeps the same rule as Escape: no closing while a
    // write runs.
    connect(cancel_, &QPushButton::clicked, this, &ManualDebtDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &ManualDebtDialog::confirm);
    buttons->addWidget(cancel_, 2);
    buttons->addWidget(confirm_, 3);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    outer->addLayout(buttons);

    // Each call links one field to the next, so the chain must stay unbroken when a field is
    // added. The mode switch comes last, after the buttons. Qt passes over hidden fields: for a
    // one-off debt Tab goes from the amount to the note, then to the cancel and confirm buttons.
    // The calendar is not in the chain, as dueDate_ gives it the focus.
    setTabOrder(amount_, count_);
    setTabOrder(count_, down_);
    setTabOrder(down_, method_);
    setTabOrder(method_, dueDate_);
    setTabOrder(dueDate_, note_);
    setTabOrder(note_, print_);
    setTabOrder(print_, cancel_);
    setTabOrder(cancel_, confirm_);
    setTabOrder(confirm_, oneOff_);
    setTabOrder(oneOff_, plan_);
    render();
    amount_->setFocus();
}

// This static open() hides QDialog::open(), hence the qualified call below. The dialog deletes
// itself on closing, so a caller that keeps the pointer needs a QPointer. The container is held by
// reference and must outlive the dialog.
ManualDebtDialog* ManualDebtDialog::open(QWidget* page, ProviderContainer& container, const CustomerEntity& customer) {
    auto* dialog = new ManualDebtDialog(page, container, customer, manualDebtServices(container));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->QDialog::open();
    // Repeated after the constructor's call, so that the caret stands in the amount once the
    // dialog is shown.
    dialog->amount_->setFocus();
    return dialog;
}

// Sized before the base handler runs, because that one places a dialog by the size it has at that
// moment.
void ManualDebtDialog::showEvent(QShowEvent* event) {
    fitWindow();
    QDialog::showEvent(event);
}

// Caps the height at what the window can hold, asks for the height the fields need, and centres a
// visible dialog again. Without a parent window there is nothing to measure against, and the size
// stays as it is.
void ManualDebtDialog::fitWindow() {
    const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    if (!window) return;
    // The desktop's title bar comes on top of the dialog's own height; before it is known, a usual one.
    const int titleBar = std::max(frameGeometry().height() - geometry().height(), kTitleBarAllowance);
    // A window 700 high with a 32 pixel title bar allows 700 - 24 - 32 = 644. In a very low window
    // the floor of 200 wins, so the dialog can then be taller than the room left.
    const int tallest = std::max(window->height() - 24 - titleBar, 200);
    setMaximumHeight(tallest);
    // As tall as the fields need, when the window has room.
    const QWidget* body = findChild<QWidget*>(QStringLiteral("manualDebtBody"));
    // The layout counts the scroll area by its own size hint, not by its content, so that part is
    // swapped for the body's hint: 350 - 250 + 600 = 700. With 644 allowed, the dialog gets 644
    // and the fields scroll.
    const int wanted = layout()->sizeHint().height() - findChild<QScrollArea*>()->sizeHint().height() +
                       (body ? body->sizeHint().height() : 0);
    resize(width(), std::min(wanted, tallest));
    // A dialog that is not visible is only sized; centring is for one on screen.
    if (!isVisible()) return;
    // Grown for a plan, it is centred again: growing from where the one-off form sat ran past the window.
    const QRect area = window->geometry();
    // Half of the spare width and height on each side: a window at x 100, 1200 wide, puts a 520
    // wide dialog at 100 + 340 = 440. The lower bound of 0 keeps the top left corner inside the
    // window when the dialog is larger.
    const QPoint corner(area.left() + std::max(0, (area.width() - frameGeometry().width()) / 2),
                        area.top() + std::max(0, (area.height() - frameGeometry().height()) / 2));
    if (pos() != corner) move(corner);
}

// The errors were found for the other mode's rules, so both go. fitWindow() comes after render(),
// since only then do the shown or hidden plan fields count in the size hints.
void ManualDebtDialog::setMode(ManualDebtForm::Mode mode) {
    if (form_->isSubmitting()) return;
    form_->setMode(mode);
    amountError_->hide();
    downError_->hide();
    render();
    fitWindow();
}

// Copies the form's state to the widgets and may be called at any time after construction. It does
// not write the amount, the down payment or the note back: setting the text while the user types
// would move the cursor.
void ManualDebtDialog::render() {
    const bool isPlan = form_->isPlan();
    const bool isBusy = form_->isSubmitting();
    title_->setText(form_->title());
    setWindowTitle(form_->title());
    // The two halves are in no button group, so this pair of lines is what keeps exactly one
    // checked. setChecked() emits no clicked, so setMode() is not called from here.
    oneOff_->setChecked(!isPlan);
    plan_->setChecked(isPlan);
    amountLabel_->setText(form_->amountLabel());
    const std::optional<QString> hint = form_->roundingHint();
    roundingHint_->setText(hint.value_or(QString()));
    roundingHint_->setVisible(hint.has_value());
    planFields_->setVisible(isPlan);
    methodRow_->setVisible(form_->showsMethod());
    // findData() gives -1 for a count the box does not list; the box then keeps its entry.
    const int count = count_->findData(form_->count());
    // Changing the index runs the box's handler, which calls render() once more; that inner pass
    // finds the index equal and goes no deeper.
    if (count >= 0 && count != count_->currentIndex()) count_->setCurrentIndex(count);
    const int method = method_->findData(form_->method());
    if (method >= 0 && method != method_->currentIndex()) method_->setCurrentIndex(method);
    dueDate_->setText(form_->dueDayText());
    const std::array<QString, 3> lines = form_->summaryLines();
    for (std::size_t line = 0; line < summary_.size(); ++line) summary_[line]->setText(lines[line]);
    note_->setPlaceholderText(form_->notePlaceholder());
    print_->setVisible(isPlan);
    printHint_->setVisible(isPlan);
    // The listed fields lock while the form submits and open again with the render() at the start
    // of finish().
    for (QWidget* field : std::initializer_list<QWidget*>{amount_, down_, count_, method_, dueDate_, note_, print_,
                                                          oneOff_, plan_}) {
        field->setEnabled(!isBusy);
    }
    cancel_->setEnabled(!isBusy);
    confirm_->setEnabled(!isBusy);
    confirm_->setText(isBusy ? QStringLiteral("İşleniyor…") : form_->confirmLabel());
}

// Writes both labels each time, so an error that has been corrected disappears. With two errors
// the focus goes to the amount, the upper field.
void ManualDebtDialog::showErrors(const ManualDebtForm::Errors& errors) {
    amountError_->setText(errors.amount.value_or(QString()));
    amountError_->setVisible(errors.amount.has_value());
    downError_->setText(errors.downPayment.value_or(QString()));
    downError_->setVisible(errors.downPayment.has_value());
    if (errors.amount) {
        amount_->setFocus();
    } else if (errors.downPayment) {
        down_->setFocus();
    }
}

// Reached from the button, from Enter in the dialog and from Enter in the note. The check at the
// top makes a second press during a write do nothing.
void ManualDebtDialog::confirm() {
    if (form_->isSubmitting()) return;
    const ManualDebtForm::Errors errors = form_->validate();
    // Called for a valid form too, to clear what the last try left behind.
    showErrors(errors);
    if (errors != ManualDebtForm::Errors{}) return;
    // The task may outlast the dialog. The pointer turns null when the dialog is deleted, and the
    // outcome is then dropped without a notice.
    const QPointer<ManualDebtDialog> self(this);
    // Bound to the container, not to this dialog: the write ends even if its page closes.
    GuardedTaskRunner::start(container_.read(containerAnchorProvider).get(),
                             runConfirm(form_, std::make_shared<MessageBoxQuestion>(this),
                                        [self](ManualDebtForm::Outcome outcome) {
                                            if (self) self->finish(outcome);
                                        }),
                             QStringLiteral("[ManualDebtDialog] confirm"));
    // A QCoro task starts running at the call, so by now the form has gone as far as its first
    // wait, and this shows the state it reached.
    render();
}

// Repaints first, because after a failed or declined write the dialog stays open with what was
// typed, and its fields must be usable again.
void ManualDebtDialog::finish(const ManualDebtForm::Outcome& outcome) {
    render();
    switch (outcome.result) {
    case ManualDebtForm::Result::recorded:
        // Closing deletes the dialog later from the event loop, not inside accept(), and the
        // outcome belongs to the caller, so the notice below can still read it.
        accept();
        notifyDebt(outcome.notice, PosFixedColors::brandGreen);
        return;
    case ManualDebtForm::Result::failed:
        notifyDebt(outcome.notice, std::nullopt);
        return;
    // The dialog stays open without a notice.
    case ManualDebtForm::Result::declined:
    case ManualDebtForm::Result::invalid:
        return;
    }
}

// Escape, the cancel button and the window's close button all come through here. While a write
// runs the call returns with the dialog still visible, and Qt then ignores the close.
void ManualDebtDialog::reject() {
    if (form_->isSubmitting()) return;
    QDialog::reject();
}

// Line edits pass Enter on after handling it, so it arrives here from them. It is not given to
// QDialog, which would look for a default button to press. Key_Enter is the one on the number pad.
void ManualDebtDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        confirm();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Handles keys before the calendar or the note does; returning true ends the event there, and the
// rest goes on as usual.
bool ManualDebtDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool isEnter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == calendar_ && key->key() == Qt::Key_Escape) {
            // A cancelled picker leaves the date as it was.
            calendar_->hide();
            dueDate_->setFocus();
            return true;
        }
        // Plain Enter confirms; with Shift held the key goes on to the text edit, which starts a
        // new line.
        if (watched == note_ && isEnter && !(key->modifiers() & Qt::ShiftModifier)) {
            confirm();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace korvala
