/*
 * Shows a customer's instalment plans as cards of painted rows and takes payments, reminders, plan
 * prints and cancellations from them. Two provider lists feed reload(), which keeps copies and
 * calls rebuild(); that derives the cards, compares a text signature per card and, while their
 * number stays the same, replaces just the changed ones. A row paints itself and hit-tests its own
 * buttons, then calls back into the section, which starts a coroutine or, after a permission
 * check, opens the payment dialog. The dialog keeps its input in a shared form, so a running
 * payment can outlive it. The cards are not edited after a write: the lists are invalidated and
 * read again.
 */
#include "presentation/pages/customer_details/customer_installment_section.h"

#include <QCheckBox>
#include <algorithm>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "domain/services/whatsapp_sender.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/controllers/list_controller_support.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/dialog_closed.h"
#include "presentation/widgets/message_box_question.h"
#include "presentation/widgets/painted_box.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/customer_money_providers.h"
#include "providers/installment_providers.h"
#include "providers/whatsapp_sender_provider.h"

namespace korvala {

namespace section = installment_section;

namespace {

// An empty colour is passed on as empty, so the notice carries no background of its own. The
// callers below use that for plain failures and refusals.
void notify(const QString& text, std::optional<QColor> color) {
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = std::move(color);
    AppNotificationHost::show(std::move(notice));
}

// The switch has no default, so the compiler can point out a tone added to the enum but not
// handled here. The return after it covers a value outside the enum.
QColor toneColor(const PosColorPalette& colors, section::Tone tone) {
    switch (tone) {
    case section::Tone::success: return colors.success.text;
    case section::Tone::warning: return colors.warning.text;
    case section::Tone::danger: return colors.danger.text;
    case section::Tone::neutral: return colors.textSecondary;
    }
    return colors.textSecondary;
}

// The coroutine's own copies of the form and the question keep both alive until the payment ends,
// even if the dialog that started it has been deleted. done runs only when confirm() yields an
// outcome; an exception leaves through the co_await before it.
QCoro::Task<> runPayment(std::shared_ptr<InstallmentPaymentForm> form, std::shared_ptr<CashierQuestion> question,
                         std::function<void(InstallmentPaymentForm::Outcome)> done) {
    QCoro::Task<InstallmentPaymentForm::Outcome> confirming = form->confirm(std::move(question));
    const InstallmentPaymentForm::Outcome outcome = co_await std::move(confirming);
    done(outcome);
}

// Colour and weight through the palette and the font: a style sheet per label costs a style
// pass each, and a section holds hundreds of rows.
QLabel* tinted(QLabel* label, const QColor& color, bool isBold = false, int pixelSize = 0, bool isStruck = false) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(isBold);
    // A pixel size of 0 leaves the label's own size in place, so callers can change colour and
    // weight alone.
    if (pixelSize > 0) font.setPixelSize(pixelSize);
    font.setStrikeOut(isStruck);
    label->setFont(font);
    return label;
}

// A word in a rounded outline of its colour, painted rather than styled.
class BadgeLabel final : public QLabel {
public:
    // The text colour goes through the palette because QLabel draws the word itself. The margins
    // of 8 and 1 px keep the word off the outline that paintEvent draws around the whole widget.
    BadgeLabel(const QString& text, QColor color, QWidget* parent) : QLabel(text, parent), color_(std::move(color)) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, color_);
        setPalette(palette);
        setContentsMargins(8, 1, 8, 1);
        setAlignment(Qt::AlignCenter);
    }

protected:
    // The outline comes first and the label's text after it. The inner braces end this painter
    // before QLabel::paintEvent opens its own, since a widget can have only one active painter at
    // a time.
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(color_, 1));
            // A 1 px pen is centred on its path, so half a pixel of inset keeps it inside the
            // widget. A badge 60 px wide gets its edges at 0.5 and 59.5, covering the first and
            // last pixel columns whole.
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        }
        QLabel::paintEvent(event);
    }

private:
    const QColor color_;
};

// A card's rounded edge and fill, painted: a style sheet on the card would style every row in it.
class PlanCardFrame final : public QFrame {
public:
    PlanCardFrame(QColor edge, QColor fill, QWidget* parent) : QFrame(parent), edge_(std::move(edge)), fill_(std::move(fill)) {}

protected:
    // QFrame's own painting is not called, so a frame shape or style set on the card would not
    // show. The layout's margins in cardWidget() keep the content clear of the rounded corners.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(edge_, 1));
        painter.setBrush(fill_);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }

private:
    const QColor edge_;
    const QColor fill_;
};

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: 600;"));
    return label;
}

}  // namespace

