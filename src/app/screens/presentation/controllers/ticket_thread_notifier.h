#pragma once

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "domain/models/support_ticket.h"
#include "platform/state/state_notifier.h"
#include "presentation/controllers/support_page_notifier.h"
#include "presentation/widgets/app_notification_host.h"

namespace korvala {

class SupportController;

struct TicketThreadState {
    SupportListPhase phase = SupportListPhase::loading;
    std::vector<TicketMessage> messages;
    bool isSending = false;

    bool operator==(const TicketThreadState&) const = default;
};

// One ticket's conversation: its messages, read when the thread opens and after each reply,
// and the reply while the ticket is not closed. A reply on its way when the thread closes
// still ends, and its failure is still told. Create with std::make_shared. Main thread only.
class TicketThreadNotifier final : public StateNotifier<TicketThreadState>,
                                   public std::enable_shared_from_this<TicketThreadNotifier> {
public:
    static inline const QString kReplyFailed = QStringLiteral("Yanıt gönderilemedi: ");

    TicketThreadNotifier(std::shared_ptr<SupportController> controller, SupportTicket ticket,
                         std::function<void(AppNotice)> notify = {});

    // Only the exact code "closed" counts: "Closed" still takes replies.
    static bool isClosedStatus(const QString& status) { return status == QStringLiteral("closed"); }
    bool isClosed() const { return isClosedStatus(ticket_.status); }
    const SupportTicket& ticket() const { return ticket_; }

    // A new messages request; a pending one is forgotten.
    void load();
    // True once sent (the field then empties); false for an empty text, a closed ticket, while
    // another reply runs, or on failure (the text stays).
    QCoro::Task<bool> reply(QString text);
    std::uint64_t finishedLoads() const { return finishedLoads_; }
    void dispose() override;

private:
    QCoro::Task<> loadMessages(std::uint64_t generation);
    void update(const std::function<void(TicketThreadState&)>& change);

    const std::shared_ptr<SupportController> controller_;
    const SupportTicket ticket_;
    const std::function<void(AppNotice)> notify_;
    std::uint64_t generation_ = 0;
    std::uint64_t finishedLoads_ = 0;
    // Lives with the notifier, not the dialog: a reply on its way keeps the notifier.
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
};

}  // namespace korvala
