/*
 * Shows one support ticket's thread in a modal dialog and lets the user reply while the ticket is
 * open. The constructor builds every widget once, then subscribes to the notifier; from there each
 * state passes through render, which sets the reply controls and picks one of four stacked pages.
 * The message list is a single painted widget that measures its boxes per width and reuses them
 * for layout and painting. A reply runs as a coroutine that can outlive the dialog, so it holds
 * its own reference to the notifier.
 */
#include "presentation/pages/settings/widgets/ticket_thread_dialog.h"

#include <QFrame>
#include <QPaintEvent>
#include <QPainter>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "presentation/pages/settings/widgets/support_ticket_widgets.h"
#include "presentation/widgets/pos_spinner.h"

namespace korvala {

namespace {

// Page indexes of the stacked widget. They must match the order in which the constructor adds the
// pages, since setCurrentIndex takes these values directly.
enum MessagesView { loadingView = 0, failedView = 1, emptyView = 2, listView = 3 };

QLabel* wrapped(const QString& text, QWidget* parent, const QString& name = {}) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!name.isEmpty()) label->setObjectName(name);
    return label;
}

constexpr int kBoxPadding = 10;
constexpr int kBoxGap = 8;

// Used both for measuring in place and for drawing in paintEvent. If the two used different fonts,
// sender lines would no longer fit the rectangles reserved for them.
QFont senderFont(const QWidget* widget) {
    QFont font = widget->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

}  // namespace

TicketMessagesView::TicketMessagesView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ticketMessages"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

QString TicketMessagesView::senderOf(const TicketMessage& message) {
    return message.senderName.isEmpty() ? QStringLiteral("Destek") : message.senderName;
}

// Resetting the width to -1 discards the cached boxes. Without it an unchanged width would return
// the boxes of the previous messages, and paintEvent, which pairs boxes and messages by index,
// would go wrong. updateGeometry makes the layout ask for the new height.
void TicketMessagesView::setMessages(std::vector<TicketMessage> messages) {
    messages_ = std::move(messages);
    placedWidth_ = -1;
    updateGeometry();
    update();
}

// Stacks the boxes from the top, one per message and in the same order. With width 520, a sender
// 14 high and a text 32 high, the sender covers rows 10 to 23, the text 27 to 58 and the box 0 to
// 67, so the next box starts at 76.
std::vector<TicketMessagesView::Placed> TicketMessagesView::place(int width) const {
    std::vector<Placed> placed;
    placed.reserve(messages_.size());
    const QFontMetrics senderMetrics(senderFont(this));
    const QFontMetrics textMetrics(font());
    // The floor of 40 applies below a width of 60 and keeps a usable wrapping width while the
    // layout is still tiny; the text is then wider than its box.
    const int inner = std::max(40, width - 2 * kBoxPadding);
    int top = 0;
    for (const TicketMessage& message : messages_) {
        const int senderHeight =
            senderMetrics.boundingRect(QRect(0, 0, inner, 10000), Qt::TextWordWrap, senderOf(message)).height();
        const int textHeight =
            textMetrics.boundingRect(QRect(0, 0, inner, 100000), Qt::TextWordWrap, message.message).height();
        Placed item;
        item.sender = QRect(kBoxPadding, top + kBoxPadding, inner, senderHeight);
        item.text = QRect(kBoxPadding, item.sender.bottom() + 4, inner, textHeight);
        item.box = QRect(0, top, width, item.text.bottom() + kBoxPadding - top);
        placed.push_back(item);
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1 before the gap.
        top = item.box.bottom() + 1 + kBoxGap;
    }
    return placed;
}

// Holds one width at a time. The returned reference is to the cache itself, so a later call with
// another width replaces what it refers to; finish with one result before asking for the next.
const std::vector<TicketMessagesView::Placed>& TicketMessagesView::placedFor(int width) const {
    if (placedWidth_ != width) {
        placed_ = place(width);
        placedWidth_ = width;
    }
    return placed_;
}

// The first box starts at 0, so the last row plus 1 is the full height: 68 for a single box
// covering rows 0 to 67. No messages give 0.
int TicketMessagesView::heightForWidth(int width) const {
    const std::vector<Placed>& placed = placedFor(width);
    return placed.empty() ? 0 : placed.back().box.bottom() + 1;
}

QSize TicketMessagesView::sizeHint() const { return {TicketThreadDialog::maxContentWidth, heightForWidth(TicketThreadDialog::maxContentWidth)}; }