// The parent is the page's window and not the page, so closing the page alone does not delete the
// dialog. The page is remembered separately, because finish() asks whether it is still visible
// before it shows a success notice.
InstallmentPaymentDialog::InstallmentPaymentDialog(QWidget* page, ProviderContainer& container, CustomerEntity customer,
                                                   CustomerInstallmentEntity installment,
                                                   InstallmentPaymentServices services)
    : QDialog(page ? page->window() : nullptr),
      container_(container),
      page_(page),
      form_(std::make_shared<InstallmentPaymentForm>(std::move(customer), std::move(installment), std::move(services))) {
    setObjectName(QStringLiteral("installmentPaymentDialog"));
    setWindowTitle(form_->title());
    setModal(true);
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 16);
    layout->setSpacing(8);
    auto* title = new QLabel(form_->title(), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    layout->addWidget(title);
    for (const QString& line : form_->infoLines()) {
        auto* info = new QLabel(line, this);
        info->setWordWrap(true);
        layout->addWidget(info);
    }

    layout->addWidget(fieldLabel(QStringLiteral("Tahsil Edilen Tutar (₺)"), this));
    // The starting text goes in through the constructor, before textChanged is connected.
    // Otherwise the handler would reach amountError_ and render() while the later widgets are not
    // built yet.
    amount_ = new QLineEdit(form_->amountText(), this);
    amount_->setObjectName(QStringLiteral("installmentAmount"));
    amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The form gets the text first, because render() asks it for the rounding hint of the new
    // amount. An error from an earlier attempt is hidden at the first edit and comes back only
    // through confirm().
    connect(amount_, &QLineEdit::textChanged, this, [this](const QString& text) {
        form_->setAmountText(text);
        amountError_->hide();
        render();
    });
    layout->addWidget(amount_);
    amountError_ = new QLabel(this);
    amountError_->setObjectName(QStringLiteral("installmentAmountError"));
    amountError_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(PosFixedColors::dangerRed.name()));
    amountError_->hide();
    layout->addWidget(amountError_);
    roundingHint_ = new QLabel(this);
    roundingHint_->setObjectName(QStringLiteral("installmentRoundingHint"));
    roundingHint_->setStyleSheet(QStringLiteral("color: #6B7280; font-size: 12px;"));
    layout->addWidget(roundingHint_);

    layout->addWidget(fieldLabel(QStringLiteral("Ödeme Yöntemi"), this));
    method_ = new QComboBox(this);
    method_->setObjectName(QStringLiteral("installmentMethod"));
    // The items go in before the signal is connected, so the first one becoming current does not
    // call setMethod(). The form's starting method therefore has to agree with the first choice in
    // the list.
    for (const PaymentMethodChoice& choice : installmentPaymentMethods()) method_->addItem(choice.label, choice.value);
    connect(method_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when nothing is selected; the form then keeps the method it had.
        if (index >= 0) form_->setMethod(method_->itemData(index).toString());
    });
    layout->addWidget(method_);

    layout->addWidget(fieldLabel(QStringLiteral("Not (Opsiyonel)"), this));
    note_ = new QLineEdit(this);
    note_->setObjectName(QStringLiteral("installmentNote"));
    note_->setPlaceholderText(QStringLiteral("Örn. Elden nakit teslim alındı"));
    connect(note_, &QLineEdit::textChanged, this, [this](const QString& text) { form_->setNote(text); });
    layout->addWidget(note_);

    receipt_ = new QCheckBox(QStringLiteral("Tahsilat Makbuzu Yazdır"), this);
    receipt_->setObjectName(QStringLiteral("installmentReceipt"));
    // The box takes its state from the form before toggled is connected, so this first setting is
    // not written back.
    receipt_->setChecked(form_->printReceipt());
    connect(receipt_, &QCheckBox::toggled, this, [this](bool isOn) { form_->setPrintReceipt(isOn); });
    layout->addWidget(receipt_);
    auto* receiptHint = new QLabel(QStringLiteral("58/80mm termal tahsilat fişi çıktısı"), this);
    receiptHint->setStyleSheet(QStringLiteral("color: #6B7280; font-size: 12px;"));
    layout->addWidget(receiptHint);

    auto* buttons = new QHBoxLayout;
    cancel_ = new QPushButton(QStringLiteral("İptal"), this);
    cancel_->setObjectName(QStringLiteral("cancelInstallmentPayment"));
    // QDialog makes its push buttons auto-default unless told otherwise. With that off on both,
    // neither becomes the default button, and Enter is dealt with in keyPressEvent().
    cancel_->setAutoDefault(false);
    cancel_->setMinimumHeight(42);
    confirm_ = new QPushButton(QStringLiteral("Tahsil Et"), this);
    confirm_->setObjectName(QStringLiteral("confirmInstallmentPayment"));
    confirm_->setAutoDefault(false);
    confirm_->setMinimumHeight(42);
    confirm_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; border-radius: "
                                           "8px; padding: 8px 18px; } QPushButton:focus { border: 2px solid #064E3B; } "
                                           "QPushButton:disabled { background: #9CA3AF; }")
                                .arg(PosFixedColors::brandGreen.name()));
    connect(cancel_, &QPushButton::clicked, this, &InstallmentPaymentDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &InstallmentPaymentDialog::confirm);
    // The stretches share the width 2 to 3: of 400 px, cancelling gets about 160 and confirming
    // about 240.
    buttons->addWidget(cancel_, 2);
    buttons->addWidget(confirm_, 3);
    layout->addLayout(buttons);

    setTabOrder(amount_, method_);
    setTabOrder(method_, note_);
    setTabOrder(note_, receipt_);
    setTabOrder(receipt_, cancel_);
    setTabOrder(cancel_, confirm_);
    // This has to come after the last widget is created, as render() touches each input and both
    // buttons.
    render();
    amount_->setFocus();
    amount_->selectAll();
}

// Opens the dialog without blocking and returns at once. The dialog deletes itself when it closes,
// so the returned pointer is good only until then.
InstallmentPaymentDialog* InstallmentPaymentDialog::open(QWidget* page, ProviderContainer& container,
                                                         const CustomerEntity& customer,
                                                         const CustomerInstallmentEntity& installment) {
    auto* dialog =
        new InstallmentPaymentDialog(page, container, customer, installment, installmentPaymentServices(container));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The qualified name is needed because the static open() of this class hides the one in
    // QDialog.
    dialog->QDialog::open();
    // Opened from a row's button: the dialog takes the keyboard from it.
    dialog->activateWindow();
    dialog->amount_->setFocus();
    dialog->amount_->selectAll();
    return dialog;
}

