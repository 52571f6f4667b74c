#pragma once

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "domain/models/support_ticket.h"
#include "platform/state/state_notifier.h"
#include "presentation/controllers/support_badges.h"
#include "presentation/widgets/app_notification_host.h"

namespace korvala {

class SupportController;

enum class SupportListPhase { loading, failed, loaded };

struct SupportPageState {
    enum class Tab { newTicket = 0, myTickets = 1 };

    SupportListPhase listPhase = SupportListPhase::loading;
    std::vector<SupportTicket> tickets;
    QString category = QStringLiteral("technical");
    QString priority = QStringLiteral("P3");
    bool isSubmitting = false;
    Tab tab = Tab::newTicket;
    // Shown under the fields after a refused submit; cleared by the next one.
    SupportFormErrors formErrors;

    bool operator==(const SupportPageState&) const = default;
};

// The support page's rules: the ticket list (a new request replaces the pending one), the
// form's choices, and the submit. Nothing is stored here: tickets live in the cloud. A page
// gone ends every await before anything changes. Main thread only.
class SupportPageNotifier final : public StateNotifier<SupportPageState> {
public:
    static constexpr std::chrono::seconds requestLimit{60};
    static inline const QString kSent = QStringLiteral(
        "Destek talebiniz yönetici ekibine iletildi. \"Taleplerim\" sekmesinden takip edebilirsiniz.");
    static inline const QString kSendFailed = QStringLiteral("Talep iletilemedi: ");

    SupportPageNotifier(std::shared_ptr<SupportController> controller, std::function<void(AppNotice)> notify = {});

    // Starts a new tickets request; the one still pending is forgotten.
    void reloadTickets();
    void chooseCategory(const QString& code);
    void choosePriority(const QString& code);
    void showTab(SupportPageState::Tab tab);
    // True once the ticket was created: the page then empties its fields. False when refused
    // by the form's rules (the messages are in the state), while a submit runs, or on failure.
    QCoro::Task<bool> submitTicket(QString subject, QString description);
    // A fresh request has finished (tests and the bench wait for it).
    std::uint64_t finishedLoads() const { return finishedLoads_; }
    void dispose() override;

    // The error's text as the banner shows it: without the client's "ApiException:" prefix.
    static QString failureText(const std::exception& error);

private:
    QCoro::Task<> loadTickets(std::uint64_t generation);
    void update(const std::function<void(SupportPageState&)>& change);
    void notify(const QString& text, const QColor& background) const;

    const std::shared_ptr<SupportController> controller_;
    const std::function<void(AppNotice)> notify_;
    std::uint64_t generation_ = 0;
    std::uint64_t finishedLoads_ = 0;
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
};

}  // namespace korvala
