#pragma once

#include <QDialog>
#include <memory>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/ticket_thread_notifier.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace korvala {

// The messages of a thread, each a tinted box with its sender over its text, painted in one
// widget: a thread of hundreds lays out in a few milliseconds. Its height follows its width.
class TicketMessagesView final : public QWidget {
public:
    explicit TicketMessagesView(QWidget* parent = nullptr);
    void setMessages(std::vector<TicketMessage> messages);
    const std::vector<TicketMessage>& messages() const { return messages_; }
    // "Destek" for a message without a sender.
    static QString senderOf(const TicketMessage& message);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Placed {
        QRect box;
        QRect sender;
        QRect text;
    };
    std::vector<Placed> place(int width) const;

    std::vector<TicketMessage> messages_;
    // The boxes for the last width asked: the layout asks the height several times per pass.
    const std::vector<Placed>& placedFor(int width) const;
    mutable std::vector<Placed> placed_;
    mutable int placedWidth_ = -1;
};

// One ticket's thread: subject, its two badges, the messages, and while the ticket is not
// closed a reply field with "Yanıtla". Ctrl+Enter sends; Esc and "Kapat" close, except while
// a reply is on its way. Open with open().
class TicketThreadDialog final : public QDialog {
public:
    static constexpr int maxContentWidth = 520;
    static constexpr int maxContentHeight = 420;

    TicketThreadDialog(std::shared_ptr<TicketThreadNotifier> notifier, QWidget* parent = nullptr);
    ~TicketThreadDialog() override;

    TicketThreadNotifier& notifier() { return *notifier_; }
    // None for a closed ticket.
    QPlainTextEdit* replyField() const { return reply_; }
    QPushButton* replyButton() const { return send_; }
    QPushButton* closeButton() const { return close_; }
    // "loading", "failed", "empty" or "list".
    QString messagesView() const;
    // The text of each shown message box: "<sender>\n<message>", or the empty view's text.
    QStringList shownMessages() const;

    void sendReply();
    void reject() override;

private:
    void render(const TicketThreadState& state);
    void renderMessages(const TicketThreadState& state);

    const std::shared_ptr<TicketThreadNotifier> notifier_;
    ListenerSubscription subscription_;
    QStackedWidget* views_ = nullptr;
    QLabel* emptyText_ = nullptr;
    TicketMessagesView* list_ = nullptr;
    QPlainTextEdit* reply_ = nullptr;
    QPushButton* send_ = nullptr;
    QWidget* sendSpinner_ = nullptr;
    QPushButton* close_ = nullptr;
    std::vector<TicketMessage> shown_;
    bool hasShownList_ = false;
};

}  // namespace korvala