// Brings the widgets in line with the form. It runs after each edit of the amount, after a payment
// is started and again when its outcome arrives, so the busy state is read from the form and not
// tracked here.
void InstallmentPaymentDialog::render() {
    const bool isBusy = form_->isSubmitting();
    const std::optional<QString> hint = form_->roundingHint();
    roundingHint_->setText(hint.value_or(QString()));
    // Without a hint the label is hidden, so it takes no space in the layout.
    roundingHint_->setVisible(hint.has_value());
    for (QWidget* field : std::initializer_list<QWidget*>{amount_, method_, note_, receipt_, cancel_, confirm_}) {
        field->setEnabled(!isBusy);
    }
    confirm_->setText(isBusy ? QStringLiteral("İşleniyor…") : QStringLiteral("Tahsil Et"));
}

// Both the button and Enter end up here. The amount is checked first, and a message stops the
// attempt with the focus back in the amount field, before any task is started.
void InstallmentPaymentDialog::confirm() {
    // Enter arrives through keyPressEvent() even while the button is disabled, so this check is
    // what stops a second payment from starting during the first.
    if (form_->isSubmitting()) return;
    const std::optional<QString> message = form_->validationMessage();
    amountError_->setText(message.value_or(QString()));
    amountError_->setVisible(message.has_value());
    if (message) {
        amount_->setFocus();
        return;
    }
    // The payment may finish after the dialog is gone. The callback then finds a null pointer and
    // skips finish(), while the payment itself has run to its end.
    const QPointer<InstallmentPaymentDialog> self(this);
    // Bound to the container, not to this dialog: the payment ends even if its page closes.
    GuardedTaskRunner::start(container_.read(containerAnchorProvider).get(),
                             runPayment(form_, std::make_shared<MessageBoxQuestion>(this),
                                        [self](InstallmentPaymentForm::Outcome outcome) {
                                            if (self) self->finish(outcome);
                                        }),
                             QStringLiteral("[InstallmentPaymentDialog] pay"));
    // QCoro tasks start running as soon as they are created, so the form has already reached its
    // first suspension here and render() can show it as busy. If the payment ended without
    // suspending, finish() has run before this line.
    render();
}

// Ends the busy state and then acts on the outcome. Only a recorded payment closes the dialog; the
// other results leave it open with the input as it was, so the cashier can correct it or try
// again.
void InstallmentPaymentDialog::finish(const InstallmentPaymentForm::Outcome& outcome) {
    render();
    // A guarded copy is taken before accept() closes the dialog, and the checks that follow use
    // the copy.
    const QPointer<QWidget> page = page_;
    switch (outcome.result) {
    case InstallmentPaymentForm::Result::recorded:
        accept();
        // The success notice is shown only while the page is still on screen. A cashier who has
        // moved elsewhere sees neither this notice nor the receipt warning.
        if (page && page->isVisible()) {
            notify(outcome.notice, PosFixedColors::brandGreen);
            // A receipt error does not undo the payment: it is still reported as recorded, and an
            // amber notice about the receipt follows the green one.
            if (outcome.receiptError) {
                notify(InstallmentPaymentForm::receiptFailurePrefix + *outcome.receiptError, PosFixedColors::warningAmber);
            }
        }
        return;
    case InstallmentPaymentForm::Result::failed:
        notify(outcome.notice, std::nullopt);
        return;
    // A declined question or invalid input brings no notice.
    case InstallmentPaymentForm::Result::declined:
    case InstallmentPaymentForm::Result::invalid:
        return;
    }
}

// Escape, the cancel button and the window's close box all lead here through QDialog, so one check
// keeps the dialog open while a payment is running.
void InstallmentPaymentDialog::reject() {
    if (form_->isSubmitting()) return;
    QDialog::reject();
}

// Enter confirms from whichever field has the focus, and the event is accepted so that QDialog
// does not look for a default button. Other keys, Escape among them, go on to QDialog.
void InstallmentPaymentDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        confirm();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

namespace {

// The row's size hint, painting and hit testing all work from these pixel sizes. A button drawn
// with numbers of its own would no longer match the area that reacts to the mouse.
constexpr int kRowPadding = 3;
constexpr int kCircle = 28;
constexpr int kCollectWidth = 92;
constexpr int kReminderWidth = 84;
constexpr int kButtonHeight = 28;
constexpr int kGap = 8;

// As in tinted(), a size of 0 keeps the size the font already has; here it serves the painted text
// of a row.
QFont installmentSized(QFont font, int pixelSize, bool isBold = false) {
    if (pixelSize > 0) font.setPixelSize(pixelSize);
    font.setBold(isBold);
    return font;
}

}  // namespace

