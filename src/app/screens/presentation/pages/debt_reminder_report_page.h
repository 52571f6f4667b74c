#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/state/provider_container.h"
#include "providers/debt_reminder_report_provider.h"

class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace korvala {

class Router;

struct DebtReminderReportPageOptions {
    // The back action; default: nothing (the route's page is closed by its router).
    std::function<void()> close;
};

// "Giden Mesajlar Raporu": the cloud's outgoing messages under a channel and status filter,
// the automatic reminders' state, today's counts, the run history and this computer's
// reminder attempts. Each source fails on its own; Esc or the back button closes the page.
class DebtReminderReportPage final : public QWidget {
    Q_OBJECT

public:
    using Options = DebtReminderReportPageOptions;

    DebtReminderReportPage(ProviderContainer& container, Options options = {}, QWidget* parent = nullptr);
    ~DebtReminderReportPage() override;

    const OutgoingMessageFilter& filter() const { return filter_; }
    // Sets one half of the filter; an equal filter keeps the loaded list.
    void setChannel(const QString& channel);
    void setStatus(const QString& status);
    // "Yenile": the report and every outgoing list read again.
    void refresh();

    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* backButton() const { return back_; }
    QWidget* body() const { return body_; }
    QLabel* failure() const { return failure_; }
    QWidget* messagesArea() const { return messagesArea_; }
    // A filter chip by its label, or null.
    QPushButton* chip(const QString& label) const;
    // The card with this title, or null.
    QWidget* card(const QString& titleStart) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void followReport();
    void followMessages();
    void renderReport();
    void renderMessages();
    void renderChips();
    void renderStatus();

    ProviderContainer& container_;
    const Options options_;
    OutgoingMessageFilter filter_;
    std::shared_ptr<const AsyncValue<DebtReminderReportData>> report_;
    std::shared_ptr<OutgoingMessagesLoad> messages_;
    ListenerSubscription reportSubscription_;
    ListenerSubscription messagesMember_;
    ListenerSubscription messagesState_;
    ListenerSubscription settingsState_;

    QPushButton* back_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    QWidget* loading_ = nullptr;
    QLabel* failure_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* cards_ = nullptr;
    QWidget* chipsRow_ = nullptr;
    QWidget* messagesArea_ = nullptr;
    QWidget* statusCard_ = nullptr;
    QWidget* reportCards_ = nullptr;
};

// "/reports/messages": the report over the route's page, closed by the router.
void registerDebtReminderReportPage(Router& router, ProviderContainer& container);

}  // namespace korvala