void TicketMessagesView::paintEvent(QPaintEvent* event) {
    const std::vector<Placed>& placed = placedFor(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PosColorPalette& colors = posColors(this);
    const QFont sender = senderFont(this);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const Placed& item = placed[i];
        // Boxes outside the exposed area cost only this test, which keeps scrolling through a long
        // thread cheap.
        if (!item.box.intersects(event->rect())) continue;
        painter.setPen(QPen(colors.border, 1));
        painter.setBrush(colors.mutedSurface);
        // The half-pixel inset centres the 1-pixel outline on whole pixels and keeps it inside the
        // box.
        painter.drawRoundedRect(QRectF(item.box).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.setFont(sender);
        painter.setPen(colors.accent);
        painter.drawText(item.sender, Qt::TextWordWrap, senderOf(messages_[i]));
        painter.setFont(font());
        painter.setPen(colors.textPrimary);
        painter.drawText(item.text, Qt::TextWordWrap, messages_[i].message);
    }
}

TicketThreadDialog::TicketThreadDialog(std::shared_ptr<TicketThreadNotifier> notifier, QWidget* parent)
    : QDialog(parent), notifier_(std::move(notifier)) {
    setObjectName(QStringLiteral("ticketThreadDialog"));
    setModal(true);
    setWindowTitle(QStringLiteral("Destek Talebi"));
    const SupportTicket& ticket = notifier_->ticket();
    const PosColorPalette& colors = posColors(this);
    setStyleSheet(QStringLiteral("#ticketThreadDialog { border-radius: 16px; }"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(10);
    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("ticketThreadTitle"));
    title->setWordWrap(true);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    title->setFont(titleFont);
    // elidedText measures a single line, so the budget is two lines of 480 less four average
    // characters. With characters 7 wide that is 960 - 28 = 932; the slack allows for space that
    // word wrapping leaves at the end of the first line.
    const QFontMetrics metrics(titleFont);
    // Two lines at most: past them the subject ends in "…".
    title->setText(metrics.elidedText(ticket.subject, Qt::ElideRight, (maxContentWidth - 40) * 2 - metrics.averageCharWidth() * 4));
    title->setMaximumHeight(metrics.lineSpacing() * 2 + 4);
    title->setToolTip(ticket.subject);
    column->addWidget(title);
    column->addWidget(supportBadgeRow(ticket, this));

    // The first page added becomes the current one, so the dialog starts on the spinner.
    views_ = new QStackedWidget(this);
    auto* spinnerHolder = new QWidget(views_);
    auto* spinnerColumn = new QVBoxLayout(spinnerHolder);
    spinnerColumn->addWidget(new PosSpinner(colors.accent, 24, spinnerHolder), 0, Qt::AlignCenter);
    views_->addWidget(spinnerHolder);
    QLabel* failed = wrapped(QStringLiteral("Mesaj geçmişi yüklenemedi."), views_, QStringLiteral("ticketThreadFailed"));
    failed->setAlignment(Qt::AlignCenter);
    failed->setStyleSheet(QStringLiteral("color: %1;").arg(colors.danger.text.name()));
    views_->addWidget(failed);
    // With no messages the ticket's own body stands in for the thread, and the fixed sentence
    // appears only when the body is empty too.
    emptyText_ = wrapped(ticket.body.isEmpty() ? QStringLiteral("Henüz mesaj bulunmuyor.") : ticket.body, views_,
                         QStringLiteral("ticketThreadEmpty"));
    emptyText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    views_->addWidget(emptyText_);
    auto* scroll = new QScrollArea(views_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget below gives it to the scroll area, which then
    // owns it.
    auto* holder = new QWidget;
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 0, 4, 0);
    list_ = new TicketMessagesView(holder);
    holderColumn->addWidget(list_);
    // Takes up the spare height, so a short thread stays at the top.
    holderColumn->addStretch(1);
    scroll->setWidget(holder);
    views_->addWidget(scroll);
    column->addWidget(views_, 1);

    // Decided once, here. For a closed ticket reply_, send_ and sendSpinner_ stay null, and the
    // other methods test reply_ to stand for all three.
    if (!notifier_->isClosed()) {
        auto* label = new QLabel(QStringLiteral("Yanıt yazın"), this);
        column->addWidget(label);
        reply_ = new QPlainTextEdit(this);
        reply_->setObjectName(QStringLiteral("ticketThreadReply"));
        reply_->setTabChangesFocus(true);
        reply_->setFixedHeight(reply_->fontMetrics().lineSpacing() * 2 + 16);
        column->addWidget(reply_);
        // Qt reports the main Return key and the keypad's Enter as different keys, so each needs
        // its own shortcut.
        for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
            auto* shortcut = new QShortcut(keys, this);
            connect(shortcut, &QShortcut::activated, this, [this] { sendReply(); });
        }
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    close_ = new QPushButton(QStringLiteral("Kapat"), this);
    close_->setObjectName(QStringLiteral("ticketThreadClose"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and a plain Enter could
    // then press one.
    close_->setAutoDefault(false);
    connect(close_, &QPushButton::clicked, this, [this] { reject(); });
    buttons->addWidget(close_);
    if (reply_) {
        send_ = new QPushButton(QStringLiteral("Yanıtla"), this);
        send_->setObjectName(QStringLiteral("ticketThreadSend"));
        send_->setAutoDefault(false);
        // Keeps the button from shrinking to almost nothing when render empties its text for the
        // spinner.
        send_->setMinimumWidth(96);
        send_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                            " padding: 6px 14px; font-weight: 600; } QPushButton:disabled { background: %2; }")
                                 .arg(PosFixedColors::brandGreen.name(), PosFixedColors::brandGreen.lighter(140).name()));
        auto* inner = new QHBoxLayout(send_);
        inner->setContentsMargins(0, 0, 0, 0);
        sendSpinner_ = new PosSpinner(Qt::white, 14, send_);
        sendSpinner_->hide();
        inner->addWidget(sendSpinner_, 0, Qt::AlignCenter);
        connect(send_, &QPushButton::clicked, this, [this] { sendReply(); });
        buttons->addWidget(send_);
    }
    column->addLayout(buttons);
    setMinimumWidth(360);
    setMaximumWidth(maxContentWidth + 40);
    resize(maxContentWidth + 40, maxContentHeight + 120);
    // Comes last because render uses the buttons, the pages and the list, which must all exist
    // before a state arrives.
    subscription_ = notifier_->addListener([this](const TicketThreadState& state) { render(state); });
}

// The subscription goes first, so that disposing the notifier cannot call back into a dialog being
// destroyed. The notifier object itself may live on in a running reply.
TicketThreadDialog::~TicketThreadDialog() {
    subscription_.cancel();
    notifier_->dispose();
}

// Esc, the close button and the window's own close control all end up here, so this one test holds
// the dialog open during a send.
void TicketThreadDialog::reject() {
    if (notifier_->state().isSending) return;
    QDialog::reject();
}

void TicketThreadDialog::render(const TicketThreadState& state) {
    close_->setEnabled(!state.isSending);
    if (reply_) {
        reply_->setEnabled(!state.isSending);
        send_->setEnabled(!state.isSending);
        send_->setText(state.isSending ? QString() : QStringLiteral("Yanıtla"));
        sendSpinner_->setVisible(state.isSending);
    }
    renderMessages(state);
}

// The phase outranks the messages: while loading or failed, the list keeps its contents untouched
// behind the other page.
void TicketThreadDialog::renderMessages(const TicketThreadState& state) {
    switch (state.phase) {
        case SupportListPhase::loading:
            views_->setCurrentIndex(loadingView);
            return;
        case SupportListPhase::failed:
            views_->setCurrentIndex(failedView);
            return;
        case SupportListPhase::loaded: break;
    }
    if (state.messages.empty()) {
        views_->setCurrentIndex(emptyView);
        return;
    }
    // States also arrive when only the sending flag changes. Comparing with the last messages
    // given to the list avoids measuring the whole thread again for those.
    if (!hasShownList_ || state.messages != shown_) {
        hasShownList_ = true;
        shown_ = state.messages;
        list_->setMessages(state.messages);
    }
    views_->setCurrentIndex(listView);
}

QString TicketThreadDialog::messagesView() const {
    switch (views_->currentIndex()) {
        case loadingView: return QStringLiteral("loading");
        case failedView: return QStringLiteral("failed");
        case emptyView: return QStringLiteral("empty");
        default: return QStringLiteral("list");
    }
}

QStringList TicketThreadDialog::shownMessages() const {
    QStringList texts;
    // Tested first because the list may still hold messages from an earlier state while the empty
    // page is showing.
    if (views_->currentIndex() == emptyView) return {emptyText_->text()};
    for (const TicketMessage& message : list_->messages()) {
        texts << TicketMessagesView::senderOf(message) + QLatin1Char('\n') + message.message;
    }
    return texts;
}

void TicketThreadDialog::sendReply() {
    if (!reply_) return;
    const std::shared_ptr<TicketThreadNotifier> notifier = notifier_;
    const QPointer<QPlainTextEdit> field(reply_);
    // The lambda captures nothing on purpose: parameters are kept in the coroutine's frame, while
    // captures would live in this local closure, which is gone once sendReply returns at the first
    // suspension.
    auto run = [](std::shared_ptr<TicketThreadNotifier> held, QPointer<QPlainTextEdit> reply, QString text) -> QCoro::Task<> {
        QCoro::Task<bool> sending = held->reply(std::move(text));
        const bool isSent = co_await std::move(sending);
        // The text is cleared only after success, so a failed reply stays in the field to be sent
        // again. The QPointer turns null if the field was destroyed while waiting.
        if (isSent && reply) reply->clear();
    };
    // A dialog closed meanwhile only skips the clearing: the reply itself runs on and tells
    // its failure (the notifier keeps itself).
    GuardedTaskRunner::start(this, run(notifier, field, reply_->toPlainText()), QStringLiteral("[TicketThread]"));
}

}  // namespace korvala