// The row has no child widgets: its texts, ring and buttons are painted, which keeps long plans
// light. Without actions it takes no focus, so Tab passes over it.
InstallmentRowView::InstallmentRowView(section::Row row, bool showsReminder, bool canRemind, QWidget* parent)
    : QWidget(parent), row_(std::move(row)), showsReminder_(showsReminder), canRemind_(canRemind) {
    setFocusPolicy(row_.hasActions ? Qt::StrongFocus : Qt::NoFocus);
    // The height is fixed to the size hint, while the width follows the card.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

// Says what the button does when a reminder can be sent, and otherwise why it is greyed.
QString InstallmentRowView::reminderTooltip() const {
    return canRemind_ ? QStringLiteral("WhatsApp ile Hatırlat") : section::kUnavailable;
}

// The tallest of ring, buttons and texts sets the height. With fonts 16 and 14 px high, a row with
// a second line has 16 + 14 + 2 = 32 px of text and becomes 32 + 6 = 38 high; with one line the 28
// px ring and buttons win, giving 34.
QSize InstallmentRowView::sizeHint() const {
    const QFontMetrics main(font());
    const QFontMetrics small(installmentSized(font(), 12));
    const int texts = main.height() + (row_.paidLine || row_.figureNote ? small.height() + 2 : 0);
    return {600, std::max({kCircle, kButtonHeight, texts}) + 2 * kRowPadding};
}

// Flush with the right edge and centred in height: in a row of 600 by 34 px it starts at x 508, y
// 3. Without actions the rectangle is empty and contains no point, so a press can't hit it.
QRect InstallmentRowView::collectRect() const {
    if (!row_.hasActions) return {};
    return {width() - kCollectWidth, (height() - kButtonHeight) / 2, kCollectWidth, kButtonHeight};
}

// Sits one gap left of the collect button, at x 600 - 92 - 8 - 84 = 416 in a row 600 px wide. It
// counts on that button being there, which rowWidget() ensures by showing a reminder only on rows
// with actions.
QRect InstallmentRowView::reminderRect() const {
    if (!showsReminder_) return {};
    return {width() - kCollectWidth - kGap - kReminderWidth, (height() - kButtonHeight) / 2, kReminderWidth,
            kButtonHeight};
}

// Paints the ring at the left, then works inwards from the right edge: buttons, figure, and last
// the due line in what is left. The variable right marks the end of the free space and moves left
// after each part.
void InstallmentRowView::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int middle = height() / 2;
    // The number ring.
    const QRectF ring(1, middle - kCircle / 2 + 1, kCircle - 2, kCircle - 2);
    painter.setPen(QPen(toneColor(colors, row_.status.circle), 1.2));
    painter.drawEllipse(ring);
    painter.setFont(installmentSized(font(), 0, true));
    painter.drawText(ring, Qt::AlignCenter, QString::number(row_.installment.installmentNo));

    // The buttons at the right, then the figure left of them.
    int right = width();
    // The border tells whether the button has the focus, the text colour whether it can be used.
    // The rectangle is the one the mouse handler tests.
    const auto drawButton = [&](const QRect& area, const QString& text, bool isEnabled, bool isFocused) {
        painter.setPen(QPen(isFocused ? colors.accent : colors.border, isFocused ? 2 : 1));
        painter.setBrush(colors.card);
        painter.drawRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.setPen(isEnabled ? colors.textPrimary : colors.textMuted);
        painter.setFont(font());
        painter.drawText(area, Qt::AlignCenter, text);
    };
    if (row_.hasActions) {
        // Only this button shows the focus frame, because the keyboard reaches no other action in
        // the row. In a row 600 px wide the free space then ends at 508 - 8 = 500, or at 416 - 8 =
        // 408 with a reminder button.
        drawButton(collectRect(), QStringLiteral("Tahsil Et"), true, hasFocus());
        right = collectRect().left() - kGap;
        if (showsReminder_) {
            drawButton(reminderRect(), QStringLiteral("WhatsApp"), canRemind_, false);
            right = reminderRect().left() - kGap;
        }
    }
    QColor figureColor = colors.textPrimary;
    // The order matters when several flags are set: a struck-through figure is muted even if
    // overdue, and overdue wins over partly paid.
    if (row_.isStruckThrough) figureColor = colors.textMuted;
    else if (row_.isOverdue) figureColor = colors.danger.text;
    else if (row_.isPartial) figureColor = colors.warning.text;
    QFont figureFont = installmentSized(font(), 0, true);
    figureFont.setStrikeOut(row_.isStruckThrough);
    const QFontMetrics figureMetrics(figureFont);
    const QFont noteFont = installmentSized(font(), 11);
    const QFontMetrics noteMetrics(noteFont);
    // The wider of figure and note sets the width for both, so they share one right edge and the
    // space kept free for the due line covers either.
    const int figureWidth = std::max(figureMetrics.horizontalAdvance(row_.figure),
                                     row_.figureNote ? noteMetrics.horizontalAdvance(*row_.figureNote) : 0);
    // Figure and note are centred as one block. At heights of 16 and 13 with the middle at 17, the
    // block starts at 17 - 14 = 3, the half of 29 being rounded down.
    const int figureTop = row_.figureNote ? middle - (figureMetrics.height() + noteMetrics.height()) / 2
                                          : middle - figureMetrics.height() / 2;
    painter.setFont(figureFont);
    painter.setPen(figureColor);
    painter.drawText(QRect(right - figureWidth, figureTop, figureWidth, figureMetrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, row_.figure);
    if (row_.figureNote) {
        painter.setFont(noteFont);
        painter.setPen(colors.textSecondary);
        painter.drawText(QRect(right - figureWidth, figureTop + figureMetrics.height(), figureWidth, noteMetrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, *row_.figureNote);
    }
    // Continuing from 408, a figure 70 px wide leaves the texts everything up to 408 - 78 = 330.
    right -= figureWidth + kGap;

    // The due line with its status word, and the paid line under it.
    const int left = kCircle + kGap;
    // The same weight has to be used for measuring and drawing: an overdue line is bold and so
    // wider, and the status word is placed by its width.
    const QFont dueFont = installmentSized(font(), 0, row_.isOverdue);
    const QFontMetrics dueMetrics(dueFont);
    const QFont smallFont = installmentSized(font(), 12);
    const QFontMetrics smallMetrics(smallFont);
    const int textsHeight = dueMetrics.height() + (row_.paidLine ? smallMetrics.height() + 2 : 0);
    const int top = middle - textsHeight / 2;
    const QString due = row_.dueText + QStringLiteral(" Vadeli");
    painter.setFont(dueFont);
    painter.setPen(row_.isOverdue ? colors.danger.text : colors.textPrimary);
    // In a narrow row right can fall below left; the lower bound of 0 keeps a negative width out
    // of the rectangle and the elision.
    painter.drawText(QRect(left, top, std::max(0, right - left), dueMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     dueMetrics.elidedText(due, Qt::ElideRight, std::max(0, right - left)));
    // The status word follows 10 px after the due text: from a left edge of 36 and a text 120 px
    // wide, it starts at 166.
    const int statusLeft = left + dueMetrics.horizontalAdvance(due) + 10;
    painter.setFont(installmentSized(font(), 12, true));
    painter.setPen(toneColor(colors, row_.status.tone));
    painter.drawText(QRect(statusLeft, top, std::max(0, right - statusLeft), dueMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, row_.status.word);
    if (row_.paidLine) {
        painter.setFont(smallFont);
        painter.setPen(colors.textSecondary);
        painter.drawText(QRect(left, top + dueMetrics.height() + 2, std::max(0, right - left), smallMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         smallMetrics.elidedText(*row_.paidLine, Qt::ElideRight, std::max(0, right - left)));
    }
}

// Acts on the press, as painted buttons send no clicked signal. The callbacks may be unset, so
// each is tested before it is called. A greyed reminder button falls through to QWidget like any
// other spot of the row.
void InstallmentRowView::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (row_.hasActions && collectRect().contains(at) && onCollect) {
        onCollect();
    } else if (canRemind_ && reminderRect().contains(at) && onRemind) {
        onRemind();
    } else {
        QWidget::mousePressEvent(event);
    }
}

// Space and Enter do what the collect button does, the row being one focus stop. Other keys go on
// to QWidget, so Tab and the page's own keys still work.
void InstallmentRowView::keyPressEvent(QKeyEvent* event) {
    const bool isPress = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isPress && row_.hasActions && onCollect) {
        onCollect();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool InstallmentRowView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The reminder button is not a widget and can't carry a tooltip itself, so the position is
        // compared with its rectangle. Elsewhere in the row an open tooltip is taken down.
        if (showsReminder_ && reminderRect().contains(help->pos())) {
            QToolTip::showText(help->globalPos(), reminderTooltip(), this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    // The focus frame is painted by the row, so it has to be repainted when the focus comes or
    // goes. The event then takes its usual way.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
    return QWidget::event(event);
}

// Builds the empty frame of the section, subscribes to both lists and then reads them for the
// first time. The cards come only from reload(), here and after later changes.
CustomerInstallmentSection::CustomerInstallmentSection(ProviderContainer& container, CustomerEntity customer,
                                                       QWidget* parent)
    : QWidget(parent), container_(container), customer_(std::move(customer)) {
    setObjectName(QStringLiteral("customerInstallmentSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    heading_ = new QLabel(section::kHeading, this);
    heading_->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
    layout->addWidget(heading_);
    cardsLayout_ = new QVBoxLayout;
    cardsLayout_->setSpacing(10);
    layout->addLayout(cardsLayout_);
    // A write invalidates both lists; the section reads them again once that is over, once
    // for both.
    const auto later = [this](const auto&) {
        // When one write sends two notices, the first sets the flag and posts the timer, and the
        // second returns here. Both are served by a single reload() once control is back in the
        // event loop.
        if (isReloadQueued_) return;
        isReloadQueued_ = true;
        // The timer is tied to this section, so nothing is called if the section is destroyed
        // before it fires.
        QTimer::singleShot(0, this, [this] {
            // The flag is cleared before reading, so a notice that arrives during reload() queues
            // another pass instead of being lost.
            isReloadQueued_ = false;
            reload();
        });
    };
    // A failed subscription is logged and does not stop the section from being built; reload()
    // below still tries to read the lists.
    try {
        plansSubscription_ = customerInstallmentPlansProvider.listen(container_, customer_.id, later);
        installmentsSubscription_ = customerInstallmentsProvider.listen(container_, customer_.id, later);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[CustomerInstallmentSection] the lists could not be read:" << userMessageOf(error);
    }
    reload();
}

// Takes over changed details of the same customer. The subscriptions were made with the id given
// to the constructor, so the new entity has to carry that id.
void CustomerInstallmentSection::setCustomer(CustomerEntity customer) {
    const bool hadPhone = !customer_.phone.trimmed().isEmpty();
    customer_ = std::move(customer);
    // The cards depend on the phone only by whether there is one, which decides if the reminder
    // button appears. A new name or number needs no rebuild, because the actions read customer_
    // when they run.
    if (hadPhone == !customer_.phone.trimmed().isEmpty()) return;
    // The signatures do not contain the phone, so rebuild() would see no difference. An empty
    // signature matches no card's and forces each of them to be built again.
    for (CardView& view : views_) view.signature.clear();
    rebuild();
}

// Reads both lists, each with its own error handling, so a failure of one does not stop the other.
// Without plans there are no cards and rebuild() hides the section; without instalments the plans
// are still turned into cards, from an empty list.
void CustomerInstallmentSection::reload() {
    // These keep only the identity of what was read. Comparing two pointers is enough to tell an
    // unchanged list, without going through its entries.
    std::shared_ptr<const void> plansRead;
    std::shared_ptr<const void> installmentsRead;
    try {
        const auto plans = container_.read(customerInstallmentPlansProvider.of(customer_.id));
        plansRead = plans;
        plans_ = *plans;
    } catch (const std::exception& error) {
        qWarning().noquote() << "[CustomerInstallmentSection] plans:" << userMessageOf(error);
        plans_.reset();
    }
    try {
        const auto installments = container_.read(customerInstallmentsProvider.of(customer_.id));
        installmentsRead = installments;
        installments_ = *installments;
    } catch (const std::exception& error) {
        qWarning().noquote() << "[CustomerInstallmentSection] instalments:" << userMessageOf(error);
        installments_.clear();
    }
    // Whether a sender exists is part of what the rows show, so a change in it redraws the cards
    // even when both lists are the same.
    const bool canRemind = container_.read(whatsAppSenderProvider) != nullptr;
    // The same two lists as shown (a second notice of one write): the cards stand.
    const bool isSame = plansRead && installmentsRead && plansRead == shownPlans_ && installmentsRead == shownInstallments_ &&
                        canRemind == shownCanRemind_;
    // Holding the lists that were shown keeps their memory in use, so a new list can't turn up at
    // an old address and pass for the same one. A failed read stores null, which never counts as
    // the same, so the next reload rebuilds again.
    shownPlans_ = plansRead;
    shownInstallments_ = installmentsRead;
    shownCanRemind_ = canRemind;
    if (!isSame) rebuild();
}

namespace {

// What a card shows; a card whose text is unchanged keeps its widgets.
QString signatureOf(const section::PlanCard& card, bool canRemind) {
    // What is joined here decides when a card is replaced; a value left out does not cause that by
    // itself. Progress counts to four decimals, so 0.33331 and 0.33334 give the same text.
    QStringList parts{card.plan.id,     card.title,         card.badge,      card.totalText,
                      card.remainingText, card.downPaymentText.value_or(QString()),
                      QString::number(card.progress, 'f', 4), QString::number(card.canCancel),
                      QString::number(canRemind)};
    for (const section::Row& row : card.rows) {
        parts << row.installment.id << row.status.word << row.dueText << row.figure << row.paidLine.value_or(QString())
              << QString::number(row.isOverdue);
    }
    // The separator is a control character that ordinary text does not hold, so neighbouring parts
    // can't run together: "ab" and "c" differ from "a" and "bc".
    return parts.join(QChar(0x1F));
}

}  // namespace

// Derives the cards anew and brings the widgets in line with them. The entries of views_ stand in
// the order of cards_ and of the layout, and both branches keep it that way.
void CustomerInstallmentSection::rebuild() {
    cards_ = plans_ ? section::cardsOf(*plans_, installments_) : std::vector<section::PlanCard>{};
    const bool canRemind = container_.read(whatsAppSenderProvider) != nullptr;
    std::vector<QString> signatures;
    signatures.reserve(cards_.size());
    for (const section::PlanCard& card : cards_) signatures.push_back(signatureOf(card, canRemind));
    // Hiding takes a card off the screen at once, while deleteLater() leaves it alive until the
    // event loop runs again. In between it is still a child of the section, which is why the
    // lookups below ask for visible widgets.
    const auto retire = [](QWidget* widget) {
        widget->hide();
        widget->deleteLater();
    };
    // Cards are compared by position and not by plan. If one plan goes and another comes, the
    // number is the same and this branch still holds: each place whose signature differs gets a
    // new card.
    if (signatures.size() == views_.size()) {
        // The same plans: only a changed card is built again, in its place.
        for (std::size_t index = 0; index < views_.size(); ++index) {
            if (views_[index].signature == signatures[index]) continue;
            QWidget* fresh = cardWidget(cards_[index]);
            // replaceWidget() hands back the old layout item, which the caller owns and has to
            // delete. The widget that was in it is not deleted with it and is retired next.
            delete cardsLayout_->replaceWidget(views_[index].widget, fresh);
            retire(views_[index].widget);
            views_[index] = {std::move(signatures[index]), fresh};
        }
    } else {
        // With a different number of cards everything is built again. The widgets are retired
        // here; the loop below then empties the layout, deleting only its items.
        for (CardView& old : views_) retire(old.widget);
        views_.clear();
        while (QLayoutItem* item = cardsLayout_->takeAt(0)) delete item;
        for (std::size_t index = 0; index < cards_.size(); ++index) {
            views_.push_back({std::move(signatures[index]), cardWidget(cards_[index])});
            cardsLayout_->addWidget(views_.back().widget);
        }
    }
    // A customer without plans sees nothing of the section, not even its heading.
    setVisible(!cards_.empty());
}

// Builds one card from top to bottom: header with its buttons, sums, progress bar, rows. The
// widgets end up under the frame, so retiring the frame removes them all.
QWidget* CustomerInstallmentSection::cardWidget(const section::PlanCard& card) {
    const PosColorPalette& colors = posColors(this);
    const QColor edge = card.isCompleted ? colors.border : colors.warning.border;
    auto* frame = new PlanCardFrame(edge, colors.card, this);
    frame->setObjectName(QStringLiteral("planCard"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);

    auto* header = new QHBoxLayout;
    auto* icon = tinted(new QLabel(card.isCompleted ? QStringLiteral("✓") : QStringLiteral("₺"), frame),
                        card.isCompleted ? colors.success.text : colors.warning.text, true, 16);
    auto* title = tinted(new QLabel(card.title, frame), colors.textPrimary, true);
    // The title's own width is ignored, so a long one is cut instead of widening the card; the
    // tooltip holds it in full.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setToolTip(card.title);
    auto* badge = new BadgeLabel(card.badge, toneColor(colors, card.badgeTone), frame);
    badge->setObjectName(QStringLiteral("planBadge"));
    auto* print = new QToolButton(frame);
    print->setObjectName(QStringLiteral("printPlan"));
    print->setText(QStringLiteral("Yazdır"));
    print->setToolTip(QStringLiteral("Ödeme Planını Fişe Yazdır"));
    print->setFocusPolicy(Qt::StrongFocus);
    // Each card's print button has the same object name, so this property is what lets
    // printButton() find the one of a given plan.
    print->setProperty("planId", card.plan.id);
    // The card is captured by value, because rebuild() replaces cards_ and a reference into it
    // would dangle.
    connect(print, &QToolButton::clicked, this, [this, card] { printPlan(card); });
    header->addWidget(icon);
    header->addWidget(title, 1);
    header->addWidget(badge);
    header->addWidget(print);
    // The menu exists only on a plan that can be cancelled, so for others cancelButton() returns
    // null.
    if (card.canCancel) {
        auto* menuButton = new QToolButton(frame);
        menuButton->setObjectName(QStringLiteral("planMenu"));
        menuButton->setText(QStringLiteral("⋮"));
        menuButton->setFocusPolicy(Qt::StrongFocus);
        menuButton->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(menuButton);
        QAction* cancel = menu->addAction(QStringLiteral("Planı İptal Et"));
        const CustomerInstallmentPlanEntity plan = card.plan;
        connect(cancel, &QAction::triggered, this, [this, plan] { cancelPlan(plan); });
        menuButton->setMenu(menu);
        menuButton->setProperty("planId", card.plan.id);
        header->addWidget(menuButton);
    }
    layout->addLayout(header);

    auto* figures = new QHBoxLayout;
    figures->addWidget(new QLabel(card.totalText, frame));
    if (card.downPaymentText) {
        figures->addWidget(tinted(new QLabel(*card.downPaymentText, frame), colors.success.text));
    }
    figures->addStretch(1);
    // Anything still owed is shown in red; at zero or below the sum turns green.
    figures->addWidget(tinted(new QLabel(card.remainingText, frame),
                              card.remainingSum > MoneyCents::zero ? colors.danger.text : colors.success.text, true));
    layout->addLayout(figures);

    auto* bar = new ShareBar(card.progress, card.isCompleted ? colors.success.text : colors.warning.text, colors.divider, 6,
                             frame);
    layout->addWidget(bar);

    auto* divider = new QFrame(frame);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    // rowWidget() creates the row under the section, and adding it to this layout moves it under
    // the frame, so it goes away with its card.
    for (const section::Row& row : card.rows) layout->addWidget(rowWidget(row));
    return frame;
}

// Gives the reminder three states. Without a phone or without actions there is no button; with a
// phone but no sender it is greyed and its tooltip says so; with both it works.
QWidget* CustomerInstallmentSection::rowWidget(const section::Row& row) {
    const bool showsReminder = row.hasActions && !customer_.phone.trimmed().isEmpty();
    const bool canRemind = showsReminder && container_.read(whatsAppSenderProvider) != nullptr;
    auto* view = new InstallmentRowView(row, showsReminder, canRemind, this);
    view->setObjectName(QStringLiteral("installmentRow"));
    // The callbacks hold a copy of the instalment, so they do not depend on the card list they
    // were built from.
    const CustomerInstallmentEntity installment = row.installment;
    view->onCollect = [this, installment] { pay(installment); };
    view->onRemind = [this, installment] { remind(installment); };
    return view;
}

namespace {

// Finds a card's button by object name and then by the plan id in the given property.
// isVisibleTo() leaves out buttons of a retired card still waiting to be deleted, yet finds the
// others even while the section itself is not on screen.
template <class Button>
Button* buttonOf(const QWidget* section, const QString& name, const char* key, const QString& id) {
    for (Button* button : section->findChildren<Button*>(name)) {
        if (button->property(key).toString() == id && button->isVisibleTo(section)) return button;
    }
    return nullptr;
}

}  // namespace

InstallmentRowView* CustomerInstallmentSection::rowView(const QString& installmentId) const {
    // The row has no meta-object of its own: found by name, then by its type.
    for (QWidget* widget : findChildren<QWidget*>(QStringLiteral("installmentRow"))) {
        auto* view = dynamic_cast<InstallmentRowView*>(widget);
        // A row of a retired card can carry the same id as its replacement; its hidden frame makes
        // isVisibleTo() false, so the current row is returned. An unknown id gives null.
        if (view && view->row().installment.id == installmentId && view->isVisibleTo(this)) return view;
    }
    return nullptr;
}

QToolButton* CustomerInstallmentSection::printButton(const QString& planId) const {
    return buttonOf<QToolButton>(this, QStringLiteral("printPlan"), "planId", planId);
}

// Returns the button that opens the plan's menu, not the cancel entry inside it.
QToolButton* CustomerInstallmentSection::cancelButton(const QString& planId) const {
    return buttonOf<QToolButton>(this, QStringLiteral("planMenu"), "planId", planId);
}

// The dialog opens only from the callback of the permission check. That may come after the section
// is gone, so it goes through a guarded pointer, and the instalment is copied into it.
void CustomerInstallmentSection::pay(const CustomerInstallmentEntity& installment) {
    const QPointer<CustomerInstallmentSection> self(this);
    requirePermissionAccess(
        this, container_,
        [self, installment](const QString&, const QString&) {
            if (self) self->payment_ = InstallmentPaymentDialog::open(self, self->container_, self->customer_, installment);
        },
        Permission::paymentsRecord, collectLabel);
}

void CustomerInstallmentSection::remind(const CustomerInstallmentEntity& installment) {
    GuardedTaskRunner::start(this, sendReminder(installment), QStringLiteral("[CustomerInstallmentSection] reminder"));
}

// The instalment is taken by value: a reference from the row's callback might not last until a
// suspended coroutine goes on.
QCoro::Task<> CustomerInstallmentSection::sendReminder(CustomerInstallmentEntity installment) {
    // The phone is read when the button is pressed, not when the row was built, so an edited
    // number is used at once.
    const QString phone = customer_.phone.trimmed();
    if (phone.isEmpty()) {
        notify(section::kNoPhone, std::nullopt);
        co_return;
    }
    const std::shared_ptr<WhatsAppSender> sender = container_.read(whatsAppSenderProvider);
    // The row's button may have been enabled while a sender existed. It is asked for again here,
    // and a notice replaces the message if there is none now.
    if (!sender) {
        notify(section::kUnavailable, std::nullopt);
        co_return;
    }
    const QString message = section::reminderText(customer_.name, installment);
    co_await sender->sendWhatsApp(section::kReminderEventKey, message, phone);
}

void CustomerInstallmentSection::printPlan(const section::PlanCard& card) {
    GuardedTaskRunner::start(this, queuePlan(card), QStringLiteral("[CustomerInstallmentSection] plan print"));
}

// Queues the plan for printing and reports the result. The error is caught inside, so a failure
// ends in a notice to the cashier rather than in an exception from the task.
QCoro::Task<> CustomerInstallmentSection::queuePlan(section::PlanCard card) {
    const QPointer<CustomerInstallmentSection> self(this);
    bool isQueued = false;
    try {
        const std::optional<Settings> settings = installmentPaymentServices(container_).settings();
        // Missing settings take the same way as a print error: the catch below logs the text, and
        // the cashier sees the general failure notice.
        if (!settings) throw StateError(QStringLiteral("Ayarlar yüklenemedi."));
        const std::shared_ptr<InstallmentsNotifier> notifier = container_.read(installmentsControllerProvider.notifier);
        QCoro::Task<> queued = notifier->queueInstallmentPlanReceipt(customer_, card.installments, card.plan, *settings);
        co_await std::move(queued);
        isQueued = true;
    } catch (const std::exception& error) {
        qDebug().noquote() << "Taksit planı yazdırma hatası: " + userMessageOf(error);
    }
    // The section may have been closed or hidden during the wait. The guarded pointer is tested
    // first, because isVisible() needs a living object; the print job is not affected either way.
    if (!self || !self->isVisible()) co_return;
    if (isQueued) {
        notify(section::kPrinted, PosFixedColors::brandGreen);
    } else {
        notify(section::kPrintFailed, std::nullopt);
    }
}

// Cancelling asks for the same permission as taking a payment, before the confirmation is shown.
// The plan is copied, as the callback may run after this call has returned.
void CustomerInstallmentSection::cancelPlan(const CustomerInstallmentPlanEntity& plan) {
    const QPointer<CustomerInstallmentSection> self(this);
    requirePermissionAccess(
        this, container_,
        [self, plan](const QString&, const QString&) {
            if (!self) return;
            GuardedTaskRunner::start(self, self->confirmAndCancel(plan), QStringLiteral("[CustomerInstallmentSection] cancel"));
        },
        Permission::paymentsRecord, cancelLabel);
}

// Asks first and cancels after. The dialog is opened without blocking, and the coroutine waits
// until it is closed; any result other than acceptance ends it with nothing written.
QCoro::Task<> CustomerInstallmentSection::confirmAndCancel(CustomerInstallmentPlanEntity plan) {
    auto* dialog = new QDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("cancelPlanConfirmation"));
    dialog->setWindowTitle(QStringLiteral("Taksit Planını İptal Et"));
    dialog->setModal(true);
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(QStringLiteral("Taksit Planını İptal Et"), dialog);
    heading->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    auto* body = new QLabel(section::cancelQuestion(plan), dialog);
    body->setObjectName(QStringLiteral("cancelPlanText"));
    body->setWordWrap(true);
    body->setMinimumWidth(360);
    layout->addWidget(heading);
    layout->addWidget(body);
    auto* buttons = new QHBoxLayout;
    auto* no = new QPushButton(QStringLiteral("Vazgeç"), dialog);
    no->setObjectName(QStringLiteral("cancelPlanNo"));
    auto* yes = new QPushButton(QStringLiteral("Planı İptal Et"), dialog);
    yes->setObjectName(QStringLiteral("cancelPlanYes"));
    yes->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; padding: 8px 16px; "
                                      "border-radius: 6px; }")
                           .arg(PosFixedColors::dangerRed.name()));
    connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(yes, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addStretch(1);
    buttons->addWidget(no);
    buttons->addWidget(yes);
    layout->addLayout(buttons);
    // "Vazgeç" is where the keyboard starts: Enter alone never cancels a plan.
    no->setDefault(true);
    no->setFocus();
    // The dialog deletes itself on closing, so its result can't be asked for after the wait. The
    // shared flag outlives it and stays false unless the dialog was accepted, which makes refusal
    // the default.
    const auto isAccepted = std::make_shared<bool>(false);
    connect(dialog, &QDialog::finished, dialog, [isAccepted](int result) { *isAccepted = result == QDialog::Accepted; });
    confirmation_ = dialog;
    dialog->open();
    DialogClosed closed{dialog};
    co_await closed;
    if (!*isAccepted) co_return;
    const QPointer<CustomerInstallmentSection> self(this);
    // Set only after the awaited call has returned, so an exception on the way leaves it false and
    // leads to the failure notice.
    bool isCancelled = false;
    try {
        const std::shared_ptr<InstallmentsNotifier> notifier = container_.read(installmentsControllerProvider.notifier);
        QCoro::Task<> cancelling = notifier->cancelPlan(customer_.id, plan.id);
        co_await std::move(cancelling);
        isCancelled = true;
    } catch (const std::exception& error) {
        qWarning().noquote() << "[CustomerInstallmentSection] cancelling the plan failed:" << userMessageOf(error);
    }
    // If the section went away during the write there is no notice. Unlike after printing, a
    // section that is merely hidden still reports the result.
    if (!self) co_return;
    if (isCancelled) {
        notify(section::kCancelled, PosFixedColors::brandGreen);
    } else {
        notify(section::kCancelFailed, PosFixedColors::dangerRed);
    }
}

}  // namespace korvala
