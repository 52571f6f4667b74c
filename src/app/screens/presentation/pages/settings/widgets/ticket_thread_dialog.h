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
    QWidget* listHolder_ = nullptr;
    QVBoxLayout* listColumn_ = nullptr;
    QPlainTextEdit* reply_ = nullptr;
    QPushButton* send_ = nullptr;
    QWidget* sendSpinner_ = nullptr;
    QPushButton* close_ = nullptr;
    std::vector<TicketMessage> shown_;
    bool hasShownList_ = false;
};

}  // namespace korvala
