/*
 * Declares a settings page widget that draws itself from a SupportPageState. State is read through
 * the shared notifier behind `notifier_`, and `subscription_` is kept beside it for as long as the
 * page lives. Drawing is split between render() and renderList(), both of which take the state as
 * a const argument instead of reading it from a member. Ticket data comes in through that state,
 * while the layout flags, the open thread and the tickets last shown are the page's own.
 */
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/support_page_notifier.h"

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace korvala {

class FullScreenSettingsPage;
class ProviderContainer;
class Router;
class SupportController;
class SupportPrioritySelector;
class SupportTicketList;
class TicketThreadDialog;
// Forward declared here, so a file that sets or calls `SupportPageOptions::notify` has to include
// the full definition itself.
struct AppNotice;

// Lets a caller replace how the page is left and how it reports. An empty std::function stands for
// the default named at each field, so `{}` is a complete set of options.
struct SupportPageOptions {
    // Default: the router's pop.
    std::function<void()> back;
    // Default: the application's notice banner.
    std::function<void(AppNotice)> notify;
};

// "Destek Merkezi": the tabs "Yeni Talep" (the ticket form) and "Taleplerim" (the shop's
// tickets, each opening its thread). The form's cards stand side by side from
// `sideBySideWidth` of body. Keyboard: Ctrl+Tab switches the tabs; Enter in the subject moves
// on; Ctrl+Enter sends the form.
class SupportPage final : public QWidget {
public:
    static constexpr int sideBySideWidth = 860;
    using Options = SupportPageOptions;

    explicit SupportPage(ProviderContainer& container, Options options = {}, QWidget* parent = nullptr);
    ~SupportPage() override;

    // Dereferences the shared pointer unchecked. The returned reference does not keep the notifier
    // alive, so it must not be held longer than the page.
    SupportPageNotifier& notifier() { return *notifier_; }
    FullScreenSettingsPage* frame() const { return frame_; }
    QTabBar* tabBar() const { return tabs_; }
    QToolButton* refreshButton() const { return refresh_; }
    QLineEdit* subjectField() const { return subject_; }
    QPlainTextEdit* descriptionField() const { return description_; }
    QComboBox* categoryField() const { return category_; }
    SupportPrioritySelector* prioritySelector() const { return priority_; }
    QPushButton* submitButton() const { return submit_; }
    QLabel* subjectError() const { return subjectError_; }
    QLabel* descriptionError() const { return descriptionError_; }
    // The list tab's current view: "loading", "failed", "empty" or "list".
    QString listView() const;
    SupportTicketList* ticketList() const { return ticketList_; }
    bool isSideBySide() const { return isSideBySide_; }
    TicketThreadDialog* openThread() const;

    void submitTicket();
    void openTicketThread(const SupportTicket& ticket);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    QWidget* buildFormTab();
    QWidget* buildListTab();
    QWidget* buildFormCard(QWidget* parent);
    void arrange();
    void render(const SupportPageState& state);
    void renderList(const SupportPageState& state);
    int bodyWidth() const;

    // Held by reference, so the container must outlive the page, including pages made through
    // registerSupportPage().
    ProviderContainer& container_;
    const Options options_;
    std::shared_ptr<SupportController> controller_;
    std::shared_ptr<SupportPageNotifier> notifier_;
    // Keep this declared after `notifier_`: members are destroyed in reverse order, so the
    // subscription goes while the notifier still exists. It also goes before the child widgets,
    // which ~QWidget deletes later.
    ListenerSubscription subscription_;
    FullScreenSettingsPage* frame_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QStackedWidget* views_ = nullptr;
    QBoxLayout* formBlocks_ = nullptr;
    QVBoxLayout* leftColumn_ = nullptr;
    QWidget* headerCard_ = nullptr;
    QWidget* priorityCard_ = nullptr;
    QWidget* formCard_ = nullptr;
    SupportPrioritySelector* priority_ = nullptr;
    QComboBox* category_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QLabel* subjectError_ = nullptr;
    QLabel* descriptionError_ = nullptr;
    QPushButton* submit_ = nullptr;
    QLabel* submitIcon_ = nullptr;
    QWidget* submitSpinner_ = nullptr;
    QStackedWidget* listViews_ = nullptr;
    SupportTicketList* ticketList_ = nullptr;
    QTimer* loadingGrace_ = nullptr;
    // Held by value, so these entries stay valid when the state they were taken from is replaced.
    std::vector<SupportTicket> shownTickets_;
    // QPointer turns null by itself when the dialog is destroyed. Test it before each use instead
    // of assuming that an opened thread is still there.
    QPointer<TicketThreadDialog> thread_;
    bool isSideBySide_ = false;
    bool hasShownList_ = false;
};

void registerSupportPage(Router& router, ProviderContainer& container);

}  // namespace korvala
